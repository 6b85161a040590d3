/*
 * Lists, adds, edits, reorders and deletes the PDF actions of selected annotations, a bookmark or
 * a page, with undo. A handler's owners() supplies the dictionaries to change, and GetActions
 * turns their action chains into ActionEntry objects for display. Edits other than a go-to run
 * promptValues, writeValues and the undo items in one pass between beginChange and endChange; a
 * go-to opens a dialog and finishes later in OnPageViewChosen. Object values act as handles, so
 * setting a key on an owner copy changes the document's own dictionary. A "Dest" entry counts as a
 * go-to and becomes a real "A" action only when a change needs one.
 */
#include "annot/link/action_editors.h"

#include "annot/action_handler.h"
#include "annot/annot.h"
#include "annot/annot_module.h"
#include "annot/link/action_undo.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/reader_interform.h"
#include "pdfcore/document.h"
#include "pdfcore/form.h"
#include "pdfcore/navigation.h"
#include "pdfcore/object_copier.h"
#include "platform/prompts.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <set>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

constexpr int kTextAddAction = 6354;
constexpr int kTextMoveUp = 6355;
constexpr int kTextMoveDown = 6356;
constexpr int kTextEditAction = 6359;
constexpr int kTextDeleteAction = 6367;

// The pending go-to of an add or edit: the owners' document and dictionaries, the trigger and
// the action edited (null when adding).
struct GoToViewRequest {
    IPDE_PEDocument* document = nullptr;
    std::vector<Object> owners;
    // Filled only by the annotation handler and otherwise empty. OnPageViewChosen uses it to skip
    // annotations that are no longer valid once the dialog has been answered.
    std::vector<CPDE_Annot*> annotations;
    int trigger = 0;
    int actionType = qx::annot::link::kActIndexGoTo;
    Object action;
};

// Handed to the go-to dialog together with the request, because the request outlives the call that
// creates it. OnPageViewChosen only reads the request and never deletes it.
void FreeGoToViewRequest(void* data)
{
    delete static_cast<GoToViewRequest*>(data);
}

// Walks "Next" depth first, so each action lands in the list before the actions that follow it.
// With A's Next being [B, C] and B's Next being D, the order is A, B, D, C. Each record keeps its
// direct parent, which moving and deleting need later to relink the chain.
void collectNextChain(const Object& action, int trigger, std::set<int>& seen,
    std::vector<CollectedAction>& out, int depth)
{
    // Direct objects have no object number to remember, so the depth limit is what bounds a chain
    // of them. Depths 0 to 256 are walked, which allows 257 levels below the head.
    if (depth > 256)
        return;
    const Object next = action.get("Next");
    std::vector<Object> items;
    // "Next" may hold one action dictionary or an array of them; array items that are not
    // dictionaries are dropped.
    if (next.isDictionary())
        items.push_back(next);
    else if (next.isArray())
        for (int i = 0; i < next.size(); ++i)
            if (next.at(i).isDictionary())
                items.push_back(next.at(i));
    for (const Object& item : items) {
        const int number = item.objectNumber();
        // Only indirect objects, numbered above 0, can be reached twice. Stopping on a known
        // number ends a chain that loops back: A to B to A yields just A and B.
        if (number > 0 && !seen.insert(number).second)
            return;
        out.push_back({item, trigger, action});
        collectNextChain(item, trigger, seen, out, depth + 1);
    }
}

// Starts a chain at its first action, recorded with a null parent. That null parent is how later
// code tells that the action hangs directly on the owner and not on another action's "Next".
void collectHead(const Object& head, int trigger, std::vector<CollectedAction>& out)
{
    if (!head.isDictionary())
        return;
    std::set<int> seen;
    // The head's number goes in first, so a "Next" that points back to the head ends the walk
    // instead of listing the head again.
    if (head.objectNumber() > 0)
        seen.insert(head.objectNumber());
    out.push_back({head, trigger, Object()});
    collectNextChain(head, trigger, seen, out, 0);
}

// Compares without regard to order, so reselecting the same fields in another sequence, [f1, f2]
// against [f2, f1], does not count as an edit.
bool sameFieldSet(const QList<Object>& a, const QList<Object>& b)
{
    if (a.size() != b.size())
        return false;
    for (const Object& field : a)
        if (!b.contains(field))
            return false;
    return true;
}

// Decides whether a submit edit changed anything; when it did not, promptValues reports no change
// and no undo item is made.
bool sameSubmit(const SubmitFormValues& a, const SubmitFormValues& b)
{
    return a.format == b.format && a.urlKind == b.urlKind && a.address == b.address &&
        a.allFields == b.allFields && a.anonymous == b.anonymous && a.user == b.user &&
        a.password == b.password && sameFieldSet(a.fields, b.fields);
}

qx::pdfcore::InterForm* formOf(IPDE_PEDocument* doc)
{
    CReader_InterForm* reader = doc ? doc->GetReaderInterForm() : nullptr;
    return reader ? reader->GetInterForm() : nullptr;
}

