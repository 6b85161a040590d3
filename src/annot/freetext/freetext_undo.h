// Undo steps of free text: property changes (border colour, fill, opacity, typed text) with the
// geometry before and after, creation, moves and resizes (also onto another page), and the
// plate step inside an open edit's own undo. The document steps keep the page and the
// annotation dictionary and find the annotation again on every Undo and Redo.
#pragma once

#include "annot/annot.h"
#include "annot/date_time.h"
#include "editing/undo.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"
#include "richtext/edit_undo.h"

#include <QString>

class CPDE_FreeTextAnnot;
class CPDE_FreeTextAnnotEdit;
class CPDE_FreeTextAnnotModule;
class IPDE_App;
class IPDE_PEPage;

// The geometry of a free-text annotation as the undo items store it.
struct PDE_FreeTextGeometry {
    qx::pdfcore::Rect rect;
    int hasRD = 0;
    qx::pdfcore::Rect rd;
    qx::pdfcore::Point start;
    int hasKnee = 0;
    qx::pdfcore::Point knee;
    qx::pdfcore::Point end;
    int hasDate = 0;
    CPDE_DateTime date;

    static PDE_FreeTextGeometry Read(CPDE_FreeTextAnnot* annot);
};

class CPDE_FreeTextAnnotUndo : public IPDE_UndoItem {
public:
    CPDE_FreeTextAnnotUndo(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict);
    void Release() override { delete this; }
    virtual ~CPDE_FreeTextAnnotUndo();

protected:
    CPDE_FreeTextAnnot* findOn(IPDE_PEPage* page);

    IPDE_PEPage* m_page;
    IPDE_App* m_app = nullptr;
    qx::pdfcore::Object m_dict;
};

class CPDE_FreeTextAnnotUndo_Prop : public CPDE_FreeTextAnnotUndo {
public:
    CPDE_FreeTextAnnotUndo_Prop(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict,
        const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after);
    void Undo() override { apply(false); }
    void Redo() override { apply(true); }
    virtual void ApplyOld(CPDE_FreeTextAnnot* annot) = 0;
    virtual void ApplyNew(CPDE_FreeTextAnnot* annot) = 0;

private:
    void apply(bool redo);

    PDE_FreeTextGeometry m_old;
    PDE_FreeTextGeometry m_new;
};

class CPDE_FreeTextAnnotUndo_BorderColor : public CPDE_FreeTextAnnotUndo_Prop {
public:
    CPDE_FreeTextAnnotUndo_BorderColor(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict,
        const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after, COLORREF oldColor,
        COLORREF newColor);
    QString& GetName(QString& out) override { return out = QStringLiteral("Change Border Color"); }
    void ApplyOld(CPDE_FreeTextAnnot* annot) override;
    void ApplyNew(CPDE_FreeTextAnnot* annot) override;

private:
    COLORREF m_oldColor;
    COLORREF m_newColor;
};

class CPDE_FreeTextAnnotUndo_FillColor : public CPDE_FreeTextAnnotUndo_Prop {
public:
    CPDE_FreeTextAnnotUndo_FillColor(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict,
        const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after, int oldHasFill,
        int newHasFill, COLORREF oldColor, COLORREF newColor);
    QString& GetName(QString& out) override { return out = QStringLiteral("Change Fill color"); }
    void ApplyOld(CPDE_FreeTextAnnot* annot) override;
    void ApplyNew(CPDE_FreeTextAnnot* annot) override;

private:
    int m_oldHasFill;
    int m_newHasFill;
    COLORREF m_oldColor;
    COLORREF m_newColor;
};

class CPDE_FreeTextAnnotUndo_Opacity : public CPDE_FreeTextAnnotUndo_Prop {
public:
    CPDE_FreeTextAnnotUndo_Opacity(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict,
        const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after, int oldOpacity,
        int newOpacity);
    QString& GetName(QString& out) override { return out = QStringLiteral("Change Opacity"); }
    void ApplyOld(CPDE_FreeTextAnnot* annot) override;
    void ApplyNew(CPDE_FreeTextAnnot* annot) override;

private:
    int m_oldOpacity;
    int m_newOpacity;
};

