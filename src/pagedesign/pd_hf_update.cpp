// The header/footer's in-place update: a box object whose text is unchanged stays on its page
// and is only moved behind the last object or placed again, a page-independent box keeps its
// form XObject, and objects of the kind under another optional-content group are removed.
#include "pagedesign/pd_hf_element.h"

#include "document/annot.h"
#include "document/core_annot.h"
#include "host/pe_document.h"
#include "pagedesign/pd_page_content.h"
#include "pagedesign/pd_undo.h"
#include "pdfcore/number_format.h"

#include <cmath>
#include <set>

using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// Largest gap at which two coordinates, or the font sizes in FontChanged, still count as equal.
constexpr float kTolerance = 0.0001f;

// Equal within the tolerance, or as the content stream writes them.
bool near(float a, float b)
{
    return std::fabs(a - b) <= kTolerance ||
        qx::pdfcore::formatFloat(a) == qx::pdfcore::formatFloat(b);
}

bool sameMatrix(const Matrix& m, const Matrix& n)
{
    return near(m.a, n.a) && near(m.b, n.b) && near(m.c, n.c) && near(m.d, n.d) && near(m.e, n.e) &&
        near(m.f, n.f);
}

bool sameRect(const Rect& r, const Rect& s)
{
    return near(r.x0, s.x0) && near(r.y0, s.y0) && near(r.x1, s.x1) && near(r.y1, s.y1);
}

// Sorts the corners, since a PDF rectangle may name any two opposite ones; unsorted, the same
// rectangle written the other way round would look changed to sameRect. A missing or short array
// gives a default Rect.
Rect rectOf(const Object& array)
{
    if (!array.isArray() || array.size() < 4)
        return {};
    Rect r {float(array.at(0).toReal()), float(array.at(1).toReal()), float(array.at(2).toReal()),
        float(array.at(3).toReal())};
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

// A missing or short array gives the default Matrix, the value reshrinkContent also takes to mean
// no change.
Matrix matrixOf(const Object& array)
{
    if (!array.isArray() || array.size() < 6)
        return {};
    return {float(array.at(0).toReal()), float(array.at(1).toReal()), float(array.at(2).toReal()),
        float(array.at(3).toReal()), float(array.at(4).toReal()), float(array.at(5).toReal())};
}

Object rectArray(const qx::pdfcore::Document& doc, const Rect& r)
{
    Object a = Object::newArray(doc, 4);
    for (float v : {r.x0, r.y0, r.x1, r.y1})
        a.append(Object::real(v));
    return a;
}

Object matrixArray(const qx::pdfcore::Document& doc, const Matrix& m)
{
    Object a = Object::newArray(doc, 6);
    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f})
        a.append(Object::real(v));
    return a;
}

// The Contents of the object's Artifact property list; false without that list.
bool artifactContents(const qx::pdfcore::PageObject* object, QByteArray& out, bool& hasContents)
{
    // Together with the return value this separates three cases: no Artifact list, a list without
    // Contents, and a list with it. BeginUpdate asks for no rebuild in the first case only. The
    // first Artifact mark with a dictionary decides; later ones are not read.
    hasContents = false;
    if (!object)
        return false;
    for (const qx::pdfcore::ContentMark& mark : object->marks)
        if (mark.tag == "Artifact" && mark.properties.isDictionary()) {
            hasContents = mark.properties.contains("Contents");
            out = hasContents ? mark.properties.get("Contents").toBytes() : QByteArray();
            return true;
        }
    return false;
}

// The expanded text is converted to the local 8-bit encoding before comparing, as in BeginUpdate.
// A list without Contents is unequal even to an empty text.
bool contentsEqual(const qx::pdfcore::PageObject* object, const QString& expanded)
{
    QByteArray contents;
    bool has = false;
    return artifactContents(object, contents, has) && has && contents == expanded.toLocal8Bit();
}

// A box appearance's content placed anew by an update, both ways.
class AppearanceContentRecord : public CPDE_PDUndoLisener {
public:
    AppearanceContentRecord(Object stream, QByteArray before, QByteArray after)
        : m_stream(std::move(stream))
        , m_before(std::move(before))
        , m_after(std::move(after))
    {}
    void Undo(CPDE_PDUndoContext&) override { write(m_before); }
    void Redo(CPDE_PDUndoContext&) override { write(m_after); }

private:
    // Both versions are decoded bytes and so are written without encoding. An exception is
    // swallowed here, so it does not break off the undo or redo that called.
    void write(const QByteArray& content)
    {
        try {
            m_stream.writeStream(content, qx::pdfcore::StreamEncoding::None);
        } catch (...) {}
    }
    Object m_stream;
    QByteArray m_before, m_after;
};

