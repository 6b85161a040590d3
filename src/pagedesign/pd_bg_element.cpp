/*
 * Puts a background, either a flat colour or an imported file, on pages as a marked form object,
 * replaces it on update, and paints the same background over the live preview. A template form is
 * built once per file source, or once per page size for a colour, and cloned for each page. An
 * update runs BeginUpdate, then UpdatePage for the pages, then EndUpdate: the first decides which
 * templates may be reused, the last refreshes their stored settings and drops them. Finding an
 * existing background fills the settings and the template that this sequence relies on.
 */
#include "pagedesign/pd_bg_element.h"

#include "host/pe_document.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_page_content.h"
#include "pagedesign/pd_preview_page.h"
#include "pagedesign/pd_settings.h"
#include "pagedesign/pd_undo.h"
#include "pdfcore/image_bitmap.h"
#include "pdfcore/object_copier.h"
#include "pdfcore/page.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// Tags both the form and its artifact mark, while the constant below names the layer. Existing
// backgrounds are recognised by these names, so changing either one would make those already saved
// in documents unrecognisable.
const QByteArray kPrivateName = QByteArrayLiteral("Background");
const QString kGroupName = QStringLiteral("Background");

bool nearBox(const Rect& a, const Rect& b)
{
    return std::fabs(a.x0 - b.x0) <= 0.0001f && std::fabs(a.x1 - b.x1) <= 0.0001f &&
        std::fabs(a.y0 - b.y0) <= 0.0001f && std::fabs(a.y1 - b.y1) <= 0.0001f;
}

// Writes the lower left corner before the upper right one, the usual order of a PDF rectangle.
// RectKey uses a different order, so the two are not interchangeable.
Object boxArray(const qx::pdfcore::Document& doc, const Rect& r)
{
    Object array = Object::newArray(doc, 4);
    for (float v : {r.x0, r.y0, r.x1, r.y1})
        array.append(Object::real(v));
    return array;
}

// Two objects can refer to one form through different handles, so the object number decides when
// the handles differ. Numbers of 0 are excluded, otherwise two unrelated direct objects would
// count as the same form.
bool sameForm(const qx::pdfcore::FormObject* a, const qx::pdfcore::FormObject* b)
{
    if (!a || !b)
        return false;
    if (a->form == b->form)
        return true;
    return a->form.objectNumber() > 0 && a->form.objectNumber() == b->form.objectNumber();
}

// Returns null when the copy is not a form. The cast is checked before release, so in that case
// the unique_ptr still deletes the copy; after release the returned pointer is the sole owner.
std::unique_ptr<qx::pdfcore::FormObject> cloneForm(const qx::pdfcore::PageObject& object)
{
    std::unique_ptr<qx::pdfcore::PageObject> copy = qx::pagedesign::CloneWithArtifactMark(object);
    auto* form = dynamic_cast<qx::pdfcore::FormObject*>(copy.get());
    if (!form)
        return nullptr;
    copy.release();
    return std::unique_ptr<qx::pdfcore::FormObject>(form);
}

}  // namespace

