/*
 * Finds, adds, updates and removes page-design elements, in a document open in the editor or in a
 * bare core document. Apply, Update and Remove walk the pages, leave the work on a page to
 * per-page methods and write the changed pages back. They share the settings, the cached page
 * contents, the optional content reference m_oc and, for an open document, one undo item that ends
 * up committed, dropped or rolled back. An element is recognised by a private name in its form's
 * PieceInfo, and its settings travel as XML in a stream linked there. Page contents are cached by
 * index, so pointers into them last only until finishOpenPages clears the cache.
 */
#include "pagedesign/pd_element.h"

#include "document/annot.h"
#include "document/core_annot.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_page_content.h"
#include "pagedesign/pd_settings.h"
#include "pagedesign/pd_undo.h"
#include "pdfcore/font.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "ui/progress.h"

#include <cmath>

using qx::pdfcore::Object;

namespace {

// Uses of the kinds' texts.
enum TextUse { kUseFind, kUseApply, kUseUpdate, kUseRemove, kUseConfirm, kUseNotFound };

// [use][kind - 1]
constexpr int kTexts[6][4] = {
    {6179, 6183, 4519, 4494},
    {6186, 6184, 4520, 4424},
    {4517, 6185, 4521, 0},
    {4518, 6178, 4522, 4507},
    {4539, 4538, 4540, 4505},
    {4526, 4525, 4527, 4506},
};

Object realArray(const qx::pdfcore::Document& doc, std::initializer_list<double> values)
{
    Object array = Object::newArray(doc, int(values.size()));
    for (double v : values)
        array.append(Object::real(v));
    return array;
}

Object intArray(const qx::pdfcore::Document& doc, std::initializer_list<int> values)
{
    Object array = Object::newArray(doc, int(values.size()));
    for (int v : values)
        array.append(Object::integer(v));
    return array;
}

// Gets the dictionary (or array) under `key`, creating an empty one when missing.
Object childOf(Object parent, const char* key, bool array)
{
    if (!parent.isDictionary())
        return {};
    Object child = parent.get(key);
    // A value of the wrong type counts as missing and is overwritten: a dictionary found where an
    // array is wanted gives way to an empty array. A parent that is no dictionary yields a null
    // object, which a following childOf passes on, so callers can chain calls and check the
    // results at the end.
    if (array ? child.isArray() : child.isDictionary())
        return child;
    const qx::pdfcore::Document doc = parent.document();
    parent.set(key, array ? Object::newArray(doc) : Object::newDictionary(doc));
    return parent.get(key);
}

// Two absent entries do not count as the same, so a missing OC never matches another missing one.
// Equal object numbers are accepted besides plain equality, but only above 0, because direct
// objects have no number of their own to compare.
bool sameObject(const Object& a, const Object& b)
{
    if (a.isNull() || b.isNull())
        return false;
    if (a == b)
        return true;
    return a.objectNumber() > 0 && a.objectNumber() == b.objectNumber();
}

// Brings a gray, RGB or CMYK fill to the Windows colour layout, with red in the lowest byte. CMYK
// (0, 1, 1, 0) gives r = 1, g = 0, b = 0 and so 255; RGB (0, 0, 1) gives 255 * 65536 = 16711680.
// Components are clamped to 0..1 before scaling, and a colour without components comes out black.
std::uint32_t windowsColorOf(const qx::pdfcore::Color& color)
{
    const std::vector<float>& c = color.components;
    float r = 0;
    float g = 0;
    float b = 0;
    if (c.size() >= 4) {
        r = (1 - c[0]) * (1 - c[3]);
        g = (1 - c[1]) * (1 - c[3]);
        b = (1 - c[2]) * (1 - c[3]);
    } else if (c.size() == 3) {
        r = c[0];
        g = c[1];
        b = c[2];
    } else if (!c.empty()) {
        r = g = b = c[0];
    }
    auto byte = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return byte(b) * 65536 + byte(g) * 256 + byte(r);
}

QString textOf(const qx::pdfcore::TextObject& text)
{
    QString out;
    for (const qx::pdfcore::TextObjectChar& ch : text.chars) {
        // Without a font the character code itself is taken as Unicode. Codes that map to 0 are
        // left out of the text.
        const char32_t u = text.text.font ? text.text.font->unicodeOfCode(int(ch.code)) : ch.code;
        if (u)
            out.append(QString::fromUcs4(&u, 1));
    }
    out = out.trimmed();
    out.remove(u' ');
    return out;
}

// Checks one text object; appends its text.
bool textMatches(
    const qx::pdfcore::PageObject* object, std::uint32_t color, float fontSize, QString& all)
{
    // Objects other than text pass without adding anything, so paths or images in a form do not
    // spoil a text comparison.
    const auto* text = dynamic_cast<const qx::pdfcore::TextObject*>(object);
    if (!text)
        return true;
    if (std::fabs(text->text.fontSize - fontSize) > 0.0001f)
        return false;
    if (windowsColorOf(text->color.fill) != color)
        return false;
    all += textOf(*text);
    return true;
}

}  // namespace

namespace qx::pagedesign {

// Writes the time with its distance from UTC in hours and minutes. An offset of 19800 seconds is
// 330 minutes and ends in +05'30'; -12600 seconds ends in -03'30', the sign being written apart
// from the absolute value. An offset of zero gives Z00'00'.
QByteArray FormatPDFDate(const QDateTime& local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    const int offset = local.offsetFromUtc();
    const char sign = offset == 0 ? 'Z' : (offset > 0 ? '+' : '-');
    const int minutes = std::abs(offset) / 60;
    return QByteArray("D:") + QByteArray::number(d.year()).rightJustified(4, ' ') +
        QByteArray::number(d.month()).rightJustified(2, '0') +
        QByteArray::number(d.day()).rightJustified(2, '0') +
        QByteArray::number(t.hour()).rightJustified(2, '0') +
        QByteArray::number(t.minute()).rightJustified(2, '0') +
        QByteArray::number(t.second()).rightJustified(2, '0') + sign +
        QByteArray::number(minutes / 60).rightJustified(2, '0') + '\'' +
        QByteArray::number(minutes % 60).rightJustified(2, '0') + '\'';
}

QByteArray FormatPDFDate()
{
    return FormatPDFDate(QDateTime::currentDateTime());
}

}  // namespace qx::pagedesign

// ---- core-document record ----

CPDE_PDCoreDocument::CPDE_PDCoreDocument(const qx::pdfcore::Document& doc)
    : document(doc)
{
    // A document whose page count cannot be read gets no page slots, so GetCorePage refuses each
    // index. The slots start out empty and are filled on first use.
    int count = 0;
    try {
        count = doc.pageCount();
    } catch (...) {
        count = 0;
    }
    pages.resize(size_t(std::max(count, 0)));
    annots.resize(size_t(std::max(count, 0)));
}

CPDE_PDCoreDocument::~CPDE_PDCoreDocument() = default;

// ---- element ----