// The object number of the dictionary serves as identity because UpdateAnnotGeometry may replace
// the CReader_Annot itself. 0 means there is no core annotation to ask.
int annotNumber(CReader_Annot* annot)
{
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    return core ? core->dictionary().objectNumber() : 0;
}

}  // namespace

// True means that no existing box form can be used again. Margins and font embedding are not
// looked at here, though Equals sees them. Without found settings there is nothing to compare, so
// the answer is true.
bool CPDE_PDHeaderFooterElement::FontChanged()
{
    auto* found = dynamic_cast<_tagPDE_PD_HAFSETTINGS*>(GetFoundSettings());
    if (!found)
        return true;
    const _tagPDE_PD_HAFSETTINGS& s = m_hfSettings;
    return s.color != found->color || s.fontName != found->fontName ||
        std::fabs(s.fontSize - found->fontSize) > kTolerance ||
        (s.underline != 0) != (found->underline != 0);
}

// Runs before the pages are updated and leaves a slot filled only if its form can serve again as
// it is. m_rebuild, once set, makes updatePageContent and updateFixedPrint replace the boxes they
// find instead of keeping them.
void CPDE_PDHeaderFooterElement::BeginUpdate()
{
    m_keptForms.fill(false);
    auto* found = dynamic_cast<_tagPDE_PD_HAFSETTINGS*>(GetFoundSettings());
    // Font and color apply to all six boxes, so every form is dropped at once.
    if (!found || FontChanged()) {
        for (auto& slot : m_boxForms)
            slot.reset();
        m_rebuild = 1;
        return;
    }
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
        std::unique_ptr<qx::pdfcore::FormObject>& slot = m_boxForms[size_t(i)];
        if (!slot)
            continue;
        const QString& n = m_hfSettings.GetBoxText(i);
        const QString& o = found->GetBoxText(i);
        if (n != o) {
            slot.reset();
            m_rebuild = 1;
            continue;
        }
        // One form cannot serve pages whose text differs. The settings have not changed by this,
        // so no rebuild is asked for.
        if (qx::pagedesign::HasPageMacro(n)) {
            slot.reset();
            continue;
        }
        QByteArray contents;
        bool has = false;
        if (!artifactContents(slot.get(), contents, has)) {
            slot.reset();
            continue;
        }
        // The box text is equal, but a date in it may expand differently now: a form made the day
        // before holds the old date, so it is dropped and a rebuild is due. The page index and
        // count are mere fillers, as HasPageMacro found no macro that needs them.
        if (has && contents == m_hfSettings.ExpandMacros(n, -1, 0, false).toLocal8Bit()) {
            m_keptForms[size_t(i)] = true;
        } else {
            slot.reset();
            m_rebuild = 1;
        }
    }
    // Catches changes that the tests above do not cover, such as new margins.
    if (!m_rebuild)
        m_rebuild = m_hfSettings.Equals(found) ? 0 : 1;
}

// Adjusts the rest of the page when shrinking is switched on, switched off or changed. Returns
// false if neither the old nor the new settings shrink, if the page cannot be parsed, or if the
// two matrices cancel out.
bool CPDE_PDHeaderFooterElement::reshrinkContent(CPDE_PDPageContent* page)
{
    auto* found = dynamic_cast<_tagPDE_PD_HAFSETTINGS*>(GetFoundSettings());
    if (!page || !page->Parse() || (!m_hfSettings.shrink && !(found && found->shrink)))
        return false;
    const Object dict = page->Dictionary();
    // Only the change from the shrink the page already has to the new one.
    const Matrix before = found && found->shrink ? GetShrinkMatrix(*found, dict) : Matrix();
    const Matrix after = m_hfSettings.shrink ? GetShrinkMatrix(m_hfSettings, dict) : Matrix();
    // Takes back the old shrink, then applies the new one. With plain scales of 0.9 before and 0.8
    // now the change is 0.8 / 0.9, about 0.889; applying 0.8 on top would leave the content at
    // 0.72.
    const Matrix change = Matrix::concat(before.inverted(), after);
    if (sameMatrix(change, Matrix()))
        return false;
    // The element's own objects are skipped, since updatePageContent gives them a matrix of their
    // own.
    for (auto& object : page->Objects().objects())
        if (!IsOwnPageObject(object.get()))
            object->transform(change);
    page->changed = true;
    return true;
}