namespace qx::pagedesign {

// The form's objects drawn inside its box on a page of a scratch document.
qx::pdfcore::Bitmap RenderObjectsToBitmap(const qx::pdfcore::FormObject& form)
{
    // Failure of any kind ends in a null bitmap, which OnFoundPageObject takes as having no
    // picture to show.
    try {
        const Rect box = form.bbox;
        if (box.isEmpty())
            return {};
        qx::pdfcore::Document scratch = qx::pdfcore::Document::createBlank();
        // The page gets the form's own box, so the content stream needs no matrix: a form spanning
        // 100 to 300 is drawn on a page spanning 100 to 300.
        qx::pdfcore::insertBlankPage(scratch, 0, box);
        qx::pdfcore::ObjectCopier copier(scratch);
        Object copy = copier.copy(form.form);
        if (copy.isNull())
            return {};
        // Without its optional content entry the copy is drawn whatever the state of its layer, so
        // a hidden background still yields a picture.
        copy.remove("OC");
        Object page = qx::pdfcore::pageDictionary(scratch, 0);
        Object resources = Object::newDictionary(scratch);
        Object xobjects = Object::newDictionary(scratch);
        xobjects.set("X0", copy);
        resources.set("XObject", xobjects);
        page.set("Resources", resources);
        page.set("Contents", Object::newStream(scratch, "/X0 Do"));
        return qx::pagedesign::RenderPageToBitmap(scratch, 0, 0, 0);
    } catch (...) {
        return {};
    }
}

// Keeps just the size of the rotated page box and moves its corner to 0,0. Pages of equal size but
// different origin therefore share one colour form: a box from 10,10 to 622,802 gives 0,0,612,792.
Rect ColourBox(const Object& page)
{
    Rect rotated;
    GetRotatedPageBox(page, rotated);
    return {0, 0, std::fabs(rotated.x1 - rotated.x0), std::fabs(rotated.y1 - rotated.y0)};
}

// Returns the matrix from the content's space to the page's own space. Matrices are joined in the
// order they apply: unit correction, placement on the displayed page, then the turn back.
Matrix BackgroundPlacement(
    const _tagPDE_PD_BGSETTINGS& settings, const Rect& contentBox, const Object& page)
{
    const Rect box = qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop);
    const int turn = qx::pdfcore::pageRotationOf(page);
    // An absolute scale is in points as the page is shown: the content is first brought to the
    // page's own unit.
    const float unit = GetUserUnit(&page);
    // With a user unit of 2, content 200 wide becomes 100 page units, which is displayed as 200
    // points. A unit of 0 or less leaves the content unscaled instead of dividing by it.
    const Matrix pre = unit > 0 ? Matrix::scale(1 / unit, 1 / unit) : Matrix();
    const Rect content = pre.map(contentBox);
    Matrix m;
    if (turn == 0)
        return Matrix::concat(pre, settings.GetPlacementMatrix(m, content, page));
    // Placed on the page as displayed, then turned back into the page's own space.
    const bool quarter = turn == 90 || turn == 270;
    // The displayed page starts at 0,0 and swaps its sides on a quarter turn: a 612 by 792 page
    // turned by 90 is placed on as 792 by 612.
    const Rect shown {
        0, 0, quarter ? box.height() : box.width(), quarter ? box.width() : box.height()};
    settings.GetPlacementMatrixOnBox(m, content, shown);
    Matrix back;
    // Each matrix sends the displayed lower left corner to the page corner that appears there. For
    // a 612 by 792 page at 90, the point 0,0 goes to 612,0 and 792,612 goes to 0,792. The last
    // branch serves 270, so the rotation must already be one of 0, 90, 180 or 270.
    if (turn == 90)
        back = {0, 1, -1, 0, box.x1, box.y0};
    else if (turn == 180)
        back = {-1, 0, 0, -1, box.x1, box.y1};
    else
        back = {0, -1, 1, 0, box.x0, box.y1};
    return Matrix::concat(Matrix::concat(pre, m), back);
}

}  // namespace qx::pagedesign

// ---- element ----

CPDE_PD_BackgroundElement::CPDE_PD_BackgroundElement(
    IPDE_PEDocument* document, CPDE_PD_UIMgr* owner)
    : CPDE_PDArtElement(document, &m_bgSettings, owner)
    , m_bgSettings(owner ? owner->GetModule() : nullptr)
{}

CPDE_PD_BackgroundElement::~CPDE_PD_BackgroundElement() = default;

bool CPDE_PD_BackgroundElement::IsOwnPageObject(const qx::pdfcore::PageObject* object)
{
    return IsElementFormObject(object, kPrivateName);
}

// Adds nothing and reports 0. Backgrounds reach a page through AddToPage and UpdatePage, which
// also record the undo steps.
int CPDE_PD_BackgroundElement::AddToCorePage(
    CPDE_PDPageContent* page, int pageIndex, CPE_CoreAnnotList* annots)
{
    (void)page;
    (void)pageIndex;
    (void)annots;
    return 0;
}

// The templates carry the source and settings of the session that ends. If they stayed,
// BuildPageObject would clone them again instead of building from the new settings.
void CPDE_PD_BackgroundElement::EndSession()
{
    CPDE_PDArtElement::EndSession();
    m_currentImage.reset();
    m_colourForms.clear();
}

