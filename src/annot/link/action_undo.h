// The undo items of action edits on an owner (annotation, bookmark or page dictionary): an
// action added, deleted, moved up or down, or given new values. Undo and redo go through the
// same writers and chain operations as the edit, then mark the document modified and refill a
// visible property box.
#pragma once

#include "annot/link/action_chain.h"
#include "editing/undo.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class IPDE_PEDocument;
class IPropertyBox;

// One go-to destination. The operands are kept as the array held them (count and nulls), so
// a destination is written back as it was; a record without them writes its view's own count
// of numbers.
struct DestinationRecord {
    // Each default here is what a record keeps for a part that was never filled in, so a fresh
    // record means page index 0, no view name and four zeros.
    QString filePath;
    int pageIndex = 0;
    QByteArray viewName;
    // Plain floats cannot express a null operand. An array such as [page /XYZ null 700 null] would
    // be reduced to 0 700 0 here, which asks for a different view; `operands` keeps the
    // difference.
    float numbers[4] = {0, 0, 0, 0};
    std::vector<qx::pdfcore::Object> operands;
    // Kept apart from operands.empty(): an array such as [page /Fit] has no operands at all, and
    // an empty list alone could not be told from a record that never had an array.
    bool hasOperands = false;
};
// Fills the caller's record and returns nothing, so the outcome shows only in the record. Pass a
// fresh one, or values of an earlier destination may be mistaken for this one's.
void ReadDestinationArray(
    IPDE_PEDocument* document, const qx::pdfcore::Object& array, DestinationRecord& record);
// The record is read only, so the same record can be turned into an array again at each undo or
// redo.
qx::pdfcore::Object BuildDestinationArray(
    const qx::pdfcore::Document& document, const DestinationRecord& record);

// Common state of the items that change one action: the document and box concerned, the owner and
// trigger the action belongs to, and the action itself. Undo and Redo are left to the derived
// classes. Those that edit values keep the complete old and new value, not a difference, and hand
// one of them to a private write(), so repeated undo and redo do not drift.
class CPDE_AnnotUndoItemAct : public IPDE_UndoItem {
public:
    CPDE_AnnotUndoItemAct(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action)
        : m_document(document)
        , m_box(box)
        , m_owner(owner)
        , m_aaType(aaType)
        , m_action(action)
    {}
    QString& GetName(QString& out) override;
    // The item frees itself, so it must be created with new and not be touched after this call.
    // The virtual destructor makes the delete reach the values held by the derived class.
    void Release() override { delete this; }
    virtual ~CPDE_AnnotUndoItemAct() = default;

protected:
    const qx::pdfcore::Document* pdf() const;
    QByteArray key() const;
    ActionWriteTarget target() const;
    void refresh();

    // Document and box are borrowed: the defaulted destructor deletes neither of them.
    IPDE_PEDocument* m_document;
    IPropertyBox* m_box;
    qx::pdfcore::Object m_owner;
    int m_aaType;
    qx::pdfcore::Object m_action;
};

// Needs one object more than the base, because the added action by itself does not record what
// stood there in relation to it before the edit.
class CPDE_AnnotUndoItemAct_Add : public CPDE_AnnotUndoItemAct {
public:
    CPDE_AnnotUndoItemAct_Add(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action,
        const qx::pdfcore::Object& previous)
        : CPDE_AnnotUndoItemAct(document, box, owner, aaType, action)
        , m_previous(previous)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override;

private:
    qx::pdfcore::Object m_previous;
};

// The removed action stays referenced through m_action while the item lives, so it is at hand when
// Undo needs it. It has its own name for the undo list, like the add item; the value edits use the
// base class's name.
class CPDE_AnnotUndoItemAct_Delete : public CPDE_AnnotUndoItemAct {
public:
    CPDE_AnnotUndoItemAct_Delete(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action,
        const qx::pdfcore::Object& parent, BOOL wholeChain)
        : CPDE_AnnotUndoItemAct(document, box, owner, aaType, action)
        , m_parent(parent)
        , m_wholeChain(wholeChain)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override;

private:
    qx::pdfcore::Object m_parent;
    // Recorded at the time of the edit, because once the action is gone the owner no longer shows
    // how much was removed with it.
    BOOL m_wholeChain;
};

class CPDE_AnnotUndoItemAct_Goto : public CPDE_AnnotUndoItemAct {
public:
    CPDE_AnnotUndoItemAct_Goto(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action,
        const DestinationRecord& oldRecord, const DestinationRecord& newRecord)
        : CPDE_AnnotUndoItemAct(document, box, owner, aaType, action)
        , m_old(oldRecord)
        , m_new(newRecord)
    {}
    // Both directions run the same write() and differ only in the record, so a change to write()
    // affects undo and redo alike.
    void Undo() override { write(m_old); }
    void Redo() override { write(m_new); }

private:
    void write(const DestinationRecord& record);
    DestinationRecord m_old, m_new;
};

