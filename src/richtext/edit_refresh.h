// The rectangles an edit repaints: the laid-out lines of the last two refreshes and the
// rectangles worked out from them.
#pragma once

#include "richtext/vt_types.h"

#include <memory>
#include <vector>

// One laid-out line: its word range and its rectangle in edit space.
struct CFX_Edit_LineRect {
    CFVT_WordRange m_wrLine;
    CFX_FloatRect m_rcLine;

    bool operator==(const CFX_Edit_LineRect& other) const
    {
        return m_wrLine.BeginPos == other.m_wrLine.BeginPos &&
            m_wrLine.EndPos == other.m_wrLine.EndPos && m_rcLine == other.m_rcLine;
    }
};

class CFX_Edit_LineRectArray {
public:
    virtual ~CFX_Edit_LineRectArray() = default;
    void Empty() { m_LineRects.clear(); }
    void Add(const CFVT_WordRange& range, const CFX_FloatRect& rect)
    {
        m_LineRects.push_back(std::make_unique<CFX_Edit_LineRect>(CFX_Edit_LineRect {range, rect}));
    }
    int GetSize() const { return int(m_LineRects.size()); }
    const CFX_Edit_LineRect* GetAt(int index) const
    {
        return index >= 0 && index < GetSize() ? m_LineRects[std::size_t(index)].get() : nullptr;
    }
    // Moves every line of other to the end of this array.
    void TakeFrom(CFX_Edit_LineRectArray& other);

private:
    std::vector<std::unique_ptr<CFX_Edit_LineRect>> m_LineRects;
};

// Rectangles, none of which lies inside another one added before it.
class CFX_Edit_RectArray {
public:
    virtual ~CFX_Edit_RectArray() = default;
    void Empty() { m_Rects.clear(); }
    // Adds a copy unless a listed rectangle contains it.
    void Add(const CFX_FloatRect& rect);
    int GetSize() const { return int(m_Rects.size()); }
    const CFX_FloatRect* GetAt(int index) const
    {
        return index >= 0 && index < GetSize() ? &m_Rects[std::size_t(index)] : nullptr;
    }

private:
    std::vector<CFX_FloatRect> m_Rects;
};

class CFX_Edit_Refresh {
public:
    virtual ~CFX_Edit_Refresh() = default;
    // The last cycle's lines become the old ones; the refresh rectangles are emptied.
    void BeginRefresh();
    void Push(const CFVT_WordRange& line, const CFX_FloatRect& rect);
    // Every old and every new line.
    void NoAnalyse();
    // Only what changed between the old and the new lines.
    void Analyse(int alignment);
    void AddRefresh(const CFX_FloatRect& rect) { m_RefreshRects.Add(rect); }
    const CFX_Edit_RectArray* GetRefreshRects() const { return &m_RefreshRects; }
    void EndRefresh() { m_RefreshRects.Empty(); }

private:
    CFX_Edit_LineRectArray m_NewLineRects;
    CFX_Edit_LineRectArray m_OldLineRects;
    CFX_Edit_RectArray m_RefreshRects;
};

// Both rectangles normalised: the smallest one holding the two.
CFX_FloatRect EditRectUnion(const CFX_FloatRect& a, const CFX_FloatRect& b);
// Both rectangles normalised: every side of inner inside or on outer.
bool EditRectContains(const CFX_FloatRect& outer, const CFX_FloatRect& inner);
