/*
 * Replays recorded action edits backwards and forwards. Each item keeps the owner, the action and
 * the recorded values, and applies them through the action layer's functions or directly to the
 * dictionaries. Replays that take effect then mark the document modified and have a visible
 * property box show its current type again. Two helpers turn a destination array into a record and
 * back, and another looks recorded form fields up again, because a field may have gone since the
 * edit. An item without a PDF document or without the objects it needs leaves everything unchanged
 * or writes only what is still found.
 */
#include "annot/link/action_undo.h"

#include "annot/annot_module.h"
#include "editing/property_box.h"
#include "host/pe_document.h"
#include "host/reader_interform.h"
#include "pdfcore/form.h"

#include <memory>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

constexpr int kTextAddAction = 6354;
constexpr int kTextMoveUp = 6355;
constexpr int kTextMoveDown = 6356;
constexpr int kTextEditAction = 6359;
constexpr int kTextDeleteAction = 6367;

// How many numbers a view name carries.
int operandCount(const QByteArray& view)
{
    // Names not listed here, "Fit" and "FitB" among them, and an empty name carry no numbers.
    if (view == "XYZ")
        return 3;
    if (view == "FitR")
        return 4;
    if (view == "FitH" || view == "FitV" || view == "FitBH" || view == "FitBV")
        return 1;
    return 0;
}

// Prefers the form the reader already holds and builds one only when there is none. A built form
// belongs to the caller's own pointer, so the result is valid only as long as that pointer lives.
qx::pdfcore::InterForm* formOf(
    IPDE_PEDocument* document, std::unique_ptr<qx::pdfcore::InterForm>& own)
{
    if (!document)
        return nullptr;
    if (CReader_InterForm* reader = document->GetReaderInterForm())
        if (qx::pdfcore::InterForm* form = reader->GetInterForm())
            return form;
    Document* pdf = document->GetPDFDocument();
    if (!pdf)
        return nullptr;
    own = std::make_unique<qx::pdfcore::InterForm>(*pdf);
    return own.get();
}

// The document is marked modified whether or not a box is visible; a hidden or absent box is left
// alone.
void refreshBox(IPDE_PEDocument* document, IPropertyBox* box)
{
    if (document)
        document->SetModified();
    if (box && box->IsBoxVisible())
        box->ShowType(box->GetCurrentType());
}

}  // namespace

void ReadDestinationArray(IPDE_PEDocument* document, const Object& array, DestinationRecord& record)
{
    // Anything but a filled array leaves the record as it was, hasOperands included.
    if (!array.isArray() || array.size() == 0)
        return;
    GetDestPageIndex(document, array, &record.pageIndex);
    if (array.size() >= 2)
        record.viewName = QByteArray::fromStdString(array.at(1).toName());
    record.operands.clear();
    // Numbers start at index 2, after page and view name. For [page /XYZ 10 null 2], operands
    // receives all three values, the null among them, while numbers is filled from slot 0.
    for (int i = 2; i < array.size(); ++i) {
        // The numbers array takes at most four values, enough for "FitR"; further elements go into
        // operands only.
        if (i < 6)
            record.numbers[i - 2] = float(array.at(i).toReal());
        record.operands.push_back(qx::pdfcore::copyScalar(array.at(i)));
    }
    // Set even when there are no operands, so a plain "Fit" is rebuilt without numbers.
    record.hasOperands = true;
}

Object BuildDestinationArray(const Document& document, const DestinationRecord& record)
{
    Object array = Object::newArray(document, 6);
    array.append(Object::integer(record.pageIndex));
    array.append(Object::name(record.viewName.isEmpty() ? "Fit" : record.viewName.toStdString()));
    // Recorded operands are written back one for one, with null for anything that is not a number,
    // since a null in a destination means "keep the current value". Operands 10, null, 2 come back
    // as exactly that. Without them, the view name decides how many numbers follow: "FitH" takes
    // only numbers[0].
    if (record.hasOperands) {
        for (const Object& operand : record.operands)
            array.append(operand.isNumber() ? Object::real(operand.toReal()) : Object::null());
    } else {
        for (int i = 0; i < operandCount(record.viewName); ++i)
            array.append(Object::real(record.numbers[i]));
    }
    return array;
}