CPDE_PDArtElement::CPDE_PDArtElement(
    const qx::pdfcore::Document& coreDocument, _tagPDE_PD_SETTINGS* settings, CPDE_PD_UIMgr* owner)
    : m_owner(owner)
    , m_coreDocument(std::make_unique<CPDE_PDCoreDocument>(coreDocument))
    , m_settings(settings)
{}

// m_coreDocument stays null here. The methods test m_document first, and that choice separates the
// path with undo and cached open pages from the core path.
CPDE_PDArtElement::CPDE_PDArtElement(
    IPDE_PEDocument* document, _tagPDE_PD_SETTINGS* settings, CPDE_PD_UIMgr* owner)
    : m_owner(owner)
    , m_document(document)
    , m_settings(settings)
{}

// The copy in m_foundSettings and an undo item that was never handed over belong to the element.
// m_settings is not deleted here, so its owner has to do that.
CPDE_PDArtElement::~CPDE_PDArtElement()
{
    delete m_foundSettings;
    destroyProgress();
    if (m_undoItem)
        m_undoItem->Delete();
}

bool CPDE_PDArtElement::IsOwnAnnot(CReader_Annot* annot)
{
    (void)annot;
    return false;
}

// As long as this answer stands, NextOwnPageObject finds nothing and both removal methods leave
// the page objects alone.
bool CPDE_PDArtElement::IsOwnPageObject(const qx::pdfcore::PageObject* object)
{
    (void)object;
    return false;
}

void CPDE_PDArtElement::EndSession()
{
    if (m_settings)
        m_settings->Reset(GetModule());
    delete m_foundSettings;
    m_foundSettings = nullptr;
    if (m_searched && !m_oc.isNull())
        m_attachOC = 0;
}

void CPDE_PDArtElement::BeginAdd() {}
void CPDE_PDArtElement::BeginUpdate() {}
void CPDE_PDArtElement::EndAdd() {}

// Update passes 0 when a page changed and 1 when none did, so this answer makes it commit exactly
// the runs that changed something.
bool CPDE_PDArtElement::EndUpdate(int arg)
{
    return arg == 0;
}

// Looks at page objects only. An element kept in annotations needs FindOwnOnPage with its second
// argument set.
int CPDE_PDArtElement::FindOnPage(IPDE_PEPage* page, int* foundKind, void** found)
{
    return FindOwnOnPage(page, false, foundKind, found);
}

void CPDE_PDArtElement::OnFoundAnnot(
    CReader_Annot* annot, int position, IPDE_PEPage* page, void* context)
{
    (void)annot;
    (void)position;
    (void)page;
    (void)context;
    // FindInDocument has already tried to read the found element's settings into m_settings, so
    // the clone keeps them as found while m_settings can go on changing. The copy of an earlier
    // find is freed first.
    delete m_foundSettings;
    m_foundSettings = m_settings ? m_settings->Clone() : nullptr;
}

void CPDE_PDArtElement::OnFoundPageObject(
    qx::pdfcore::PageObject* object, int position, CPDE_PDPageContent* page, void* context)
{
    (void)object;
    (void)position;
    (void)page;
    (void)context;
    delete m_foundSettings;
    m_foundSettings = m_settings ? m_settings->Clone() : nullptr;
}

// ---- services ----

qx::pdfcore::Document* CPDE_PDArtElement::GetCoreDocument()
{
    if (m_document)
        return m_document->GetPDFDocument();
    // This points at the copy inside the record, so it is valid only as long as the element and
    // must not be deleted by the caller.
    return m_coreDocument ? &m_coreDocument->document : nullptr;
}

// Tests only whether the XMP metadata carries the PDF/A part entry; neither its value nor the
// document's conformance is checked. Metadata that cannot be read counts as no claim.
bool CPDE_PDArtElement::ClaimsPdfA()
{
    const qx::pdfcore::Document* doc = GetCoreDocument();
    try {
        return doc && qx::pdfcore::xmpMetadata(*doc).contains("pdfaid:part");
    } catch (...) {
        return false;
    }
}

// Returns -1 when there is no document of either sort. The page loops then do not run, and the
// progress range becomes 0 to 0.
int CPDE_PDArtElement::GetPageCount()
{
    if (m_document)
        return m_document->GetPageCount();
    if (m_coreDocument)
        return int(m_coreDocument->pages.size());
    return -1;
}

CPDE_PageDesignModule* CPDE_PDArtElement::GetModule() const
{
    return m_owner ? m_owner->GetModule() : nullptr;
}

// Opens a page on first use and keeps it for the element's lifetime. forAppend matters only on
// that first call; later calls get the stored content however it was opened. A page that fails to
// parse is not stored, so the next call tries again.
CPDE_PDPageContent* CPDE_PDArtElement::GetCorePage(int index, bool forAppend)
{
    if (!m_coreDocument || index < 0 || index >= int(m_coreDocument->pages.size()))
        return nullptr;
    std::unique_ptr<CPDE_PDPageContent>& slot = m_coreDocument->pages[size_t(index)];
    if (!slot) {
        auto page = std::make_unique<CPDE_PDPageContent>(m_coreDocument->document, index);
        if (forAppend)
            page->OpenForAppend();
        else if (!page->Parse())
            return nullptr;
        slot = std::move(page);
    }
    return slot.get();
}

CPE_CoreAnnotList* CPDE_PDArtElement::GetCoreAnnots(int index)
{
    // GetCorePage checks the index for both vectors, which have the same length. If the page is
    // already stored, it keeps the mode it was opened in.
    CPDE_PDPageContent* page = GetCorePage(index);
    if (!page)
        return nullptr;
    std::unique_ptr<CPE_CoreAnnotList>& slot = m_coreDocument->annots[size_t(index)];
    if (!slot) {
        const CPE_CorePage core(page->Document(), index, page->Dictionary());
        slot = std::make_unique<CPE_CoreAnnotList>(core);
    }
    return slot.get();
}

// The counterpart of GetCorePage for an open document, keyed by page index in m_openPages. A
// cached page is returned whatever forAppend says, which is why the flows clear the map before
// they start. The pointer dies when the map is cleared.
CPDE_PDPageContent* CPDE_PDArtElement::GetPageContent(IPDE_PEPage* page, bool forAppend)
{
    qx::pdfcore::Document* pdf = m_document ? m_document->GetPDFDocument() : nullptr;
    if (!page || !pdf)
        return nullptr;
    const int index = page->GetPageIndex();
    auto it = m_openPages.find(index);
    if (it != m_openPages.end())
        return it->second.get();
    auto content = std::make_unique<CPDE_PDPageContent>(*pdf, index);
    if (forAppend)
        content->OpenForAppend();
    else if (!content->Parse())
        return nullptr;
    return m_openPages.emplace(index, std::move(content)).first->second.get();
}