int CPDE_PDHeaderFooterElement::UpdatePage(IPDE_PEPage* page)
{
    CPDE_PDPageContent* content = GetPageContent(page);
    if (!content)
        return qx::pagedesign::kResultNone;
    const bool shrunk = reshrinkContent(content);
    int first = 0, second = 0;
    // Fixed print holds the boxes as annotations, the other mode as page objects. Each branch also
    // removes the kind it does not use, so switching the mode does not leave both on the page.
    if (m_hfSettings.fixedPrint) {
        first = CPDE_PDArtElement::RemoveFromPage(page);
        second = updateFixedPrint(page);
    } else {
        first = updatePageContent(page);
        second = RemoveOwnAnnots(page);
    }
    return shrunk || first == qx::pagedesign::kResultDone || second == qx::pagedesign::kResultDone
        ? qx::pagedesign::kResultDone
        : qx::pagedesign::kResultNone;
}

int CPDE_PDHeaderFooterElement::RemoveStalePageObjects(
    CPDE_PDPageContent* page, CPDE_PDUpdateUndoLisener* record)
{
    // Without an optional-content group of its own, the element has nothing to tell stale objects
    // by, so none are removed.
    if (!page || m_oc.isNull())
        return 0;
    const int ocNumber = m_oc.objectNumber();
    bool removed = false;
    int position = 0;
    while (qx::pdfcore::PageObject* object = NextOwnPageObject(page, &position, false)) {
        const auto* form = dynamic_cast<const qx::pdfcore::FormObject*>(object);
        const Object oc = form ? form->form.get("OC") : Object();
        // A group that is an indirect object is recognized by its number; for a direct one
        // PageObjectMatchesOC has to compare. An object of this kind that is not a form or has no
        // OC entry counts as stale.
        const bool own = !oc.isNull() &&
            (ocNumber > 0 ? oc.objectNumber() == ocNumber : PageObjectMatchesOC(object));
        if (own) {
            ++position;
            continue;
        }
        // Has to happen while the object still exists, because the erase below destroys it.
        if (record)
            record->RecordBefore(page->Objects(), object);
        auto& objects = page->Objects().objects();
        // position is not advanced afterwards, since the next object has moved into it.
        objects.erase(objects.begin() + position);
        if (record)
            record->RecordAfter(page->Objects(), nullptr);
        page->changed = true;
        removed = true;
    }
    return removed ? 1 : 0;
}

// Does for annotations what RemoveStalePageObjects does for page objects, with one undo record
// each, taken before the deletion. i advances only past annotations that stay.
int CPDE_PDHeaderFooterElement::RemoveStaleAnnots(IPDE_PEPage* page)
{
    if (!page)
        return 0;
    bool removed = false;
    int i = 0;
    while (i < page->CountAnnots()) {
        CReader_Annot* annot = page->GetAnnot(i);
        CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
        if (!annot || !core || !IsOwnAnnot(annot) || AnnotMatchesOC(core->dictionary())) {
            ++i;
            continue;
        }
        auto* record = new CPDE_PDAnnotUpdateUndoLisener(page);
        record->RecordBefore(i, true);
        record->RecordAfter(-1);
        GetUndoItem(-1)->AddRecord(record);
        page->DeleteAnnot(annot);
        removed = true;
    }
    return removed ? 1 : 0;
}