// The one field a hide action's "T" names; null for none or several.
Object hideField(IPDE_PEDocument* doc, const Object& action)
{
    const Object t = action.get("T");
    qx::pdfcore::InterForm* form = formOf(doc);
    if (!form)
        return {};
    // A dictionary is looked up through the form, so the result is the form field's own
    // dictionary, or null when the form does not know it.
    if (t.isDictionary()) {
        qx::pdfcore::FormField* field = form->fieldByDict(t);
        return field ? field->dictionary() : Object();
    }
    if (t.isString()) {
        const QString name = t.toText();
        qx::pdfcore::FormField* field = form->fieldByFullName(name);
        // A name can cover several fields. The dialog can show just one, so a name matching more
        // than one gives null, which promptValues treats as a field still to be chosen.
        if (field && form->countFields(name) == 1)
            return field->dictionary();
    }
    return {};
}

// Turns a collected action into a heap entry that belongs to the caller, normally by way of the
// entries vector. Returns null for a negative trigger or action type, so callers must test the
// result before pushing it.
ActionEntry* newEntry(IPDE_PEDocument* doc, const CollectedAction& c)
{
    const int type = GetActionTypeIndex(c.action);
    if (c.trigger < 0 || type < 0)
        return nullptr;
    auto* entry = new ActionEntry;
    entry->trigger = c.trigger;
    entry->actionType = type;
    GetActionDescription(doc, c.action, entry->descriptionLines);
    entry->parentAction = c.parent;
    entry->action = c.action;
    entry->pdfActionType = GetActionType(c.action);
    return entry;
}

// Folds one action of a further selected annotation into the list built from the first one. An
// action whose trigger has no entry yet is ignored. An entry keeps its type but loses its text and
// action when only the content differs, and gets actionType 0 when the types differ. Example: a
// URI entry merged with another URI stays a URI entry with no text; merged with a go-to it becomes
// type 0.
void mergeInto(std::vector<ActionEntry*>& entries, const CollectedAction& c)
{
    std::vector<size_t> same;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->trigger == c.trigger)
            same.push_back(i);
    if (same.empty())
        return;
    ActionEntry* first = entries[same.front()];
    if (same.size() == 1) {
        // Type 0 already stands for mixed actions, so nothing further can change it.
        if (first->actionType == 0)
            return;
        if (first->pdfActionType == GetActionType(c.action)) {
            if (first->action.isDictionary() && first->action == c.action)
                return;
            // Same type but different content: a null action tells deleteEntry to search each
            // owner for actions of this type, since no single dictionary speaks for them all.
            first->descriptionLines.clear();
            first->action = Object();
            return;
        }
    }
    // Reached when the types differ or when the trigger already has several entries. All of them
    // collapse into the first, which then means everything on this trigger.
    first->actionType = 0;
    first->descriptionLines.clear();
    first->action = Object();
    // Runs from the back so that erasing does not shift the indices still to be used. With same =
    // {0, 2, 3} it erases 3, then 2, and keeps 0. The vector owns its entries, so each is deleted
    // before its slot goes.
    for (size_t k = same.size(); k-- > 1;) {
        delete entries[same[k]];
        entries.erase(entries.begin() + std::ptrdiff_t(same[k]));
    }
}

}  // namespace

// Lists the "AA" chains first and the "A" chain last, the latter always as trigger 0. Keys that
// GetTriggerIndex maps to a negative number are collected too; newEntry and the merging in
// GetActions filter them out.
void CollectOwnerActions(const Object& owner, std::vector<CollectedAction>& out, bool withA)
{
    const Object aa = owner.get("AA");
    if (aa.isDictionary())
        for (const std::string& key : aa.keys())
            collectHead(aa.get(key), GetTriggerIndex(QByteArray::fromStdString(key)), out);
    if (withA)
        collectHead(owner.get("A"), 0, out);
}

// Replaces "Dest" with an equivalent "A" go-to action and returns that action. Returns null and
// changes nothing when there is no document, no dictionary or no "Dest". The bookmark comes by
// value, yet the caller's dictionary changes because the copy refers to the same object.
Object ConvertBookmarkDest(IPDE_PEDocument* document, Object bookmark)
{
    Document* pdf = document ? document->GetPDFDocument() : nullptr;
    if (!pdf || !bookmark.isDictionary() || !bookmark.contains("Dest"))
        return {};
    Object dest = bookmark.get("Dest").resolved();
    // A destination may be given by name, either as a name object or as a string. Both forms are
    // looked up among the document's named destinations, and an unknown name leaves dest null.
    if (dest.isString() || dest.isName()) {
        const QByteArray name =
            dest.isName() ? QByteArray::fromStdString(dest.toName()) : dest.toBytes();
        const auto found = qx::pdfcore::namedDestination(*pdf, name);
        dest = found ? qx::pdfcore::destinationObject(*pdf, *found) : Object();
    }
    Object action = NewActionDict(*pdf, "GoTo");
    // A destination that could not be resolved still yields an action, with a null "D", so the
    // conversion goes through and the entry can be edited or deleted like any other.
    action.set("D", dest.isArray() ? qx::pdfcore::cloneDirect(*pdf, dest) : Object::null());
    bookmark.set("A", action);
    bookmark.remove("Dest");
    return action;
}

// ---- Shared ----

IPDE_PEDocument* CPDE_PageAct_HandlerBase::document() const
{
    return m_app ? m_app->GetActiveDocument() : nullptr;
}

IRP_PropertySource* CPDE_PageAct_HandlerBase::source() const
{
    return m_box ? m_box->GetSourceForType(m_type) : nullptr;
}