// A page that was never opened or has no change counts as committed. The content stays in
// m_openPages afterwards, so pointers into it remain usable until finishOpenPages.
bool CPDE_PDArtElement::CommitPageContent(IPDE_PEPage* page)
{
    if (!page)
        return false;
    auto it = m_openPages.find(page->GetPageIndex());
    if (it == m_openPages.end() || !it->second->changed)
        return true;
    // The loops that commit pages refresh the views once at their end.
    return qx::pagedesign::FinishOpenPage(m_document, *it->second, false);
}

// Writes the pages whose changed flag is still set and then drops the whole cache. Each pointer
// got from GetPageContent, and each page object found through it, is invalid after this call.
void CPDE_PDArtElement::finishOpenPages()
{
    for (auto& [index, content] : m_openPages)
        if (content->changed)
            qx::pagedesign::FinishOpenPage(m_document, *content);
    m_openPages.clear();
}

void CPDE_PDArtElement::EnsurePageResources(CPDE_PDPageContent* page, int index)
{
    (void)index;
    if (!page)
        return;
    Object dict = page->Dictionary();
    if (!dict.isDictionary())
        return;
    // Resources inherited from the page tree are used as they are, and the page gets no entry of
    // its own. Only when none are found is an empty dictionary set on the page, so that new
    // content has a place to register its names.
    if (qx::pdfcore::inheritedPageAttribute(dict, "Resources").isDictionary()) {
        if (page->Objects().resources.isNull())
            page->Objects().resources = qx::pdfcore::inheritedPageAttribute(dict, "Resources");
        return;
    }
    dict.set("Resources", Object::newDictionary(page->Document()));
    page->Objects().resources = dict.get("Resources");
}

// ---- storage ----

std::unique_ptr<qx::pdfcore::FormObject> CPDE_PDArtElement::CreateElementForm(
    const QByteArray& privateName, bool attachOC)
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf)
        return nullptr;
    const qx::pdfcore::Document& doc = *pdf;
    // The stamp is taken once and reused, so the forms made by this element carry the same time,
    // and the two LastModified entries of each form agree.
    if (m_lastModified.isEmpty())
        m_lastModified = qx::pagedesign::FormatPDFDate();
    try {
        Object dict = Object::newDictionary(doc, 8);
        dict.set("Type", Object::name("XObject"));
        dict.set("Subtype", Object::name("Form"));
        dict.set("BBox", intArray(doc, {10, 10, 100, 100}));
        dict.set("LastModified", Object::string(m_lastModified));
        // The form joins the optional content group only when the caller asks for it and m_oc is
        // known. PageObjectMatchesOC later compares this very entry.
        if (attachOC && !m_oc.isNull())
            dict.set("OC", m_oc);
        Object compound = Object::newDictionary(doc);
        compound.set("LastModified", Object::string(m_lastModified));
        compound.set("Private", Object::name(privateName.toStdString()));
        Object pieceInfo = Object::newDictionary(doc);
        pieceInfo.set("ADBE_CompoundType", compound);
        dict.set("PieceInfo", pieceInfo);
        dict.set("Resources", Object::newDictionary(doc));
        // As a transparency group the form is composited as one unit, so an opacity applied to it
        // does not show overlaps between its parts.
        Object group = Object::newDictionary(doc);
        group.set("Type", Object::name("Group"));
        group.set("S", Object::name("Transparency"));
        dict.set("Group", group);
        auto form = std::make_unique<qx::pdfcore::FormObject>();
        form->form = Object::newStream(doc, QByteArray(), qx::pdfcore::StreamEncoding::None, dict);
        // Repeats the BBox written to the dictionary above; the two have to be changed together.
        form->bbox = {10, 10, 100, 100};
        // The resource name the page content draws it by; a taken name gets a fresh suffix.
        form->name = privateName.toStdString();
        return form;
    } catch (...) {
        return nullptr;
    }
}

// Makes the empty stream that WriteSettings fills and LinkSettings attaches to a form. A stream
// has to be an indirect object in PDF, so one without an object number is treated as a failure and
// a null object is returned.
Object CPDE_PDArtElement::CreateSettingsStream()
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf)
        return {};
    try {
        Object stream = Object::newStream(
            *pdf, QByteArray(), qx::pdfcore::StreamEncoding::None, Object::newDictionary(*pdf));
        return stream.objectNumber() > 0 ? stream : Object();
    } catch (...) {
        return {};
    }
}

// Replaces the whole stream content with the XML of the current settings, stored without
// compression. As forms refer to the stream, the elements linked to it get the new settings
// together.
bool CPDE_PDArtElement::WriteSettings(Object stream)
{
    if (!m_settings || !stream.isStream())
        return false;
    QByteArray xml;
    m_settings->WriteXML(xml, GetModule());
    try {
        stream.writeStream(xml, qx::pdfcore::StreamEncoding::None);
    } catch (...) {
        return false;
    }
    return true;
}

int CPDE_PDArtElement::LinkSettings(qx::pdfcore::FormObject* form, const Object& stream)
{
    if (!form || !form->form.isStream())
        return 0;
    // Missing dictionaries on the way are created, so a form without PieceInfo can be linked too.
    // A compound of null type shows up in the check below, and the result is then 0.
    Object pieceInfo = childOf(form->form, "PieceInfo", false);
    Object compound = childOf(pieceInfo, "ADBE_CompoundType", false);
    if (!pieceInfo.isDictionary() || !compound.isDictionary())
        return 0;
    compound.set("DocSettings", stream);
    return 1;
}

void CPDE_PDArtElement::TouchLastModified(qx::pdfcore::FormObject* form)
{
    if (m_lastModified.isEmpty())
        m_lastModified = qx::pagedesign::FormatPDFDate();
    if (!form || !form->form.isStream())
        return;
    // Only a form that already has the compound dictionary is stamped, and both dates get the same
    // value. The lookup creates nothing, unlike the one in LinkSettings.
    Object compound = form->form.get("PieceInfo").get("ADBE_CompoundType");
    if (!compound.isDictionary())
        return;
    Object dict = form->form;
    dict.set("LastModified", Object::string(m_lastModified));
    compound.set("LastModified", Object::string(m_lastModified));
}

// Builds the layer's group with its usage for viewing, printing and export all on; subtype 2 marks
// it as foreground, any other value as background. It is stored as an indirect object because
// forms, annotations and the catalog refer to it and sameObject compares numbers. The group is not
// listed in the document until RegisterOCG runs.
Object CPDE_PDArtElement::CreateOCG(const QString& name, int subtype)
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf)
        return {};
    const qx::pdfcore::Document& doc = *pdf;
    try {
        auto stateDict = [&](const char* key, const char* value) {
            Object d = Object::newDictionary(doc);
            d.set(key, Object::name(value));
            return d;
        };
        Object usage = Object::newDictionary(doc);
        usage.set("Export", stateDict("ExportState", "ON"));
        usage.set("PageElement", stateDict("Subtype", subtype == 2 ? "FG" : "BG"));
        usage.set("Print", stateDict("PrintState", "ON"));
        usage.set("View", stateDict("ViewState", "ON"));
        Object group = Object::newDictionary(doc);
        group.set("Name", Object::textString(name));
        group.set("Type", Object::name("OCG"));
        group.set("Usage", usage);
        Object ref = Object::addIndirect(doc, group);
        return ref.objectNumber() > 0 ? ref : Object();
    } catch (...) {
        return {};
    }
}

