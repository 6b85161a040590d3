/*
 * Keeps the signature fields of one open document in a map that owns them by widget object number,
 * plus two lists of plain pointers that sort the same objects into signed and unsigned. Loading
 * walks the form tree and files what it finds. A new field first has its PDF objects linked into
 * page, parents and form, and is then drawn and filed. When a field's signed state changes, it is
 * sorted again before the form flags and the document's save settings are derived from the lists.
 * The manager at the end owns one such collection per document.
 */
#include "security/signature/sig_signatures.h"

#include "annot/annot.h"
#include "document/core_annot.h"
#include "host/app.h"
#include "host/doc_view.h"
#include "host/pe_document.h"
#include "host/string_table.h"
#include "pdfcore/object_copier.h"
#include "pdfcore/page.h"
#include "pdfcore/revisions.h"
#include "security/signature/sig_value.h"

#include <algorithm>
#include <cmath>
#include <set>

using qx::pdfcore::Document;
using qx::pdfcore::Object;

namespace {

// Every widget of the field tree, in the form's order (depth first).
void collectWidgets(const Object& node, std::vector<Object>& out, std::set<int>& seen, int depth)
{
    // The depth limit and the set of visited object numbers stop a /Kids loop or a very deep tree.
    // A node whose number is not positive skips the set and is held by the depth limit alone.
    if (depth > 32 || !node.isDictionary())
        return;
    const int number = qx::pdfcore::indirectNumberOf(node);
    if (number > 0 && !seen.insert(number).second)
        return;
    const Object kids = node.get("Kids");
    // A node without a filled /Kids array counts as a widget. One with kids only passes the walk
    // on and is not put out itself.
    if (!kids.isArray() || kids.size() == 0) {
        out.push_back(node);
        return;
    }
    for (int i = 0; i < kids.size(); ++i)
        collectWidgets(kids.at(i), out, seen, depth + 1);
}

// Builds full names from the top down: a field "a" with a kid "b" yields both "a" and "a.b". A
// node without /T passes its parent's name on unchanged, so bare widgets under a field add no
// name.
void collectNames(const Object& node, const QString& prefix, std::set<QString>& out, int depth)
{
    if (depth > 32 || !node.isDictionary())
        return;
    const Object t = node.get("T");
    const QString name = t.isString()
        ? (prefix.isEmpty() ? t.toText() : prefix + QLatin1Char('.') + t.toText())
        : prefix;
    if (t.isString())
        out.insert(name);
    const Object kids = node.get("Kids");
    for (int i = 0; i < kids.size(); ++i)
        collectNames(kids.at(i), name, out, depth + 1);
}

}  // namespace

CSG_Signatures::CSG_Signatures(IPDE_PEDocument* document)
    : m_document(document)
{}

CSG_Signatures::~CSG_Signatures() = default;

// Returns a document by value in every case, a default one when there is no PDF, so callers can
// ask isOpen() instead of testing a pointer.
Document CSG_Signatures::pdf() const
{
    const Document* document = m_document ? m_document->GetPDFDocument() : nullptr;
    return document ? *document : Document();
}

// The result is the size of the whole map, so fields filed before this call count as well.
int CSG_Signatures::Load(ISG_SignatureModule* module, BOOL verify)
{
    // Set ahead of the early returns, so a document without a form counts as loaded too.
    m_loaded = 1;
    const Document document = pdf();
    if (!document.isOpen())
        return 0;
    const Object fields = qx::pdfcore::catalog(document).get("AcroForm").get("Fields");
    if (!fields.isArray() || fields.size() == 0)
        return 0;
    // While this is 0, AddFieldObject does not call the monitor and OnFieldSigned returns at once.
    // Filing many fields therefore causes no run of notices and leaves the save flags alone.
    m_notify = 0;
    std::vector<Object> widgets;
    std::set<int> seen;
    for (int i = 0; i < fields.size(); ++i)
        collectWidgets(fields.at(i), widgets, seen, 0);
    for (const Object& widget : widgets) {
        if (!widget.get("FT").isName("Sig") || !widget.contains("P"))
            continue;
        if (qx::pdfcore::pageIndexOf(document, widget.get("P")) < 0)
            continue;
        // Null for a widget without an object number. A widget filed earlier gives its existing
        // object, so loading again adds no duplicates.
        CSG_SignatureF* field = AddFieldObject(widget);
        if (field && verify && field->IsSigned())
            field->GetSignatureV()->Verify(module);
    }
    m_notify = 1;
    return int(m_fields.size());
}

