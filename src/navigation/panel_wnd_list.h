// The panel windows of one navigation panel handler: one per (document, docking window), and the
// window each document shows now.
#pragma once

#include "host/handlers.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace qx::navigation {

// Owns the panel windows in one vector and keeps, for a document, a plain pointer to the window it
// shows now. A window is looked up by its own GetDocument and GetParent answers, so those must
// stay the same while it is in the list. The map of current windows must not outlive a window,
// which is why Destroy and Clear drop its entries before they delete anything.
template <class Wnd> class PanelWndList {
public:
    Wnd* Add(std::unique_ptr<Wnd> wnd)
    {
        m_wnds.push_back(std::move(wnd));
        // Growth of the vector moves the owning pointers, not the windows, so this pointer holds
        // until Destroy or Clear.
        return m_wnds.back().get();
    }
    Wnd* Find(qx::pdfcore::Document* doc, PDE_HWND parent)
    {
        auto it = find(doc, parent);
        return it == m_wnds.end() ? nullptr : it->get();
    }
    // The document's current window goes with it.
    void Destroy(qx::pdfcore::Document* doc, PDE_HWND parent)
    {
        auto it = find(doc, parent);
        if (it == m_wnds.end())
            return;
        auto current = m_current.find(doc);
        // When another window of the document is the current one, its entry stays.
        if (current != m_current.end() && current->second == it->get())
            m_current.erase(current);
        m_wnds.erase(it);
    }
    void SetCurrent(qx::pdfcore::Document* doc, PDE_HWND parent)
    {
        // With no such window, the former current one is kept.
        if (Wnd* wnd = Find(doc, parent))
            m_current[doc] = wnd;
    }
    Wnd* Current(qx::pdfcore::Document* doc) const
    {
        auto it = m_current.find(doc);
        return it == m_current.end() ? nullptr : it->second;
    }
    int Count() const { return static_cast<int>(m_wnds.size()); }
    void Clear()
    {
        m_current.clear();
        m_wnds.clear();
    }

private:
    typename std::vector<std::unique_ptr<Wnd>>::iterator find(
        qx::pdfcore::Document* doc, PDE_HWND parent)
    {
        return std::find_if(m_wnds.begin(), m_wnds.end(), [&](const std::unique_ptr<Wnd>& wnd) {
            return wnd->GetDocument() == doc && wnd->GetParent() == parent;
        });
    }

    std::vector<std::unique_ptr<Wnd>> m_wnds;
    std::map<qx::pdfcore::Document*, Wnd*> m_current;
};

}  // namespace qx::navigation
