// Undo items of the drawing comments. They hold the page and the annotation dictionary and find
// the annotation again on every call, so they survive the page's objects being rebuilt.
#pragma once

#include "annot/date_time.h"
#include "editing/undo.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QString>

class IPDE_PEPage;

// A change of a rectangle's or an oval's geometry: each Undo or Redo swaps the stored rectangle with the
// current one ("Rect" itself, or the drawn rectangle inside it). For polygons and polylines Undo
// puts back the old "Vertices" and Redo the new ones, and the measurement text follows.
class CPDE_DrawingAnnotUndoResize final : public IPDE_UndoItem {
public:
    CPDE_DrawingAnnotUndoResize(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict);
    void Undo() override { apply(true); }
    void Redo() override { apply(false); }
    QString& GetName(QString& out) override
    {
        out = m_name;
        return out;
    }
    void Release() override { delete this; }

    void SetName(const QString& name) { m_name = name; }
    void SetRect(const qx::pdfcore::Rect& rect, int wholeRect)
    {
        m_rect = rect;
        m_wholeRect = wholeRect;
    }
    void SetDates(const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate)
    {
        m_oldDate = oldDate;
        m_newDate = newDate;
    }
    const qx::pdfcore::Rect& GetStoredRect() const { return m_rect; }
    // A line's end points and "Contents", swapped in place of the rectangle.
    void SetLine(
        const qx::pdfcore::Point& start, const qx::pdfcore::Point& end, const QString& contents)
    {
        m_start = start;
        m_end = end;
        m_contents = contents;
    }
    // Copies of "Vertices" before and after the change.
    void SetVertices(const qx::pdfcore::Object& oldVertices, const qx::pdfcore::Object& newVertices)
    {
        m_oldVertices = oldVertices;
        m_newVertices = newVertices;
    }

private:
    ~CPDE_DrawingAnnotUndoResize() = default;
    void apply(bool undo);
    // The line branch (line_undo.cpp).
    bool applyToLine(bool undo);

    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_annotDict;
    QString m_name;
    qx::pdfcore::Rect m_rect;
    CPDE_DateTime m_oldDate;
    CPDE_DateTime m_newDate;
    int m_wholeRect = 0;
    qx::pdfcore::Point m_start;
    qx::pdfcore::Point m_end;
    QString m_contents;
    qx::pdfcore::Object m_oldVertices;
    qx::pdfcore::Object m_newVertices;
};

// A rectangle or oval moved to another page: Undo brings it, its replies and its pop-up back
// with the old "Rect", Redo moves them again. Polygons and polylines take their old or new
// "Vertices" instead.
class CPDE_DrawingAnnotUndoMoveToPage final : public IPDE_UndoItem {
public:
    CPDE_DrawingAnnotUndoMoveToPage(
        IPDE_PEPage* source, IPDE_PEPage* target, const qx::pdfcore::Object& annotDict)
        : m_source(source)
        , m_target(target)
        , m_annotDict(annotDict)
    {}
    void Undo() override { move(true); }
    void Redo() override { move(false); }
    QString& GetName(QString& out) override
    {
        out = m_name;
        return out;
    }
    void Release() override { delete this; }

    void SetName(const QString& name) { m_name = name; }
    // "Rect" before the move.
    void SetRect(const qx::pdfcore::Rect& rect) { m_rect = rect; }
    void SetDates(const CPDE_DateTime& oldDate, const CPDE_DateTime& newDate)
    {
        m_oldDate = oldDate;
        m_newDate = newDate;
    }
    // A line's end points before the move, in place of its rectangle.
    void SetLinePoints(const qx::pdfcore::Point& start, const qx::pdfcore::Point& end)
    {
        m_isLine = true;
        m_start = start;
        m_end = end;
    }
    void SetPopup(const qx::pdfcore::Object& popupDict, const qx::pdfcore::Rect& before,
        const qx::pdfcore::Rect& after)
    {
        m_popupDict = popupDict;
        m_popupBefore = before;
        m_popupAfter = after;
    }
    void SetVertices(const qx::pdfcore::Object& oldVertices, const qx::pdfcore::Object& newVertices)
    {
        m_oldVertices = oldVertices;
        m_newVertices = newVertices;
    }

private:
    ~CPDE_DrawingAnnotUndoMoveToPage() = default;
    void move(bool undo);

    IPDE_PEPage* m_source;
    IPDE_PEPage* m_target;
    qx::pdfcore::Object m_annotDict;
    QString m_name;
    qx::pdfcore::Rect m_rect;
    qx::pdfcore::Object m_popupDict;
    CPDE_DateTime m_oldDate;
    CPDE_DateTime m_newDate;
    qx::pdfcore::Rect m_popupBefore;
    qx::pdfcore::Rect m_popupAfter;
    bool m_isLine = false;
    qx::pdfcore::Point m_start;
    qx::pdfcore::Point m_end;
    qx::pdfcore::Object m_oldVertices;
    qx::pdfcore::Object m_newVertices;
};

// A comment made by a drawing tool: Undo takes it and its pop-up off the page, Redo puts both
// back with the first creation date.
class CPDE_DrawingAnnotUndoCreate final : public IPDE_UndoItem {
public:
    CPDE_DrawingAnnotUndoCreate(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict)
        : m_page(page)
        , m_annotDict(annotDict)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override
    {
        out = m_name;
        return out;
    }
    void Release() override { delete this; }

    void SetName(const QString& name) { m_name = name; }
    void SetPopupDict(const qx::pdfcore::Object& popup) { m_popupDict = popup; }
    void SetCreationDate(const CPDE_DateTime& date) { m_date = date; }

private:
    ~CPDE_DrawingAnnotUndoCreate() = default;

    IPDE_PEPage* m_page;
    qx::pdfcore::Object m_annotDict;
    QString m_name;
    qx::pdfcore::Object m_popupDict;
    CPDE_DateTime m_date;
};