// Prefers the annotation module's own controls and falls back to the application-wide window
// interface. The result can still be null, so callers test it before opening a dialog.
IGlobalWnd* CPDE_PageAct_HandlerBase::dialogs() const
{
    IPDE_Annot* annots = GetBaseAnnotInterface(m_app);
    IGlobalWnd* common = annots ? annots->GetCommonControls() : nullptr;
    return common ? common : GetGlobalWndInterface(m_app);
}

QWidget* CPDE_PageAct_HandlerBase::boxWindow() const
{
    return m_box ? m_box->GetBoxWindow() : nullptr;
}

// Opens an undo group only for handlers that report grouped(). Each call must be paired with
// endChange on the same document, so code between the two must not return early.
void CPDE_PageAct_HandlerBase::beginChange(IPDE_PEDocument* doc, const QString& name)
{
    if (grouped())
        if (IPDE_Undo* undo = GetUndoInterface(m_app))
            undo->BeginGroup(doc, name, 1);
}

// Takes over the item: it goes to the undo module, or is released at once when there is none.
// Callers must not use the item afterwards.
void CPDE_PageAct_HandlerBase::record(IPDE_PEDocument* doc, IPDE_UndoItem* item)
{
    if (IPDE_Undo* undo = GetUndoInterface(m_app))
        undo->AddItem(doc, item, kUndoDocumentStack);
    else
        item->Release();
}

void CPDE_PageAct_HandlerBase::endChange(IPDE_PEDocument* doc)
{
    if (grouped())
        if (IPDE_Undo* undo = GetUndoInterface(m_app))
            undo->EndGroup(doc, kUndoDocumentStack);
    // The document is marked as modified whether or not a group was open or an undo module exists.
    doc->SetModified();
}

// Makes a go-to entry for an owner that has a "Dest" and no action. The entry's action stays null,
// which deleteWithUndo uses to recognise that the destination must be converted first. The caller
// owns the entry.
ActionEntry* CPDE_PageAct_HandlerBase::destinationEntry(IPDE_PEDocument* doc, const Object& dest)
{
    Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf)
        return nullptr;
    auto* entry = new ActionEntry;
    entry->trigger = 0;
    entry->actionType = qx::annot::link::kActIndexGoTo;
    entry->pdfActionType = kActGoTo;
    // A temporary action dictionary that exists only to let GetActionDescription produce the text;
    // it is never attached to the owner or stored in the entry.
    Object shown = Object::newDictionary(*pdf, 2);
    shown.set("S", Object::name("GoTo"));
    shown.set("D", dest);
    GetActionDescription(doc, shown, entry->descriptionLines);
    return entry;
}

void CPDE_PageAct_HandlerBase::appendOwnerEntries(
    IPDE_PEDocument* doc, const Object& owner, std::vector<ActionEntry*>& entries, bool withA)
{
    std::vector<CollectedAction> collected;
    CollectOwnerActions(owner, collected, withA);
    for (const CollectedAction& c : collected)
        if (ActionEntry* entry = newEntry(doc, c))
            entries.push_back(entry);
}

IPDE_PageView* CPDE_PageAct_HandlerBase::startPageView(IPDE_PEDocument* doc)
{
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    return view ? view->GetCurrentPageView() : nullptr;
}

// The path serves as both input and output: it preselects the current file, and it is left
// untouched when the dialog is cancelled or returns no file.
bool CPDE_PageAct_HandlerBase::chooseLaunchFile(QString* path)
{
    qx::platform::FileDialogRequest request;
    request.fileName = *path;
    request.filter = qx::platform::qtFilterFromWindows(QStringLiteral("All Files(*.*)|*.*||"));
    const qx::platform::FileDialogResult result =
        qx::platform::openFileDialog(request, boxWindow());
    if (!result.accepted || result.file().isEmpty())
        return false;
    *path = result.file();
    return true;
}

// Adding and editing share EditActionOfType. What separates them there is whether the entry
// carries an action dictionary, not which of the two methods was called.
BOOL CPDE_PageAct_HandlerBase::AddAction(ActionEntry* request)
{
    return request ? EditActionOfType(*request) : 0;
}

BOOL CPDE_PageAct_HandlerBase::EditAction(ActionEntry* entry)
{
    return entry ? EditActionOfType(*entry) : 0;
}