// Launch, URI, import-data and JavaScript edits: one text each way.
class CPDE_AnnotUndoItemAct_Text : public CPDE_AnnotUndoItemAct {
public:
    // Tells write() which sort of action the text belongs to. The four small classes below fix
    // this value in their constructors and add nothing else, so a new text edit needs a Kind, its
    // case in write() and such a class.
    enum Kind { kLaunch, kURL, kImport, kJavaScript };
    CPDE_AnnotUndoItemAct_Text(Kind kind, IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action,
        const QString& oldText, const QString& newText)
        : CPDE_AnnotUndoItemAct(document, box, owner, aaType, action)
        , m_kind(kind)
        , m_oldText(oldText)
        , m_newText(newText)
    {}
    void Undo() override { write(m_oldText); }
    void Redo() override { write(m_newText); }

private:
    // Private and not virtual: the classes derived from this one choose the behaviour through
    // m_kind alone.
    void write(const QString& text);
    Kind m_kind;
    QString m_oldText, m_newText;
};

class CPDE_AnnotUndoItemAct_LaunchApp : public CPDE_AnnotUndoItemAct_Text {
public:
    CPDE_AnnotUndoItemAct_LaunchApp(IPDE_PEDocument* d, IPropertyBox* b,
        const qx::pdfcore::Object& o, int t, const qx::pdfcore::Object& a, const QString& oldText,
        const QString& newText)
        : CPDE_AnnotUndoItemAct_Text(kLaunch, d, b, o, t, a, oldText, newText)
    {}
};
class CPDE_AnnotUndoItemAct_URL : public CPDE_AnnotUndoItemAct_Text {
public:
    CPDE_AnnotUndoItemAct_URL(IPDE_PEDocument* d, IPropertyBox* b, const qx::pdfcore::Object& o,
        int t, const qx::pdfcore::Object& a, const QString& oldText, const QString& newText)
        : CPDE_AnnotUndoItemAct_Text(kURL, d, b, o, t, a, oldText, newText)
    {}
};
class CPDE_AnnotUndoItemAct_ImportForm : public CPDE_AnnotUndoItemAct_Text {
public:
    CPDE_AnnotUndoItemAct_ImportForm(IPDE_PEDocument* d, IPropertyBox* b,
        const qx::pdfcore::Object& o, int t, const qx::pdfcore::Object& a, const QString& oldText,
        const QString& newText)
        : CPDE_AnnotUndoItemAct_Text(kImport, d, b, o, t, a, oldText, newText)
    {}
};
class CPDE_AnnotUndoItemAct_JS : public CPDE_AnnotUndoItemAct_Text {
public:
    CPDE_AnnotUndoItemAct_JS(IPDE_PEDocument* d, IPropertyBox* b, const qx::pdfcore::Object& o,
        int t, const qx::pdfcore::Object& a, const QString& oldText, const QString& newText)
        : CPDE_AnnotUndoItemAct_Text(kJavaScript, d, b, o, t, a, oldText, newText)
    {}
};

// A hide edit keeps the action's former "T" and "H" as they were (a "T" may name several
// fields) and puts them back on undo.
class CPDE_AnnotUndoItemAct_Hide : public CPDE_AnnotUndoItemAct {
public:
    CPDE_AnnotUndoItemAct_Hide(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action,
        const qx::pdfcore::Object& oldTarget, const qx::pdfcore::Object& oldHide, int newShow,
        const qx::pdfcore::Object& newField)
        : CPDE_AnnotUndoItemAct(document, box, owner, aaType, action)
        , m_oldTarget(oldTarget)
        , m_oldHide(oldHide)
        , m_newShow(newShow)
        , m_newField(newField)
    {}
    void Undo() override;
    void Redo() override;

private:
    // Takes the target as an argument, so the same test can be put to the old "T" and to the new
    // field.
    bool fieldsExist(const qx::pdfcore::Object& target) const;
    // Held as PDF objects and not as an int or a text: a "T" that is an array of two fields, or an
    // "H" that was absent, has no equal among the simpler types of the new values.
    qx::pdfcore::Object m_oldTarget, m_oldHide;
    int m_newShow;
    qx::pdfcore::Object m_newField;
};