// Wraps one group in a membership dictionary. No visibility policy is set, so PDF's default
// applies, and with a single group the content is shown exactly when that group is on.
Object CPDE_PDArtElement::CreateOCMD(const Object& group)
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf || group.isNull())
        return {};
    try {
        Object dict = Object::newDictionary(*pdf);
        dict.set("Type", Object::name("OCMD"));
        dict.set("OCGs", group);
        Object ref = Object::addIndirect(*pdf, dict);
        return ref.objectNumber() > 0 ? ref : Object();
    } catch (...) {
        return {};
    }
}

int CPDE_PDArtElement::RegisterOCG(const Object& group)
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf || group.isNull())
        return 0;
    const qx::pdfcore::Document& doc = *pdf;
    try {
        Object properties = childOf(qx::pdfcore::catalog(doc), "OCProperties", false);
        Object d = childOf(properties, "D", false);
        Object ocgs = childOf(properties, "OCGs", true);
        Object as = childOf(d, "AS", true);
        Object on = childOf(d, "ON", true);
        Object order = childOf(d, "Order", true);
        Object rbGroups = childOf(d, "RBGroups", true);
        // All containers are checked before the first append, so a failed lookup never leaves the
        // group in one list and missing from another. Empty containers created on the way do stay
        // in the catalog.
        if (!properties.isDictionary() || !d.isDictionary() || !ocgs.isArray() || !as.isArray() ||
            !on.isArray() || !order.isArray() || !rbGroups.isArray())
            return 0;
        // Nothing looks for an earlier entry, so a second call with the same group lists it twice.
        // Order and RBGroups are only created; the group is not added to them.
        on.append(group);
        ocgs.append(group);
        // One entry per event lets a viewer set the group from the matching part of its Usage
        // dictionary, as written by CreateOCG. Without these entries the print and export states
        // there would have no effect.
        for (const char* event : {"View", "Print", "Export"}) {
            Object app = Object::newDictionary(doc);
            Object category = Object::newArray(doc, 1);
            category.append(Object::name(event));
            app.set("Category", category);
            app.set("Event", Object::name(event));
            Object groups = Object::newArray(doc, 1);
            groups.append(group);
            app.set("OCGs", groups);
            as.append(app);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Builds an annotation whose content sits in an empty appearance stream. BBox and Rect are null at
// this point, so the appearance and its rectangle have to be supplied before it can show anything.
Object CPDE_PDArtElement::CreateFixedPrintAnnot(const QByteArray& subtype, bool attachOC)
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf)
        return {};
    const qx::pdfcore::Document& doc = *pdf;
    try {
        Object apDict = Object::newDictionary(doc);
        apDict.set("BBox", Object::null());
        apDict.set("Matrix", intArray(doc, {1, 0, 0, 1, 0, 0}));
        apDict.set("Resources", Object::newDictionary(doc));
        apDict.set("Subtype", Object::name("Form"));
        const Object appearance =
            Object::newStream(doc, QByteArray(), qx::pdfcore::StreamEncoding::None, apDict);
        Object fixed = Object::newDictionary(doc);
        fixed.set("H", Object::real(0.5));
        fixed.set("Matrix", realArray(doc, {1, 0, 0, 1, -19.7835, -36}));
        fixed.set("Type", Object::name("FixedPrint"));
        fixed.set("V", Object::real(1.0));
        const Object fixedRef = Object::addIndirect(doc, fixed);
        Object ap = Object::newDictionary(doc);
        ap.set("N", appearance);
        Object annot = Object::newDictionary(doc);
        annot.set("AP", ap);
        annot.set("FixedPrint", fixedRef);
        if (attachOC && !m_oc.isNull())
            annot.set("OC", m_oc);
        annot.set("Rect", Object::null());
        annot.set("Subtype", Object::name(subtype.toStdString()));
        annot.set("Type", Object::name("Annot"));
        annot.set("F", Object::integer(qx::pagedesign::kFixedPrintFlags));
        return Object::addIndirect(doc, annot);
    } catch (...) {
        return {};
    }
}

CReader_Annot* CPDE_PDArtElement::AddFixedPrintAnnot(
    const QByteArray& subtype, IPDE_PEPage* page, bool attachOC)
{
    if (!page)
        return nullptr;
    const Object dict = CreateFixedPrintAnnot(subtype, attachOC);
    if (dict.isNull())
        return nullptr;
    CReader_Annot* annot = page->AddAnnotDict(dict, -1);
    // The flags are written once more to the dictionary the page's annotation now holds, so they
    // stand whatever adding it did to them.
    if (annot && annot->GetPDFAnnot()) {
        Object d = annot->GetPDFAnnot()->dictionary();
        d.set("F", Object::integer(qx::pagedesign::kFixedPrintFlags));
    }
    return annot;
}

bool CPDE_PDArtElement::IsElementFormObject(
    const qx::pdfcore::PageObject* object, const QByteArray& privateName)
{
    const auto* form = dynamic_cast<const qx::pdfcore::FormObject*>(object);
    if (!form || !form->form.isDictionary())
        return false;
    const Object priv = form->form.get("PieceInfo").get("ADBE_CompoundType").get("Private");
    return priv.isName() && priv.toName() == privateName.toStdString();
}

// Compares the cheap subtype first and parses the appearance only on a match. One form with the
// private name at the top level of the appearance is enough; forms nested inside other forms are
// not searched. Content that cannot be parsed counts as foreign.
bool CPDE_PDArtElement::IsElementAnnot(
    const Object& annotDict, const QByteArray& subtype, const QByteArray& privateName)
{
    if (!annotDict.isDictionary() || annotDict.get("Subtype").toName() != subtype.toStdString())
        return false;
    const Object normal = annotDict.get("AP").get("N");
    if (!normal.isStream())
        return false;
    try {
        const qx::pdfcore::PageObjectList list =
            qx::pdfcore::readContentObjects(normal.document(), normal, normal.get("Resources"));
        for (const auto& object : list.objects())
            if (IsElementFormObject(object.get(), privateName))
                return true;
    } catch (...) {
        return false;
    }
    return false;
}

// Marks the content as a pagination artifact, so that readers of tagged PDF can leave it out of
// the real page text.
qx::pdfcore::ContentMark CPDE_PDArtElement::ArtifactMark(
    const qx::pdfcore::Document& document, const QByteArray& subtype)
{
    qx::pdfcore::ContentMark mark;
    mark.tag = "Artifact";
    Object properties = Object::newDictionary(document);
    properties.set("Type", Object::name("Pagination"));
    properties.set("Subtype", Object::name(subtype.toStdString()));
    mark.properties = properties;
    return mark;
}