// Reads the current values into before, lets the user change a copy in after, and returns true
// only if there is something to write. Cancelling, a missing dialog provider or an unchanged value
// gives false, and the caller then leaves the document and the undo stack alone. When adding,
// before holds defaults.
bool CPDE_PageAct_HandlerBase::promptValues(IPDE_PEDocument* doc, int type, const Object& action,
    ActionEditValues& before, ActionEditValues& after, bool* asAdd)
{
    using namespace qx::annot::link;
    IGlobalWnd* common = dialogs();
    QWidget* parent = boxWindow();
    Document* pdf = doc->GetPDFDocument();
    *asAdd = !action.isDictionary();
    switch (type) {
    case kActIndexLaunch:
        before.text = action.isDictionary() ? GetActionFilePath(action) : QString();
        after.text = before.text;
        // Picking the file already set is no change. When adding, the old text is empty, so any
        // chosen file passes.
        return chooseLaunchFile(&after.text) && after.text != before.text;
    case kActIndexURI:
        before.text = action.isDictionary() ? GetActionURI(doc, action) : QString();
        after.text = before.text;
        return common && common->EditURL(parent, &after.text) && !after.text.isEmpty() &&
            after.text != before.text;
    case kActIndexHide: {
        // The dialog works with "show", the reverse of the action's "H": a hide action that hides
        // gives 0, one that reveals gives 1. A new action starts at 0.
        before.show = action.isDictionary() && !IsHideTrue(action) ? 1 : 0;
        before.field = action.isDictionary() ? hideField(doc, action) : Object();
        // The raw "T" and "H" are kept beside the decoded values because the field alone cannot
        // express a target that names several fields.
        before.target = action.get("T");
        before.hide = action.get("H");
        after.show = before.show;
        after.field = before.field;
        if (!common || !common->EditShowHideField(parent, pdf, &after.show, &after.field) ||
            after.field.isNull())
            return false;
        // A null former field means a new action or one naming several fields. Choosing one field
        // is then a change even if the show state stays the same.
        return after.show != before.show || after.field != before.field || before.field.isNull();
    }
    case kActIndexNamed:
        before.name = action.isDictionary() ? QByteArray::fromStdString(action.get("N").toName())
                                            : QByteArray();
        after.name = before.name;
        return common && common->SelectMenuCommand(parent, &after.name) && !after.name.isEmpty() &&
            after.name != before.name;
    case kActIndexSubmitForm: {
        SubmitFormValues& v = before.submit;
        if (action.isDictionary()) {
            v.format = GetSubmitFormatIndex(int(action.get("Flags").toInt()));
            ParseURL(GetActionFilePath(action), &v.urlKind, &v.address, &v.anonymous, &v.user,
                &v.password);
            // A missing "Fields" entry means the whole form, so it is read as allFields = 1; the
            // list is collected only when the entry exists.
            v.allFields = action.contains("Fields") ? 0 : 1;
            if (!v.allFields)
                CollectActionFields(doc, action, v.fields, 1);
        }
        after.submit = v;
        SubmitFormValues& n = after.submit;
        if (!common ||
            !common->EditSubmitForm(parent, pdf, &n.format, &n.urlKind, &n.address, &n.allFields,
                &n.fields, &n.anonymous, &n.user, &n.password))
            return false;
        // A new submit action is accepted even with the dialog's defaults left as they are, while
        // an existing one must differ in at least one value.
        return !action.isDictionary() || !sameSubmit(before.submit, after.submit);
    }
    case kActIndexResetForm:
        if (action.isDictionary()) {
            before.allFields = action.contains("Fields") ? 0 : 1;
            if (!before.allFields)
                CollectActionFields(doc, action, before.fields, 0);
        }
        after.allFields = before.allFields;
        after.fields = before.fields;
        if (!common || !common->EditResetForm(parent, pdf, &after.allFields, &after.fields))
            return false;
        return !action.isDictionary() || after.allFields != before.allFields ||
            !sameFieldSet(before.fields, after.fields);
    case kActIndexImportData:
        before.text = action.isDictionary() ? GetActionFilePath(action) : QString();
        // The chooser starts empty instead of showing the current file, so the former path is only
        // used afterwards to detect a change.
        after.text.clear();
        return common && common->ChooseFormDataFile(parent, 1, &after.text, 0) &&
            !after.text.isEmpty() && after.text != before.text;
    case kActIndexJavaScript:
        before.text = action.isDictionary() ? action.get("JS").toText() : QString();
        // A script may be stored as a text string or as a stream. For a stream the decoded bytes
        // are read as UTF-8 and replace the text taken above.
        if (action.get("JS").isStream())
            before.text = QString::fromUtf8(action.get("JS").readDecoded());
        after.text = before.text;
        // An empty script is accepted when adding, unlike an empty URI or command name, which
        // count as no input.
        return common && common->EditJavaScript(parent, &after.text) &&
            (after.text != before.text || !action.isDictionary());
    default:
        return false;
    }
}

// Writes the chosen values through the target, which names the owner, the trigger key and the
// action being edited. Go-to actions are not handled here; OnPageViewChosen writes those itself.
void CPDE_PageAct_HandlerBase::writeValues(
    IPDE_PEDocument* doc, int type, const ActionWriteTarget& target, const ActionEditValues& v)
{
    using namespace qx::annot::link;
    (void)doc;
    switch (type) {
    case kActIndexLaunch:
        WriteLaunchAction(target, v.text);
        break;
    case kActIndexURI:
        WriteURIAction(target, v.text);
        break;
    case kActIndexHide:
        WriteHideAction(target, v.show, v.field);
        break;
    case kActIndexNamed:
        WriteNamedAction(target, v.name);
        break;
    case kActIndexSubmitForm:
        WriteSubmitFormAction(target, v.submit);
        break;
    case kActIndexResetForm:
        WriteResetFormAction(target, v.allFields, v.fields);
        break;
    case kActIndexImportData:
        WriteImportDataAction(target, v.text);
        break;
    case kActIndexJavaScript:
        WriteJavaScriptAction(target, v.text);
        break;
    default:
        break;
    }
}