// m_oc may hold either a membership dictionary that points to the group or the group itself. The
// first form is tried before the second, and the second must also bear the layer's name; otherwise
// the result is null.
Object CPDE_PD_BackgroundElement::GetGroup() const
{
    const Object ocgs = m_oc.get("OCGs");
    if (ocgs.isDictionary())
        return ocgs;
    if (m_oc.isDictionary() && m_oc.get("Name").toText() == kGroupName)
        return m_oc;
    return {};
}

// Writes the two visibility flags into the group's Usage dictionary, and does nothing if there is
// none. With recordChange, a result of 0 is raised to 1 on a real change, and a non-zero result is
// left alone.
void CPDE_PD_BackgroundElement::setUsage(const Object& group, bool recordChange, int* result)
{
    Object usage = group.get("Usage");
    if (!usage.isDictionary())
        return;
    auto state = [&](const char* event, const char* key, bool on) {
        Object dict = usage.get(event);
        if (!dict.isDictionary()) {
            dict = Object::newDictionary(group.document());
            usage.set(event, dict);
        }
        const char* value = on ? "ON" : "OFF";
        // A state that already has the wanted value returns here, so an update that changes
        // nothing does not report a change.
        if (dict.get(key).isName(value))
            return;
        dict.set(key, Object::name(value));
        if (recordChange && result && *result == 0)
            *result = 1;
    };
    state("Print", "PrintState", m_bgSettings.onPrint != 0);
    state("View", "ViewState", m_bgSettings.onScreen != 0);
}

// Has to run before the pages are filled, so that m_oc is set when newForm attaches the layer to
// the forms. Usage is written without change tracking because the group itself is new. If no group
// can be made, m_oc stays as it was.
void CPDE_PD_BackgroundElement::BeginAdd()
{
    const Object group = CreateOCG(kGroupName, 1);
    if (group.isNull())
        return;
    m_oc = CreateOCMD(group);
    RegisterOCG(group);
    setUsage(group, false, nullptr);
}

// Makes a form with the layer attached and the current settings linked to it, but no content. The
// caller must still supply the box and the objects. Returns null if the form cannot be created.
std::unique_ptr<qx::pdfcore::FormObject> CPDE_PD_BackgroundElement::newForm(Rect* box)
{
    (void)box;
    std::unique_ptr<qx::pdfcore::FormObject> form = CreateElementForm(kPrivateName, AttachOC());
    if (!form)
        return nullptr;
    const Object settings = CreateSettingsStream();
    WriteSettings(settings);
    LinkSettings(form.get(), settings);
    return form;
}

// Map key for a colour form's box, printed with six decimals so that equal sizes give equal text.
// A 612 by 792 page gives [0.000000,792.000000,612.000000,0.000000].
QByteArray CPDE_PD_BackgroundElement::RectKey(const Rect& r)
{
    char text[160];
    std::snprintf(
        text, sizeof text, "[%f,%f,%f,%f]", double(r.x0), double(r.y1), double(r.x1), double(r.y0));
    return QByteArray(text);
}

// Sets the box both in the dictionary and in the parsed form, as later code compares the parsed
// one while the file keeps the other.
void CPDE_PD_BackgroundElement::FillColourForm(
    qx::pdfcore::FormObject& form, const Rect& rect, std::uint32_t color)
{
    const qx::pdfcore::Document doc = form.form.document();
    form.form.set("BBox", boxArray(doc, rect));
    form.bbox = rect;
    auto path = std::make_unique<qx::pdfcore::PathObject>();
    qx::pdfcore::PathSegment segment;
    segment.kind = qx::pdfcore::PathSegment::Rectangle;
    segment.p[0] = {rect.x0, rect.y0};
    // The second point of a rectangle segment is its width and height, not the opposite corner.
    segment.p[1] = {rect.width(), rect.height()};
    path->path.segments.push_back(segment);
    path->fill = qx::pdfcore::PathObject::NonZero;
    path->stroke = false;
    // The lowest byte is red: 0x0080FF gives 1, about 0.502 and 0. IsCurrentBackground reverses
    // this step, so the two must use the same byte order.
    path->color.fill.components = {float(color & 0xff) / 255, float((color >> 8) & 0xff) / 255,
        float((color >> 16) & 0xff) / 255};
    form.content.resources = form.form.get("Resources");
    form.content.objects().push_back(std::move(path));
    // Must come last, since it writes the object list and resources set above into the form; until
    // then the rectangle exists only in the parsed content.
    qx::pdfcore::writeFormObjects(doc, form.form, form.content);
}