// With no group known each object matches. Once m_oc is set, an object has to be a form whose OC
// entry refers to that same group.
bool CPDE_PDArtElement::PageObjectMatchesOC(const qx::pdfcore::PageObject* object) const
{
    if (m_oc.isNull())
        return true;
    const auto* form = dynamic_cast<const qx::pdfcore::FormObject*>(object);
    return form && sameObject(form->form.get("OC"), m_oc);
}

bool CPDE_PDArtElement::AnnotMatchesOC(const Object& annotDict) const
{
    if (m_oc.isNull())
        return true;
    // The group may hang on the annotation, on its appearance or on a form inside the appearance,
    // and the first OC entry met decides. An annotation with a different OC is rejected even if a
    // form inside it carries the right one.
    if (annotDict.contains("OC"))
        return sameObject(annotDict.get("OC"), m_oc);
    const Object normal = annotDict.get("AP").get("N");
    if (normal.isStream() && normal.contains("OC"))
        return sameObject(normal.get("OC"), m_oc);
    const Object xobjects = normal.get("Resources").get("XObject");
    if (xobjects.isDictionary())
        for (const std::string& key : xobjects.keys()) {
            const Object x = xobjects.get(key);
            if (x.isStream() && x.contains("OC"))
                return sameObject(x.get("OC"), m_oc);
        }
    return false;
}

// ---- search ----

qx::pdfcore::PageObject* CPDE_PDArtElement::NextOwnPageObject(
    CPDE_PDPageContent* page, int* position, bool matchOC)
{
    // position is both the start index and the result. A hit at index 3 sets it to 3, so the
    // caller has to pass 4 to go on; passing 3 again finds the same object. When nothing is left
    // it becomes -1, and a negative start is read as 0.
    int from = position && *position > 0 ? *position : 0;
    if (page && page->Parse()) {
        const qx::pdfcore::PageObjectList& list = page->Objects();
        for (int i = from; i < list.count(); ++i) {
            qx::pdfcore::PageObject* object = list.at(i);
            if (IsOwnPageObject(object) && (!matchOC || PageObjectMatchesOC(object))) {
                if (position)
                    *position = i;
                return object;
            }
        }
    }
    if (position)
        *position = -1;
    return nullptr;
}

CReader_Annot* CPDE_PDArtElement::NextOwnAnnot(IPDE_PEPage* page, int* index, bool matchOC)
{
    int from = index && *index > 0 ? *index : 0;
    // A page not shown yet lists its annotations once loaded.
    if (page)
        page->GetPDFPage();
    const int count = page ? page->CountAnnots() : 0;
    for (int i = from; i < count; ++i) {
        CReader_Annot* annot = page->GetAnnot(i);
        if (!annot || !IsOwnAnnot(annot))
            continue;
        // An annotation without a core annotation gives a null dictionary, which passes the test
        // below only while m_oc is null.
        const Object dict = annot->GetPDFAnnot() ? annot->GetPDFAnnot()->dictionary() : Object();
        if (matchOC && !AnnotMatchesOC(dict))
            continue;
        if (index)
            *index = i;
        return annot;
    }
    if (index)
        *index = -1;
    return nullptr;
}

// Prefers page objects and looks at annotations only when none matches. A page object at index 0
// returns 1, but an annotation at index 0 returns 0, the same as no find. Callers therefore have
// to go by foundKind: 1 for a page object, 0 for an annotation, -1 for nothing.
int CPDE_PDArtElement::FindOwnOnPage(
    IPDE_PEPage* page, bool withAnnots, int* foundKind, void** found)
{
    int position = 0;
    if (qx::pdfcore::PageObject* object =
            NextOwnPageObject(GetPageContent(page), &position, true)) {
        if (foundKind)
            *foundKind = 1;
        if (found)
            *found = object;
        return position + 1;
    }
    if (withAnnots) {
        int index = 0;
        if (CReader_Annot* annot = NextOwnAnnot(page, &index, true)) {
            if (foundKind)
                *foundKind = 0;
            if (found)
                *found = annot;
            return index;
        }
    }
    if (foundKind)
        *foundKind = -1;
    if (found)
        *found = nullptr;
    return 0;
}

bool CPDE_PDArtElement::ReadSettingsFromPageObject(qx::pdfcore::PageObject* object)
{
    auto* form = dynamic_cast<qx::pdfcore::FormObject*>(object);
    if (!form || !form->form.isStream())
        return false;
    const Object& dict = form->form;
    // The date and the group are taken over before the settings are looked for, so they may have
    // changed even when the result is false. A group already known is kept.
    m_foundLastModified = dict.get("LastModified").toBytes();
    if (m_oc.isNull() && dict.contains("OC"))
        m_oc = dict.get("OC");
    const Object settings = dict.get("PieceInfo").get("ADBE_CompoundType").get("DocSettings");
    if (!settings.isStream() || !m_settings)
        return false;
    QByteArray data;
    try {
        data = settings.readDecoded();
    } catch (...) {
        return false;
    }
    return m_settings->ReadXML(data.constData(), int(data.size()), GetModule());
}

bool CPDE_PDArtElement::ReadSettingsFromAnnot(CReader_Annot* annot)
{
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    if (!core)
        return false;
    const Object dict = core->dictionary();
    // The annotation's own group replaces the known one. The group of the form inside is used only
    // if m_oc is still null when ReadSettingsFromPageObject runs.
    if (dict.contains("OC"))
        m_oc = dict.get("OC");
    const Object normal = dict.get("AP").get("N");
    if (!normal.isStream())
        return false;
    try {
        qx::pdfcore::PageObjectList list =
            qx::pdfcore::readContentObjects(normal.document(), normal, normal.get("Resources"));
        for (const auto& object : list.objects())
            if (IsOwnPageObject(object.get()))
                return ReadSettingsFromPageObject(object.get());
    } catch (...) {
        return false;
    }
    return false;
}

// Answers 1 for a single image and 2 for anything else, a null form included. It never gives 0, so
// the result must be compared with 1 and not used as a truth value.
int CPDE_PDArtElement::FormHoldsSingleImage(const qx::pdfcore::FormObject* form)
{
    return form && form->content.count() == 1 &&
            form->content.at(0)->type() == qx::pdfcore::PageObjectType::Image
        ? 1
        : 2;
}

// Joins the text of the form's objects in order and compares it without blanks, because a producer
// may split a line anywhere. Pieces "Pa" and "ge 1" give "Page1", which equals the stripped "Page
// 1". One text object with another colour or size already fails the match.
bool CPDE_PDArtElement::FormTextMatches(
    const qx::pdfcore::PageObject* object, const QString& text, std::uint32_t color, float fontSize)
{
    QString expected = text;
    expected.remove(u' ').remove(u'\r').remove(u'\n').remove(u'\t');
    QString all;
    if (const auto* form = dynamic_cast<const qx::pdfcore::FormObject*>(object)) {
        for (const auto& inner : form->content.objects())
            if (!textMatches(inner.get(), color, fontSize, all))
                return false;
    } else if (!textMatches(object, color, fontSize, all)) {
        return false;
    }
    return all == expected;
}

