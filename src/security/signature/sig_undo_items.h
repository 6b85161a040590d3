// The undo items of signature-field design: creating a field, deleting it, moving or resizing it
// (also onto another page) and renaming it.
#pragma once

#include "editing/undo.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QString>

class CPDE_Annot;
class CSG_Module;
class CSG_SignatureF;
class CSG_Signatures;
class IPDE_PEPage;

inline constexpr int kTextCreateSignature = 20076;
inline constexpr int kTextMoveSignature = 20080;
inline constexpr int kTextDeleteSignature = 20081;

// A field that was made: Undo takes it off its page (the item then owns the field object), Redo
// puts it back.
class CSG_CreateUndoRedoItem : public IPDE_UndoItem {
public:
    CSG_CreateUndoRedoItem(CSG_SignatureF* field, CSG_Signatures* collection, CSG_Module* module);
    virtual ~CSG_CreateUndoRedoItem();

    void Undo() override { removeField(); }
    void Redo() override { addField(); }
    QString& GetName(QString& out) override;
    void Release() override { delete this; }

    BOOL IsOwned() const { return m_owned; }

protected:
    CSG_CreateUndoRedoItem(CSG_SignatureF* field, CSG_Signatures* collection, CSG_Module* module,
        BOOL owned, int nameId);
    void removeField();
    void addField();

    CSG_SignatureF* m_field;
    CSG_Signatures* m_collection;
    BOOL m_owned;
    QString m_name;
    CSG_Module* m_module;
    int m_nameId;
};

// A field that was deleted: the create item's Undo and Redo exchanged.
class CSG_RemoveUndoRedoItem : public CSG_CreateUndoRedoItem {
public:
    CSG_RemoveUndoRedoItem(CSG_SignatureF* field, CSG_Signatures* collection, CSG_Module* module);

    void Undo() override { addField(); }
    void Redo() override { removeField(); }
};

// A field moved or resized: Redo sets the new rectangle, Undo the old one, each on the page where
// the field then lies (the target page when it went to another page).
class CSG_MoveUndoRedItem final : public IPDE_UndoItem {
public:
    CSG_MoveUndoRedItem(CPDE_Annot* annot, CSG_Module* module);

    void SetOldRect(const qx::pdfcore::Rect& rect) { m_oldRect = rect; }
    void SetNewRect(const qx::pdfcore::Rect& rect, IPDE_PEPage* targetPage)
    {
        m_newRect = rect;
        m_targetPage = targetPage;
    }
    void Undo() override { apply(m_oldRect, m_targetPage, m_sourcePage); }
    void Redo() override { apply(m_newRect, m_sourcePage, m_targetPage); }
    QString& GetName(QString& out) override;
    void Release() override { delete this; }

private:
    // Sets the rectangle; moves the annotation from `from` to `to` first when they differ.
    void apply(const qx::pdfcore::Rect& rect, IPDE_PEPage* from, IPDE_PEPage* to);
    CPDE_Annot* findAnnot() const;

    qx::pdfcore::Object m_widget;
    IPDE_PEPage* m_sourcePage;
    IPDE_PEPage* m_targetPage = nullptr;
    qx::pdfcore::Rect m_oldRect;
    qx::pdfcore::Rect m_newRect;
    CSG_Module* m_module;
};

// A field renamed: Undo and Redo both swap the field's name with the stored one.
class CSG_RenameUndRdoItem final : public IPDE_UndoItem {
public:
    CSG_RenameUndRdoItem(CPDE_Annot* annot, CSG_Module* module);

    void Undo() override { swapName(); }
    void Redo() override { swapName(); }
    QString& GetName(QString& out) override
    {
        out.clear();
        return out;
    }
    void Release() override { delete this; }

private:
    void swapName();

    qx::pdfcore::Object m_widget;
    QString m_name;
    IPDE_PEPage* m_page;
    CSG_Module* m_module;
};

// The field's display name in a string of section "QelPDF" ("%s" the field's full name).
QString SignatureItemName(CSG_Module* module, int id, const QString& fieldName);