// Clones the matching template, places it and inserts it into the page's object list. Returns its
// index there, or -1 on failure, in which case the list has not been touched. The pointer in out
// is not owned by the caller; the list owns the object.
int CPDE_PD_BackgroundElement::BuildPageObject(
    CPDE_PDPageContent* page, qx::pdfcore::PageObject** out)
{
    if (out)
        *out = nullptr;
    if (!page || !page->Parse())
        return -1;
    const Object dict = page->Dictionary();
    const qx::pdfcore::Document& doc = page->Document();
    std::unique_ptr<qx::pdfcore::FormObject> object;
    Rect box;
    if (m_bgSettings.sourceType == 3) {
        // The import is done for the first page only, and later pages clone its result. After an
        // update with an unchanged source, the form found in the document already fills this
        // place.
        if (!m_currentImage) {
            m_currentImage = newForm(nullptr);
            if (!m_currentImage)
                return -1;
            // A source that does not import leaves an empty box: nothing is drawn.
            const Rect imported = ImportSourceIntoForm(*m_currentImage, m_bgSettings.source);
            m_currentImage->bbox = imported;
            m_currentImage->form.set("BBox", boxArray(doc, imported));
        }
        box = m_currentImage->bbox;
        object = cloneForm(*m_currentImage);
    } else {
        box = qx::pagedesign::ColourBox(dict);
        // Pages of the same size find the same key and share one template, so a document of 100
        // equal pages builds the colour form once.
        const QByteArray key = RectKey(box);
        auto it = m_colourForms.find(key);
        if (it == m_colourForms.end()) {
            std::unique_ptr<qx::pdfcore::FormObject> form = newForm(nullptr);
            if (!form)
                return -1;
            FillColourForm(*form, box, m_bgSettings.color);
            it = m_colourForms.emplace(key, std::move(form)).first;
        }
        object = cloneForm(*it->second);
    }
    if (!object)
        return -1;
    object->ctm = qx::pagedesign::BackgroundPlacement(m_bgSettings, box, dict);
    // The template may be a clone of an object found on a page, so its old graphics state is
    // cleared before the present opacity is applied.
    object->general = qx::pdfcore::GeneralState();
    object->general.fillAlpha = m_bgSettings.opacity;
    object->general.strokeAlpha = m_bgSettings.opacity;
    // Full opacity is the default and needs no graphics state. Below 1, one indirect dictionary is
    // shared by the pages and replaced only when the opacity differs from it by more than
    // 0.000001.
    if (m_bgSettings.opacity < 1) {
        if (m_alphaState.isNull() ||
            std::fabs(m_alphaState.get("ca").toReal() - m_bgSettings.opacity) > 1e-6) {
            Object state = Object::newDictionary(doc);
            state.set("Type", Object::name("ExtGState"));
            state.set("CA", Object::real(m_bgSettings.opacity));
            state.set("ca", Object::real(m_bgSettings.opacity));
            m_alphaState = Object::addIndirect(doc, state);
        }
        qx::pdfcore::ExtGStateUse use;
        use.name = "GS0";
        use.dictionary = m_alphaState;
        object->general.extGStates.push_back(use);
    }
    // The clone may bring marks along. Clearing them first leaves exactly one artifact mark, by
    // which a later update recognises the object.
    object->marks.clear();
    object->marks.push_back(ArtifactMark(doc, kPrivateName));
    // Taken before the move below, after which object is empty.
    qx::pdfcore::PageObject* raw = object.get();
    auto& objects = page->Objects().objects();
    int position = 0;
    // Objects are painted in list order, so the end of the list lies above the page and the front
    // lies behind it. On a page with 5 objects the result is 5 when on top, otherwise 0.
    if (m_bgSettings.onTop) {
        objects.push_back(std::move(object));
        position = int(objects.size()) - 1;
    } else {
        objects.insert(objects.begin(), std::move(object));
    }
    page->changed = true;
    if (out)
        *out = raw;
    return position;
}

