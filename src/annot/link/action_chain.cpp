/*
 * Builds, reorders, reads and describes PDF actions, the dictionaries that hang from an owner's
 * "A" or "AA" entry and follow one another through "Next". A writer gets its dictionary from
 * prepare, which reuses an existing action or places a new one at the end of the chain, then sets
 * the keys of its type and ends with finish. The chain functions relink dictionaries in place and
 * take a null parent to mean that the action is the head of its chain. The readers go by the "S"
 * name and turn an action into paths, fields or display text. URL helpers and the mapping of
 * mounted paths to server paths complete the set.
 */
#include "annot/link/action_chain.h"

#include "annot/annot_module.h"
#include "annot/link/goto_target.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "host/reader_interform.h"
#include "host/string_table.h"
#include "pdfcore/file_spec.h"
#include "pdfcore/form.h"
#include "pdfcore/page.h"
#include "platform/files/native_names.h"
#include "view/page_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <mntent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <memory>

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using namespace qx::annot::link;

namespace {

// Upper limit on the steps along "Next", so that a chain looping back on itself still ends.
constexpr int kMaxChain = 1000;
// In the "Flags" of an action: the listed fields are the ones to leave out, not the ones to take.
constexpr int kFlagExclude = 1;
// The bits GetSubmitFlags can return. WriteSubmitFormAction clears them all before setting the
// chosen one.
constexpr int kSubmitFormatBits = 4 | 32 | 256;

// String table ids. The texts are templates whose placeholders GetActionDescription and zoomName
// fill or supply, so the number and order of the arguments there must suit them.
constexpr int kTextGoTo = 6368;
constexpr int kTextGoToRNamed = 6364;
constexpr int kTextGoToR = 6365;
constexpr int kTextAttachment = 6366;
constexpr int kTextFiles = 5500;
constexpr int kTextUrl = 5502;
constexpr int kTextHideField = 6372;
constexpr int kTextShowField = 6373;
constexpr int kTextMenu = 6374;
constexpr int kTextFitPage = 6360;
constexpr int kTextFitWidth = 6361;
constexpr int kTextFitHeight = 6362;
constexpr int kTextFitVisible = 6363;
constexpr int kTextCustom = 6369;

// Chains refer to actions from several places, so each one linked in must be an indirect object.
// One that already is indirect keeps its number.
Object indirect(const Document& document, const Object& action)
{
    return action.isIndirect() ? action : Object::addIndirect(document, action);
}

// An empty name for anything but a dictionary, so callers can compare without checking the object
// first.
std::string typeName(const Object& action)
{
    return action.isDictionary() ? action.get("S").toName() : std::string();
}

QString zoomName(const Object& dest)
{
    // Stays 0 if no mode is found, which ends in the custom text.
    int mode = 0;
    GetDestZoomMode(dest, &mode);
    switch (mode) {
    case 2:
        return LoadStringTableText(kTextFitPage);
    case 3:
        return LoadStringTableText(kTextFitWidth);
    case 4:
        return LoadStringTableText(kTextFitHeight);
    case 7:
        return LoadStringTableText(kTextFitVisible);
    default:
        return LoadStringTableText(kTextCustom);
    }
}

// Zero-based; a destination whose page is not found counts as the first page.
int destPage(IPDE_PEDocument* document, const Object& dest)
{
    int page = 0;
    GetDestPageIndex(document, dest, &page);
    return page;
}

// The form of the document: the forms module's, else one read for this call.
qx::pdfcore::InterForm* formOf(
    IPDE_PEDocument* document, std::unique_ptr<qx::pdfcore::InterForm>& own)
{
    if (!document)
        return nullptr;
    // The forms module's form is preferred. Otherwise the result belongs to `own`, which the
    // caller must keep alive for as long as it uses the form or its fields.
    if (CReader_InterForm* reader = document->GetReaderInterForm())
        if (qx::pdfcore::InterForm* form = reader->GetInterForm())
            return form;
    Document* pdf = document->GetPDFDocument();
    if (!pdf)
        return nullptr;
    own = std::make_unique<qx::pdfcore::InterForm>(*pdf);
    return own.get();
}

// Fields are stored by full name, not by reference; CollectActionFields finds them again by
// comparing names.
Object fieldNames(const Document& document, const QList<Object>& fields)
{
    Object array = Object::newArray(document, int(fields.size()));
    for (const Object& field : fields)
        array.append(Object::textString(qx::pdfcore::fieldFullName(field)));
    return array;
}

// The (new or existing) action of a writer, hung on the owner when new.
Object prepare(const ActionWriteTarget& t, const char* type)
{
    Document* pdf = t.document ? t.document->GetPDFDocument() : nullptr;
    if (!pdf)
        return {};
    // An existing action stays where it hangs, and outParent is not written. Only the GoTo, GoToR
    // and GoToE writers set "S" again, so the other writers need an existing action of their own
    // type.
    if (t.existing.isDictionary())
        return t.existing;
    Object action = NewActionDict(*pdf, type);
    // Placed before its keys are filled in. That works because the new action is an indirect
    // object, so the writer's later changes show through the reference in the chain.
    const Object parent = PlaceAction(*pdf, t.owner, t.key, action, 1);
    if (t.outParent)
        *t.outParent = parent;
    return action;
}

// Called only after prepare gave an action, so a failed write neither marks the document modified
// nor touches outAction.
void finish(const ActionWriteTarget& t, const Object& action)
{
    if (t.document)
        t.document->SetModified();
    if (t.outAction)
        *t.outAction = action;
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Only the text is lowered; the prefix must be given in lower case.
bool startsWithLower(const QString& text, const char* prefix)
{
    return text.toLower().startsWith(QLatin1String(prefix));
}

}  // namespace

// ---- Vocabularies ----

int GetAATypeForTrigger(int trigger, BOOL annotation)
{
    // The result is an index into kAAKeys. Triggers 6 and 7 exist in two forms: trigger 6 gives 6
    // for an annotation and 10 otherwise. An unknown trigger is treated like trigger 0.
    switch (trigger) {
    case 0:
        return 3;
    case 1:
        return 2;
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 8;
    case 5:
        return 9;
    case 6:
        return annotation ? 6 : 10;
    case 7:
        return annotation ? 7 : 11;
    case 8:
        return 4;
    case 9:
        return 5;
    default:
        return 3;
    }
}

QByteArray GetAAKeyForTrigger(int trigger, BOOL annotation)
{
    return kAAKeys[GetAATypeForTrigger(trigger, annotation)];
}

// The three go-to types share one index, so a caller that must tell them apart has to read "S"
// itself. Unknown types and objects that are not dictionaries give -1.
int GetActionTypeIndex(const Object& action)
{
    const std::string s = typeName(action);
    if (s == "GoTo" || s == "GoToR" || s == "GoToE")
        return kActIndexGoTo;
    static const std::pair<const char*, int> types[] = {{"Launch", kActIndexLaunch},
        {"URI", kActIndexURI}, {"Hide", kActIndexHide}, {"Named", kActIndexNamed},
        {"SubmitForm", kActIndexSubmitForm}, {"ResetForm", kActIndexResetForm},
        {"ImportData", kActIndexImportData}, {"JavaScript", kActIndexJavaScript}};
    for (const auto& [name, index] : types)
        if (s == name)
            return index;
    return -1;
}

// The way back from a key to its trigger. "PO" and "O" both give 6, "PC" and "C" both give 7, so
// whether the key came from an annotation is lost.
int GetTriggerIndex(const QByteArray& key)
{
    static const std::pair<const char*, int> keys[] = {{"E", 2}, {"X", 3}, {"D", 1}, {"U", 0},
        {"Fo", 8}, {"Bl", 9}, {"PO", 6}, {"O", 6}, {"PC", 7}, {"C", 7}, {"PV", 4}, {"PI", 5}};
    for (const auto& [name, index] : keys)
        if (key == name)
            return index;
    return -1;
}

// ---- Chains ----

Object FirstNextAction(const Object& next)
{
    // "Next" may hold one action or an array of them. Only the first element of an array is looked
    // at, and the result is null if it is no dictionary.
    if (next.isArray()) {
        const Object first = next.at(0);
        return first.isDictionary() ? first : Object();
    }
    return next.isDictionary() ? next : Object();
}

// Swaps two neighbours: upper, lower, rest becomes lower, upper, rest. `lower` must directly
// follow `upper`, and `parent` is the action before `upper`, or null when `upper` heads the chain.
void ExchangeActions(
    const Document& document, Object owner, Object parent, Object upper, Object lower)
{
    if (!upper.isDictionary() || !lower.isDictionary())
        return;
    upper = indirect(document, upper);
    lower = indirect(document, lower);
    // Without a parent the entry that starts the chain must be redirected: either "A" or whichever
    // "AA" key holds `upper`.
    if (parent.isNull()) {
        if (owner.get("A") == upper) {
            owner.set("A", lower);
        } else {
            Object aa = owner.get("AA");
            if (aa.isDictionary())
                for (const std::string& key : aa.keys())
                    if (aa.get(key) == upper) {
                        aa.set(key, lower);
                        break;
                    }
        }
    } else {
        parent.set("Next", lower);
    }
    // An array of followers stays whole behind the moved action.
    const Object next = lower.get("Next");
    // The followers of `lower` are read and handed to `upper` before `lower` is pointed at
    // `upper`. In the other order they would be lost and `upper` would become its own follower.
    const Object rest = FirstNextAction(next);
    if (next.isArray() && next.size() > 1)
        upper.set("Next", next);
    else if (rest.isDictionary())
        upper.set("Next", indirect(document, rest));
    else
        upper.remove("Next");
    lower.set("Next", upper);
}

// Applies only to a document opened from another one; for others the path stays whole. Both slash
// styles count, so docs\sub\a.pdf becomes a.pdf, and a bare name is unchanged.
void ReducePathToFileName(IPDE_PEDocument* document, QString& path)
{
    if (!document || !document->GetOpenerDocument())
        return;
    QString normal = path;
    normal.replace(u'\\', u'/');
    path = normal.mid(normal.lastIndexOf(u'/') + 1);
}

// Indirect from the start, so it can be linked into a chain and still be filled in afterwards.
Object NewActionDict(const Document& document, const char* type)
{
    Object action = Object::newDictionary(document, 4);
    action.set("Type", Object::name("Action"));
    action.set("S", Object::name(type));
    return Object::addIndirect(document, action);
}

namespace {

// The last action of a chain, following "Next" while it is one dictionary.
Object chainEnd(Object action)
{
    for (int guard = 0; guard < kMaxChain; ++guard) {
        const Object next = action.get("Next");
        // An action that names itself as its follower also ends the walk.
        if (!next.isDictionary() || next == action)
            break;
        action = next;
    }
    return action;
}

// Returns the action that now precedes the placed one, or null when the placed one heads the
// chain.
Object placeUnder(const Document& document, Object holder, const std::string& key,
    const Object& action, BOOL append)
{
    const Object first = holder.get(key);
    if (!first.isDictionary()) {
        holder.set(key, action);
        return {};
    }
    if (append) {
        Object last = chainEnd(first);
        last.set("Next", action);
        return last;
    }
    // Put in front: `first` was fetched above, so it can still be linked after the key has been
    // overwritten. A "Next" the action already had is replaced.
    holder.set(key, action);
    Object head = action;
    head.set("Next", indirect(document, first));
    return {};
}

}  // namespace

// Hangs the action under the trigger `key` and returns its parent in the chain. Null means that it
// heads the chain, or that the owner or the action was no dictionary and nothing was placed.
Object PlaceAction(
    const Document& document, Object owner, const QByteArray& key, Object action, BOOL append)
{
    if (!owner.isDictionary() || !action.isDictionary())
        return {};
    action = indirect(document, action);
    Object aa = owner.get("AA");
    // The mouse-up trigger "U" normally lives in the owner's "A" entry. It goes to "AA" only if a
    // "U" chain already exists there, so that the new action joins that chain.
    if (key != "U" || (aa.isDictionary() && aa.contains("U"))) {
        if (!aa.isDictionary()) {
            aa = Object::addIndirect(document, Object::newDictionary(document, 2));
            owner.set("AA", aa);
        }
        return placeUnder(document, aa, key.toStdString(), action, append);
    }
    return placeUnder(document, owner, "A", action, append);
}

// Turns action, former into action, other, former. The former follower is read before "Next" is
// overwritten, and the test against `other` below keeps an action from following itself.
void InsertActionAfter(const Document& document, Object action, Object other)
{
    if (!action.isDictionary() || !other.isDictionary())
        return;
    other = indirect(document, other);
    const Object former = FirstNextAction(action.get("Next"));
    action.set("Next", other);
    // Without a former follower, the chain that still hangs from `other` stays.
    if (former.isDictionary() && former != other)
        other.set("Next", indirect(document, former));
}

// Takes an action out of its chain. With keepRest its follower moves up into its place; without
// it, or when there is no follower, the link is removed and everything behind the action goes with
// it.
void UnlinkAction(
    const Document& document, Object owner, Object parent, Object action, BOOL keepRest)
{
    (void)document;
    if (!action.isDictionary())
        return;
    const Object rest = FirstNextAction(action.get("Next"));
    const bool keep = keepRest && rest.isDictionary();
    // With a parent only the parent's link changes; "A" and "AA" concern the head of a chain
    // alone.
    if (parent.isDictionary()) {
        if (keep)
            parent.set("Next", rest);
        else
            parent.remove("Next");
        return;
    }
    if (!owner.isDictionary())
        return;
    if (owner.get("A") == action) {
        if (keep)
            owner.set("A", rest);
        else
            owner.remove("A");
    }
    Object aa = owner.get("AA");
    if (!aa.isDictionary())
        return;
    for (const std::string& key : aa.keys())
        if (aa.get(key) == action) {
            // The loop runs over a list of keys and stops at the first match, so changing the
            // dictionary here does not disturb it.
            if (keep)
                aa.set(key, rest);
            else
                aa.remove(key);
            break;
        }
}

// ---- Writers ----

Object LocalDestination(const Document& document, const Object& dest)
{
    // Only an explicit destination with a page number is converted. Named destinations and arrays
    // that already refer to a page object come back unchanged.
    if (!dest.isArray() || dest.size() == 0 || !dest.at(0).isNumber())
        return dest;
    const int index = dest.at(0).toInt();
    if (index < 0 || index >= document.pageCount())
        return dest;
    // Inside one document the page is named by reference: [2 /Fit] becomes an array whose first
    // element refers to the third page. A page without an object number cannot be referred to, so
    // the number stays.
    const Object page = qx::pdfcore::pageDictionary(document, index);
    if (!page.isDictionary() || page.objectNumber() <= 0)
        return dest;
    // A new array: the caller's may be shared with a remote destination.
    Object local = Object::newArray(document, dest.size());
    local.append(Object::reference(document, page.objectNumber()));
    for (int i = 1; i < dest.size(); ++i)
        local.append(dest.at(i));
    return local;
}

void WriteGoToAction(const ActionWriteTarget& t, const Object& dest)
{
    Object action = prepare(t, "GoTo");
    if (action.isNull())
        return;
    action.set("S", Object::name("GoTo"));
    // An existing action may have been a GoToR, whose file entry has no place in a local jump.
    action.remove("F");
    action.set("D", LocalDestination(action.document(), dest));
    finish(t, action);
}

void WriteGoToRAction(const ActionWriteTarget& t, const QString& path, const Object& dest)
{
    Object action = prepare(t, "GoToR");
    if (action.isNull())
        return;
    action.set("S", Object::name("GoToR"));
    action.set("F", qx::pdfcore::newFileSpec(action.document(), path));
    // The page stays a number here, unlike in WriteGoToAction, because the page object belongs to
    // another file and cannot be referenced from this one.
    action.set("D", dest);
    finish(t, action);
}

void WriteGoToEAction(const ActionWriteTarget& t, IPDE_PEDocument* targetDoc,
    const QString& targetPath, const Object& dest)
{
    if (t.document)
        t.document->PrepareSave();
    Object action = prepare(t, "GoToE");
    if (action.isNull())
        return;
    action.set("D", dest);
    action.set("S", Object::name("GoToE"));
    action.set("NewWindow", Object::boolean(true));
    QString fileName = targetPath;
    // Reduces the path to its last component, with either slash style, before the target is looked
    // up.
    fileName.replace(u'\\', u'/');
    fileName = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    Object target = Object::newDictionary(action.document(), 4);
    // "T" is written only if a target was found; the rest of the action is kept in either case.
    if (ResolveGoToETarget(t.document, targetDoc, fileName, action, target)) {
        // Relation to the target: a document that was itself opened from another one points to its
        // parent, "P"; any other points to an embedded child, "C".
        const bool embedded = t.document && t.document->GetOpenerDocument();
        target.set("R", Object::name(embedded ? "P" : "C"));
        action.set("T", target);
    }
    finish(t, action);
}

void WriteLaunchAction(const ActionWriteTarget& t, const QString& path)
{
    Object action = prepare(t, "Launch");
    if (action.isNull())
        return;
    action.set("F", qx::pdfcore::newFileSpec(action.document(), path));
    action.set("NewWindow", Object::boolean(true));
    finish(t, action);
}

void WriteURIAction(const ActionWriteTarget& t, const QString& url)
{
    Object action = prepare(t, "URI");
    if (action.isNull())
        return;
    // Stored as plain UTF-8 bytes, not as a text string; GetActionURI decodes it the same way.
    action.set("URI", Object::string(url.toUtf8()));
    finish(t, action);
}

void WriteHideAction(const ActionWriteTarget& t, BOOL show, const Object& field)
{
    Object action = prepare(t, "Hide");
    if (action.isNull())
        return;
    action.set("T", Object::textString(qx::pdfcore::fieldFullName(field)));
    // "H" says hide, so it is the opposite of `show`. It is written in both cases, because
    // IsHideTrue reads a missing entry as hide.
    action.set("H", Object::boolean(!show));
    finish(t, action);
}

void WriteNamedAction(const ActionWriteTarget& t, const QByteArray& menuItem)
{
    Object action = prepare(t, "Named");
    if (action.isNull())
        return;
    action.set("N", Object::name(menuItem.toStdString()));
    finish(t, action);
}

void WriteSubmitFormAction(const ActionWriteTarget& t, const SubmitFormValues& v)
{
    Object action = prepare(t, "SubmitForm");
    if (action.isNull())
        return;
    // Only the format bits and the include/exclude bit are the dialog's; the others stay.
    const int old = int(action.get("Flags").toInt());
    // Old flags 7 with format 3: clearing the format and exclude bits leaves 2, and adding 32
    // gives 34. With the exclude bit cleared, "Fields" lists the fields to send.
    const int flags = (old & ~(kSubmitFormatBits | kFlagExclude)) | GetSubmitFlags(v.format);
    action.set("Flags", Object::integer(flags));
    const QString url =
        ComposeURL(v.urlKind, v.address, v.anonymous, v.user, v.password, v.storePassword);
    action.set("F", qx::pdfcore::newUrlFileSpec(action.document(), url));
    // Without "Fields" the action covers the whole form, so the entry is removed rather than left
    // empty.
    if (v.allFields)
        action.remove("Fields");
    else
        action.set("Fields", fieldNames(action.document(), v.fields));
    finish(t, action);
}

void WriteResetFormAction(const ActionWriteTarget& t, BOOL allFields, const QList<Object>& fields)
{
    Object action = prepare(t, "ResetForm");
    if (action.isNull())
        return;
    // No list and no flags means that every field is reset. Otherwise flags of 0 make the list
    // name the fields to reset, not those to spare.
    if (allFields) {
        action.remove("Fields");
        action.remove("Flags");
    } else {
        action.set("Flags", Object::integer(0));
        action.set("Fields", fieldNames(action.document(), fields));
    }
    finish(t, action);
}

void WriteImportDataAction(const ActionWriteTarget& t, const QString& path)
{
    Object action = prepare(t, "ImportData");
    if (action.isNull())
        return;
    action.set("F", qx::pdfcore::newFileSpec(action.document(), path));
    finish(t, action);
}

void WriteJavaScriptAction(const ActionWriteTarget& t, const QString& script)
{
    Object action = prepare(t, "JavaScript");
    if (action.isNull())
        return;
    // An empty script removes "JS" from the action instead of storing an empty string; the action
    // itself stays in the chain.
    if (script.isEmpty())
        action.remove("JS");
    else
        action.set("JS", Object::textString(script));
    finish(t, action);
}

// ---- Readers ----

QString GetActionFilePath(const Object& action)
{
    const std::string s = typeName(action);
    if (s != "GoToR" && s != "Launch" && s != "SubmitForm" && s != "ImportData")
        return {};
    const Object f = action.get("F");
    // A launch action may carry its file only in the platform dictionary "Win".
    if (f.isNull() && s == "Launch")
        return action.getPath("Win/F").toText();
    return qx::pdfcore::fileSpecPath(f);
}

QString GetActionURI(IPDE_PEDocument* document, const Object& action)
{
    if (typeName(action) != "URI")
        return {};
    const QString uri = QString::fromUtf8(action.get("URI").toBytes());
    // A colon after at least one character is taken as the end of a scheme, so the URI is
    // absolute. Anything else, such as page.html, gets the base address from the document catalog
    // put in front.
    if (uri.indexOf(u':') > 0)
        return uri;
    Document* pdf = document ? document->GetPDFDocument() : nullptr;
    const QString base = pdf
        ? QString::fromUtf8(qx::pdfcore::catalog(*pdf).getPath("URI/Base").toBytes())
        : QString();
    return base + uri;
}

// Appends to `lines` without clearing it. An unknown action type leaves the text empty, and
// SplitLines then adds nothing.
void GetActionDescription(IPDE_PEDocument* document, const Object& action, QStringList& lines)
{
    const std::string s = typeName(action);
    const Object dest = action.get("D");
    QString text;
    if (s == "GoTo") {
        // Pages are counted from 0 inside and shown from 1.
        text = LoadStringTableText(kTextGoTo).arg(destPage(document, dest) + 1).arg(zoomName(dest));
    } else if (s == "GoToR") {
        // A named destination has no page or zoom that can be read from the action, so its name is
        // shown instead.
        if (dest.isString() || dest.isName()) {
            const QString name =
                dest.isName() ? QString::fromStdString(dest.toName()) : dest.toText();
            text = LoadStringTableText(kTextGoToRNamed).arg(GetActionFilePath(action), name);
        } else {
            text = LoadStringTableText(kTextGoToR)
                       .arg(GetActionFilePath(action))
                       .arg(destPage(document, dest) + 1)
                       .arg(zoomName(dest));
        }
    } else if (s == "GoToE") {
        text = LoadStringTableText(kTextGoToR)
                   .arg(LoadStringTableText(kTextAttachment))
                   .arg(destPage(document, dest) + 1)
                   .arg(zoomName(dest));
    } else if (s == "Launch" || s == "ImportData") {
        text = LoadStringTableText(kTextFiles).arg(GetActionFilePath(action));
    } else if (s == "URI") {
        // Shows the URI as stored, without the document's base address that GetActionURI would
        // add.
        text = LoadStringTableText(kTextUrl).arg(QString::fromUtf8(action.get("URI").toBytes()));
    } else if (s == "Hide") {
        const Object t = action.get("T");
        QString field;
        if (t.isString()) {
            field = t.toText();
        } else if (t.isDictionary()) {
            // Must outlive the use of `f` below, which may belong to the form it holds.
            std::unique_ptr<qx::pdfcore::InterForm> own;
            qx::pdfcore::InterForm* form = formOf(document, own);
            if (qx::pdfcore::FormField* f = form ? form->fieldByDict(t) : nullptr)
                field = f->fullName();
        }
        if (!field.isEmpty())
            text = LoadStringTableText(IsHideTrue(action) ? kTextHideField : kTextShowField)
                       .arg(field);
    } else if (s == "Named") {
        text = LoadStringTableText(kTextMenu).arg(QString::fromStdString(action.get("N").toName()));
    }
    SplitLines(text, lines);
}

// Lists the dictionaries of the fields an action acts on. `out` is cleared first, so it ends empty
// when there is no form or no action. skipButtons matters only when the action excludes fields.
void CollectActionFields(
    IPDE_PEDocument* document, const Object& action, QList<Object>& out, BOOL skipButtons)
{
    out.clear();
    std::unique_ptr<qx::pdfcore::InterForm> own;
    qx::pdfcore::InterForm* form = formOf(document, own);
    if (!form || !action.isDictionary())
        return;
    const bool exclude = action.get("Flags").toInt() & kFlagExclude;
    std::vector<qx::pdfcore::FormField*> listed;
    auto add = [&](const Object& value) {
        if (value.isString()) {
            const QString name = value.toText();
            // The loop does not stop at the first hit: every field with that full name is taken.
            for (int i = 0; i < form->countFields(); ++i)
                if (qx::pdfcore::FormField* f = form->field(i); f && f->fullName() == name)
                    listed.push_back(f);
        } else if (value.isDictionary()) {
            if (qx::pdfcore::FormField* f = form->fieldByDict(value))
                listed.push_back(f);
        }
    };
    // A hide action keeps its fields in "T", the form actions in "Fields". Either may be one value
    // or an array, and a missing entry lists nothing.
    const Object fields = action.get(typeName(action) == "Hide" ? "T" : "Fields");
    if (fields.isArray())
        for (int i = 0; i < fields.size(); ++i)
            add(fields.at(i));
    else
        add(fields);
    // Listed fields come out in the order of the action, with repeats kept. Excluded lists are
    // turned round below, giving the remaining fields in form order.
    if (!exclude) {
        for (qx::pdfcore::FormField* f : listed)
            out.append(f->dictionary());
        return;
    }
    for (int i = 0; i < form->countFields(); ++i) {
        qx::pdfcore::FormField* f = form->field(i);
        if (!f || std::find(listed.begin(), listed.end(), f) != listed.end())
            continue;
        // Push buttons and fields flagged as not exported are left out of the turned-round list,
        // for callers that want only fields with data to send.
        if (skipButtons &&
            (f->type() == qx::pdfcore::kFieldPushButton ||
                (f->flags() & qx::pdfcore::kFieldFlagNoExport)))
            continue;
        out.append(f->dictionary());
    }
}

// If several bits are set, the first test wins: flags of 36 hold both 32 and 4 and give 3. The
// values 6, 3, 5 and 0 are those GetSubmitFlags takes back.
int GetSubmitFormatIndex(int flags)
{
    if (flags & 256)
        return 6;
    if (flags & 32)
        return 3;
    if (flags & 4)
        return 5;
    return 0;
}

int GetSubmitFlags(int formatIndex)
{
    switch (formatIndex) {
    case 6:
        return 256;
    case 3:
        return 32;
    case 5:
        return 4;
    default:
        return 0;
    }
}

BOOL IsHideTrue(const Object& action)
{
    const Object h = action.get("H");
    // The PDF default for a missing "H" is true.
    return h.isBoolean() ? h.toBool() : 1;
}

// ---- Destinations and URLs ----

Object BuildDestArray(const Document& document, int pageIndex, const PDE_ViewDest& view)
{
    // The page goes in as a zero-based number, which suits a remote destination; WriteGoToAction
    // turns it into a reference for a local one.
    Object dest = Object::newArray(document, 6);
    dest.append(Object::integer(pageIndex));
    int count = 0;
    // Fit types without a case of their own fall back to showing the whole page, which takes no
    // parameters.
    const char* name = "Fit";
    switch (view.fitType) {
    case 1:
        name = "XYZ";
        count = 3;
        break;
    case 3:
        name = "FitH";
        count = 1;
        break;
    case 4:
        name = "FitV";
        count = 1;
        break;
    case 5:
        name = "FitR";
        count = 4;
        break;
    case 7:
        name = "FitBH";
        count = 1;
        break;
    default:
        break;
    }
    dest.append(Object::name(name));
    // Missing parameters are filled with 0, since each type needs a fixed number of them: "XYZ"
    // with only a 10 becomes 10, 0, 0. Surplus ones are ignored.
    for (int i = 0; i < count; ++i)
        dest.append(Object::real(i < int(view.params.size()) ? view.params[std::size_t(i)] : 0));
    return dest;
}

QString DecodePercentEscapes(const QString& text)
{
    QByteArray bytes;
    // Works on bytes and decodes UTF-8 only at the end, because one character may span several
    // escapes: %C3%A9 is a single letter.
    const QByteArray utf8 = text.toUtf8();
    for (int i = 0; i < utf8.size(); ++i) {
        // A percent sign without two hex digits behind it is kept as it stands, so "100%"
        // survives.
        if (utf8[i] == '%' && i + 2 < utf8.size() && hexValue(QChar(utf8[i + 1])) >= 0 &&
            hexValue(QChar(utf8[i + 2])) >= 0) {
            bytes.append(char(hexValue(QChar(utf8[i + 1])) * 16 + hexValue(QChar(utf8[i + 2]))));
            i += 2;
        } else {
            bytes.append(utf8[i]);
        }
    }
    return QString::fromUtf8(bytes);
}

// Splits a URL into the parts ComposeURL takes. Each output may be null.
void ParseURL(const QString& url, int* kind, QString* address, BOOL* anonymous, QString* user,
    QString* password)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // Text that is no valid URL or has no scheme is treated as a web address as typed. The user,
    // password and anonymous outputs are not written then, so callers should set them beforehand.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) {
        if (kind)
            *kind = kUrlWeb;
        if (address)
            *address = url;
        return;
    }
    const QString scheme = parsed.scheme().toLower();
    // A scheme not tested below counts as mail, not just mailto.
    int k = kUrlMail;
    QString a = DecodePercentEscapes(url);
    if (scheme == QLatin1String("ftp")) {
        k = kUrlFtp;
        // For FTP the scheme and the login are cut off, since the login is returned separately;
        // the other kinds keep their scheme in the address.
        a = parsed.host(QUrl::FullyDecoded) + parsed.path(QUrl::FullyDecoded);
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        k = kUrlWeb;
    } else if (scheme == QLatin1String("file")) {
        k = kUrlFile;
    }
    if (kind)
        *kind = k;
    if (address)
        *address = a;
    if (user)
        *user = parsed.userName(QUrl::FullyDecoded);
    if (password)
        *password = parsed.password(QUrl::FullyDecoded);
    if (anonymous)
        *anonymous = parsed.userName().isEmpty() ? 1 : 0;
}