// Builds the undo item for an edit from the values before and after. A hide item takes the raw
// former "T" and "H" but the new show state and field. A type without a case gives null, which the
// caller has to skip.
IPDE_UndoItem* CPDE_PageAct_HandlerBase::editItem(IPDE_PEDocument* doc, int type,
    const Object& owner, int aa, const Object& action, const ActionEditValues& b,
    const ActionEditValues& a)
{
    using namespace qx::annot::link;
    switch (type) {
    case kActIndexLaunch:
        return new CPDE_AnnotUndoItemAct_LaunchApp(doc, m_box, owner, aa, action, b.text, a.text);
    case kActIndexURI:
        return new CPDE_AnnotUndoItemAct_URL(doc, m_box, owner, aa, action, b.text, a.text);
    case kActIndexHide:
        return new CPDE_AnnotUndoItemAct_Hide(
            doc, m_box, owner, aa, action, b.target, b.hide, a.show, a.field);
    case kActIndexNamed:
        return new CPDE_AnnotUndoItemAct_Named(doc, m_box, owner, aa, action, b.name, a.name);
    case kActIndexSubmitForm:
        return new CPDE_AnnotUndoItemAct_SubmitForm(
            doc, m_box, owner, aa, action, b.submit, a.submit);
    case kActIndexResetForm:
        return new CPDE_AnnotUndoItemAct_ResetForm(
            doc, m_box, owner, aa, action, b.allFields, a.allFields, b.fields, a.fields);
    case kActIndexImportData:
        return new CPDE_AnnotUndoItemAct_ImportForm(doc, m_box, owner, aa, action, b.text, a.text);
    case kActIndexJavaScript:
        return new CPDE_AnnotUndoItemAct_JS(doc, m_box, owner, aa, action, b.text, a.text);
    default:
        return nullptr;
    }
}

// Carries out both adding and editing for every owner. Returns 1 when a change was written.
// Returns 0 when nothing was written, which includes a go-to, because its change comes later
// through OnPageViewChosen.
BOOL CPDE_PageAct_HandlerBase::EditActionOfType(const ActionEntry& entryRef)
{
    // The page refills its entries when the document changes: work on a copy.
    const ActionEntry entry = entryRef;
    IPDE_PEDocument* doc = document();
    if (!doc || !doc->GetPDFDocument())
        return 0;
    std::vector<Object> targets = owners();
    if (targets.empty())
        return 0;
    if (entry.actionType == qx::annot::link::kActIndexGoTo) {
        IGlobalWnd* common = dialogs();
        if (!common)
            return 0;
        // The dialog receives the request, the function that frees it and this handler as the
        // receiver of the answer. Everything needed later must therefore be in the request, since
        // the entry copy and the owners list end with this call.
        auto* request = new GoToViewRequest;
        request->document = doc;
        request->owners = targets;
        if (auto* annots = dynamic_cast<CPDE_PageAct_AnnotHandler*>(this))
            request->annotations = annots->SelectedAnnots();
        request->trigger = entry.trigger;
        request->action = entry.action;
        IPDE_PageView* start = startPageView(doc);
        // The box is hidden while the user picks a view; OnPageViewChosen shows it again.
        if (m_box)
            m_box->HideBox();
        common->ShowGoToPageDialog(start, request, FreeGoToViewRequest, this);
        return 0;
    }
    ActionEditValues before, after;
    bool asAdd = false;
    if (!promptValues(doc, entry.actionType, entry.action, before, after, &asAdd))
        return 0;
    // A hide edit keeps the former "T" and "H" in its item, also when "T" named several fields.
    const bool editing = entry.action.isDictionary();
    beginChange(doc, LoadStringTableText(editing ? kTextEditAction : kTextAddAction));
    IPDE_UndoItem* single = nullptr;
    for (Object& owner : targets) {
        // An added action needs a real "A" chain to join, so a bare destination is converted
        // before anything is written.
        if (!editing)
            convertDestination(doc, owner);
        Object written, previous;
        ActionWriteTarget target {
            doc, owner, aaKey(entry.trigger), entry.action, &written, &previous};
        // The write comes before the undo item because the add item is built from written and
        // previous, which the target passes along by address.
        writeValues(doc, entry.actionType, target, after);
        IPDE_UndoItem* item = nullptr;
        if (!editing)
            item = new CPDE_AnnotUndoItemAct_Add(
                doc, m_box, owner, aaType(entry.trigger), written, previous);
        else
            item = editItem(
                doc, entry.actionType, owner, aaType(entry.trigger), entry.action, before, after);
        if (!item)
            continue;
        // Grouped handlers record one item per owner inside the open group. Otherwise a single
        // item at most reaches the stack: the first is kept and any later one is released.
        if (grouped())
            record(doc, item);
        else if (!single)
            single = item;
        else
            item->Release();
    }
    if (single)
        record(doc, single);
    endChange(doc);
    return 1;
}