// Keeps the recorded order but drops dictionaries the form no longer knows, so the result can be
// shorter than the input. Without a form it is empty.
QList<Object> FindFieldsAgain(IPDE_PEDocument* document, const QList<Object>& recorded)
{
    QList<Object> out;
    std::unique_ptr<qx::pdfcore::InterForm> own;
    qx::pdfcore::InterForm* form = formOf(document, own);
    if (!form)
        return out;
    for (const Object& dict : recorded)
        if (qx::pdfcore::FormField* field = form->fieldByDict(dict))
            out.append(field->dictionary());
    return out;
}

// ---- Base ----

QString& CPDE_AnnotUndoItemAct::GetName(QString& out)
{
    return out = LoadStringTableText(kTextEditAction);
}

const Document* CPDE_AnnotUndoItemAct::pdf() const
{
    return m_document ? m_document->GetPDFDocument() : nullptr;
}

QByteArray CPDE_AnnotUndoItemAct::key() const
{
    // An index outside 0 to 11 falls back to entry 3, so -1 or 12 does not read outside the table.
    return qx::annot::link::kAAKeys[m_aaType >= 0 && m_aaType < 12 ? m_aaType : 3];
}

ActionWriteTarget CPDE_AnnotUndoItemAct::target() const
{
    return {m_document, m_owner, key(), m_action, nullptr, nullptr};
}

void CPDE_AnnotUndoItemAct::refresh()
{
    refreshBox(m_document, m_box);
}

// ---- Add and delete ----

void CPDE_AnnotUndoItemAct_Add::Undo()
{
    if (const Document* doc = pdf()) {
        // The final 1 is also what the delete item passes when it takes out a single action
        // instead of the whole chain.
        UnlinkAction(*doc, m_owner, m_previous, m_action, 1);
        refresh();
    }
}

void CPDE_AnnotUndoItemAct_Add::Redo()
{
    const Document* doc = pdf();
    if (!doc)
        return;
    // With a previous action the added one goes back in behind it. Without one it was placed at
    // the owner itself, under the key of its trigger.
    if (m_previous.isDictionary())
        InsertActionAfter(*doc, m_previous, m_action);
    else
        PlaceAction(*doc, m_owner, key(), m_action, 1);
    refresh();
}

QString& CPDE_AnnotUndoItemAct_Add::GetName(QString& out)
{
    return out = LoadStringTableText(kTextAddAction);
}

void CPDE_AnnotUndoItemAct_Delete::Undo()
{
    const Document* doc = pdf();
    if (!doc)
        return;
    // A parent that is no dictionary means the action hung directly from its owner, so it returns
    // there under its key; otherwise it goes back in behind its parent.
    if (m_parent.isDictionary())
        InsertActionAfter(*doc, m_parent, m_action);
    else
        PlaceAction(*doc, m_owner, key(), m_action, 0);
    refresh();
}

void CPDE_AnnotUndoItemAct_Delete::Redo()
{
    if (const Document* doc = pdf()) {
        // Takes out as much as the first deletion did: 0 for the whole chain, 1 for the single
        // action.
        UnlinkAction(*doc, m_owner, m_parent, m_action, m_wholeChain ? 0 : 1);
        refresh();
    }
}

QString& CPDE_AnnotUndoItemAct_Delete::GetName(QString& out)
{
    return out = LoadStringTableText(kTextDeleteAction);
}

// ---- Values ----

void CPDE_AnnotUndoItemAct_Goto::write(const DestinationRecord& record)
{
    const Document* doc = pdf();
    if (!doc)
        return;
    const Object array = BuildDestinationArray(*doc, record);
    // The file path alone decides the kind of action, so a record with a path writes a remote
    // go-to and one without it a go-to within the document.
    if (record.filePath.isEmpty())
        WriteGoToAction(target(), array);
    else
        WriteGoToRAction(target(), record.filePath, array);
    refresh();
}

void CPDE_AnnotUndoItemAct_Text::write(const QString& text)
{
    // One recorded string serves four action types; m_kind selects the writer that knows what the
    // text means.
    switch (m_kind) {
    case kLaunch:
        WriteLaunchAction(target(), text);
        break;
    case kURL:
        WriteURIAction(target(), text);
        break;
    case kImport:
        WriteImportDataAction(target(), text);
        break;
    case kJavaScript:
        WriteJavaScriptAction(target(), text);
        break;
    }
    refresh();
}