int CPDE_PD_BackgroundElement::AddToPage(IPDE_PEPage* page)
{
    CPDE_PDPageContent* content = page ? GetPageContent(page) : nullptr;
    if (!content)
        return qx::pagedesign::kResultFailed;
    qx::pdfcore::PageObject* added = nullptr;
    if (BuildPageObject(content, &added) < 0 || !added)
        return qx::pagedesign::kResultFailed;
    // Created only after the insertion succeeded, so a failed page leaves no undo record. The undo
    // item takes the record over.
    auto* record = new CPDE_PDInsertUndoLisener(GetDocument(), page->GetPageIndex());
    record->RecordObject(content->Objects(), added);
    GetUndoItem(-1)->AddRecord(record);
    return qx::pagedesign::kResultDone;
}

// Compares only the kind of source and then its colour or path; a different opacity, scale or
// position does not count. With no found settings to compare, the source counts as changed, so
// nothing old is reused.
bool CPDE_PD_BackgroundElement::SourceChanged()
{
    const auto* found = dynamic_cast<const _tagPDE_PD_BGSETTINGS*>(GetFoundSettings());
    if (!found)
        return true;
    if (found->sourceType != m_bgSettings.sourceType)
        return true;
    if (m_bgSettings.sourceType == 0)
        return found->color != m_bgSettings.color;
    return found->source.path != m_bgSettings.source.path;
}

// Prepares the templates for the pages that follow. A changed source empties them, so
// BuildPageObject makes new forms. An unchanged file source keeps the form found earlier in
// m_currentImage, while a colour collects its forms from the pages.
void CPDE_PD_BackgroundElement::BeginUpdate()
{
    m_updating = 1;
    if (SourceChanged()) {
        m_currentImage.reset();
        m_colourForms.clear();
        return;
    }
    if (m_bgSettings.sourceType != 0)
        return;
    // Existing colour forms of the same page size are re-used.
    for (int i = 0; i < GetPageCount(); ++i) {
        IPDE_PEPage* page = GetDocument() ? GetDocument()->GetPage(i) : nullptr;
        CPDE_PDPageContent* content = page ? GetPageContent(page) : nullptr;
        if (!content)
            continue;
        const Rect box = qx::pagedesign::ColourBox(content->Dictionary());
        const QByteArray key = RectKey(box);
        // One form per page size is enough, so later pages of a known size are not searched.
        if (m_colourForms.count(key))
            continue;
        int position = 0;
        qx::pdfcore::PageObject* object = NextOwnPageObject(content, &position, false);
        auto* form = dynamic_cast<qx::pdfcore::FormObject*>(object);
        // A form whose box no longer fits its page, such as after the page was resized, is not
        // taken as a template; a new one is built for that size instead.
        if (form && nearBox(form->bbox, box))
            if (std::unique_ptr<qx::pdfcore::FormObject> copy = cloneForm(*form))
                m_colourForms.emplace(key, std::move(copy));
    }
}

// Tells whether an object on the page is the background now being edited. Layer and artifact mark
// must match first; then a file source is compared by form identity, and a colour by identity or,
// failing that, by content.
bool CPDE_PD_BackgroundElement::IsCurrentBackground(
    const qx::pdfcore::PageObject* object, CPDE_PDPageContent* page)
{
    const auto* form = dynamic_cast<const qx::pdfcore::FormObject*>(object);
    if (!form || !PageObjectMatchesOC(object))
        return false;
    bool marked = false;
    for (const qx::pdfcore::ContentMark& mark : form->marks)
        if (mark.tag == "Artifact" && mark.properties.get("Type").isName("Pagination") &&
            mark.properties.get("Subtype").isName("Background"))
            marked = true;
    if (!marked)
        return false;
    if (m_bgSettings.sourceType == 3)
        return sameForm(form, m_currentImage.get());
    const Rect box = qx::pagedesign::ColourBox(page->Dictionary());
    const auto it = m_colourForms.find(RectKey(box));
    if (it != m_colourForms.end() && sameForm(form, it->second.get()))
        return true;
    // A colour form that is not a cached template still qualifies if it holds exactly one object,
    // a path that fills the page box with a three component colour equal to the one in the
    // settings.
    if (form->content.count() >= 2 || !nearBox(form->bbox, box) || form->content.count() < 1)
        return false;
    const auto* path = dynamic_cast<const qx::pdfcore::PathObject*>(form->content.at(0));
    if (!path || !nearBox(path->bounds(), box) || path->color.fill.components.size() != 3)
        return false;
    std::uint32_t rgb = 0;
    // Rounding matters here: a component stored as 0.50196 gives 127.9998, which must become 128
    // again and not 127.
    for (int i = 0; i < 3; ++i)
        rgb |= std::uint32_t(std::lround(path->color.fill.components[size_t(i)] * 255)) << (8 * i);
    return rgb == m_bgSettings.color;
}