// The object number is the key, so a widget must be indirect to be filed. A second call for the
// same widget returns the first object, without another list entry or notice.
CSG_SignatureF* CSG_Signatures::AddFieldObject(const Object& widget)
{
    const int number = qx::pdfcore::indirectNumberOf(widget);
    if (number <= 0)
        return nullptr;
    // The lookup creates an empty slot when the number is new; a null slot therefore means that
    // the object still has to be made.
    auto& slot = m_fields[number];
    if (slot)
        return slot.get();
    slot = std::make_unique<CSG_SignatureF>(widget, m_document);
    slot->SetCollection(this);
    (slot->IsSigned() ? m_signed : m_unsigned).push_back(slot.get());
    if (m_notify && m_monitor)
        m_monitor->OnCollectionChanged(this);
    return slot.get();
}

// Gathers the names afresh from the PDF objects on each call, so a /T changed a moment ago already
// counts. The comparison is with full dotted names.
BOOL CSG_Signatures::hasFieldNamed(const QString& name) const
{
    std::set<QString> names;
    const Object fields = qx::pdfcore::catalog(pdf()).get("AcroForm").get("Fields");
    for (int i = 0; i < fields.size(); ++i)
        collectNames(fields.at(i), QString(), names, 0);
    return names.count(name) ? 1 : 0;
}