QString ComposeURL(int kind, const QString& address, BOOL anonymous, const QString& user,
    const QString& password, BOOL storePassword)
{
    switch (kind) {
    case kUrlMail:
        // The prefix is added only where it is missing, so an address that came from ParseURL with
        // its scheme does not get it twice.
        return startsWithLower(address, "mailto:") ? address : QStringLiteral("mailto:") + address;
    case kUrlWeb:
        return startsWithLower(address, "http:") ? address : QStringLiteral("http://") + address;
    case kUrlFile:
        return startsWithLower(address, "file:") ? address : QStringLiteral("file:///") + address;
    case kUrlFtp: {
        if (anonymous)
            return startsWithLower(address, "ftp:") ? address : QStringLiteral("ftp://") + address;
        QString name = user.trimmed();
        const QString secret = password.trimmed();
        if (name.isEmpty())
            name = QStringLiteral("anonymous");
        QString rest = address;
        for (const char* prefix : {"ftp://", "ftp:/", "ftp:"})
            if (startsWithLower(rest, prefix)) {
                rest = rest.mid(int(qstrlen(prefix)));
                break;
            }
        // Encoded because an @ or a colon in the name would otherwise end the login part early:
        // a@b becomes a%40b.
        const QString encodedUser = QString::fromLatin1(QUrl::toPercentEncoding(name));
        // A password goes into the file only when the user agreed to store it readable.
        if (secret.isEmpty() || !storePassword)
            return QStringLiteral("ftp://%1@%2").arg(encodedUser, rest);
        return QStringLiteral("ftp://%1:%2@%3")
            .arg(encodedUser, QString::fromLatin1(QUrl::toPercentEncoding(secret)), rest);
    }
    default:
        return address;
    }
}