// Takes the element's objects off the page and leaves one newly built object. Each change is
// recorded in a pair, RecordBefore while the old state still stands and RecordAfter once the new
// one does, with null for a side that has no object.
int CPDE_PD_BackgroundElement::UpdatePage(IPDE_PEPage* page)
{
    CPDE_PDPageContent* content = page ? GetPageContent(page) : nullptr;
    if (!content || !content->Parse())
        return qx::pagedesign::kResultFailed;
    auto* record = new CPDE_PDUpdateUndoLisener(GetDocument(), page->GetPageIndex());
    qx::pdfcore::PageObjectList& list = content->Objects();
    qx::pdfcore::PageObject* added = nullptr;
    int position = 0;
    while (qx::pdfcore::PageObject* object = NextOwnPageObject(content, &position, false)) {
        const bool current = IsCurrentBackground(object, content);
        record->RecordBefore(list, object);
        // Removing the object moves the next one into its index, so position is not advanced and
        // the search goes on from the same place.
        qx::pagedesign::DetachFormObject(*content, position);
        if (!current) {
            record->RecordAfter(list, nullptr);
            continue;
        }
        BuildPageObject(content, &added);
        record->RecordAfter(list, added);
        // The search has to stop here, because the object just inserted belongs to the element too
        // and could be found and removed again.
        break;
    }
    // No object on the page was current, or there was none at all, so the new one is recorded as a
    // plain insertion.
    if (!added) {
        record->RecordBefore(list, nullptr);
        BuildPageObject(content, &added);
        record->RecordAfter(list, added);
    }
    // Any further object of the element goes.
    position = 0;
    while (qx::pdfcore::PageObject* object = NextOwnPageObject(content, &position, false)) {
        // Stepping over the new object is what lets this loop end, as the search would otherwise
        // return it again.
        if (object == added) {
            ++position;
            continue;
        }
        record->RecordBefore(list, object);
        qx::pagedesign::DetachFormObject(*content, position);
        record->RecordAfter(list, nullptr);
    }
    content->changed = true;
    GetUndoItem(-1)->AddRecord(record);
    return qx::pagedesign::kResultDone;
}

// Finishes the update and returns whether anything counts as changed. With arg 0 that is always
// so; with another arg it depends on whether the layer's visibility flags were altered.
bool CPDE_PD_BackgroundElement::EndUpdate(int arg)
{
    int result = arg == 0 ? 1 : 0;
    // Reused forms still link to the settings they were found with, so these are rewritten. A
    // changed source needs no such step, since newForm stored the current settings in the forms it
    // made.
    const bool keep = arg == 0 && !SourceChanged();
    auto resettle = [&](qx::pdfcore::FormObject* form) {
        // The dictionary is saved for undo before the new settings are linked into it; afterwards
        // the old link would be lost.
        PushFormDictUndo(form->form);
        const Object settings = CreateSettingsStream();
        WriteSettings(settings);
        LinkSettings(form, settings);
        TouchLastModified(form);
    };
    if (m_bgSettings.sourceType == 3) {
        if (keep && m_currentImage)
            resettle(m_currentImage.get());
        m_currentImage.reset();
    } else {
        if (keep && !m_colourForms.empty()) {
            for (auto& [key, form] : m_colourForms)
                resettle(form.get());
            result = 1;
        }
        m_colourForms.clear();
    }
    // The next opacity gets a dictionary of its own and does not reuse one from this update.
    m_alphaState = Object();
    const Object group = GetGroup();
    if (group.isDictionary()) {
        // Created before setUsage so that it can capture the group's earlier state. It is kept
        // only if the result is non-zero: with arg 1 and just onPrint switched, setUsage raises
        // the result to 1 and the record stays.
        auto* record = new CPDE_PDUpdateOCGUndoLisener(group);
        setUsage(group, true, &result);
        if (result != 0)
            GetUndoItem(-1)->AddRecord(record);
        else
            delete record;
    }
    return result != 0;
}