// Works on the PDF objects only; the callers bind the field object, and fileNew draws the
// appearance. The widget is passed by reference because it may be replaced by its indirect object,
// which the caller has to use from then on.
CPDE_Annot* CSG_Signatures::PlaceWidget(Object& widget, IPDE_PEPage* page, const Object& fieldDict,
    BOOL rename, BOOL xfa, const QString* name)
{
    const Document document = pdf();
    Object form = GetInterForm();
    if (!form.isDictionary() || !widget.isDictionary())
        return nullptr;
    // The page; nothing is placed without one.
    if (page) {
        // A given page overrides the /P that the widget brought along.
        const int index = page->GetPageIndex();
        if (index >= 0 && index < document.pageCount())
            widget.set("P", qx::pdfcore::pageDictionary(document, index));
    } else {
        // Without a page the widget's /P decides. The index comes from the PDF, so it is also held
        // against the host's page count before the host is asked for the page.
        const int index = qx::pdfcore::pageIndexOf(document, widget.get("P"));
        page = index >= 0 && m_document && index < m_document->GetPageCount()
            ? m_document->GetPage(index)
            : nullptr;
    }
    if (!page)
        return nullptr;
    // The widget becomes indirect first, so that the field dictionary may be the widget itself.
    if (!widget.isIndirect())
        widget = Object::addIndirect(document, widget);
    // Finds the dictionary that carries the name. If the climb leaves the tree without meeting an
    // /FT, the widget itself takes that part.
    Object field = fieldDict;
    if (!field.isDictionary()) {
        field = widget;
        for (int depth = 0; depth < 32 && field.isDictionary() && !field.contains("FT"); ++depth)
            field = field.get("Parent");
        if (!field.isDictionary())
            field = widget;
    }

    // The name: a free "<base>_<n>" without /T, or when renaming or the name is taken.
    const Object t = field.get("T");
    // The name is settled before the links into /Kids and /Fields are made, so a field not yet in
    // the form does not clash with itself.
    if (!t.isString()) {
        field.set("T", Object::textString(MakeUniqueName(nullptr)));
    } else if (rename || hasFieldNamed(CSG_SignatureV::FullFieldName(field))) {
        // The stem is the field's own /T, not its full name: a taken top-level "Sig" becomes
        // "Sig_0", or "Sig_1" if that is taken too.
        const QString base = t.toText();
        field.set("T", Object::textString(MakeUniqueName(&base)));
    }

    // Every parent lists its child in /Kids, the top field is in /Fields.
    Object child = widget;
    // Climbs towards the root and leaves child at the topmost dictionary reached, which is the one
    // that belongs in /Fields.
    Object parent = widget.get("Parent");
    for (int depth = 0; depth < 32 && parent.isDictionary(); ++depth) {
        Object kids = parent.get("Kids");
        if (!kids.isArray()) {
            kids = Object::newArray(document);
            parent.set("Kids", kids);
        }
        bool listed = false;
        // Entries are compared by object number, so placing a widget that is already linked adds
        // no second entry.
        for (int i = 0; i < kids.size() && !listed; ++i)
            listed = kids.at(i).objectNumber() == child.objectNumber();
        if (!listed)
            kids.append(child);
        child = parent;
        parent = parent.get("Parent");
    }
    Object fields = form.get("Fields");
    if (!fields.isArray()) {
        fields = Object::newArray(document);
        form.set("Fields", fields);
    }
    // Remembers whether the entry was there before this call. The undo below depends on it, so
    // that a failed placement does not remove an entry it did not add.
    bool listed = false;
    for (int i = 0; i < fields.size() && !listed; ++i)
        listed = fields.at(i).objectNumber() == child.objectNumber();
    if (!listed)
        fields.append(child);

    // The cast gives null both when the page returned nothing and when it returned another kind of
    // annotation, so both cases take the failure path.
    auto* annot = dynamic_cast<CPDE_Annot*>(
        xfa ? page->ImportAnnotDict(widget) : page->AddAnnotDict(widget, -1));
    if (!annot) {
        // Not on the page: the field leaves the form again.
        for (int i = fields.size() - 1; !listed && i >= 0; --i) {
            if (fields.at(i).objectNumber() == child.objectNumber()) {
                fields.removeAt(i);
                break;
            }
        }
        return nullptr;
    }
    if (xfa) {
        // The name argument matters only in this mode, where it becomes the /TM entry; the other
        // branch ignores it.
        if (name && !name->isEmpty())
            widget.set("TM", Object::textString(*name));
    } else {
        // The widget turns with its page and the current view.
        int rotation = 0;
        if (CPE_CorePage* core = page->GetPDFPage()) {
            const Object rotate = core->dictionary().get("Rotate");
            if (rotate.isNumber())
                rotation = int(rotate.toInt());
        }
        if (IPDE_DocView* view = m_document ? m_document->GetCurrentDocView() : nullptr)
            rotation += view->GetRotation() * 90;
        // Brings the sum into 0 to 359, also when it is negative: 270 from the page and 180 from
        // the view make 450 and give 90, while -90 gives 270.
        rotation = ((rotation % 360) + 360) % 360;
        Object mk = widget.get("MK");
        if (!mk.isDictionary()) {
            mk = Object::newDictionary(document);
            widget.set("MK", mk);
        }
        mk.set("R", Object::integer(rotation));
    }
    return annot;
}

