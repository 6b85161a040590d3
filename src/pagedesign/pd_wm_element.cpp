/*
 * Puts a watermark on pages, recognises, updates and removes it, and paints its live preview.
 * keptForm() turns the settings into one form object, and AddToPage and UpdatePage place clones of
 * it page by page, or reference it from a fixed-print annotation, passing undo records to the
 * current undo item. BeginAdd or BeginUpdate has to run before the pages, since they prepare the
 * optional content and drop a form whose content is out of date; EndUpdate follows the pages. The
 * preview view computes its matrix with the same placement helper as the page objects, so both
 * land in the same spot.
 */
#include "pagedesign/pd_wm_element.h"

#include "document/annot.h"
#include "document/core_annot.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pagedesign/pd_bg_element.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_page_content.h"
#include "pagedesign/pd_preview_page.h"
#include "pagedesign/pd_undo.h"
#include "pdfcore/image_bitmap.h"
#include "pdfcore/number_format.h"
#include "pdfcore/page.h"
#include "platform/render_device.h"
#include "richtext/edit.h"
#include "richtext/edit_draw.h"
#include "richtext/edit_pageobjects.h"
#include "widgets/font_map.h"

#include <QPainter>

#include <cmath>

using qx::pdfcore::FormObject;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::PageObject;
using qx::pdfcore::Rect;
using namespace qx::pagedesign;

