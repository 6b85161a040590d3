// The text-markup tools: a drag drives the document's text selection and, on release, the
// selection becomes one comment per page inside one undo group ("Highlight", "Underline",
// "StrikeOut", "Squiggly", "Replace", "Caret"); the area-highlight tool highlights a dragged
// rectangle instead.
#pragma once

#include "host/tool.h"
#include "pdfcore/geometry.h"
#include "viewer/text_page.h"

#include <QByteArray>
#include <QCursor>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CPDE_Annot;
class CPDE_CommentAnnot;
class IPDE_PEPage;
class CPDE_CommentAnnotModule;
class IPDE_PEDocument;
class IReader_TextSelectTool;

namespace qx::pdfcore {
class Object;
}

using COLORREF = std::uint32_t;
using CFX_Quad = std::array<qx::pdfcore::Point, 4>;
using CFX_QuadArray = std::vector<CFX_Quad>;

class CPDE_CommentAnnotToolHandler : public IPDE_Tool {
public:
    CPDE_CommentAnnotToolHandler(IPDE_App* app, const QByteArray& kind);
    ~CPDE_CommentAnnotToolHandler() override = default;

    QByteArray GetName() override { return m_kind; }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned key, unsigned flags) override;
    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return m_tracking; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt) override;
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    virtual BOOL CreateOnPage(IPDE_PageView* view, CPDE_Annot** out, const CFX_QuadArray& quads);
    virtual BOOL CreateFromSelection(IPDE_PEDocument* document);
    virtual BOOL CreateCaret(IPDE_PageView* view, float left, float right, float bottom, float top,
        COLORREF color, int opacity, const qx::pdfcore::Matrix* textMatrix, int* objectNumber,
        BOOL noPopup);
    virtual BOOL CreateCaretAtSelection(IPDE_PageView* view, unsigned flags, const QPoint& point);
    virtual BOOL CreateReplace(IPDE_PageView* view, CPDE_Annot** out, const CFX_QuadArray& quads);
    // Joins the character quadrilaterals into line quadrilaterals; appends their numbers to
    // `numbers` when given and grows `bounds` over them.
    virtual void MergeQuads(
        qx::pdfcore::Rect& bounds, const CFX_QuadArray& quads, qx::pdfcore::Object* numbers);
    virtual void SetDefaultBorder(CPDE_Annot* annot);
    virtual void GetSubjectText(QString& out);
    virtual BOOL IsNear(float value, float target, float tolerance)
    {
        return value >= target - tolerance && value <= target + tolerance;
    }
    virtual float Truncate(float value, int decimals);
    QString GetUndoNoun() const;

    int LastPageCount() const { return m_pageCount; }
    int LastResult() const { return m_result; }

protected:
    IReader_TextSelectTool* textSelectTool(IPDE_PageView* pv);
    void setCursor(IPDE_PageView* pv);
    void applyKeepTool();
    void fixSelectionKind(IPDE_PEDocument* doc);
    CPDE_CommentAnnotModule* module();
    // A new comment of the subtype with its dates, subject and default author.
    CPDE_CommentAnnot* startComment(IPDE_PEPage* page, const QByteArray& subtype);
    void applyToolAuthor(CPDE_Annot* annot);
    // Shown in the other views, announced to the markup module and recorded for undo.
    void finishComment(IPDE_PEPage* page, CPDE_Annot* annot);
    qx::pdfcore::Matrix caretMatrix(const CPDE_TextCaret& caret, int page);

    // The author a new comment ends with: the current tool's, else the default one.
    std::optional<QString> newCommentAuthor();

    IPDE_App* m_app;
    BOOL m_tracking = 0;
    // While one action comments on many pages: the author, read once for all of them.
    bool m_batch = false;
    std::optional<QString> m_batchAuthor;
    IReader_TextSelectTool* m_textSelect = nullptr;
    int m_pageCount = 0;
    int m_result = 0;
    CPDE_TextCaret m_start, m_end;
    QCursor m_cursor;
    QByteArray m_kind;
};

class CPDE_CommentAnnotHilightAreaToolHandler : public CPDE_CommentAnnotToolHandler {
public:
    explicit CPDE_CommentAnnotHilightAreaToolHandler(IPDE_App* app);

    QByteArray GetName() override { return QByteArrayLiteral("AreaHighlight"); }
    BOOL OnKeyDown(unsigned, unsigned) override { return 0; }
    BOOL OnKeyUp(unsigned, unsigned) override { return 0; }
    BOOL OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnMouseWheel(IPDE_PageView* pv, unsigned flags, short delta, const QPoint& pt) override;
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter* device, int reserved) override;

private:
    QPoint m_deviceStart, m_deviceEnd;
    QRect m_rect;
    int m_startPage = -1, m_endPage = -1;
    qx::pdfcore::Point m_pageStart, m_pageEnd;
    IPDE_PageView* m_view = nullptr;
    IPDE_PageView* m_startView = nullptr;
};