// Last step for a new field. The widget must be placed and indirect by now, because its number
// becomes the map key. The collection takes ownership, and the monitor is told whatever m_notify
// says.
CSG_SignatureF* CSG_Signatures::fileNew(std::unique_ptr<CSG_SignatureF> field)
{
    const Object widget = field->GetWidgetDict();
    // The appearance is generated at a normalised size and then shown at the widget's own.
    const Object rect = widget.get("Rect");
    const float x0 = float(rect.at(0).toReal()), y0 = float(rect.at(1).toReal());
    const float w = std::fabs(float(rect.at(2).toReal()) - x0);
    const float h = std::fabs(float(rect.at(3).toReal()) - y0);
    // An empty box, as an invisible signature has, gets no appearance; the test also keeps the
    // divisions below from dividing by zero.
    if (w > 0 && h > 0) {
        // Takes the larger of 200 / w and 150 / h, so the enlarged box covers at least 200 by 150
        // in its old proportions. A box of 100 by 50 gets 150 / 50 = 3 and is drawn at 300 by 150;
        // one of 100 by 100 gets 2 and is drawn at 200 by 200.
        const float factor = h / 150 > w / 200 ? 200 / w : 150 / h;
        const qx::pdfcore::Rect original {x0, y0, x0 + w, y0 + h};
        field->SetRect({x0, y0, x0 + w * factor, y0 + h * factor});
        field->GenerateAppearance(nullptr);
        field->SetRect(original);
    }
    if (CPDE_Annot* annot = field->GetAnnot())
        annot->ClearCachedAppearance();
    field->SetNewlyCreated(1);
    field->SetCollection(this);
    // Taken before the move below, after which field is null.
    CSG_SignatureF* filed = field.get();
    m_fields[qx::pdfcore::indirectNumberOf(widget)] = std::move(field);
    (filed->IsSigned() ? m_signed : m_unsigned).push_back(filed);
    if (m_monitor)
        m_monitor->OnCollectionChanged(this);
    return filed;
}

// Places the widget first and files the object only when that worked. On failure the object is
// still owned here and goes at the end of the call.
CPDE_Annot* CSG_Signatures::AddField(std::unique_ptr<CSG_SignatureF> field, IPDE_PEPage* page,
    BOOL rename, BOOL xfa, const QString* name)
{
    CPDE_Annot* annot = nullptr;
    if (field) {
        Object widget = field->GetWidgetDict();
        annot = PlaceWidget(widget, page, Object(), rename, xfa, name);
        if (annot) {
            // Placement may have exchanged the widget for its indirect object. The field object
            // must hold that one before fileNew reads its number.
            field->SetWidgetDict(widget);
            field->SetAnnot(annot);
            fileNew(std::move(field));
        }
    }
    if (m_document)
        m_document->SetModified();
    return annot;
}

// The field object is built after placement, straight from the final indirect widget, so a failure
// leaves no object behind. The local copy of the handle is there for PlaceWidget to replace.
CSG_SignatureF* CSG_Signatures::AddFieldDicts(const Object& widgetDict, IPDE_PEPage* page,
    const Object& fieldDict, BOOL rename, BOOL xfa, const QString* name)
{
    Object widget = widgetDict;
    CPDE_Annot* annot = PlaceWidget(widget, page, fieldDict, rename, xfa, name);
    CSG_SignatureF* filed = nullptr;
    if (annot) {
        auto field = std::make_unique<CSG_SignatureF>(widget, m_document);
        field->SetAnnot(annot);
        filed = fileNew(std::move(field));
    }
    if (m_document)
        m_document->SetModified();
    return filed;
}

CSG_SignatureF* CSG_Signatures::AddWidgetCopy(
    CPDE_Annot* source, const qx::pdfcore::Rect& rect, const QString& name)
{
    const Document document = pdf();
    IPDE_PEPage* page = source ? source->GetPage() : nullptr;
    const Object from = source ? source->GetAnnotDict() : Object();
    if (!page || !from.isDictionary() || !document.isOpen())
        return nullptr;
    Object widget = Object::newDictionary(document);
    // A signed source's value is not shared: the copy is an unsigned field.
    for (const std::string& key : from.keys()) {
        // /T and /Rect are set anew from the arguments below. Without /Parent, PlaceWidget finds
        // nothing to climb to, so the copy becomes a top-level field of its own.
        if (key != "T" && key != "Rect" && key != "Parent" && key != "V")
            widget.set(key, qx::pdfcore::cloneDirect(document, from.get(key)));
    }
    widget.set("T", Object::textString(name));
    Object box = Object::newArray(document);
    for (float v : {rect.x0, rect.y0, rect.x1, rect.y1})
        box.append(Object::real(v));
    widget.set("Rect", box);
    // Even with rename at 0 the name gives way when it is taken: a second "Sig" is placed as
    // "Sig_0" if that is free.
    return AddFieldDicts(widget, page, Object(), 0, 0, nullptr);
}