bool CPDE_PDArtElement::AnnotFormTextMatches(CReader_Annot* annot, IPDE_PEPage* page,
    const QString& text, std::uint32_t color, float fontSize)
{
    (void)page;
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    const Object normal = core ? core->dictionary().get("AP").get("N") : Object();
    if (!normal.isStream())
        return false;
    try {
        const qx::pdfcore::PageObjectList list =
            qx::pdfcore::readContentObjects(normal.document(), normal, normal.get("Resources"));
        // Only the first object of the appearance is looked at, and it has to be a form. An
        // appearance that starts with anything else does not match.
        const qx::pdfcore::PageObject* first = list.at(0);
        return first && first->type() == qx::pdfcore::PageObjectType::Form &&
            FormTextMatches(first, text, color, fontSize);
    } catch (...) {
        return false;
    }
}

// ---- undo ----

CPDE_PDUndoMgr* CPDE_PDArtElement::GetUndoItem(int operation)
{
    // The first call decides the title and later calls return the same item. The flows therefore
    // call this with their operation code before any page is touched, and code that only adds a
    // record can pass -1.
    if (m_undoItem)
        return m_undoItem;
    const CPDE_PDStringLoader strings(GetModule());
    int formatId = 0;
    switch (operation) {
    case 1:
        formatId = 4468;
        break;
    case 3:
        formatId = 4462;
        break;
    case 4:
        formatId = 4463;
        break;
    default:
        break;
    }
    int kindId = 0;
    switch (GetKind()) {
    case qx::pagedesign::kKindBackground:
        kindId = 4466;
        break;
    case qx::pagedesign::kKindHeaderFooter:
        kindId = 6175;
        break;
    case qx::pagedesign::kKindWatermark:
        kindId = 4467;
        break;
    case qx::pagedesign::kKindBates:
        kindId = 4489;
        break;
    default:
        break;
    }
    // The kind's name is set between two loaded texts and replaces %s in the operation's text. An
    // operation code without a format leaves the title empty.
    QString title;
    if (formatId) {
        const QString kind = strings.LoadText(4532) +
            (kindId ? strings.LoadText(kindId) : QString()) + strings.LoadText(4533);
        title = strings.LoadText(formatId);
        title.replace(QStringLiteral("%s"), kind);
    }
    m_undoItem = new CPDE_PDUndoMgr(m_document, title);
    return m_undoItem;
}

void CPDE_PDArtElement::PushFormDictUndo(const Object& formDict)
{
    GetUndoItem(-1)->AddRecord(new CPDE_PDUpdateFormDictLisener(formDict));
}

void CPDE_PDArtElement::CommitUndo()
{
    if (!m_undoItem)
        return;
    IPDE_App* app = m_owner ? m_owner->GetApp() : nullptr;
    IPDE_Undo* undo = app ? GetUndoInterface(app) : nullptr;
    CPDE_PDUndoMgr* item = m_undoItem;
    // The member is cleared before the item goes away, so the destructor cannot delete an item
    // that the undo stack now holds and the next GetUndoItem starts a new one. Without an undo
    // interface the changes stay in the document but cannot be undone.
    m_undoItem = nullptr;
    if (undo && m_document)
        undo->AddItem(m_document, item, kUndoDocumentStack);
    else
        item->Delete();
}

void CPDE_PDArtElement::dropUndoItem()
{
    if (m_undoItem)
        m_undoItem->Delete();
    m_undoItem = nullptr;
}

// Takes back what the records hold and then discards the item. The flows call finishOpenPages
// first, so no cached content from before the rollback can be written over the restored pages.
void CPDE_PDArtElement::rollBackUndoItem()
{
    if (!m_undoItem)
        return;
    m_undoItem->Rollback(m_owner ? m_owner->GetApp() : nullptr);
    dropUndoItem();
}

int CPDE_PDArtElement::RemoveOwnAnnots(IPDE_PEPage* page)
{
    if (!page)
        return 0;
    page->GetPDFPage();
    auto* record = new CPDE_PDAnnotRemoveUndoLisener(page);
    // Going backwards keeps the indices still to be visited valid after a deletion. The record has
    // to note an annotation before DeleteAnnot, while its index still refers to it.
    for (int i = page->CountAnnots() - 1; i >= 0; --i) {
        CReader_Annot* annot = page->GetAnnot(i);
        if (annot && IsOwnAnnot(annot)) {
            record->RecordAnnot(i);
            page->DeleteAnnot(annot);
        }
    }
    // The undo item takes the record only when something was removed; otherwise it is freed here.
    // The result is 1 or 0 accordingly.
    if (record->Count() > 0) {
        GetUndoItem(-1)->AddRecord(record);
        return 1;
    }
    delete record;
    return 0;
}

// ---- flows ----

int CPDE_PDArtElement::textId(int use) const
{
    // Kinds 1 to 4 select columns 0 to 3 of the table, so kind 2 with kUseApply gives 6184. Other
    // kinds give 0. The cast is needed because GetKind is not const.
    const int kind = const_cast<CPDE_PDArtElement*>(this)->GetKind();
    return kind >= 1 && kind <= 4 ? kTexts[use][kind - 1] : 0;
}

void CPDE_PDArtElement::createProgress(int textIdValue)
{
    destroyProgress();
    m_progress = m_owner ? m_owner->CreateProgress() : nullptr;
    if (!m_progress)
        return;
    // The loops pump once per page; the window is repainted at most every 40 ms.
    m_progress->SetPumpInterval(40);
    m_progress->SetText(CPDE_PDStringLoader(GetModule()).LoadText(textIdValue));
    // The range is one longer than the page count. With 10 pages it ends at 11 and the last page
    // sets 10, so the bar is not full before the closing work is done.
    m_progress->SetRange(0, GetPageCount() + 1);
    m_progress->SetPos(0);
}

void CPDE_PDArtElement::destroyProgress()
{
    if (m_progress && m_owner)
        m_owner->DestroyProgress(m_progress);
    m_progress = nullptr;
}

// Handles waiting messages, which lets the user press Cancel, and tells whether that has happened.
// Without a progress window the answer is false, so such a run cannot be cancelled.
bool CPDE_PDArtElement::PumpProgress()
{
    if (!m_progress)
        return false;
    m_progress->PumpMessages();
    return m_progress->IsCancelled() != 0;
}