// Completes a go-to once the dialog is answered. It writes one action per remaining owner and then
// brings the property box back, which also happens when the user cancelled.
void CPDE_PageAct_HandlerBase::OnPageViewChosen(BOOL chosen, void* userData,
    IPDE_PEDocument* target, IPDE_PageView* pageView, const PDE_ViewDest& dest)
{
    auto* request = static_cast<GoToViewRequest*>(userData);
    IPDE_PEDocument* doc = request ? request->document : nullptr;
    IPDE_PEPage* targetPage = pageView ? pageView->GetPage() : nullptr;
    Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (chosen && request && m_app && m_app->IsDocumentOpen(doc) && pdf && target && targetPage) {
        const bool editing = request->action.isDictionary();
        beginChange(doc, LoadStringTableText(editing ? kTextEditAction : kTextAddAction));
        DestinationRecord oldRecord;
        if (editing) {
            // Only a plain "GoTo" stays inside its own document. For the other kinds the target
            // file is kept too, so the undo record describes the full former destination.
            if (!request->action.get("S").isName("GoTo"))
                oldRecord.filePath = GetActionFilePath(request->action);
            ReadDestinationArray(doc, request->action.get("D"), oldRecord);
        }
        IPDE_UndoItem* single = nullptr;
        for (size_t i = 0; i < request->owners.size(); ++i) {
            if (i < request->annotations.size() && !doc->IsValidAnnot(request->annotations[i]))
                continue;
            Object owner = request->owners[i];
            if (!editing)
                convertDestination(doc, owner);
            // Built anew in each round, so that every owner's action gets a destination array of
            // its own.
            const Object array = BuildDestArray(*pdf, targetPage->GetPageIndex(), dest);
            Object written, previous;
            ActionWriteTarget t {
                doc, owner, aaKey(request->trigger), request->action, &written, &previous};
            DestinationRecord newRecord;
            ReadDestinationArray(doc, array, newRecord);
            // Tested first, so a handler that allows embedded go-tos writes a GoToE whenever
            // either document was opened from another one, even if the target is the same
            // document. Otherwise the same document gives a GoTo, and a different one gives a
            // GoToR with its file path.
            if (embeddedGoTo() && (target->GetOpenerDocument() || doc->GetOpenerDocument())) {
                newRecord.filePath = target->GetFilePath(1, 1);
                WriteGoToEAction(t, target, target->GetFilePath(1, 1), array);
            } else if (target == doc) {
                WriteGoToAction(t, array);
            } else {
                newRecord.filePath = target->GetFilePath(1, 1);
                WriteGoToRAction(t, target->GetFilePath(1, 1), array);
            }
            IPDE_UndoItem* item = nullptr;
            if (editing)
                item = new CPDE_AnnotUndoItemAct_Goto(doc, m_box, owner, aaType(request->trigger),
                    request->action, oldRecord, newRecord);
            else
                item = new CPDE_AnnotUndoItemAct_Add(
                    doc, m_box, owner, aaType(request->trigger), written, previous);
            if (grouped())
                record(doc, item);
            else if (!single)
                single = item;
            else
                item->Release();
        }
        if (single)
            record(doc, single);
        endChange(doc);
    }
    if (IPropertyBox* box = m_box)
        box->ShowForType(m_type);
}

// Swaps two neighbouring actions of a chain. Both entries are copied first because a document
// change refills the page's list. Entries without an action dictionary, such as merged or
// destination entries, cannot be moved.
void CPDE_PageAct_HandlerBase::move(ActionEntry* upperRef, ActionEntry* lowerRef, int up)
{
    IPDE_PEDocument* doc = document();
    Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!pdf || !upperRef || !lowerRef)
        return;
    const ActionEntry upper = *upperRef;
    const ActionEntry lower = *lowerRef;
    if (!upper.action.isDictionary() || !lower.action.isDictionary())
        return;
    std::vector<Object> targets = owners();
    if (targets.empty())
        return;
    // Without a group there is room for just one undo item, so only the first owner is changed.
    if (!grouped())
        targets.resize(1);
    beginChange(doc, LoadStringTableText(up ? kTextMoveUp : kTextMoveDown));
    for (Object& owner : targets) {
        // The item is made before the exchange, while parent, upper and lower action still have
        // their old links.
        record(doc,
            new CPDE_AnnotUndoItemAct_UpDown(
                doc, m_box, owner, upper.parentAction, upper.action, lower.action, up));
        ExchangeActions(*pdf, owner, upper.parentAction, upper.action, lower.action);
    }
    endChange(doc);
}

// Deletes for one owner in one of three ways: everything on the trigger for a mixed entry, one
// known action, or each action of the entry's type on that trigger when the entry has no action of
// its own.
void CPDE_PageAct_HandlerBase::deleteEntry(
    IPDE_PEDocument* doc, Object owner, const ActionEntry& entry)
{
    Document* pdf = doc->GetPDFDocument();
    const int aa = aaType(entry.trigger);
    const QByteArray key = aaKey(entry.trigger);
    // Type 0 stands for mixed actions, so the whole chain under the trigger's "AA" key goes.
    // Trigger 0 can live in "AA" and in "A" alike, so both places are cleared, each with its own
    // undo item.
    if (entry.actionType == 0) {
        Object dict = owner.get("AA");
        if (dict.isDictionary() && dict.get(key.toStdString()).isDictionary()) {
            record(doc,
                new CPDE_AnnotUndoItemAct_Delete(
                    doc, m_box, owner, aa, dict.get(key.toStdString()), Object(), 1));
            dict.remove(key.toStdString());
        }
        if (entry.trigger == 0 && owner.get("A").isDictionary()) {
            record(doc,
                new CPDE_AnnotUndoItemAct_Delete(doc, m_box, owner, qx::annot::link::kAATypeMouseUp,
                    owner.get("A"), Object(), 1));
            owner.remove("A");
        }
        return;
    }
    if (entry.action.isDictionary()) {
        record(doc,
            new CPDE_AnnotUndoItemAct_Delete(
                doc, m_box, owner, aa, entry.action, entry.parentAction, 0));
        UnlinkAction(*pdf, owner, entry.parentAction, entry.action, 1);
        return;
    }
    // Differing actions of one type: each of this owner's of that trigger and type.
    std::vector<CollectedAction> collected;
    CollectOwnerActions(owner, collected, true);
    // Goes backwards because a parent is collected before its followers. With A to B to C and both
    // B and C matching, C is unlinked from B first and then B from A. Forwards, B would already be
    // out of the chain when C is unlinked from it.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        if (it->trigger != entry.trigger || GetActionType(it->action) != entry.pdfActionType)
            continue;
        record(doc,
            new CPDE_AnnotUndoItemAct_Delete(doc, m_box, owner, aa, it->action, it->parent, 0));
        UnlinkAction(*pdf, owner, it->parent, it->action, 1);
    }
}