// Accepts the forms a hide target can take: a full field name, a field dictionary or an array
// mixing both. One missing field fails the whole array, and so does an empty array.
bool CPDE_AnnotUndoItemAct_Hide::fieldsExist(const Object& target) const
{
    std::unique_ptr<qx::pdfcore::InterForm> own;
    qx::pdfcore::InterForm* form = formOf(m_document, own);
    if (!form)
        return false;
    auto exists = [&](const Object& one) {
        if (one.isString())
            return form->fieldByFullName(one.toText()) != nullptr;
        return one.isDictionary() && form->fieldByDict(one) != nullptr;
    };
    if (!target.isArray())
        return exists(target);
    for (int i = 0; i < target.size(); ++i)
        if (!exists(target.at(i)))
            return false;
    return target.size() > 0;
}

void CPDE_AnnotUndoItemAct_Hide::Undo()
{
    if (!m_action.isDictionary() || !fieldsExist(m_oldTarget))
        return;
    // Puts the old target back as it was recorded, as names or dictionaries, instead of going
    // through WriteHideAction.
    m_action.set("T", m_oldTarget);
    // A null old value means the action had no "H", so the key is removed rather than written.
    if (m_oldHide.isNull())
        m_action.remove("H");
    else
        m_action.set("H", m_oldHide);
    refresh();
}

void CPDE_AnnotUndoItemAct_Hide::Redo()
{
    // If the field is gone, the action keeps its present values and the box is not refreshed.
    if (!fieldsExist(m_newField))
        return;
    WriteHideAction(target(), m_newShow, m_newField);
    refresh();
}

void CPDE_AnnotUndoItemAct_Named::write(const QByteArray& name)
{
    WriteNamedAction(target(), name);
    refresh();
}

// The values are taken as a copy, because the field list and the password flag are changed below
// and the recorded set must stay intact for the next undo or redo.
void CPDE_AnnotUndoItemAct_SubmitForm::write(SubmitFormValues values)
{
    values.fields = FindFieldsAgain(m_document, values.fields);
    // The recorded address is the one the action held: its password was stored before.
    values.storePassword = 1;
    WriteSubmitFormAction(target(), values);
    refresh();
}

void CPDE_AnnotUndoItemAct_ResetForm::write(BOOL all, const QList<Object>& fields)
{
    // Fields that no longer exist drop out of the list, while the all flag is passed on unchanged.
    WriteResetFormAction(target(), all, FindFieldsAgain(m_document, fields));
    refresh();
}

// ---- Up and down ----

void CPDE_AnnotUndoItemAct_UpDown::Undo()
{
    if (const Document* doc = m_document ? m_document->GetPDFDocument() : nullptr) {
        // After the move the former lower action stands first, so Undo names it first. If upper X
        // and lower Y became Y, X, exchanging Y with X restores X, Y; Redo passes the pair the
        // other way round.
        ExchangeActions(*doc, m_owner, m_parent, m_lower, m_upper);
        refreshBox(m_document, m_box);
    }
}

void CPDE_AnnotUndoItemAct_UpDown::Redo()
{
    if (const Document* doc = m_document ? m_document->GetPDFDocument() : nullptr) {
        ExchangeActions(*doc, m_owner, m_parent, m_upper, m_lower);
        refreshBox(m_document, m_box);
    }
}

QString& CPDE_AnnotUndoItemAct_UpDown::GetName(QString& out)
{
    // The direction affects only the name shown; Undo and Redo exchange the same pair for both.
    return out = LoadStringTableText(m_up ? kTextMoveUp : kTextMoveDown);
}

// ---- Destination conversion ----

void CPDE_AnnotUndoItemAct_DestToAction::Undo()
{
    if (!m_owner.isDictionary())
        return;
    // An owner is meant to hold either "A" or "Dest", so each direction removes one key and sets
    // the other. Without an owner dictionary nothing changes.
    m_owner.remove("A");
    m_owner.set("Dest", m_dest);
    refresh();
}

void CPDE_AnnotUndoItemAct_DestToAction::Redo()
{
    if (!m_owner.isDictionary())
        return;
    // Puts the recorded action back instead of building a new one from the destination.
    m_owner.set("A", m_action);
    m_owner.remove("Dest");
    refresh();
}