int CPDE_PDArtElement::FindInDocument(void* context, bool searchOnly)
{
    // A known group counts as a find without any search, and the OnFound methods are not called in
    // that case. A core document is not searched at all.
    if (!m_oc.isNull())
        return qx::pagedesign::kFindFound;
    if (!m_document)
        return qx::pagedesign::kFindNone;
    m_searched = 1;
    createProgress(textId(kUseFind));
    const int count = GetPageCount();
    int result = qx::pagedesign::kFindNone;
    for (int i = 0; i < count; ++i) {
        if (IPDE_PEPage* page = m_document->GetPage(i)) {
            int kind = -1;
            void* found = nullptr;
            const int position = FindOnPage(page, &kind, &found);
            if (kind != -1 && found) {
                destroyProgress();
                if (!searchOnly) {
                    if (kind == 0) {
                        auto* annot = static_cast<CReader_Annot*>(found);
                        ReadSettingsFromAnnot(annot);
                        OnFoundAnnot(annot, position, page, context);
                    } else {
                        auto* object = static_cast<qx::pdfcore::PageObject*>(found);
                        // The group is stored before the settings are read, and from then on later
                        // searches return at once.
                        if (auto* form = dynamic_cast<qx::pdfcore::FormObject*>(object))
                            if (form->form.contains("OC"))
                                m_oc = form->form.get("OC");
                        ReadSettingsFromPageObject(object);
                        OnFoundPageObject(object, position, GetPageContent(page), context);
                    }
                }
                result = qx::pagedesign::kFindFound;
                break;
            }
        }
        if (PumpProgress()) {
            result = qx::pagedesign::kFindCancelled;
            break;
        }
        if (m_progress)
            m_progress->SetPos(i + 1);
    }
    destroyProgress();
    // The found page object lives in the page cache, so this must come after OnFoundPageObject has
    // finished with it. An override must not keep the pointer.
    finishOpenPages();
    return result;
}

int CPDE_PDArtElement::Apply(bool alreadySearched)
{
    // This search only looks, and its result is not used. m_searched stops it from being repeated
    // when the dialog has already searched.
    if (!alreadySearched && !m_searched && m_document)
        FindInDocument(nullptr, true);
    createProgress(textId(kUseApply));
    // The pages of one run share these streams through their stamp pointer. They are emptied
    // before and after it, so a later run cannot reuse streams of this one.
    m_stampStreams.clear();
    const int result = m_document ? applyOpen() : applyCore();
    m_stampStreams.clear();
    destroyProgress();
    return result;
}

int CPDE_PDArtElement::applyOpen()
{
    // Pages cached earlier may have been opened in the other mode, and GetPageContent would hand
    // them out again as they are.
    m_openPages.clear();
    GetUndoItem(1);
    BeginAdd();
    int result = qx::pagedesign::kResultNone;
    const int count = GetPageCount();
    for (int i = 0; i < count && m_settings; ++i) {
        if (!m_settings->PageRangeContains(i))
            continue;
        if (PumpProgress()) {
            result = qx::pagedesign::kResultCancelled;
            break;
        }
        IPDE_PEPage* page = m_document->GetPage(i);
        CPDE_PDPageContent* content = page ? GetPageContent(page, AppendsOnly()) : nullptr;
        if (!content)
            continue;
        EnsurePageResources(content, i);
        // What the page gets is written around its content, which stays as it is.
        content->stamp = &m_stampStreams;
        // Unlike in Update, a page that answers kResultNone ends the run as failed. Pages that
        // could not be opened were skipped before this point.
        const int r = AddToPage(page);
        if (r == qx::pagedesign::kResultDone) {
            CommitPageContent(page);
            content->stamp = nullptr;
            if (m_progress)
                m_progress->SetPos(i + 1);
            result = qx::pagedesign::kResultDone;
        } else if (r == qx::pagedesign::kResultCancelled) {
            result = qx::pagedesign::kResultCancelled;
            break;
        } else {
            result = qx::pagedesign::kResultFailed;
            break;
        }
    }
    EndAdd();
    finishOpenPages();
    // A cancel takes back all pages. After a failure the pages finished before it stay and are
    // committed as one undo step, provided there are records. A run without records is dropped,
    // and the views are not refreshed.
    if (result == qx::pagedesign::kResultCancelled) {
        rollBackUndoItem();
    } else if (result == qx::pagedesign::kResultNone ||
        (m_undoItem && m_undoItem->CountRecords() == 0)) {
        dropUndoItem();
    } else {
        CommitUndo();
        qx::pagedesign::RefreshDocumentViews(m_document, true);
    }
    return result;
}

// Follows applyOpen without undo: a page is regenerated as soon as it is done, so pages finished
// before a cancel or failure keep their element. The caller has to discard the document if it
// wants none of them.
int CPDE_PDArtElement::applyCore()
{
    BeginAdd();
    int result = qx::pagedesign::kResultNone;
    const int count = GetPageCount();
    for (int i = 0; i < count && m_settings; ++i) {
        if (m_settings->PageRangeContains(i)) {
            CPDE_PDPageContent* page = GetCorePage(i, AppendsOnly());
            if (!page)
                continue;
            if (PumpProgress()) {
                result = qx::pagedesign::kResultCancelled;
                break;
            }
            EnsurePageResources(page, i);
            page->stamp = &m_stampStreams;
            const int r = AddToCorePage(page, i, GetCoreAnnots(i));
            if (r == qx::pagedesign::kResultDone)
                page->Regenerate();
            page->stamp = nullptr;
            if (r == qx::pagedesign::kResultDone) {
                if (m_progress)
                    m_progress->SetPos(i + 1);
                result = qx::pagedesign::kResultDone;
            } else if (r == qx::pagedesign::kResultCancelled) {
                result = qx::pagedesign::kResultCancelled;
                break;
            } else {
                result = qx::pagedesign::kResultFailed;
                break;
            }
        } else {
            if (PumpProgress()) {
                result = qx::pagedesign::kResultCancelled;
                break;
            }
            if (CPDE_PDPageContent* page = GetCorePage(i))
                page->Regenerate();
        }
    }
    EndAdd();
    return result;
}

int CPDE_PDArtElement::Update()
{
    // Only a document open in the editor is updated, and Bates numbers are left out altogether.
    if (!m_document || GetKind() == qx::pagedesign::kKindBates || !m_settings)
        return qx::pagedesign::kResultNone;
    m_openPages.clear();
    GetUndoItem(3);
    BeginUpdate();
    createProgress(textId(kUseUpdate));
    const int count = GetPageCount();
    // The target pages of the range.
    std::vector<int> targets;
    const bool whole = m_settings->start == -1 && m_settings->end == -1;
    const int first = whole ? 0 : std::max(m_settings->start, 0);
    const int last = whole ? count - 1 : std::min(m_settings->end, count - 1);
    // The index counts from 0, so even pages have odd indices. With start 0, end 5 and only even
    // set, the targets are 1, 3 and 5, that is pages 2, 4 and 6. Both flags set or both clear take
    // all pages of the range.
    const bool evenOnly = m_settings->even != 0 && m_settings->odd == 0;
    const bool oddOnly = m_settings->odd != 0 && m_settings->even == 0;
    for (int i = first; i <= last; ++i) {
        if (evenOnly && i % 2 == 0)
            continue;
        if (oddOnly && i % 2 == 1)
            continue;
        targets.push_back(i);
    }
    size_t cursor = 0;
    bool changed = false;
    bool cancelled = false;
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        IPDE_PEPage* page = m_document->GetPage(i);
        CPDE_PDPageContent* content = page ? GetPageContent(page) : nullptr;
        if (PumpProgress()) {
            cancelled = true;
            break;
        }
        // The targets are in ascending order, so the cursor only moves forward and the list is
        // walked once for the whole document.
        while (cursor < targets.size() && targets[cursor] < i)
            ++cursor;
        if (content && cursor < targets.size() && targets[cursor] == i &&
            m_settings->PageRangeContains(i)) {
            EnsurePageResources(content, i);
            const int r = UpdatePage(page);
            if (r == qx::pagedesign::kResultDone) {
                CommitPageContent(page);
                changed = true;
            } else if (r == qx::pagedesign::kResultCancelled) {
                cancelled = true;
                break;
            } else if (r != qx::pagedesign::kResultNone) {
                // kResultNone is no failure here: a page without a change is passed over and the
                // run goes on.
                failed = true;
                break;
            }
        }
        if (m_progress)
            m_progress->SetPos(i + 1);
    }
    destroyProgress();
    finishOpenPages();
    if (cancelled || failed) {
        // A failed page takes back the pages changed before it, as a cancel does.
        EndUpdate(qx::pagedesign::kResultCancelled);
        rollBackUndoItem();
        return cancelled ? qx::pagedesign::kResultCancelled : qx::pagedesign::kResultFailed;
    }
    // EndUpdate has the last word: when it returns false the undo item is dropped, even if pages
    // were written.
    if (EndUpdate(changed ? 0 : 1)) {
        CommitUndo();
        qx::pagedesign::RefreshDocumentViews(m_document, true);
        return qx::pagedesign::kResultDone;
    }
    dropUndoItem();
    return qx::pagedesign::kResultNone;
}