void CPDE_PageAct_HandlerBase::deleteWithUndo(IPDE_PEDocument* doc, const ActionEntry& entry)
{
    std::vector<Object> targets = owners();
    if (targets.empty())
        return;
    beginChange(doc, LoadStringTableText(kTextDeleteAction));
    for (Object& owner : targets) {
        // A fresh copy for each owner, since a converted destination gives every owner a different
        // action.
        ActionEntry own = entry;
        // A destination entry: the destination becomes the action to delete.
        if (own.actionType != 0 && !own.action.isDictionary() && owner.contains("Dest")) {
            convertDestination(doc, owner);
            own.action = owner.get("A");
            own.parentAction = Object();
        }
        deleteEntry(doc, owner, own);
    }
    endChange(doc);
}

// ---- Annotations ----

std::vector<CPDE_Annot*> CPDE_PageAct_AnnotHandler::SelectedAnnots() const
{
    std::vector<CPDE_Annot*> out;
    IRP_PropertySource* src = source();
    for (int i = 0, n = src ? src->GetCount() : 0; i < n; ++i)
        if (auto* annot = dynamic_cast<CPDE_Annot*>(static_cast<CReader_Annot*>(src->GetAt(i))))
            out.push_back(annot);
    return out;
}

std::vector<Object> CPDE_PageAct_AnnotHandler::owners()
{
    std::vector<Object> out;
    for (CPDE_Annot* annot : SelectedAnnots())
        if (annot->GetAnnotDict().isDictionary())
            out.push_back(annot->GetAnnotDict());
    return out;
}

// Judged by the first selected annotation alone. A link takes trigger 0, a screen 0 to 9 and a
// widget 0 to 3, 8 and 9. A widget asked about trigger 5 is refused, as is any other subtype.
BOOL CPDE_PageAct_AnnotHandler::IsTriggerSupported(int trigger)
{
    const std::vector<CPDE_Annot*> annots = SelectedAnnots();
    if (annots.empty())
        return 0;
    const QByteArray subtype = annots.front()->GetSubtype();
    if (subtype == "Link")
        return trigger == 0 ? 1 : 0;
    if (subtype == "Screen")
        return trigger >= 0 && trigger <= 9 ? 1 : 0;
    if (subtype.startsWith("Widget"))
        return (trigger >= 0 && trigger <= 3) || trigger == 8 || trigger == 9 ? 1 : 0;
    return 0;
}

// The first annotation sets the list, and the others can only blur or collapse its entries, never
// add new ones. A trigger used only by a later annotation is therefore not listed.
void CPDE_PageAct_AnnotHandler::GetActions(std::vector<ActionEntry*>& entries)
{
    IPDE_PEDocument* doc = document();
    const std::vector<CPDE_Annot*> annots = SelectedAnnots();
    for (size_t n = 0; n < annots.size(); ++n) {
        const Object dict = annots[n]->GetAnnotDict();
        std::vector<CollectedAction> collected;
        CollectOwnerActions(dict, collected, true);
        // A destination stays as it is until the first change; it is listed as a go-to.
        const bool destOnly = !dict.get("A").isDictionary() && dict.contains("Dest");
        if (n == 0) {
            for (const CollectedAction& c : collected)
                if (ActionEntry* entry = newEntry(doc, c))
                    entries.push_back(entry);
            if (destOnly)
                if (const Object dest = annots[n]->GetDestArray(); dest.isArray())
                    if (ActionEntry* entry = destinationEntry(doc, dest))
                        entries.push_back(entry);
            continue;
        }
        for (const CollectedAction& c : collected)
            if (c.trigger >= 0 && GetActionTypeIndex(c.action) >= 0)
                mergeInto(entries, c);
        if (destOnly) {
            // Stands in for the later annotation's destination and holds just the type. Merged
            // into a go-to entry, it keeps the type but clears the text, as its content cannot
            // match.
            CollectedAction shown;
            shown.trigger = 0;
            if (Document* pdf = doc ? doc->GetPDFDocument() : nullptr) {
                shown.action = Object::newDictionary(*pdf, 1);
                shown.action.set("S", Object::name("GoTo"));
                mergeInto(entries, shown);
            }
        }
    }
}