// Pairs boxes with the objects on the page by order: each box that had text takes the next own
// object not yet placed. This works only while the objects lie in box order, which moving them to
// the end one after another preserves. Each box is then kept, moved, replaced, added or removed,
// all in one undo record.
int CPDE_PDHeaderFooterElement::updatePageContent(IPDE_PEPage* page)
{
    CPDE_PDPageContent* content = GetPageContent(page);
    auto* found = dynamic_cast<_tagPDE_PD_HAFSETTINGS*>(GetFoundSettings());
    if (!content || !found)
        return qx::pagedesign::kResultNone;
    const int index = page->GetPageIndex();
    auto* record = new CPDE_PDUpdateUndoLisener(GetDocument(), index);
    bool changed = RemoveStalePageObjects(content, record) != 0;
    // On a cancel the stale objects stay removed, so their record still goes to the undo item; a
    // record without changes is deleted.
    if (PumpProgress()) {
        if (changed) {
            content->changed = true;
            GetUndoItem(-1)->AddRecord(record);
        } else {
            delete record;
        }
        return qx::pagedesign::kResultCancelled;
    }
    const Object dict = content->Dictionary();
    const int pageCount = GetPageCount();
    // Objects this update moved or placed are never matched again on this page.
    std::set<const qx::pdfcore::PageObject*> placed;
    auto nextFound = [&](int& cursor) -> qx::pdfcore::PageObject* {
        // Placed objects are stepped over, so one that was moved to the end is not taken for a
        // later box.
        while (cursor >= 0) {
            qx::pdfcore::PageObject* object = NextOwnPageObject(content, &cursor, false);
            if (!object || !placed.count(object))
                return object;
            ++cursor;
        }
        return nullptr;
    };
    int cursor = 0;
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
        const QString& n = m_hfSettings.GetBoxText(i);
        const QString& o = found->GetBoxText(i);
        // Old boxes in fixed print were annotations, so there is no page object to remove for one
        // that is now empty.
        if (n.isEmpty() && (o.isEmpty() || found->fixedPrint))
            continue;
        qx::pdfcore::PageObject* object = nullptr;
        if (!o.isEmpty() && cursor >= 0)
            object = nextFound(cursor);
        auto& objects = content->Objects().objects();
        if (object && !m_rebuild) {
            // A dry run keeps this comparison from touching the Bates counters. The text can
            // differ even without a rebuild, for example "1 of 9" after a page was added.
            const QString expanded = m_hfSettings.ExpandMacros(n, index, pageCount, true);
            if (contentsEqual(object, expanded)) {
                const Matrix wanted = GetBoxMatrix(m_hfSettings, MeasureBox(expanded), dict, i);
                const int at = qx::pagedesign::IndexOfObject(content->Objects(), object);
                // Moves the object to the end of the list, where it is painted last. From A, H0,
                // H1, B the first box gives A, H1, B, H0 and the second A, B, H0, H1, so the boxes
                // end on top and in order.
                if (at + 1 != int(objects.size())) {
                    record->RecordBefore(content->Objects(), object);
                    object->ctm = wanted;
                    // Ownership is moved out before the erase, so the object survives and the raw
                    // pointers in object and placed stay valid.
                    std::unique_ptr<qx::pdfcore::PageObject> held = std::move(objects[size_t(at)]);
                    objects.erase(objects.begin() + at);
                    objects.push_back(std::move(held));
                    record->RecordAfter(content->Objects(), object);
                    changed = true;
                    // The former successor has moved into the object's place.
                    cursor = at;
                } else {
                    // The object is already last, so only a different matrix is worth a record; a
                    // page where nothing differs stays untouched.
                    if (!sameMatrix(object->ctm, wanted)) {
                        record->RecordBefore(content->Objects(), object);
                        object->ctm = wanted;
                        record->RecordAfter(content->Objects(), object);
                        changed = true;
                    }
                    cursor = at + 1;
                }
                placed.insert(object);
                continue;
            }
        }
        // From here the box is replaced, added or removed. Each RecordBefore is followed by one
        // RecordAfter, with null for the side that has no object.
        if (object) {
            record->RecordBefore(content->Objects(), object);
            const int at = qx::pagedesign::IndexOfObject(content->Objects(), object);
            objects.erase(objects.begin() + at);
            cursor = at;
            changed = true;
        } else {
            record->RecordBefore(content->Objects(), nullptr);
        }
        if (n.isEmpty()) {
            record->RecordAfter(content->Objects(), nullptr);
            continue;
        }
        qx::pdfcore::PageObject* added = nullptr;
        // Passes the box text with its macros, not the dry-run expansion. A form that BeginUpdate
        // kept for this box comes in through the slot.
        AddBoxPageObject(n, i, content, index, &added, m_boxForms[size_t(i)]);
        record->RecordAfter(content->Objects(), added);
        if (added)
            placed.insert(added);
        changed = true;
    }
    if (!changed) {
        delete record;
        return qx::pagedesign::kResultNone;
    }
    content->changed = true;
    GetUndoItem(-1)->AddRecord(record);
    return qx::pagedesign::kResultDone;
}