// Clears the pointer from both lists, so callers need not know which one holds it; a field in
// neither is no error. The map is left as it is.
void CSG_Signatures::unfile(CSG_SignatureF* field)
{
    std::erase(m_signed, field);
    std::erase(m_unsigned, field);
}

// Only the field object leaves. The annotation stays on its page until the caller deletes it, as
// PlaceField does after a failed signing. A field that is not filed gives null and changes
// nothing.
CSG_SignatureF* CSG_Signatures::RemoveField(CSG_SignatureF* field)
{
    if (!field)
        return nullptr;
    const int number = qx::pdfcore::indirectNumberOf(field->GetWidgetDict());
    auto found = m_fields.find(number);
    if (found == m_fields.end())
        return nullptr;
    // Released before the entry is erased, since erasing it would otherwise delete the object that
    // is to be returned.
    CSG_SignatureF* out = found->second.release();
    m_fields.erase(found);
    unfile(out);
    out->SetCollection(nullptr);
    if (m_fields.empty()) {
        Object form = qx::pdfcore::catalog(pdf()).get("AcroForm");
        if (form.isDictionary())
            form.remove("SigFlags");
    }
    if (m_document)
        m_document->SetModified();
    if (m_monitor)
        m_monitor->OnCollectionChanged(this);
    return out;
}

std::unique_ptr<CSG_SignatureF> CSG_Signatures::DetachField(const Object& widget)
{
    auto found = m_fields.find(qx::pdfcore::indirectNumberOf(widget));
    if (found == m_fields.end())
        return nullptr;
    std::unique_ptr<CSG_SignatureF> out = std::move(found->second);
    m_fields.erase(found);
    unfile(out.get());
    out->SetCollection(nullptr);
    // RemoveField tells the monitor regardless; here m_notify can silence the notice.
    if (m_notify && m_monitor)
        m_monitor->OnCollectionChanged(this);
    return out;
}

// Taking the field out first means it ends up in exactly one list, at its end. Indexes used with
// GetSigned() or GetUnsigned() can therefore shift.
void CSG_Signatures::UpdateFieldState(CSG_SignatureF* field)
{
    unfile(field);
    (field->IsUnsigned() ? m_unsigned : m_signed).push_back(field);
}

// Both results contain the kSaveIncremental bit (9 & 1 is 1), which is the bit that OnFieldSigned
// tests.
std::uint32_t CSG_Signatures::IncrementalSaveFlags(IPDE_PEDocument* document)
{
    const Document* pdf = document ? document->GetPDFDocument() : nullptr;
    if (!pdf || !pdf->isOpen())
        return kSaveIncrementalXrefStream;
    return pdf->hasXrefStreams() ? kSaveIncrementalXrefStream : kSaveIncremental;
}

// Reads the PDF objects and not the lists, so it works without a loaded collection. A field
// without a /V dictionary is skipped, and the first match decides.
BOOL CSG_Signatures::DeriveSkipPrepareSave(const Document& document)
{
    const Object fields = qx::pdfcore::catalog(document).get("AcroForm").get("Fields");
    for (int i = 0; i < fields.size(); ++i) {
        const Object field = fields.at(i);
        if (!field.get("FT").isName("Sig") || !field.get("V").isDictionary())
            continue;
        CSG_SignatureV value(field, nullptr);
        if (value.GetPermissionLevel() == kSigLevelFormFill)
            return 1;
    }
    return 0;
}