// Does nothing when an "A" dictionary exists or there is no "Dest". The former "Dest" is read
// before it is removed, because the undo item needs it to restore the owner.
void CPDE_PageAct_AnnotHandler::convertDestination(IPDE_PEDocument* doc, Object owner)
{
    if (owner.get("A").isDictionary() || !owner.contains("Dest"))
        return;
    const Object dest = owner.get("Dest");
    Object action;
    // The matching annotation resolves its own destination to an array. If none of the selected
    // annotations has this dictionary, the action stays null and ConvertBookmarkDest does the work
    // instead.
    for (CPDE_Annot* annot : SelectedAnnots())
        if (annot->GetAnnotDict() == owner) {
            Document* pdf = doc->GetPDFDocument();
            const Object array = annot->GetDestArray();
            action = NewActionDict(*pdf, "GoTo");
            action.set(
                "D", array.isArray() ? qx::pdfcore::cloneDirect(*pdf, array) : Object::null());
        }
    if (action.isNull())
        action = ConvertBookmarkDest(doc, owner);
    else {
        owner.set("A", action);
        owner.remove("Dest");
    }
    // Recorded inside the change's group, so its undo brings the destination back.
    record(doc, new CPDE_AnnotUndoItemAct_DestToAction(doc, m_box, owner, action, dest));
}

// Starts the go-to dialog at the page that holds the first selected annotation, and falls back to
// the current page view when that page has no view.
IPDE_PageView* CPDE_PageAct_AnnotHandler::startPageView(IPDE_PEDocument* doc)
{
    const std::vector<CPDE_Annot*> annots = SelectedAnnots();
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    IPDE_PEPage* page = annots.empty() ? nullptr : annots.front()->GetPage();
    if (view && page)
        if (IPDE_PageView* pv = view->GetPageView(page->GetPageIndex()))
            return pv;
    return CPDE_PageAct_HandlerBase::startPageView(doc);
}

void CPDE_PageAct_AnnotHandler::DeleteAction(ActionEntry* entry)
{
    IPDE_PEDocument* doc = document();
    if (doc && doc->GetPDFDocument() && entry)
        deleteWithUndo(doc, *entry);
}

// ---- Bookmarks ----

std::vector<Object> CPDE_PageAct_BmkHandler::owners()
{
    IRP_PropertySource* src = source();
    auto* dict = src && src->GetCount() > 0 ? static_cast<Object*>(src->GetAt(0)) : nullptr;
    if (dict && dict->isDictionary())
        return {*dict};
    return {};
}

void CPDE_PageAct_BmkHandler::GetActions(std::vector<ActionEntry*>& entries)
{
    IPDE_PEDocument* doc = document();
    const std::vector<Object> bookmark = owners();
    if (!doc || bookmark.empty())
        return;
    const Object owner = bookmark.front();
    // "Dest" takes priority: when it is present, one go-to entry is listed and "A" is not looked
    // at. The name lookup here is for display and leaves the bookmark unchanged.
    if (owner.contains("Dest")) {
        Document* pdf = doc->GetPDFDocument();
        Object dest = owner.get("Dest").resolved();
        if ((dest.isString() || dest.isName()) && pdf) {
            const QByteArray name =
                dest.isName() ? QByteArray::fromStdString(dest.toName()) : dest.toBytes();
            const auto found = qx::pdfcore::namedDestination(*pdf, name);
            dest = found ? qx::pdfcore::destinationObject(*pdf, *found) : Object();
        }
        if (ActionEntry* entry = destinationEntry(doc, dest))
            entries.push_back(entry);
        return;
    }
    std::vector<CollectedAction> collected;
    collectHead(owner.get("A"), 0, collected);
    for (const CollectedAction& c : collected)
        if (ActionEntry* entry = newEntry(doc, c))
            entries.push_back(entry);
}

void CPDE_PageAct_BmkHandler::convertDestination(IPDE_PEDocument* doc, Object owner)
{
    ConvertBookmarkDest(doc, owner);
}

void CPDE_PageAct_BmkHandler::DeleteAction(ActionEntry* entry)
{
    IPDE_PEDocument* doc = document();
    if (doc && doc->GetPDFDocument() && entry)
        deleteWithUndo(doc, *entry);
}

// ---- Pages ----

std::vector<Object> CPDE_PageAct_PageHandler::owners()
{
    IRP_PropertySource* src = source();
    if (!src || src->GetCount() != 1)
        return {};
    auto* dict = static_cast<Object*>(src->GetAt(0));
    if (dict && dict->isDictionary())
        return {*dict};
    return {};
}

void CPDE_PageAct_PageHandler::GetActions(std::vector<ActionEntry*>& entries)
{
    IPDE_PEDocument* doc = document();
    const std::vector<Object> page = owners();
    if (!doc || page.empty())
        return;
    // The last argument leaves out "A", since a page dictionary keeps its actions under "AA"
    // alone.
    appendOwnerEntries(doc, page.front(), entries, false);
}

// Uses the common file browser and, unlike the base version, does not offer the current path as a
// starting point. The path is only overwritten once a file has been chosen.
bool CPDE_PageAct_PageHandler::chooseLaunchFile(QString* path)
{
    IGlobalWnd* common = dialogs();
    QString chosen;
    if (!common || !common->BrowseForFile(boxWindow(), &chosen) || chosen.isEmpty())
        return false;
    *path = chosen;
    return true;
}

void CPDE_PageAct_PageHandler::DeleteAction(ActionEntry* entry)
{
    IPDE_PEDocument* doc = document();
    if (doc && doc->GetPDFDocument() && entry)
        deleteWithUndo(doc, *entry);
}