// Follows updatePageContent, but for annotations and with one undo record per box. cursor is the
// index of the next found annotation. After a deletion it stays, since the next annotation has
// taken over that index.
int CPDE_PDHeaderFooterElement::updateFixedPrint(IPDE_PEPage* page)
{
    auto* found = dynamic_cast<_tagPDE_PD_HAFSETTINGS*>(GetFoundSettings());
    CPDE_PDPageContent* content = GetPageContent(page);
    if (!found || !content)
        return qx::pagedesign::kResultNone;
    bool changed = RemoveStaleAnnots(page) != 0;
    if (PumpProgress())
        return qx::pagedesign::kResultCancelled;
    const int index = page->GetPageIndex();
    const int pageCount = GetPageCount();
    std::set<int> placed;  // object numbers of the annotations this update moved or added
    int cursor = 0;
    // Index of the first annotation added in this run. Reaching it means that the found ones are
    // used up, and cursor then becomes -1 to end the search.
    int limit = -1;
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
        const QString& n = m_hfSettings.GetBoxText(i);
        const QString& o = found->GetBoxText(i);
        if (n.isEmpty() && o.isEmpty())
            continue;
        CReader_Annot* annot = nullptr;
        if (!o.isEmpty() && cursor >= 0) {
            for (;;) {
                annot = NextOwnAnnot(page, &cursor, false);
                if (!annot || !placed.count(annotNumber(annot)))
                    break;
                ++cursor;
            }
            if (annot && limit >= 0 && cursor >= limit) {
                cursor = -1;
                annot = nullptr;
            }
        }
        if (annot && !m_rebuild &&
            AnnotFormTextMatches(annot, page, m_hfSettings.ExpandMacros(n, index, pageCount, true),
                m_hfSettings.color, m_hfSettings.fontSize)) {
            auto* record = new CPDE_PDAnnotUpdateUndoLisener(page);
            record->RecordBefore(cursor, false);
            // UpdateAnnotGeometry sets at to the last index if it moves the annotation; comparing
            // it with before shows whether that happened.
            int at = cursor;
            const int before = at;
            if (UpdateAnnotGeometry(annot, i, page, at)) {
                record->RecordAfter(at);
                GetUndoItem(-1)->AddRecord(record);
                changed = true;
            } else {
                delete record;
            }
            // Read only after the call, because annot may now point to a newly made annotation.
            placed.insert(annotNumber(annot));
            // Moved to the end, the next annotation has come into its index.
            if (at == before)
                ++cursor;
            continue;
        }
        CPDE_PDAnnotUpdateUndoLisener* record = nullptr;
        // A box that had text gets its record here, with -1 if its annotation was not found. A box
        // without old text gets one further down, when its annotation is added.
        if (!o.isEmpty()) {
            record = new CPDE_PDAnnotUpdateUndoLisener(page);
            if (annot) {
                record->RecordBefore(cursor, true);
                page->DeleteAnnot(annot);
                changed = true;
            } else {
                record->RecordBefore(-1, true);
            }
        }
        if (!n.isEmpty()) {
            CReader_Annot* added = nullptr;
            const int at = AddBoxAnnot(n, i, page, &added, m_boxForms[size_t(i)]);
            if (limit == -1)
                limit = at;
            if (!record) {
                record = new CPDE_PDAnnotUpdateUndoLisener(page);
                record->RecordBefore(-1, true);
            }
            record->RecordAfter(at);
            if (added)
                placed.insert(annotNumber(added));
            changed = true;
        } else {
            // record cannot be null here: n is empty, so o is not, as boxes empty on both sides
            // were skipped at the top of the loop.
            record->RecordAfter(-1);
        }
        GetUndoItem(-1)->AddRecord(record);
    }
    if (!changed)
        return qx::pagedesign::kResultNone;
    content->changed = true;
    return qx::pagedesign::kResultDone;
}