void CSG_Signatures::OnFieldSigned(CSG_SignatureF* field)
{
    if (!m_notify || !field)
        return;
    // The sorting has to come first, because the branches below go by whether m_signed is empty.
    UpdateFieldState(field);
    // With no signed field left, /SigFlags keeps only the bit that says signature fields exist,
    // and the document may be written in full again.
    if (m_signed.empty()) {
        Object form = GetInterForm();
        if (form.isDictionary())
            form.set("SigFlags", Object::integer(1));
        if (m_document) {
            m_document->SetSaveFlags(0);
            m_document->SetSkipPrepareSave(0);
        }
    } else if (m_document && !(m_document->GetSaveFlags() & kSaveIncremental)) {
        // Rewriting a signed file would change the bytes its signature covers, so later saves have
        // to append. The branch is skipped once the incremental bit is set, so flags chosen
        // earlier stay.
        m_document->SetSaveFlags(IncrementalSaveFlags(m_document));
        m_document->SetSkipPrepareSave(DeriveSkipPrepareSave(pdf()));
    }
    if (m_monitor)
        m_monitor->OnFieldChanged(field);
}

void CSG_Signatures::InvalidateVerifications()
{
    // Walks a copy, because OnFieldSigned takes the field out of m_signed and adds it again, which
    // would invalidate iterators into the list itself.
    for (CSG_SignatureF* field : std::vector<CSG_SignatureF*>(m_signed)) {
        if (CSG_SignatureV* value = field->FindSignatureV())
            value->MarkUnverified();
        OnFieldSigned(field);
    }
}

std::uint32_t CSG_Signatures::GetPermissions() const
{
    const std::uint32_t permissions = m_document ? m_document->GetUserPermissions() : 0;
    if (m_signed.empty())
        return permissions;
    // -1 means no level read yet; after that the lowest one wins, so levels 3 and 2 give 2.
    int level = -1;
    for (CSG_SignatureF* field : m_signed) {
        CSG_SignatureV value(field->GetFieldDict(), nullptr);
        const int l = value.GetPermissionLevel();
        level = level < 0 ? l : std::min(level, l);
    }
    // Bits are only cleared here, so a signature grants nothing the user lacked. From 0x528 this
    // level leaves 0x100, the next one leaves 0x120, and any other level leaves 0.
    if (level == kSigLevelFormFill)
        return permissions & ~(kPermAnnotations | kPermModifyAssemble);
    if (level == kSigLevelAnnotations)
        return permissions & ~kPermModifyAssemble;
    return permissions & ~(kPermFillForms | kPermAnnotations | kPermModifyAssemble);
}

// Adds a form to a document that has none, so code that only wants to look reads the catalog
// directly instead.
Object CSG_Signatures::GetInterForm()
{
    const Document document = pdf();
    if (!document.isOpen())
        return {};
    Object root = qx::pdfcore::catalog(document);
    Object form = root.get("AcroForm");
    if (form.isDictionary())
        return form;
    form = Object::addIndirect(document, Object::newDictionary(document));
    form.set("Fields", Object::newArray(document));
    root.set("AcroForm", form);
    return form;
}

// Each source of the stem is tried only while it is still empty: the base, the application's
// string, the host's resource, then a fixed word.
QString CSG_Signatures::MakeUniqueName(const QString* base) const
{
    QString stem = base && !base->isEmpty() ? *base : QString();
    if (stem.isEmpty()) {
        IPDE_App* app = m_document ? m_document->GetApp() : nullptr;
        if (app)
            app->LoadString(stem, nullptr, "QelPDF", kSignatureBaseNameId);
        if (stem.isEmpty())
            stem = qx::host::LoadResourceString(unsigned(kSignatureBaseNameId));
        if (stem.isEmpty())
            stem = QStringLiteral("Signature");
    }
    std::set<QString> names;
    const Object fields = qx::pdfcore::catalog(pdf()).get("AcroForm").get("Fields");
    for (int i = 0; i < fields.size(); ++i)
        collectNames(fields.at(i), QString(), names, 0);
    // Ends because the set of names is finite. With "Sig_0" and "Sig_1" taken the stem "Sig" gives
    // "Sig_2"; with only "Sig_1" taken it gives "Sig_0".
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("%1_%2").arg(stem).arg(n);
        if (!names.count(name))
            return name;
    }
}