class CPDE_AnnotUndoItemAct_Named : public CPDE_AnnotUndoItemAct {
public:
    CPDE_AnnotUndoItemAct_Named(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action,
        const QByteArray& oldName, const QByteArray& newName)
        : CPDE_AnnotUndoItemAct(document, box, owner, aaType, action)
        , m_oldName(oldName)
        , m_newName(newName)
    {}
    void Undo() override { write(m_oldName); }
    void Redo() override { write(m_newName); }

private:
    // Action names travel as bytes, the form PDF names have, so no text conversion can alter them
    // on the way back.
    void write(const QByteArray& name);
    QByteArray m_oldName, m_newName;
};

class CPDE_AnnotUndoItemAct_SubmitForm : public CPDE_AnnotUndoItemAct {
public:
    CPDE_AnnotUndoItemAct_SubmitForm(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action,
        const SubmitFormValues& oldValues, const SubmitFormValues& newValues)
        : CPDE_AnnotUndoItemAct(document, box, owner, aaType, action)
        , m_old(oldValues)
        , m_new(newValues)
    {}
    void Undo() override { write(m_old); }
    void Redo() override { write(m_new); }

private:
    // Taken by value, unlike the other writers: Undo and Redo pass the stored members, and
    // assignments to the parameter's own members leave m_old and m_new as recorded for the next
    // round.
    void write(SubmitFormValues values);
    SubmitFormValues m_old, m_new;
};

class CPDE_AnnotUndoItemAct_ResetForm : public CPDE_AnnotUndoItemAct {
public:
    CPDE_AnnotUndoItemAct_ResetForm(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, int aaType, const qx::pdfcore::Object& action,
        BOOL oldAll, BOOL newAll, const QList<qx::pdfcore::Object>& oldFields,
        const QList<qx::pdfcore::Object>& newFields)
        : CPDE_AnnotUndoItemAct(document, box, owner, aaType, action)
        , m_oldAll(oldAll)
        , m_newAll(newAll)
        , m_oldFields(oldFields)
        , m_newFields(newFields)
    {}
    // Flag and field list belong together and are always passed as a pair from the same side;
    // mixing the old flag with the new list would write a state that never existed.
    void Undo() override { write(m_oldAll, m_oldFields); }
    void Redo() override { write(m_newAll, m_newFields); }

private:
    void write(BOOL all, const QList<qx::pdfcore::Object>& fields);
    BOOL m_oldAll, m_newAll;
    QList<qx::pdfcore::Object> m_oldFields, m_newFields;
};

// Concerns two actions and their parent instead of one action under a trigger, so it does not
// derive from CPDE_AnnotUndoItemAct and repeats the document, box and owner fields as well as the
// self-deleting Release().
class CPDE_AnnotUndoItemAct_UpDown : public IPDE_UndoItem {
public:
    CPDE_AnnotUndoItemAct_UpDown(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, const qx::pdfcore::Object& parent,
        const qx::pdfcore::Object& upper, const qx::pdfcore::Object& lower, int up)
        : m_document(document)
        , m_box(box)
        , m_owner(owner)
        , m_parent(parent)
        , m_upper(upper)
        , m_lower(lower)
        , m_up(up)
    {}
    void Undo() override;
    void Redo() override;
    QString& GetName(QString& out) override;
    void Release() override { delete this; }
    virtual ~CPDE_AnnotUndoItemAct_UpDown() = default;

private:
    IPDE_PEDocument* m_document;
    IPropertyBox* m_box;
    qx::pdfcore::Object m_owner, m_parent, m_upper, m_lower;
    // The direction of the original move; the two actions are stored by position, which does not
    // tell which of them the user moved.
    int m_up;
};

// An owner's "Dest" turned into a GoTo under its "A" at the first change of its actions.
class CPDE_AnnotUndoItemAct_DestToAction : public CPDE_AnnotUndoItemAct {
public:
    // Takes no trigger argument: the converted destination always goes to kAATypeMouseUp. The
    // former "Dest" is kept whole, since the GoTo action replaces it on the owner.
    CPDE_AnnotUndoItemAct_DestToAction(IPDE_PEDocument* document, IPropertyBox* box,
        const qx::pdfcore::Object& owner, const qx::pdfcore::Object& action,
        const qx::pdfcore::Object& dest)
        : CPDE_AnnotUndoItemAct(document, box, owner, qx::annot::link::kAATypeMouseUp, action)
        , m_dest(dest)
    {}
    void Undo() override;
    void Redo() override;

private:
    qx::pdfcore::Object m_dest;
};

// The form fields still in the document's form for recorded dictionaries, in order.
QList<qx::pdfcore::Object> FindFieldsAgain(
    IPDE_PEDocument* document, const QList<qx::pdfcore::Object>& recorded);
