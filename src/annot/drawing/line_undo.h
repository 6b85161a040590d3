// Undo items of line comments: the caption text of an in-place edit, and the per-step items of
// the caption editor's own typing.
#pragma once

#include "annot/date_time.h"
#include "editing/undo.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QString>

class CPDE_MarkupAnnot;
class CPWL_EditCtrl;
class IPDE_PEPage;

// Sets the line's end points to *start and *end and stores the previous ones there, then
// regenerates its appearance; nothing for other comments.
void SwapLinePoints(CPDE_MarkupAnnot* annot, qx::pdfcore::Point* start, qx::pdfcore::Point* end);

// A caption edited in place: each Undo or Redo swaps the stored "Contents" with the current one.
class CPDE_DrawingAnnotUndoShowTextInLine final : public IPDE_UndoItem {
public:
    CPDE_DrawingAnnotUndoShowTextInLine(
        IPDE_PEPage* page, const qx::pdfcore::Object& annotDict, const QString& text)
        : m_page(page)
        , m_annotDict(annotDict)
        , m_text(text)
    {}
    void Undo() override { swap(true); }
    void Redo() override { swap(false); }
    QString& GetName(QString& out) override
    {
        out = QStringLiteral("Edit Line");
        return out;
    }
    void Release() override { delete this; }
    void SetDates(const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate)
    {
        m_oldDate = oldDate;
        m_newDate = newDate;
    }

private:
    ~CPDE_DrawingAnnotUndoShowTextInLine() = default;
    void swap(bool undo);

    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_annotDict;
    QString m_text;
    CPDE_DateTime m_oldDate;
    CPDE_DateTime m_newDate;
};

// One typing step of an in-place edit widget: undone and redone by the widget itself.
class CPDE_DrawingAnnotEditUndoItem final : public IPDE_UndoItem {
public:
    CPDE_DrawingAnnotEditUndoItem(CPWL_EditCtrl* edit, const QString& name)
        : m_edit(edit)
        , m_name(name)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override
    {
        out = m_name;
        return out;
    }
    void Release() override { delete this; }

private:
    ~CPDE_DrawingAnnotEditUndoItem() = default;

    CPWL_EditCtrl* m_edit;
    QString m_name;
};