// Completes the settings read from an existing background: the kind of source, a picture for the
// preview, a valid scale and page range, and the layer. A source path equal to kCurrentImage
// stands for the picture embedded in the form, not for a file on disk.
void CPDE_PD_BackgroundElement::OnFoundPageObject(
    qx::pdfcore::PageObject* object, int position, CPDE_PDPageContent* page, void* context)
{
    auto* form = dynamic_cast<qx::pdfcore::FormObject*>(object);
    if (form && m_bgSettings.source.path == QLatin1String(qx::pagedesign::kCurrentImage)) {
        m_bgSettings.sourceType = 3;
        qx::pdfcore::Bitmap bitmap;
        // A form with a single image is decoded directly at the image's own size; anything else
        // has to be rendered to get a picture.
        if (FormHoldsSingleImage(form) == 1) {
            const auto* image = static_cast<const qx::pdfcore::ImageObject*>(form->content.at(0));
            try {
                // An image that cannot be decoded leaves the bitmap null, so the preview is not
                // notified, but the background itself can still be updated.
                bitmap = qx::pdfcore::loadImageBitmap(form->form.document(), image->xobject);
            } catch (...) {}
            m_bgSettings.source.kind = 1;
        } else {
            bitmap = qx::pagedesign::RenderObjectsToBitmap(*form);
            m_bgSettings.source.kind = 2;
        }
        // The kind must be set before this call, as the overlay reads it there. The context has to
        // be passed as an IPDE_PDFoundNotify pointer, because a cast from void performs no
        // adjustment from another type.
        if (context && !bitmap.isNull())
            static_cast<IPDE_PDFoundNotify*>(context)->OnFoundImage(bitmap);
        // Kept as the template, so an update that leaves the source alone reuses this form and
        // needs no original file.
        m_currentImage = cloneForm(*form);
    } else {
        m_bgSettings.sourceType = 0;
    }
    CPDE_PDArtElement::OnFoundPageObject(object, position, page, context);
    m_bgSettings.scale = std::clamp(m_bgSettings.scale, -1.0f, 1.0f);
    // A stored range that selects no page here is extended to the last one, counted from 0: 9 in a
    // document of 10 pages.
    if (!m_bgSettings.PageRangeSelectsAny(GetPageCount()))
        m_bgSettings.end = GetPageCount() - 1;
    // The group of the found background, or a new one.
    Object group;
    if (m_oc.isDictionary() && m_oc.get("Type").isName("OCMD") &&
        m_oc.get("OCGs").get("Name").toText() == kGroupName) {
        group = m_oc.get("OCGs");
    } else if (m_oc.isDictionary() && m_oc.get("Name").toText() == kGroupName) {
        group = m_oc;
    } else {
        // Neither shape holds a group with the expected name. A new group is put into the existing
        // membership dictionary, which keeps forms that refer to it attached; only without one is
        // a new dictionary made.
        group = CreateOCG(kGroupName, 1);
        if (m_oc.isDictionary())
            m_oc.set("OCGs", group);
        else
            m_oc = CreateOCMD(group);
    }
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf || group.isNull())
        return;
    try {
        // The group is fully registered when the automatic state entries for View, Print and
        // Export all list it. If reading them fails, the code goes on to register the group.
        const Object as = qx::pdfcore::catalog(*pdf).get("OCProperties").get("D").get("AS");
        int events = 0;
        for (const char* event : {"View", "Print", "Export"})
            for (int i = 0; i < as.size(); ++i) {
                const Object entry = as.at(i);
                if (!entry.get("Event").isName(event))
                    continue;
                const Object ocgs = entry.get("OCGs");
                bool holds = false;
                for (int k = 0; k < ocgs.size(); ++k)
                    holds = holds || ocgs.at(k).objectNumber() == group.objectNumber();
                if (holds) {
                    ++events;
                    // An event counts once even if several entries list the group, so 3 really
                    // means three different events.
                    break;
                }
            }
        if (events == 3)
            return;
    } catch (...) {}
    // The document is marked modified only when the registration reports true.
    if (RegisterOCG(group) && GetDocument())
        GetDocument()->SetModified();
}

// ---- overlay ----