bool CPDE_PDHeaderFooterElement::UpdateAnnotGeometry(
    CReader_Annot*& annot, int box, IPDE_PEPage* page, int& index)
{
    // Fits a kept annotation to the page: its Rect, the BBox and Matrix of the appearance, the
    // placement of the form, and last its position among the annotations. Values are compared
    // first and written only if they differ. annot and index are references because a move
    // replaces both.
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    CPDE_PDPageContent* content = GetPageContent(page);
    if (!core || !content)
        return false;
    Object dict = core->dictionary();
    Object normal = dict.get("AP").get("N");
    if (!normal.isStream())
        return false;
    bool changed = false;
    try {
        // The appearance's own objects, for this comparison only.
        const qx::pdfcore::PageObjectList list =
            qx::pdfcore::readContentObjects(normal.document(), normal, normal.get("Resources"));
        // The form with the text has to be the first object of the appearance. Its bbox is the
        // basis for the rectangles and matrices below.
        const auto* form = dynamic_cast<const qx::pdfcore::FormObject*>(list.at(0));
        if (!form)
            return false;
        const Rect textBox = form->bbox;
        const Object pageDict = content->Dictionary();
        const qx::pdfcore::Document& doc = content->Document();
        const Rect rect = GetFixedPrintRect(m_hfSettings, textBox, pageDict, box);
        if (!sameRect(rectOf(dict.get("Rect")), rect)) {
            dict.set("Rect", rectArray(doc, rect));
            changed = true;
        }
        Matrix apMatrix;
        const Rect apBox = GetAppearanceBox(textBox, pageDict, apMatrix);
        if (!sameRect(rectOf(normal.get("BBox")), apBox)) {
            normal.set("BBox", rectArray(doc, apBox));
            changed = true;
        }
        if (!sameMatrix(matrixOf(normal.get("Matrix")), apMatrix)) {
            normal.set("Matrix", matrixArray(doc, apMatrix));
            changed = true;
        }
        // A page of another size or turn places the form anew inside the appearance.
        const Matrix placement = GetPlacementMatrix(textBox, pageDict);
        if (!sameMatrix(placement, form->ctm)) {
            const Object xobjects = normal.get("Resources").get("XObject");
            // The appearance content calls the form by its resource name, so that name is found by
            // object number before new content is written. The content gets an undo record of its
            // own, apart from the annotation's.
            for (const std::string& name : xobjects.keys())
                if (xobjects.get(name).objectNumber() == form->form.objectNumber()) {
                    const QByteArray before = normal.readDecoded();
                    const QByteArray after = BoxAppearanceContent(placement, name);
                    normal.writeStream(after, qx::pdfcore::StreamEncoding::None);
                    GetUndoItem(-1)->AddRecord(new AppearanceContentRecord(normal, before, after));
                    break;
                }
            changed = true;
        }
    } catch (...) {
        // Reports what was already written before the failure, so the caller still records it. The
        // move to the end is skipped.
        return changed;
    }
    const int count = page->CountAnnots();
    // An annotation that is not last is deleted and appended from the same dictionary. With 5
    // annotations and index 2, index becomes 4, the last place once the count is back at 5.
    if (index + 1 != count) {
        index = count - 1;
        page->DeleteAnnot(annot);
        annot = page->AddAnnotDict(dict, -1);
        changed = true;
    }
    return changed;
}

// Brings the kept forms up to date if arg is 0 and the font is unchanged. The slots and marks are
// emptied whatever arg is, so no form is carried into the next update.
bool CPDE_PDHeaderFooterElement::EndUpdate(int arg)
{
    auto* found = dynamic_cast<_tagPDE_PD_HAFSETTINGS*>(GetFoundSettings());
    if (arg == 0 && found && !FontChanged()) {
        for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
            std::unique_ptr<qx::pdfcore::FormObject>& slot = m_boxForms[size_t(i)];
            // A filled slot is not enough; BeginUpdate must also have marked it after checking its
            // text.
            if (!slot || !m_keptForms[size_t(i)] ||
                m_hfSettings.GetBoxText(i) != found->GetBoxText(i))
                continue;
            // Comes before the form's settings link and modification time are changed, so undo can
            // return to the old dictionary.
            PushFormDictUndo(slot->form);
            // A kept form still refers to the settings it was made with, so it gets a new stream
            // when they have changed. Without a rebuild the settings are equal and the old stream
            // stays.
            if (m_rebuild) {
                const Object stream = CreateSettingsStream();
                WriteSettings(stream);
                LinkSettings(slot.get(), stream);
            }
            TouchLastModified(slot.get());
        }
    }
    for (auto& slot : m_boxForms)
        slot.reset();
    m_keptForms.fill(false);
    return arg == 0;
}