// The text of one edit: "RC" and the plain "Contents" of both sides, so that a saved file never
// keeps the undone text in "Contents".
class CPDE_FreeTextAnnotUndo_Contents : public CPDE_FreeTextAnnotUndo_Prop {
public:
    CPDE_FreeTextAnnotUndo_Contents(IPDE_PEPage* page, const qx::pdfcore::Object& annotDict,
        const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after,
        const QString& oldRich, const QString& newRich, const QString& oldPlain,
        const QString& newPlain);
    QString& GetName(QString& out) override { return out = QStringLiteral("Typing"); }
    void ApplyOld(CPDE_FreeTextAnnot* annot) override;
    void ApplyNew(CPDE_FreeTextAnnot* annot) override;

private:
    QString m_oldRich;
    QString m_newRich;
    QString m_oldPlain;
    QString m_newPlain;
};

class CPDE_FreeTextAnnotUndo_Create : public CPDE_FreeTextAnnotUndo {
public:
    CPDE_FreeTextAnnotUndo_Create(
        IPDE_PEPage* page, const qx::pdfcore::Object& annotDict, const qx::pdfcore::Object& popup);
    void Undo() override;
    void Redo() override;
    // "Add text box", "Add text" or "Add text callout".
    QString& GetName(QString& out) override;

private:
    qx::pdfcore::Object m_popup;
};

class CPDE_FreeTextAnnotUndo_Move : public CPDE_FreeTextAnnotUndo {
public:
    CPDE_FreeTextAnnotUndo_Move(IPDE_PEPage* source, const qx::pdfcore::Object& annotDict,
        const PDE_FreeTextGeometry& before, const PDE_FreeTextGeometry& after, IPDE_PEPage* target,
        int plainMove);
    void Undo() override { apply(false); }
    void Redo() override { apply(true); }
    // "Move ..." for a plain move, else "Change ...", by kind.
    QString& GetName(QString& out) override;

private:
    void apply(bool redo);

    PDE_FreeTextGeometry m_old;
    PDE_FreeTextGeometry m_new;
    IPDE_PEPage* m_target;
    int m_plainMove;
};

// A typewriter's plate and alignment inside the open edit's own undo.
class CPDE_FreeTextAnnotUndo_PlateRect : public IFX_Edit_UndoItem {
public:
    CPDE_FreeTextAnnotUndo_PlateRect(CPDE_FreeTextAnnotEdit* host, CPDE_FreeTextAnnotModule* module,
        const qx::pdfcore::Rect& oldPlate, const qx::pdfcore::Rect& newPlate, int oldAlignment,
        int newAlignment);
    void Undo() override { apply(m_oldPlate, m_oldAlignment); }
    void Redo() override { apply(m_newPlate, m_newAlignment); }
    QString GetUndoTitle() override { return m_title; }
    void Release() override { delete this; }
    void Repaint() override {}
    int CanBeFirstOrLast() override { return 0; }
    void SetFirst(bool first) override { m_first = first ? 1 : 0; }
    bool IsFirst() override { return m_first != 0; }
    void SetLast(bool last) override { m_last = last ? 1 : 0; }
    bool IsLast() override { return m_last != 0; }

private:
    void apply(const qx::pdfcore::Rect& plate, int alignment);

    CPDE_FreeTextAnnotEdit* m_host;
    CPDE_FreeTextAnnotModule* m_module;
    QString m_title;
    qx::pdfcore::Rect m_oldPlate;
    qx::pdfcore::Rect m_newPlate;
    int m_oldAlignment;
    int m_newAlignment;
    int m_first = 0;
    int m_last = 0;
};