void SplitLines(const QString& text, QStringList& out)
{
    // Empty lines are dropped, and the pieces are added to what `out` already holds.
    for (const QString& piece : text.split(u'\n', Qt::SkipEmptyParts))
        out.append(piece);
}

QString LoadStringTableText(int id)
{
    return qx::host::LoadResourceString(unsigned(id));
}

// ---- Network paths ----

QString MapNetworkPath(const QString& localPath, const std::vector<MountEntry>& mounts)
{
    // Finds the network mount that holds the path and rewrites the path in terms of the server.
    // The result is empty if the path lies on no such mount.
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts) {
        static const QStringList network = {QStringLiteral("cifs"), QStringLiteral("smb3"),
            QStringLiteral("smbfs"), QStringLiteral("nfs"), QStringLiteral("nfs4")};
        if (!network.contains(m.type))
            continue;
        // The closing slash keeps /mnt/a from matching /mnt/ab/file; the mount point itself is
        // accepted by the second test below.
        const QString point = m.mountPoint.endsWith(u'/') ? m.mountPoint : m.mountPoint + u'/';
        if (!localPath.startsWith(point) && localPath != m.mountPoint)
            continue;
        // Mounts can be nested, and the longest mount point is the innermost one.
        if (!best || m.mountPoint.size() > best->mountPoint.size())
            best = &m;
    }
    if (!best)
        return {};
    QString share;
    // Two source forms are known: //server/share, and server:/export, which is split at the colon.
    // A source of neither form gives no result.
    if (best->source.startsWith(QLatin1String("//"))) {
        share = best->source.mid(2);
    } else {
        const int colon = int(best->source.indexOf(u':'));
        if (colon <= 0)
            return {};
        share = best->source.left(colon) + u'/' + best->source.mid(colon + 1);
    }
    QString rest = localPath.mid(best->mountPoint.size());
    QString joined = share + u'/' + rest;
    // Skipping empty parts absorbs the doubled slashes left by the joins above.
    const QStringList parts = joined.split(u'/', Qt::SkipEmptyParts);
    // At least a server, a share and one name below it are needed. For //srv/docs mounted on
    // /mnt/d, the path /mnt/d/a.pdf has exactly these three parts, while the mount point alone has
    // two.
    if (parts.size() < 3)
        return {};
    return u'\\' + parts.join(u'\\');
}

