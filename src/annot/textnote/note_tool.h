// The "Note" tool: a click on a page makes a 20 x 20 sticky note whose top-left corner is the
// clicked point, filled from the note defaults, with its pop-up open, recorded as "Create Note".
// CPDE_TextAnnotUndoItem records a note created (kind 0), moved (1), moved to another page (2)
// or given another icon (3).
#pragma once

#include "annot/date_time.h"
#include "editing/undo.h"
#include "host/tool.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QRect>
#include <QString>

class CPDE_TextAnnot;
class IPDE_PEPage;

class CPDE_TextAnnotToolHandler : public IPDE_Tool {
public:
    explicit CPDE_TextAnnotToolHandler(IPDE_App* app)
        : m_app(app)
    {}

    QByteArray GetName() override { return QByteArrayLiteral("Note"); }
    void OnActivate(int parameter) override;
    void OnDeactivate() override;
    BOOL OnKeyDown(unsigned, unsigned) override { return m_tracking; }
    BOOL OnKeyUp(unsigned, unsigned) override { return 0; }
    BOOL OnChar(unsigned key, unsigned flags) override;
    BOOL KeepOnDocumentSwitch() override;
    BOOL IsTracking() override { return 0; }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnLButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 1; }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned flags, const QPoint& pt) override;
    BOOL OnRButtonDown(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonUp(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnRButtonDblClk(IPDE_PageView*, unsigned, const QPoint&) override { return 0; }
    BOOL OnMouseWheel(IPDE_PageView*, unsigned, short, const QPoint&) override
    {
        return m_tracking;
    }
    IPDE_SelectionHandler* GetSelectionHandler() override;
    IReader_MousePtHandler* GetMousePtHandler() override;

    // Makes the note at the page point (x, y); null when the page cannot hold one.
    virtual CPDE_TextAnnot* CreateNoteAt(IPDE_PageView* view, float x, float y, BOOL moved);

private:
    void resetSelection();
    void reset();

    IPDE_App* m_app;
    BOOL m_tracking = 0;
    BOOL m_pressed = 0;
    QPoint m_start;
    IPDE_PageView* m_view = nullptr;
    QRect m_band;
};

class CPDE_TextAnnotUndoItem : public IPDE_UndoItem {
public:
    enum Kind { kCreate = 0, kMove = 1, kMoveToPage = 2, kIcon = 3 };

    CPDE_TextAnnotUndoItem(IPDE_PEPage* page, CPDE_TextAnnot* note, int kind);
    virtual ~CPDE_TextAnnotUndoItem() = default;

    void Undo() override { step(true); }
    void Redo() override { step(false); }
    QString& GetName(QString& out) override
    {
        out = m_name;
        return out;
    }
    void Release() override { delete this; }

    void SetName(const QString& name) { m_name = name; }
    void SetIcons(int oldIcon, int newIcon)
    {
        m_oldIcon = oldIcon;
        m_newIcon = newIcon;
    }
    void SetRects(const qx::pdfcore::Rect& oldRect, const qx::pdfcore::Rect& newRect)
    {
        m_oldRect = oldRect;
        m_newRect = newRect;
    }
    void SetDates(const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate)
    {
        m_oldDate = oldDate;
        m_newDate = newDate;
    }
    // Kind 2: the page the note went to and its Rotate before and after.
    void SetTargetPage(IPDE_PEPage* target, int oldRotation, int newRotation)
    {
        m_target = target;
        m_oldRotation = oldRotation;
        m_newRotation = newRotation;
    }
    // Kind 2: the pop-up rectangles before and after, when the pop-up stayed.
    void SetPopupRects(const qx::pdfcore::Rect& oldRect, const qx::pdfcore::Rect& newRect)
    {
        m_popupRects = 1;
        m_oldPopupRect = oldRect;
        m_newPopupRect = newRect;
    }
    int GetKind() const { return m_kind; }

private:
    void step(bool undo);
    void moveBetweenPages(bool undo);

    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_noteDict;
    qx::pdfcore::Object m_popupDict;
    int m_kind;
    QString m_name;
    int m_oldIcon = 0, m_newIcon = 0;
    qx::pdfcore::Rect m_oldRect, m_newRect;
    CPDE_DateTime m_oldDate, m_newDate;
    IPDE_PEPage* m_target = nullptr;
    int m_oldRotation = 0, m_newRotation = 0;
    int m_popupRects = 0;
    qx::pdfcore::Rect m_oldPopupRect, m_newPopupRect;
};