CPDE_PDBackgroundView::~CPDE_PDBackgroundView() = default;

// The bitmap is attached to a new source object that replaces the previous one. The kind comes
// from the settings, with 1 as the value when none are connected.
void CPDE_PDBackgroundView::OnFoundImage(const qx::pdfcore::Bitmap& bitmap)
{
    auto source = std::make_unique<CPDE_PDSourceFile>();
    source->Attach(bitmap, settings ? settings->source.kind : 1);
    m_source = std::move(source);
}

// Loads the chosen file for the preview and returns false when the source is a colour, empty or
// the embedded picture. The new source replaces m_source only after a successful load, so a
// failure leaves the earlier preview and settings as they were.
bool CPDE_PDBackgroundView::LoadSource(CPDE_PageDesignModule* module, QWidget* parent)
{
    if (!settings || settings->sourceType != 3 || settings->source.path.isEmpty() ||
        settings->source.path == QLatin1String(qx::pagedesign::kCurrentImage))
        return false;
    auto source = std::make_unique<CPDE_PDSourceFile>();
    const int kind = source->Load(settings->source.path, module, parent);
    if (kind < 0)
        return false;
    m_source = std::move(source);
    settings->source.kind = kind;
    // The page chosen in the previous file means nothing in this one, so it starts from the first
    // page again.
    settings->source.pageIndex = 0;
    // The password goes into the settings because the element imports the source from them later,
    // separately from this preview object.
    if (kind == 2)
        settings->source.password = m_source->GetPassword();
    return true;
}

// The index is stored only if the source accepts the page, so settings and preview cannot drift
// apart on a rejected number.
void CPDE_PDBackgroundView::SetSourcePage(int pageIndex)
{
    if (m_source && m_source->SelectPage(pageIndex) && settings)
        settings->source.pageIndex = pageIndex;
}

// Paints the background for the page now previewed, with the matrix that BuildPageObject would
// give it, followed by the step to device space. It draws nothing outside the page range, at a
// scale near zero, or without an open document.
void CPDE_PDBackgroundView::PreDraw(QWidget* preview, QPainter* device)
{
    auto* control = dynamic_cast<CPDE_PD_DynamicPreview*>(preview);
    CPDE_PDPreviewPage* page = control ? control->GetPreviewPage() : nullptr;
    if (!settings || !page || !page->HasPage() || !device)
        return;
    if (!settings->PageRangeContains(page->GetPageIndex()) || std::fabs(settings->scale) <= 0.001f)
        return;
    if (!document || !document->isOpen())
        return;
    Object dict;
    try {
        dict = qx::pdfcore::pageDictionary(*document, page->GetPageIndex());
    } catch (...) {
        return;
    }
    const Matrix toDevice = page->GetPageMatrix(true);
    if (settings->sourceType != 3) {
        const Rect box = qx::pagedesign::ColourBox(dict);
        const Matrix m =
            Matrix::concat(qx::pagedesign::BackgroundPlacement(*settings, box, dict), toDevice);
        const std::uint32_t c = settings->color;
        // The same byte order as in FillColourForm, with opacity turned into alpha by cutting off
        // the fraction: 0.5 gives 127.
        QColor colour(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff),
            int(settings->opacity * 255));
        QPainterPath path;
        // The rectangle stays in the form's own space, starting at 0,0; scale, rotation and
        // position come from the matrix alone.
        path.addRect(QRectF(0, 0, box.width(), box.height()));
        device->save();
        // The last argument combines the matrix with the painter's present transform instead of
        // replacing it, and save and restore keep it from affecting later drawing.
        device->setTransform(QTransform(m.a, m.b, m.c, m.d, m.e, m.f), true);
        device->setPen(Qt::NoPen);
        device->fillPath(path, colour);
        device->restore();
        return;
    }
    if (!m_source || m_source->GetBitmap().isNull())
        return;
    // The source's width and height serve as the content box, in place of the form box used when
    // the page object is built.
    const Rect box {0, 0, float(m_source->GetWidth()), float(m_source->GetHeight())};
    const Matrix m =
        Matrix::concat(qx::pagedesign::BackgroundPlacement(*settings, box, dict), toDevice);
    m_source->SetRect(box);
    m_source->Draw(m, settings->opacity, device);
}