namespace {

// The same name is used to create the form, the artifact mark, the annotation and the optional
// content group, and to recognise them again. IsSameElementObject spells the word out itself, so a
// change here has to be made there too.
const QByteArray kName = QByteArrayLiteral("Watermark");

// The page with its annotations read: a page the view has not shown yet lists none before.
IPDE_PEPage* withAnnots(IPDE_PEPage* page)
{
    // Called for its side effect; the returned page is not needed. A null page passes straight
    // through, so callers can wrap one without testing it first.
    if (page)
        page->GetPDFPage();
    return page;
}

// Gets a sub-dictionary and creates it when missing; a value of another type under the key is
// replaced. A parent that is no dictionary gives a null object, which lets calls be nested, as in
// Usage and then PageElement. The new entry is read back so that the caller edits the stored one.
Object childOf(Object parent, const char* key)
{
    if (!parent.isDictionary())
        return {};
    Object child = parent.get(key);
    if (child.isDictionary())
        return child;
    parent.set(key, Object::newDictionary(parent.document()));
    return parent.get(key);
}

// Writes the corners in the order they come, x0 y0 x1 y1. A box that went through a turning or
// mirroring matrix should pass through normalized() first.
Object rectArray(const qx::pdfcore::Document& doc, const Rect& r)
{
    Object a = Object::newArray(doc, 4);
    for (float v : {r.x0, r.y0, r.x1, r.y1})
        a.append(Object::real(v));
    return a;
}

// Puts the lower corner first: {10, 0, 4, 8} becomes {4, 0, 10, 8}. A rotation or a negative scale
// can leave the corners the other way round.
Rect normalized(Rect r)
{
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

// The first free name "<prefix><n>" of the dictionary.
std::string freeName(const Object& dict, const char* prefix)
{
    // Gaps are filled: with GS0 and GS2 present the answer is GS1. Existing entries are never
    // overwritten, so content that already uses them keeps its look.
    for (int n = 0;; ++n) {
        const std::string name = prefix + std::to_string(n);
        if (!dict.contains(name))
            return name;
    }
}

// Formats the operands of the cm operator. PDF syntax has no exponent notation, so a formatter
// that may write 1e-05 cannot take its place.
QByteArray f6(float v)
{
    return QByteArray::fromStdString(qx::pdfcore::formatF(v, 6));
}

// Two handles count as the same stream when they are equal or carry the same object number. Only
// positive numbers are compared, otherwise all streams without a number of their own would match
// each other.
bool sameStream(const Object& a, const Object& b)
{
    if (a.isNull() || b.isNull())
        return false;
    return a == b || (a.objectNumber() > 0 && a.objectNumber() == b.objectNumber());
}

bool nameIs(const Object& dict, const char* key, const char* value)
{
    const Object v = dict.get(key);
    return v.isName() && v.toName() == value;
}

// Reduces a face name for comparison: "Times New Roman" and "times-new-roman" both become
// "timesnewroman". Style words stay, so "Arial-Bold" still differs from "Arial".
QByteArray bareFace(const std::string& face)
{
    QByteArray out = QByteArray::fromStdString(face).toLower();
    out.replace(' ', "").replace('-', "");
    return out;
}

// The watermark's size as asked on a page of another user unit.
Matrix userUnitScale(const Object& page)
{
    // On a page with a user unit of 2 the content is scaled by 0.5, so a 10 point text takes 5
    // units and still appears 10 points high. A unit of zero or less gives the identity matrix.
    const float unit = qx::pagedesign::GetUserUnit(&page);
    return unit > 0 ? Matrix::scale(1 / unit, 1 / unit) : Matrix();
}

// The placement on the page as it is shown (its crop box turned by its /Rotate), mapped into the
// page's own space: upright and aligned as the person sees the page.
Matrix shownPlacement(
    const PDE_WARTEMARK_SETTINS& settings, const Rect& contentBox, const Object& page, int flags)
{
    // The steps apply from left to right: user unit, then placement on the upright shown page,
    // then the way back into page space. The box is mapped through the first step before placement
    // is computed, because alignment has to work with the size the content really gets. The flags
    // choose which of rotation, scale and alignment take part.
    Matrix toPage;
    const Rect shown = qx::pagedesign::GetShownPageBox(page, &toPage);
    const Matrix pre = userUnitScale(page);
    Matrix m;
    settings.GetPlacementMatrix(m, pre.map(contentBox), shown, flags);
    return Matrix::concat(Matrix::concat(pre, m), toPage);
}

}  // namespace

namespace qx::pagedesign {

// Swaps the red and blue bytes and puts alpha on top: 0x112233 with alpha 128 gives 0x80332211.
// Alpha is clamped, so 300 acts as 255.
std::uint32_t ArgbOf(std::uint32_t bgr, int alpha)
{
    return (std::uint32_t(std::clamp(alpha, 0, 255)) << 24) | ((bgr & 0xff) << 16) |
        (bgr & 0xff00) | ((bgr >> 16) & 0xff);
}

// Lays the text out in a new edit object that the caller owns and must release with
// IFX_Edit::DeleteEdit. The font is chosen by the first character alone. Without a font map the
// result is null.
IFX_Edit* CreateTextEdit(IFX_Edit_FontMap* fontMap, const QString& fontName, float fontSize,
    const QString& text, const Rect& plate, bool embed)
{
    if (!fontMap)
        return nullptr;
    IFX_Edit* edit = IFX_Edit::CreateEdit();
    if (!edit)
        return nullptr;
    edit->Initialize();
    edit->SetTextOverflow(false);
    edit->SetFontSize(fontSize);
    // Empty text gives character 0, and the fallback below then accepts Helvetica without asking
    // whether it can show the character.
    const int first = text.isEmpty() ? 0 : int(text.at(0).unicode());
    const std::string face = fontName.toLocal8Bit().toStdString();
    int index = fontMap->GetWordFontIndex(first, face, 0, 1, embed ? 1 : 0, 0);
    // The map answers an unknown face with another one that shows the character: a face it
    // cannot give becomes Helvetica, unless Helvetica lacks the character.
    std::string given;
    if (index >= 0)
        fontMap->GetFontFaceName(given, index);
    // Names are compared because a valid index may stand for a substitute. If the map found
    // nothing, Helvetica's index is taken as it is, even if negative. If it gave another face,
    // that face stays when Helvetica cannot show the first character, as with a Chinese one.
    if (index == -1 || bareFace(given) != bareFace(face)) {
        const int helvetica = fontMap->GetFontIndex("Helvetica", 1, 0, 1, embed ? 1 : 0, 0);
        if (index == -1 ||
            (helvetica >= 0 && (first == 0 || fontMap->CanShowChar(helvetica, first))))
            index = helvetica;
    }
    // A standard font is written with a program where the text must be embedded (PDF/A).
    if (embed)
        index = EmbeddedFontIndex(dynamic_cast<IPWL_FontMap*>(fontMap), index, char16_t(first));
    // The index can still be negative here when Helvetica was not available either; entry 0 of the
    // map is used then, and the charset below is asked for that same entry.
    edit->SetFontMap(fontMap, index < 0 ? 0 : index);
    edit->SetPlateRect(plate);
    edit->SetMultiLine(true);
    const int charset = fontMap->GetFontCharset(index < 0 ? 0 : index);
    edit->SetText(text, charset < 0 ? 1 : charset, nullptr, nullptr, embed ? 1 : 0);
    return edit;
}

}  // namespace qx::pagedesign

// ---- element ----

CPDE_PDWatermarkElement::CPDE_PDWatermarkElement(IPDE_PEDocument* document, CPDE_PD_UIMgr* owner)
    : CPDE_PDArtElement(document, &m_wmSettings, owner)
    , m_wmSettings(owner ? owner->GetModule() : nullptr)
{}

CPDE_PDWatermarkElement::~CPDE_PDWatermarkElement() = default;

bool CPDE_PDWatermarkElement::IsOwnAnnot(CReader_Annot* annot)
{
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    return core && IsElementAnnot(core->dictionary(), kName, kName);
}

bool CPDE_PDWatermarkElement::IsOwnPageObject(const PageObject* object)
{
    return IsElementFormObject(object, kName);
}

// keptForm() returns an existing form without comparing it to the settings, so one left over from
// this session would carry its old content into the next.
void CPDE_PDWatermarkElement::EndSession()
{
    CPDE_PDArtElement::EndSession();
    m_keptForm.reset();
}

int CPDE_PDWatermarkElement::FindOnPage(IPDE_PEPage* page, int* foundKind, void** found)
{
    return FindOwnOnPage(withAnnots(page), true, foundKind, found);
}

// Adds nothing and reports kResultNone. This element does its work in AddToPage, which needs the
// IPDE_PEPage for annotations and undo.
int CPDE_PDWatermarkElement::AddToCorePage(
    CPDE_PDPageContent* page, int pageIndex, CPE_CoreAnnotList* annots)
{
    (void)page;
    (void)pageIndex;
    (void)annots;
    return kResultNone;
}

IFX_Edit_FontMap* CPDE_PDWatermarkElement::fontMap()
{
    IPDE_App* app = GetOwner() ? GetOwner()->GetApp() : nullptr;
    qx::pdfcore::Document* doc = GetCoreDocument();
    return app && doc ? app->GetFontMap(doc) : nullptr;
}

// m_oc can be a membership dictionary, as BeginAdd stores it, whose OCGs entry leads to the group,
// or the group itself. Usage entries belong to the group, so edits go through here.
Object CPDE_PDWatermarkElement::ocGroup() const
{
    const Object ocgs = m_oc.get("OCGs");
    return ocgs.isDictionary() ? ocgs : m_oc;
}

// ---- content ----

bool CPDE_PDWatermarkElement::ContentChanged()
{
    // Compares only what is baked into the form: the kind of source, the file path, or the text
    // with its font, size, colour and underline. Scale, rotation, opacity and position are applied
    // per page and need no new form. Sizes within 0.001 count as equal, so 12 and 12.0005 are no
    // change.
    const auto* found = dynamic_cast<const PDE_WARTEMARK_SETTINS*>(GetFoundSettings());
    if (!found)
        return false;
    const PDE_WARTEMARK_SETTINS& s = m_wmSettings;
    if (found->sourceType != s.sourceType)
        return true;
    if (s.sourceType == kWatermarkFile)
        return found->source.path != s.source.path;
    return found->text != s.text || found->underline != s.underline ||
        found->fontName != s.fontName || std::fabs(found->fontSize - s.fontSize) > 0.001f ||
        found->color != s.color;
}

Rect CPDE_PDWatermarkElement::BuildTextContent(FormObject& form)
{
    const PDE_WARTEMARK_SETTINS& s = m_wmSettings;
    IFX_Edit* edit = CreateTextEdit(
        fontMap(), s.fontName, s.fontSize, s.text, Rect {0, 0, 10, 10}, ClaimsPdfA());
    if (!edit)
        return {};
    // A form whose content has no resources yet gets its Resources dictionary before the page
    // objects are generated into that content.
    if (form.content.resources.isNull() && form.form.isStream())
        form.content.resources = childOf(form.form, "Resources");
    std::vector<CPDF_PageObject*> made;
    const std::uint32_t argb = ArgbOf(s.color);
    GenerateEditPageObjects(form.content, edit, {0, 0}, nullptr, argb, made);
    if (s.underline)
        AddEditWordRectObjects(form.content, edit, {0, 0}, nullptr, argb);
    // The measured content rectangle becomes the form's box, not the 10 by 10 plate given to the
    // edit. Scaling and alignment on the pages work from this box. It is copied here because the
    // edit is deleted next.
    const Rect box = edit->GetContentRect();
    IFX_Edit::DeleteEdit(edit);
    form.bbox = box;
    try {
        const qx::pdfcore::Document doc = form.form.document();
        form.form.set("BBox", rectArray(doc, box));
        qx::pdfcore::writeFormObjects(doc, form.form, form.content);
    } catch (...) {}
    return box;
}

// Builds the form on first use and returns the same one afterwards, so the pages of one run share
// a single content stream. On failure nothing is stored, and the next call tries again.
FormObject* CPDE_PDWatermarkElement::keptForm()
{
    if (m_keptForm)
        return m_keptForm.get();
    std::unique_ptr<FormObject> form = CreateElementForm(kName, AttachOC());
    if (!form)
        return nullptr;
    const Object settings = CreateSettingsStream();
    WriteSettings(settings);
    LinkSettings(form.get(), settings);
    if (m_wmSettings.sourceType == kWatermarkText) {
        BuildTextContent(*form);
    } else {
        // Works on a copy, so a kind derived from the file extension does not get written back
        // into the settings.
        PDE_PD_SOURCEFILE source = m_wmSettings.source;
        if (source.kind < 0)
            source.kind = ClassifyByExtension(source.path);
        const Rect box = ImportSourceIntoForm(*form, source);
        // An empty or inverted box means that the import produced nothing to place. The local form
        // is dropped and the page calls report failure.
        if (box.x0 >= box.x1 || box.y0 >= box.y1)
            return nullptr;
    }
    m_keptForm = std::move(form);
    return m_keptForm.get();
}

// Adds a graphics state under an unused name and returns that name, or an empty one if the
// resources cannot hold it. CA is the alpha for strokes and ca for fills; both are fractions, so
// 0.5 means half transparent.
QByteArray CPDE_PDWatermarkElement::AddOpacityGState(Object resources)
{
    Object states = childOf(resources, "ExtGState");
    if (!states.isDictionary())
        return {};
    const qx::pdfcore::Document doc = resources.document();
    Object gs = Object::newDictionary(doc);
    gs.set("Type", Object::name("ExtGState"));
    gs.set("CA", Object::real(m_wmSettings.opacity));
    gs.set("ca", Object::real(m_wmSettings.opacity));
    const std::string name = freeName(states, "GS");
    states.set(name, Object::addIndirect(doc, gs));
    return QByteArray::fromStdString(name);
}

// Returns the index of the new object in the page's list, or -1. The pointer stored in out is
// borrowed, since the page's list owns the object.
int CPDE_PDWatermarkElement::InsertWatermarkObject(PageObject** out, CPDE_PDPageContent* page)
{
    if (out)
        *out = nullptr;
    FormObject* kept = keptForm();
    if (!page || !page->Prepare() || !kept)
        return -1;
    const qx::pdfcore::Document& doc = page->Document();
    // Each page gets its own clone because mark, matrix and graphics state are set per page. The
    // kept form stays unplaced for the next one.
    std::unique_ptr<PageObject> copy = kept->clone();
    auto* form = dynamic_cast<FormObject*>(copy.get());
    if (!form)
        return -1;
    // A form taken over from a found watermark already carries marks. Clearing them leaves exactly
    // one artifact mark on the new object.
    form->marks.clear();
    form->marks.push_back(ArtifactMark(doc, kName));
    const Object pageDict = page->Dictionary();
    // The matrix is replaced, not multiplied: a found form brings the matrix of its old page, and
    // the old placement would otherwise be added to the new one.
    form->ctm = shownPlacement(
        m_wmSettings, kept->bbox, pageDict, kPlaceRotate | kPlaceScale | kPlaceAlign);
    // One ExtGState of the opacity for the whole flow.
    if (m_opacityState.isNull() || m_opacityOfState != m_wmSettings.opacity) {
        // Runs for the first page and again only if the opacity differs from the remembered one.
        // Ten pages at 0.5 share one object; a later change to 0.3 makes a second and leaves the
        // first as it was.
        Object gs = Object::newDictionary(doc);
        gs.set("Type", Object::name("ExtGState"));
        gs.set("CA", Object::real(m_wmSettings.opacity));
        gs.set("ca", Object::real(m_wmSettings.opacity));
        m_opacityState = Object::addIndirect(doc, gs);
        m_opacityOfState = m_wmSettings.opacity;
    }
    form->general = qx::pdfcore::GeneralState();
    form->general.fillAlpha = form->general.strokeAlpha = m_wmSettings.opacity;
    form->general.extGStates.push_back({"GS", m_opacityState, {}, false});

    PageObject* raw = form;
    auto& objects = page->Objects().objects();
    int position = 0;
    // Objects are painted in list order, so the last lies over the page and the first beneath it.
    // With 5 objects present, a watermark on top returns index 5; one behind returns 0 and moves
    // the others up by one.
    if (m_wmSettings.onTop) {
        objects.push_back(std::move(copy));
        position = int(objects.size()) - 1;
    } else {
        objects.insert(objects.begin(), std::move(copy));
    }
    page->changed = true;
    if (out)
        *out = raw;
    return position;
}

int CPDE_PDWatermarkElement::AddFixedPrintWatermark(CReader_Annot** out, IPDE_PEPage* page)
{
    if (out)
        *out = nullptr;
    FormObject* kept = keptForm();
    CPDE_PDPageContent* content = GetPageContent(page);
    if (!kept || !content)
        return -1;
    CReader_Annot* annot = AddFixedPrintAnnot(kName, page, AttachOC());
    if (!annot || !annot->GetPDFAnnot())
        return -1;
    Object dict = annot->GetPDFAnnot()->dictionary();
    Object appearance = dict.get("AP").get("N");
    if (!appearance.isStream())
        return -1;
    const qx::pdfcore::Document& doc = content->Document();
    const Object pageDict = content->Dictionary();
    try {
        // Turned and sized as the page is shown, placed on the shown page.
        Matrix toPage;
        const Rect shown = GetShownPageBox(pageDict, &toPage);
        const Matrix pre = userUnitScale(pageDict);
        Matrix placed;
        // Alignment is left out here. The appearance holds only the turned and scaled form, and
        // the position on the page goes into the annotation's Rect further down.
        m_wmSettings.GetPlacementMatrix(
            placed, pre.map(kept->bbox), shown, kPlaceRotate | kPlaceScale);
        placed = Matrix::concat(pre, placed);
        // Takes over only the turning part of toPage. Its translation is dropped because it
        // concerns the position on the page, which the Rect supplies.
        const Matrix m =
            Matrix::concat(placed, Matrix {toPage.a, toPage.b, toPage.c, toPage.d, 0, 0});
        const Rect apBox = normalized(m.map(kept->bbox));
        appearance.set("BBox", rectArray(doc, apBox));
        Object resources = childOf(appearance, "Resources");
        Object xobjects = childOf(resources, "XObject");
        // A PDF stream has to be an indirect object, so a form without an object number gets one
        // before the XObject entry refers to it.
        Object formStream = kept->form;
        if (formStream.objectNumber() <= 0)
            formStream = Object::addIndirect(doc, formStream);
        const std::string formName = freeName(xobjects, "Fm");
        xobjects.set(formName, formStream);
        const QByteArray gsName = AddOpacityGState(resources);
        // With the first free names the appearance reads: q, the six matrix numbers with cm, /GS0
        // gs, /Fm0 Do, Q. The q and Q pair keeps matrix and opacity confined to this drawing.
        const QByteArray data = "q\r\n " + f6(m.a) + ' ' + f6(m.b) + ' ' + f6(m.c) + ' ' + f6(m.d) +
            ' ' + f6(m.e) + ' ' + f6(m.f) + " cm \r\n/" + gsName + " gs\r\n/" +
            QByteArray::fromStdString(formName) + " Do\r\nQ";
        appearance.writeStream(data, qx::pdfcore::StreamEncoding::None);
        // The stamp is measured and aligned on the page as it is shown, and only then mapped into
        // page space. Aligning after the mapping would pick the wrong edge on a page turned by 90
        // degrees.
        const Rect shownStamp = normalized(placed.map(kept->bbox));
        Matrix align;
        m_wmSettings.GetPlacementMatrix(align, shownStamp, shown, kPlaceAlign);
        dict.set("Rect", rectArray(doc, normalized(toPage.map(align.map(shownStamp)))));
    } catch (...) {
        return -1;
    }
    if (out)
        *out = annot;
    // The new annotation is taken to be the last on the page: with three after the insertion, the
    // index is 2. The undo record relies on that index.
    return page->CountAnnots() - 1;
}

int CPDE_PDWatermarkElement::AddToPage(IPDE_PEPage* page)
{
    CPDE_PDPageContent* content = page ? GetPageContent(page) : nullptr;
    if (!content)
        return kResultFailed;
    if (m_wmSettings.fixedPrint) {
        const int at = AddFixedPrintWatermark(nullptr, page);
        if (at < 0)
            return kResultFailed;
        // The record is made only once the annotation exists, so a failed page leaves nothing to
        // undo. The undo item takes the record over.
        auto* record = new CPDE_PDAnnotInsertUndoLisener(page);
        record->RecordAnnot(at);
        GetUndoItem(-1)->AddRecord(record);
        return kResultDone;
    }
    PageObject* added = nullptr;
    if (InsertWatermarkObject(&added, content) < 0 || !added)
        return kResultFailed;
    auto* record = new CPDE_PDInsertUndoLisener(GetDocument(), page->GetPageIndex());
    record->RecordAdded(*content, added);
    GetUndoItem(-1)->AddRecord(record);
    return kResultDone;
}

// ---- optional content ----

void CPDE_PDWatermarkElement::BeginAdd()
{
    // Has to run before the first page, because keptForm() attaches the optional content once,
    // when it builds the form. Without a group, m_oc is left as it was and no usage is written.
    const Object group = CreateOCG(kName, m_wmSettings.onTop ? 2 : 1);
    if (group.isNull())
        return;
    m_oc = CreateOCMD(group);
    RegisterOCG(group);
    Object usage = group.get("Usage");
    try {
        // These entries tell viewers when to show the group: onPrint 1 with onScreen 0 asks for a
        // watermark that appears on paper but not on the screen.
        childOf(usage, "Print")
            .set("PrintState", Object::name(m_wmSettings.onPrint ? "ON" : "OFF"));
        childOf(usage, "View").set("ViewState", Object::name(m_wmSettings.onScreen ? "ON" : "OFF"));
    } catch (...) {}
}

void CPDE_PDWatermarkElement::BeginUpdate()
{
    const auto* found = dynamic_cast<const PDE_WARTEMARK_SETTINS*>(GetFoundSettings());
    if (!found)
        return;
    m_updating = 1;
    if (ContentChanged()) {
        // The form taken from the found watermark no longer fits, so keptForm() will build a new
        // one. When the content is unchanged that form stays, and the pages need only a new matrix
        // and state.
        m_keptForm.reset();
        return;
    }
    if (m_wmSettings.onTop == found->onTop || m_oc.isNull())
        return;
    const Object group = ocGroup();
    // The record is created while the group still holds its old Subtype; the new value is written
    // afterwards.
    GetUndoItem(-1)->AddRecord(new CPDE_PDUpdateOCGUndoLisener(group));
    try {
        childOf(childOf(group, "Usage"), "PageElement")
            .set("Subtype", Object::name(m_wmSettings.onTop ? "FG" : "BG"));
    } catch (...) {}
}

// Starts with a result of 1 only for arg 0; for other values a real change in the group has to
// raise it. The result decides whether the group's undo record is kept, and is also what the
// caller gets.
bool CPDE_PDWatermarkElement::EndUpdate(int arg)
{
    int result = arg == 0 ? 1 : 0;
    if (arg == 0 && !ContentChanged() && m_keptForm) {
        // The form's dictionary is recorded before the new settings stream is linked into it, so
        // that undo can bring back the old link. This applies only to a form reused in place; a
        // rebuilt one received its settings in keptForm().
        PushFormDictUndo(m_keptForm->form);
        if (m_updating) {
            const Object stream = CreateSettingsStream();
            WriteSettings(stream);
            LinkSettings(m_keptForm.get(), stream);
        }
        TouchLastModified(m_keptForm.get());
    }
    m_keptForm.reset();
    if (m_oc.isNull())
        return result != 0;
    const auto* found = dynamic_cast<const PDE_WARTEMARK_SETTINS*>(GetFoundSettings());
    const Object group = ocGroup();
    auto* record = new CPDE_PDUpdateOCGUndoLisener(group);
    try {
        Object usage = childOf(group, "Usage");
        if (found && m_wmSettings.onTop != found->onTop) {
            childOf(usage, "PageElement")
                .set("Subtype", Object::name(m_wmSettings.onTop ? "FG" : "BG"));
            if (arg != 0)
                result = 1;
        }
        auto state = [&](const char* key, const char* stateKey, bool on) {
            Object entry = childOf(usage, key);
            const char* wanted = on ? "ON" : "OFF";
            // An entry is written only if it differs. If ON is wanted and already there, the
            // result stays as it was and no needless undo step arises.
            if (!nameIs(entry, stateKey, wanted)) {
                entry.set(stateKey, Object::name(wanted));
                result = std::max(result, 1);
            }
        };
        if (arg != 2) {
            state("Print", "PrintState", m_wmSettings.onPrint != 0);
            state("View", "ViewState", m_wmSettings.onScreen != 0);
        }
    } catch (...) {}
    // The record was created before the group was edited, so its fate is settled only here: the
    // undo item takes it, or it is deleted because nothing changed.
    if (result != 0)
        GetUndoItem(-1)->AddRecord(record);
    else
        delete record;
    return result != 0;
}

// ---- a found watermark ----

void CPDE_PDWatermarkElement::OnFoundAnnot(
    CReader_Annot* annot, int position, IPDE_PEPage* page, void* context)
{
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    const Object normal = core ? core->dictionary().get("AP").get("N") : Object();
    if (!normal.isStream())
        return;
    try {
        // A fixed-print watermark keeps its form inside the normal appearance, so that content is
        // parsed and each matching form is passed on like one found on the page. The list is
        // temporary; OnFoundPageObject clones what it wants to keep.
        qx::pdfcore::PageObjectList list =
            qx::pdfcore::readContentObjects(normal.document(), normal, normal.get("Resources"));
        for (int i = 0; i < list.count(); ++i)
            if (IsOwnPageObject(list.at(i)))
                OnFoundPageObject(list.at(i), position + 1, GetPageContent(page), context);
    } catch (...) {}
}

void CPDE_PDWatermarkElement::OnFoundPageObject(
    PageObject* object, int position, CPDE_PDPageContent* page, void* context)
{
    PDE_WARTEMARK_SETTINS& s = m_wmSettings;
    // A file source is assumed only if the path is the kCurrentImage marker and there is no text.
    // Any text, or any other path, makes it a text watermark.
    if (s.source.path.compare(QLatin1String(kCurrentImage), Qt::CaseInsensitive) != 0 ||
        !s.text.isEmpty()) {
        s.sourceType = kWatermarkText;
    } else {
        s.sourceType = kWatermarkFile;
        auto* form = dynamic_cast<FormObject*>(object);
        qx::pdfcore::Bitmap bitmap;
        if (FormHoldsSingleImage(form) == 1) {
            s.source.kind = 1;
            const auto* image = static_cast<const qx::pdfcore::ImageObject*>(form->content.at(0));
            try {
                bitmap = qx::pdfcore::loadImageBitmap(form->form.document(), image->xobject);
            } catch (...) {}
        } else {
            s.source.kind = 2;
            if (form)
                bitmap = RenderObjectsToBitmap(*form);
        }
        // The cast from void* is unchecked, so the caller must pass a pointer already converted to
        // IPDE_PDFoundNotify*. The address of a derived class with several bases could be a
        // different one. A source that gave no bitmap is not reported.
        if (context && !bitmap.isNull())
            static_cast<IPDE_PDFoundNotify*>(context)->OnFoundImage(bitmap);
    }
    CPDE_PDArtElement::OnFoundPageObject(object, position, page, context);
    // Keeps the sign and limits the size: 2.5 becomes 1 and -3 becomes -1.
    s.scale = std::clamp(s.scale, -1.0f, 1.0f);
    const int count = GetPageCount();
    // Page indexes start at 0. In a document of 10 pages, a stored end of 14 becomes 9, as does
    // the end of a range that selects no page at all.
    if (!s.PageRangeSelectsAny(count) || s.end >= count)
        s.end = count - 1;
    // The found form becomes the kept one, so an update that leaves the content alone can reuse
    // its stream. A clone is needed because the original belongs to a page or to a temporary list.
    if (object)
        if (auto* form = dynamic_cast<FormObject*>(CloneWithArtifactMark(*object).release()))
            m_keptForm.reset(form);
}

// ---- same element, updates and removal ----

bool CPDE_PDWatermarkElement::IsSameElementObject(const PageObject* object)
{
    // An object is this very watermark only if its optional content, its artifact mark and its
    // stream all match. After BeginUpdate has dropped the form there is nothing to compare with,
    // and the answer is false.
    if (!m_keptForm || !PageObjectMatchesOC(object))
        return false;
    const auto* form = dynamic_cast<const FormObject*>(object);
    if (!form)
        return false;
    bool marked = false;
    for (const qx::pdfcore::ContentMark& mark : form->marks)
        if (mark.tag == "Artifact" && mark.properties.isDictionary() &&
            nameIs(mark.properties, "Type", "Pagination") &&
            nameIs(mark.properties, "Subtype", "Watermark"))
            marked = true;
    return marked && sameStream(form->form, m_keptForm->form);
}

void CPDE_PDWatermarkElement::RemoveObjectAndResource(CPDE_PDPageContent* page, int position)
{
    if (page)
        DetachFormObject(*page, position);
}

int CPDE_PDWatermarkElement::UpdatePageContent(IPDE_PEPage* page)
{
    CPDE_PDPageContent* content = GetPageContent(page);
    if (!content)
        return kResultFailed;
    auto* record = new CPDE_PDUpdateUndoLisener(GetDocument(), page->GetPageIndex());
    bool replaced = false;
    PageObject* added = nullptr;
    int position = 0;
    // Visits all watermarks on the page: the first that matches the kept form is replaced, and the
    // others are removed. The position is not advanced after a removal, because the following
    // object moves into the freed index.
    for (;;) {
        PageObject* object = NextOwnPageObject(content, &position, false);
        if (!object)
            break;
        // The replacement is a watermark too and turns up in the search. Without this step the
        // loop would remove the object it has just inserted.
        if (object == added) {
            ++position;
            continue;
        }
        // Both the comparison and the first half of the record need the old object, so they come
        // before the removal takes it off the page.
        const bool same = !replaced && IsSameElementObject(object);
        record->RecordBefore(content->Objects(), object);
        RemoveObjectAndResource(content, position);
        if (same) {
            if (InsertWatermarkObject(&added, content) < 0) {
                delete record;
                return kResultFailed;
            }
            record->RecordAfter(content->Objects(), added);
            replaced = true;
        } else {
            record->RecordAfter(content->Objects(), nullptr);
        }
    }
    // Nothing matched: the page had no watermark, or its content was changed and the old ones were
    // just removed. The new one is recorded with no object before it, so undo treats it as a plain
    // insertion.
    if (!replaced) {
        if (InsertWatermarkObject(&added, content) < 0) {
            delete record;
            return kResultFailed;
        }
        record->RecordBefore(content->Objects(), nullptr);
        record->RecordAfter(content->Objects(), added);
    }
    content->changed = true;
    GetUndoItem(-1)->AddRecord(record);
    return kResultDone;
}

int CPDE_PDWatermarkElement::UpdateFixedPrintAnnot(IPDE_PEPage* page)
{
    // The old annotations go first. In the other order the removal would also catch the new one,
    // as it matches the same test.
    RemoveOwnAnnots(withAnnots(page));
    const int at = AddFixedPrintWatermark(nullptr, page);
    if (at < 0)
        return kResultFailed;
    auto* record = new CPDE_PDAnnotInsertUndoLisener(page);
    record->RecordAnnot(at);
    GetUndoItem(-1)->AddRecord(record);
    return kResultDone;
}

int CPDE_PDWatermarkElement::UpdatePage(IPDE_PEPage* page)
{
    int objects = kResultNone;
    int annots = kResultNone;
    // A page should carry the watermark in one form only. Switching to fixed print removes the
    // page objects, and switching back removes the annotations, so the stamp does not appear
    // twice.
    if (m_wmSettings.fixedPrint) {
        objects = CPDE_PDArtElement::RemoveFromPage(page);
        annots = UpdateFixedPrintAnnot(page);
    } else {
        objects = UpdatePageContent(page);
        annots = RemoveOwnAnnots(withAnnots(page));
    }
    if (objects == kResultFailed || annots == kResultFailed)
        return kResultFailed;
    return objects == kResultDone || annots ? kResultDone : kResultNone;
}

int CPDE_PDWatermarkElement::RemoveFromPage(IPDE_PEPage* page)
{
    // Either form may be present, whatever the current settings say, so page objects and
    // annotations are both removed.
    const int objects = CPDE_PDArtElement::RemoveFromPage(page);
    const int annots = RemoveOwnAnnots(withAnnots(page));
    if (objects == kResultCancelled)
        return objects;
    return objects == kResultDone || annots ? kResultDone : kResultNone;
}

// ---- preview overlay ----

CPDE_PDWatermarkView::CPDE_PDWatermarkView(
    PDE_WARTEMARK_SETTINS* settings, CPDE_PageDesignModule* module)
    : m_wmSettings(settings)
    , m_context(module)
{}

CPDE_PDWatermarkView::~CPDE_PDWatermarkView() = default;

// PreDraw and PostDraw test onTop in opposite ways, so the watermark is painted in only one of
// them: over the page here, or under it there.
void CPDE_PDWatermarkView::PostDraw(QWidget* preview, QPainter* device)
{
    if (m_wmSettings && m_wmSettings->onTop)
        DrawPreview(preview, device);
}

void CPDE_PDWatermarkView::PreDraw(QWidget* preview, QPainter* device)
{
    if (m_wmSettings && !m_wmSettings->onTop)
        DrawPreview(preview, device);
}

void CPDE_PDWatermarkView::OnFoundImage(const qx::pdfcore::Bitmap& bitmap)
{
    // The bitmap from the found watermark becomes the preview source. LoadSource refuses the
    // kCurrentImage path, so it does not replace this bitmap while that path stands.
    auto loader = std::make_unique<CPDE_PDSourceFile>();
    loader->Attach(bitmap, 1);
    m_loader = std::move(loader);
}

bool CPDE_PDWatermarkView::LoadSource(CPDE_PageDesignModule* module, QWidget* parent)
{
    if (!m_wmSettings || m_wmSettings->sourceType != kWatermarkFile ||
        m_wmSettings->source.path.isEmpty() ||
        m_wmSettings->source.path.compare(QLatin1String(kCurrentImage), Qt::CaseInsensitive) == 0)
        return false;
    // Loading goes into a new object that replaces m_loader only on success. A file that cannot be
    // opened leaves the previous preview and settings as they were.
    auto loader = std::make_unique<CPDE_PDSourceFile>();
    const int kind = loader->Load(m_wmSettings->source.path, module ? module : m_context, parent);
    if (kind < 0)
        return false;
    m_loader = std::move(loader);
    m_wmSettings->source.kind = kind;
    // The password is kept with the source, so that keptForm() can pass it on when it imports the
    // file.
    if (kind == 2)
        m_wmSettings->source.password = m_loader->GetPassword();
    return true;
}

void CPDE_PDWatermarkView::SetSourcePage(int pageIndex)
{
    if (m_loader)
        m_loader->SelectPage(pageIndex);
    // The settings take the page index even without a loader, so the import uses the chosen page
    // as well.
    if (m_wmSettings)
        m_wmSettings->source.pageIndex = pageIndex;
}

int CPDE_PDWatermarkView::GetSourcePageCount() const
{
    return m_loader ? m_loader->GetPageCount() : 0;
}

void CPDE_PDWatermarkView::DrawPreview(QWidget* preview, QPainter* device)
{
    auto* dynamic = qobject_cast<CPDE_PD_DynamicPreview*>(preview);
    CPDE_PDPreviewPage* page = dynamic ? dynamic->GetPreviewPage() : nullptr;
    // Nothing is drawn on a page outside the chosen range or at a scale within 0.001 of zero,
    // where the content would shrink to a point.
    if (!m_wmSettings || !page || !device ||
        !m_wmSettings->PageRangeContains(page->GetPageIndex()) ||
        std::fabs(m_wmSettings->scale) <= 0.001f)
        return;
    if (m_wmSettings->sourceType != kWatermarkFile) {
        if (!m_wmSettings->text.isEmpty())
            DrawTextPreview(preview, device);
    } else if (m_loader) {
        DrawSourcePreview(preview, device);
    }
}

void CPDE_PDWatermarkView::DrawTextPreview(QWidget* preview, QPainter* device)
{
    auto* dynamic = qobject_cast<CPDE_PD_DynamicPreview*>(preview);
    CPDE_PDPreviewPage* page = dynamic ? dynamic->GetPreviewPage() : nullptr;
    IPDE_App* app = m_context ? m_context->GetApp() : nullptr;
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!page || !pdf)
        return;
    const PDE_WARTEMARK_SETTINS& s = *m_wmSettings;
    // The edit is built anew at each paint, so changes to the text, font or size show at once. The
    // 10 by 10 plate matches the one used for the page content, which keeps the measured box the
    // same.
    IFX_Edit* edit =
        CreateTextEdit(app->GetFontMap(pdf), s.fontName, s.fontSize, s.text, Rect {0, 0, 10, 10});
    if (!edit)
        return;
    try {
        const Rect box = edit->GetContentRect();
        const Matrix m = Matrix::concat(
            shownPlacement(s, box, qx::pdfcore::pageDictionary(*pdf, page->GetPageIndex()),
                kPlaceRotate | kPlaceScale | kPlaceAlign),
            page->GetPageMatrix(true));
        // Opacity becomes an alpha byte: 0.5 times 255 is 127.5, which rounds to 128.
        const std::uint32_t argb = ArgbOf(s.color, int(std::lround(s.opacity * 255)));
        CFX_RenderDevice render(device);
        DrawEditContent(&render, &m, edit, argb, 0, Rect {}, {0, 0}, nullptr);
        if (s.underline)
            DrawEditWordRects(&render, &m, edit, argb, Rect {}, {0, 0}, nullptr);
    } catch (...) {}
    // Stands after the try block, so the edit is released even when reading the page or drawing
    // has thrown.
    IFX_Edit::DeleteEdit(edit);
}

void CPDE_PDWatermarkView::DrawSourcePreview(QWidget* preview, QPainter* device)
{
    auto* dynamic = qobject_cast<CPDE_PD_DynamicPreview*>(preview);
    CPDE_PDPreviewPage* page = dynamic ? dynamic->GetPreviewPage() : nullptr;
    IPDE_App* app = m_context ? m_context->GetApp() : nullptr;
    IPDE_PEDocument* doc = app ? app->GetActiveDocument() : nullptr;
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    if (!page || !pdf || !m_loader || m_loader->GetBitmap().isNull())
        return;
    try {
        // The source's own width and height form the content box, so placement treats a file just
        // as it treats the measured box of a text. The page matrix then maps the result to the
        // preview.
        const Rect box {0, 0, float(m_loader->GetWidth()), float(m_loader->GetHeight())};
        const Matrix m = Matrix::concat(shownPlacement(*m_wmSettings, box,
                                            qx::pdfcore::pageDictionary(*pdf, page->GetPageIndex()),
                                            kPlaceRotate | kPlaceScale | kPlaceAlign),
            page->GetPageMatrix(true));
        m_loader->SetRect(box);
        m_loader->Draw(m, m_wmSettings->opacity, device);
    } catch (...) {}
}