bool IsNetworkPath(const QString& path)
{
    // Asks the file system itself, so the path must exist; if the query fails the answer is false.
    struct statfs info {};
    if (statfs(qx::platform::nativePath(path).constData(), &info) != 0)
        return false;
    // The cast lets the large type codes compare equal even where f_type is a signed 32-bit value
    // and would be negative.
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:      // NFS
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x517BUL:      // SMB
        return true;
    default:
        return false;
    }
}

// Finds the server path behind an open file. It answers 0 for an empty file, a local one or one
// whose path cannot be resolved, and `out` is written only on success.
BOOL GetMappedFilePath(int fd, QString* out)
{
    struct stat st {};
    if (fd < 0 || !out || fstat(fd, &st) != 0 || st.st_size == 0)
        return 0;
    // The link the kernel keeps for each open descriptor leads back to the file's real path.
    const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).canonicalFilePath();
    if (path.isEmpty())
        return 0;
    std::vector<MountEntry> mounts;
    if (FILE* table = setmntent("/proc/self/mounts", "r")) {
        // getmntent may reuse its buffer on the next call, so the strings are converted to QString
        // right away.
        while (mntent* entry = getmntent(table))
            mounts.push_back({QString::fromLocal8Bit(entry->mnt_fsname),
                QString::fromLocal8Bit(entry->mnt_dir), QString::fromLocal8Bit(entry->mnt_type)});
        endmntent(table);
    }
    const QString mapped = MapNetworkPath(path, mounts);
    if (mapped.isEmpty())
        return 0;
    *out = mapped;
    return 1;
}