int CPDE_PDArtElement::Remove(bool confirmed)
{
    if (!confirmed) {
        const int found = FindInDocument(nullptr, true);
        if (found == qx::pagedesign::kFindCancelled)
            return qx::pagedesign::kResultCancelled;
        const CPDE_PDStringLoader strings(GetModule());
        if (found == qx::pagedesign::kFindFound) {
            // Without an owner there is nobody to ask; the answer is then 0 and nothing is
            // removed.
            const int answer = m_owner ? m_owner->MessageBox(strings.LoadText(textId(kUseConfirm)),
                                             qx::platform::MB_YESNO | qx::platform::MB_ICONQUESTION)
                                       : 0;
            if (answer != qx::platform::IDYES)
                return qx::pagedesign::kResultNone;
        } else if (found == qx::pagedesign::kFindNone) {
            if (m_owner)
                m_owner->MessageBox(
                    strings.LoadText(textId(kUseNotFound)), qx::platform::MB_ICONINFORMATION);
            return qx::pagedesign::kResultNone;
        } else {
            return qx::pagedesign::kResultNone;
        }
    }
    createProgress(textId(kUseRemove));
    const int count = GetPageCount();
    bool removed = false;
    int result = qx::pagedesign::kResultNone;
    if (m_document) {
        m_openPages.clear();
        // Creates the item with the title for removing before RemoveFromPage asks for it with -1.
        GetUndoItem(4);
        for (int i = 0; i < count; ++i) {
            IPDE_PEPage* page = m_document->GetPage(i);
            if (page && GetPageContent(page)) {
                const int r = RemoveFromPage(page);
                if (r == qx::pagedesign::kResultDone) {
                    removed = true;
                } else if (r == qx::pagedesign::kResultCancelled && removed) {
                    finishOpenPages();
                    rollBackUndoItem();
                    destroyProgress();
                    return qx::pagedesign::kResultCancelled;
                }
            }
            if (m_progress)
                m_progress->SetPos(i + 1);
            if (PumpProgress())
                break;
        }
        finishOpenPages();
        if (removed) {
            CommitUndo();
            qx::pagedesign::RefreshDocumentViews(m_document, false);
            result = qx::pagedesign::kResultDone;
        } else {
            dropUndoItem();
        }
    } else {
        for (int i = 0; i < count; ++i) {
            CPDE_PDPageContent* page = GetCorePage(i);
            if (page) {
                const int r = RemoveFromCorePage(page, GetCoreAnnots(i));
                if (r == qx::pagedesign::kResultDone) {
                    removed = true;
                } else if (r == qx::pagedesign::kResultCancelled && removed) {
                    destroyProgress();
                    return qx::pagedesign::kResultCancelled;
                }
            }
            if (m_progress)
                m_progress->SetPos(i + 1);
            if (PumpProgress()) {
                destroyProgress();
                return qx::pagedesign::kResultCancelled;
            }
        }
        result = removed ? qx::pagedesign::kResultDone : qx::pagedesign::kResultNone;
    }
    destroyProgress();
    return result;
}

int CPDE_PDArtElement::RemoveFromCorePage(CPDE_PDPageContent* page, CPE_CoreAnnotList* annots)
{
    (void)annots;
    if (!page || !page->Parse())
        return qx::pagedesign::kResultNone;
    if (PumpProgress())
        return qx::pagedesign::kResultCancelled;
    bool removed = false;
    int i = 0;
    while (i < page->Objects().count()) {
        if (IsOwnPageObject(page->Objects().at(i))) {
            // After a detach the next object has moved to index i, so i stays: with own objects at
            // 1 and 2, both are removed at index 1. If detaching fails i has to advance, or the
            // loop would not end.
            if (qx::pagedesign::DetachFormObject(*page, i)) {
                removed = true;
                continue;
            }
        } else if (PumpProgress()) {
            return qx::pagedesign::kResultCancelled;
        }
        ++i;
    }
    if (!removed)
        return qx::pagedesign::kResultNone;
    page->Regenerate();
    return qx::pagedesign::kResultDone;
}

int CPDE_PDArtElement::RemoveFromPage(IPDE_PEPage* page)
{
    CPDE_PDPageContent* content = GetPageContent(page);
    if (!content)
        return qx::pagedesign::kResultNone;
    auto* record = new CPDE_PDObjRemoveUndoLisener(m_document, content->Index());
    bool removed = false;
    bool cancelled = false;
    int i = 0;
    while (i < content->Objects().count()) {
        qx::pdfcore::PageObject* object = content->Objects().at(i);
        const auto* form = dynamic_cast<const qx::pdfcore::FormObject*>(object);
        if (form && form->form.isStream() && IsOwnPageObject(object)) {
            // The object has to be recorded while it is still in the list, because undo needs it
            // and its surroundings, and detaching takes it out.
            record->RecordObject(content->Objects(), object);
            if (qx::pagedesign::DetachFormObject(*content, i)) {
                removed = true;
                continue;
            }
        } else if (PumpProgress()) {
            cancelled = true;
            break;
        }
        ++i;
    }
    if (removed) {
        // The page is written and the record handed over even after a cancel, so that a rollback
        // by the caller covers this page too.
        CommitPageContent(page);
        GetUndoItem(-1)->AddRecord(record);
        return cancelled ? qx::pagedesign::kResultCancelled : qx::pagedesign::kResultDone;
    }
    // Nothing was removed, so the undo item never took the record and it has to be freed here.
    delete record;
    return qx::pagedesign::kResultNone;
}