CSG_SignatureF* CSG_Signatures::FindField(const Object& widget) const
{
    auto found = m_fields.find(qx::pdfcore::indirectNumberOf(widget));
    return found == m_fields.end() ? nullptr : found->second.get();
}

CSG_SignatureF* CSG_Signatures::FindFieldByAnnot(CPDE_Annot* annot) const
{
    return annot ? FindField(annot->GetAnnotDict()) : nullptr;
}

// A hit is stored in the field, so the next call returns it without a search. A miss is not stored
// and is searched for again.
CPDE_Annot* CSG_Signatures::AnnotOf(CSG_SignatureF* field) const
{
    if (!field || field->GetAnnot())
        return field ? field->GetAnnot() : nullptr;
    const Object widget = field->GetWidgetDict();
    const Document document = pdf();
    const int index = document.isOpen() ? qx::pdfcore::pageIndexOf(document, widget.get("P")) : -1;
    IPDE_PEPage* page = m_document && index >= 0 ? m_document->GetPage(index) : nullptr;
    auto* annot = page ? dynamic_cast<CPDE_Annot*>(page->FindAnnotByDict(widget)) : nullptr;
    if (annot)
        field->SetAnnot(annot);
    return annot;
}

BOOL CSG_Signatures::CanAddFields() const
{
    if (!m_document)
        return 0;
    const int xfa = m_document->GetXFAType();
    // 32 is kPermAnnotations and 8 is one bit of kPermModifyAssemble; both must be granted.
    return xfa != 1 && xfa != 2 && m_document->CheckPermission(32) && m_document->CheckPermission(8)
        ? 1
        : 0;
}

// 256 is kPermFillForms. XFA type 1 needs the caller's consent, while type 2 passes. A /DocMDP
// entry in /Perms marks a certified document, which is refused.
BOOL CSG_Signatures::CanSign(BOOL allowXfa) const
{
    if (!m_document || !m_document->CheckPermission(256))
        return 0;
    if (m_document->GetXFAType() == 1 && !allowXfa)
        return 0;
    const Object perms = qx::pdfcore::catalog(pdf()).get("Perms");
    return !perms.isDictionary() || !perms.contains("DocMDP") ? 1 : 0;
}

BOOL CSG_Signatures::HasSignableField() const
{
    if (!m_document || !m_document->CheckPermission(256))
        return 0;
    for (CSG_SignatureF* field : m_unsigned)
        if (!field->IsReadOnly())
            return 1;
    return 0;
}

CSG_Signatures* CSG_SigsMgr::Find(IPDE_PEDocument* document) const
{
    auto found = m_map.find(document);
    return found == m_map.end() ? nullptr : found->second.get();
}

// The map is keyed by host document, so this has to walk it. The PDF documents are compared with
// their own == and not by address, since they are also handed around by value, as pdf() does.
CSG_Signatures* CSG_SigsMgr::FindByPDFDocument(const Document* document) const
{
    if (!document)
        return nullptr;
    for (const auto& [key, collection] : m_map) {
        IPDE_PEDocument* facade = collection->GetDocument();
        const Document* own = facade ? facade->GetPDFDocument() : nullptr;
        if (own && *own == *document)
            return collection.get();
    }
    return nullptr;
}

void CSG_SigsMgr::Add(IPDE_PEDocument* document, std::unique_ptr<CSG_Signatures> collection)
{
    // A collection already held for this document is destroyed here, and pointers that Find() gave
    // for it end with it.
    m_map[document] = std::move(collection);
}

std::unique_ptr<CSG_Signatures> CSG_SigsMgr::Remove(IPDE_PEDocument* document)
{
    auto found = m_map.find(document);
    if (found == m_map.end())
        return nullptr;
    std::unique_ptr<CSG_Signatures> out = std::move(found->second);
    m_map.erase(found);
    return out;
}
