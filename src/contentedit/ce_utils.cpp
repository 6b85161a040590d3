/*
 * Helpers that turn document data into what the paragraph editor and its format controls work
 * with, and that repaint what an edit has changed. The font routines derive a shown name and a
 * style from a font's info; the names carry an "(Embedded)" mark that later name matching looks
 * for. The geometry routines compare objects with the crop box in page space, while the repaint
 * routines convert to window pixels first. SpanLigatures rewrites an object list in place and
 * hands back pointers to the new text objects, which the list owns.
 */
#include "contentedit/ce_utils.h"

#include "annot/annot_module.h"
#include "document/core_annot.h"
#include "editing/undo.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/font.h"
#include "pdfcore/font_info.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "widgets/edit_ctrl.h"
#include "widgets/edit_keys.h"
#include "widgets/font_map.h"

#include <QComboBox>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

using qx::pdfcore::Rect;

namespace qx::contentedit {

// A key ends up as a control character or as a key code, not both. Ctrl+Z gives character 26 and
// leaves the code at 0; a plain Z gives -1 and goes on to the key code lookup.
EditKey EditKeyFromQt(unsigned key, bool ctrl)
{
    EditKey out;
    switch (key) {
    case Qt::Key_Backtab:
        out.character = 9;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        out.character = 13;
        break;
    case Qt::Key_Z:
        out.character = ctrl ? 26 : -1;
        break;
    default:
        out.character = PWL_ControlCharFromQt(key, ctrl);
        break;
    }
    if (out.character < 0)
        out.code = PWL_WidgetKeyFromQt(key);
    return out;
}

bool EditKey::deletes() const
{
    // Backspace arrives as character 8 and Delete as a key code, so both fields are tested.
    return code == PWL_VK_DELETE || character == 8;
}

// Makes one setup for each hit, in the order of the hits. With a null app or document `out` keeps
// its old content; otherwise that is replaced. A hit without a page still gets a setup, with null
// page, view, window and text page. The formatTools field is not filled here and stays null.
void BuildParaEditSetups(IPDE_App* app, IPDE_PEDocument* doc, void* systemHandler,
    IPDE_SysFont* systemFonts, int flag, const std::vector<CPDE_CE_ParaHit>& hits,
    std::vector<CPDE_CE_ParaEditSetup>& out)
{
    if (!doc || !app)
        return;
    out.clear();
    IPDE_DocView* view = doc->GetCurrentDocView();
    for (const CPDE_CE_ParaHit& hit : hits) {
        CPDE_CE_ParaEditSetup s;
        IPDE_PEPage* page = hit.page;
        s.pageView = page && view ? page->GetPageViewOfDocView(view) : nullptr;
        s.window = s.pageView ? s.pageView->GetWindow() : nullptr;
        s.page = page ? page->GetPDFPage() : nullptr;
        s.paragraph = hit.paragraph;
        s.systemHandler = systemHandler;
        s.app = app;
        s.pageBox = CorePageBox(page);
        s.systemFonts = systemFonts;
        s.document = doc;
        s.textPage = page ? doc->GetTextPage(page->GetPageIndex()) : nullptr;
        s.flag = flag;
        out.push_back(std::move(s));
    }
}

QByteArray FontDisplayName(const qx::pdfcore::PdfFont* font)
{
    if (!font)
        return {};
    const qx::pdfcore::PdfFontInfo info = qx::pdfcore::pdfFontInfo(*font);
    QByteArray name = QByteArray::fromStdString(info.baseName);
    // A standard font, or one that is neither embedded nor Type 3, keeps its bare name. An
    // embedded horizontal CID font with the base name "Song" becomes "Song+Horizontal(Embedded)".
    if (info.standard || !(info.type3 || info.embedded))
        return name;
    if (info.cid)
        name += info.vertical ? "+Vertical" : "+Horizontal";
    name += "(Embedded)";
    return name;
}

// Tests for the suffix that FontDisplayName adds, so it works on display names and not on the
// fonts themselves.
bool HasNoEmbeddedMark(const QByteArray& name)
{
    return !name.contains("(Embedded)");
}

void NormalizeFontFaceName(
    const QString& name, QString& out, IPDE_SysFont* systemFonts, bool bold, bool italic)
{
    // Without a system font list the family passes through unchanged.
    auto match = [&](const QString& family) {
        QString face;
        return systemFonts ? systemFonts->NormalizeFontName(face, family) : family;
    };
    // For a bold or italic request the style part is cut off before matching, so "Arial-BoldMT" is
    // looked up as "Arial". A name marked as embedded is matched whole.
    if ((bold || italic) && !name.contains(QLatin1String("(Embedded)"))) {
        QString family = name;
        bool cut = false;
        const int dash = family.indexOf(u'-');
        if (dash >= 0) {
            family = family.left(dash);
            cut = true;
        }
        const int comma = name.indexOf(u',');
        // A comma overrides the cut at the dash, because the family is taken again from the full
        // name: "Foo-Bar,Bold" gives "Foo-Bar", not "Foo".
        if (comma >= 0) {
            family = name.left(comma);
            cut = true;
        }
        out = match(cut ? family : name);
        // Cutting "Times-Roman" at its dash leaves "Times"; both spellings end as "Times Roman",
        // the alias GetBase14Alias gives too.
        if (out == QLatin1String("Times") || out == QLatin1String("Times-Roman"))
            out = QStringLiteral("Times Roman");
        return;
    }
    out = match(name);
}

// Matches by substring, so "Helvetica-Bold" gives "Helvetica". When the answer is false, `out` is
// left as it was.
bool GetBase14Alias(const QByteArray& name, QByteArray& out)
{
    // This must come before the "Courier" test, since "CourierNew" contains "Courier" and would
    // otherwise get its alias.
    if (name.contains("CourierNew") || name.contains("Courier New"))
        return false;
    if (name.contains("Courier")) {
        out = "Courier";
        return true;
    }
    if (name.contains("Helvetica")) {
        out = "Helvetica";
        return true;
    }
    if (name.contains("Symbol")) {
        out = "Symbol";
        return true;
    }
    // Rejected ahead of the "Times" test for the same reason as Courier New above.
    if (name.contains("TimesNewRoman") || name.contains("Times New Roman"))
        return false;
    if (name.contains("Times")) {
        out = "Times Roman";
        return true;
    }
    if (name.contains("ZapfDingbats")) {
        out = "ZapfDingbats";
        return true;
    }
    return false;
}

bool IsBoldFont(const qx::pdfcore::PdfFont* font)
{
    if (!font)
        return false;
    const qx::pdfcore::PdfFontInfo info = qx::pdfcore::pdfFontInfo(*font);
    if (info.programBold)
        return true;
    // The weight of a substitute counts only where the font is neither embedded nor Type 3; 700 is
    // the usual weight of bold.
    if (!info.embedded && !info.type3 && info.substituteWeight >= 700)
        return true;
    // The leading space matters: "Foo Bold" matches, "Foo-Bold" does not.
    return QByteArray::fromStdString(info.programName).contains(" Bold");
}

bool IsItalicFont(const qx::pdfcore::PdfFont* font)
{
    if (!font)
        return false;
    const qx::pdfcore::PdfFontInfo info = qx::pdfcore::pdfFontInfo(*font);
    // An angle of either sign counts as italic.
    return info.programItalic || info.italicAngle != 0;
}

// Returns the text's render mode, except that fill-and-stroke text (mode 2) whose stroke is 1/35
// of the font size is reported as 11, the value for simulated bold. At font size 14 a line width
// of 0.4 gives 0.4 * 35 = 14, hence 11; a width of 1 gives 35 and stays 2.
int GetTextRenderModeEx(const qx::pdfcore::TextObject* text)
{
    if (!text)
        return 0;
    const int mode = text->text.renderMode;
    if (mode != 2)
        return mode;
    float w = text->graph.lineWidth;
    const qx::pdfcore::Matrix& m = text->ctm;
    if (m.a != 1 || m.d != 1) {
        // The x of (w, 0) through (a, b, c, d, 0, 0).
        const float x = w * m.a;
        // A matrix turned by 90 degrees has a = 0 and would scale the width to nothing; the
        // unscaled width is kept then.
        if (std::fabs(x) >= 0.001f)
            w = x;
    }
    return std::fabs(w * 35 - text->text.fontSize) < 0.01f ? 11 : mode;
}

// The comparison is case-sensitive, and an unknown name leaves `code` unchanged, so the caller's
// initial value serves as the default.
void UnitCodeFromName(const QString& name, int& code)
{
    static const struct {
        const char* name;
        int code;
    } units[] = {{"pt", kUnitPoint}, {"inch", kUnitInch}, {"cm", kUnitCm}, {"pica", kUnitPica},
        {"mm", kUnitMm}};
    for (const auto& u : units)
        if (name == QLatin1String(u.name)) {
            code = u.code;
            return;
        }
}

Rect CorePageBox(IPDE_PEPage* page)
{
    CPE_CorePage* core = page ? page->GetPDFPage() : nullptr;
    if (!core)
        return {};
    return qx::pdfcore::pageBoxOf(core->dictionary(), qx::pdfcore::PageBox::Crop);
}

namespace {

bool intersects(const Rect& a, const Rect& b)
{
    return !a.intersected(b).isEmpty();
}

}  // namespace

// Answers true when nothing of the object can show, which includes a null object. `visible` is
// written only if the object has a clip that meets the page, and then even when the answer is
// true, so the caller must preset it.
bool IsObjectClippedAway(IPDE_PEPage* page, const qx::pdfcore::PageObject* object, Rect* visible)
{
    if (!object)
        return true;
    const Rect box = object->bounds();
    const Rect pageBox = CorePageBox(page);
    if (!intersects(box, pageBox)) {
        // An empty box meets nothing, so its edges are compared with the page box instead: a flat
        // one at y 50 from x 100 to 300 still counts as on a page of 612 by 792.
        if (!box.isEmpty())
            return true;
        const bool inside = box.x0 >= pageBox.x0 && box.y1 <= pageBox.y1 && box.y0 >= pageBox.y0 &&
            box.x1 <= pageBox.x1;
        if (!inside)
            return true;
    }
    if (object->clip.isNull())
        return false;
    const Rect clipBox = object->clip.bounds().intersected(pageBox);
    if (clipBox.isEmpty())
        return true;
    if (visible)
        *visible = clipBox;
    return clipBox.intersected(box).isEmpty();
}

// One page can be shown in several views, so each view that has a window is repainted, over its
// whole page area.
void InvalidatePageViews(IPDE_PEPage* page)
{
    if (!page)
        return;
    for (int i = 0; i < page->CountPageViews(); ++i) {
        IPDE_PageView* view = page->GetPageView(i);
        QWidget* window = view ? view->GetWindow() : nullptr;
        if (!window)
            continue;
        qx::pdfcore::IntRect r;
        view->GetPageRect(r);
        window->update(QRect(r.x0, r.y0, r.width(), r.height()));
    }
}

// Repaints the union of two page rectangles, such as an old and a new position, in one update. The
// result says that there was a view, not that a window was updated.
BOOL InvalidateRectPair(IPDE_PageView* view, const Rect& a, const Rect& b)
{
    if (!view)
        return 0;
    qx::pdfcore::IntRect da;
    qx::pdfcore::IntRect db;
    view->PageRectToDevice(a, &da);
    view->PageRectToDevice(b, &db);
    const QRect both = QRect(da.x0, da.y0, da.width(), da.height())
                           .united(QRect(db.x0, db.y0, db.width(), db.height()))
                           .adjusted(-5, -5, 5, 5);
    if (QWidget* window = view->GetWindow())
        window->update(both);
    return 1;
}

void DrawSelectionFrame(QPainter* dc, const QColor& color, const QRect& rect, bool handles)
{
    if (!dc)
        return;
    // The matching restore gives the caller its own pen and brush back.
    dc->save();
    dc->setPen(QPen(color, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    dc->setBrush(color);
    const int left = rect.left();
    const int top = rect.top();
    // QRect::right() is left + width - 1, so the edge is computed here: left 10 and width 20 give
    // 30, not 29. The same holds for the bottom.
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    const QPoint outline[] = {
        {left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
    dc->drawPolyline(outline, 5);
    if (handles) {
        dc->setBrush(Qt::white);
        const int middle = (top + bottom) / 2;
        const int centre = (left + right) / 2;
        const QPoint at[] = {{left, top}, {left, middle}, {left, bottom}, {centre, bottom},
            {right, bottom}, {right, middle}, {right, top}, {centre, top}};
        // The eight handles sit on the corners and edge middles. Both corner points belong to a
        // QRect, so p - 3 to p + 4 spans 8 pixels.
        for (const QPoint& p : at)
            dc->drawRect(QRect(QPoint(p.x() - 3, p.y() - 3), QPoint(p.x() + 4, p.y() + 4)));
    }
    dc->restore();
}

// Kind 0 asks for the undo text, 1 for the redo text, and 2 to 6 for a popup menu text. For other
// kinds, or without an app or undo interface, `out` keeps its value.
void GetEditMenuText(IPDE_App* app, int kind, QString& out)
{
    if (!app)
        return;
    if (kind == 0 || kind == 1) {
        IPDE_Undo* undo = GetUndoInterface(app);
        IPDE_PEDocument* doc = app->GetActiveDocument();
        if (!undo)
            return;
        if (kind == 0)
            undo->GetUndoTextFor(out, doc);
        else
            undo->GetRedoTextFor(out, doc);
        return;
    }
    if (kind >= 2 && kind <= 6)
        out = LoadPopupMenuText(app, kind);
}

QString LigatureLetters(char32_t character)
{
    // The range test also ensures that the cast to char16_t below loses nothing. U+FB03, for
    // example, decomposes to "ffi".
    if (character < 0xFB00 || character > 0xFB06)
        return {};
    const QString letters = QChar(char16_t(character)).decomposition();
    return letters.size() > 1 ? letters : QString();
}

namespace {

// The part [from, to) of a text object's characters as a text object of its own, placed where
// those characters were drawn. `bytes`: the bytes of one code in its strings.
std::unique_ptr<qx::pdfcore::TextObject> ligatureTextPart(
    const qx::pdfcore::TextObject& t, size_t from, size_t to, int bytes)
{
    using qx::pdfcore::Matrix;
    // The copy brings along the font, graphics state, clip and marks; only the strings, characters
    // and matrices are then changed.
    auto part = std::make_unique<qx::pdfcore::TextObject>(t);
    part->pieces.clear();
    part->chars.assign(
        t.chars.begin() + std::ptrdiff_t(from), t.chars.begin() + std::ptrdiff_t(to));
    // Origins are counted from the first character of the part. With origins 0, 5 and 11 and a
    // part from index 1, the shift is 5 and the part holds 0 and 6.
    const float shift = t.chars[from].origin;
    for (qx::pdfcore::TextObjectChar& c : part->chars)
        c.origin -= shift;
    // The shift removed from the origins goes into the text matrix, along y for vertical text, so
    // the glyphs stay where they were drawn.
    const Matrix at = t.vertical ? Matrix::translate(0, shift) : Matrix::translate(shift, 0);
    part->textMatrix = Matrix::concat(at, t.textMatrix);
    // The last part ends where the whole object does and keeps the copied end matrix.
    if (to < t.chars.size()) {
        const float end = t.chars[to].origin;
        part->endMatrix = Matrix::concat(
            t.vertical ? Matrix::translate(0, end) : Matrix::translate(end, 0), t.textMatrix);
    }
    size_t k = 0;  // the index of the next character
    // Splits the strings by counting codes. Pieces "ab", an adjustment, "cd" with the part from 1
    // to 3 become "b", the adjustment, "c".
    for (const qx::pdfcore::TextPiece& piece : t.pieces) {
        if (piece.isAdjustment) {
            // A kerning before a character inside the part stays; one before it is its place.
            if (k > from && k < to)
                part->pieces.push_back(piece);
            continue;
        }
        for (qsizetype b = 0; b + bytes <= piece.codes.size(); b += bytes, ++k) {
            if (k < from || k >= to)
                continue;
            // A string that follows an adjustment starts a new piece, which keeps the adjustment
            // between its two neighbours.
            if (part->pieces.empty() || part->pieces.back().isAdjustment)
                part->pieces.push_back({});
            part->pieces.back().codes += piece.codes.mid(b, bytes);
        }
    }
    return part;
}

}  // namespace

// Replaces an object holding a ligature by several at the same place in the list. The glyphs o,
// ff, i, c, e become "o", "ff" in a span of its own, and "ice".
void SpanLigatures(qx::pdfcore::PageObjectList& list, std::vector<qx::pdfcore::TextObject*>& texts)
{
    std::vector<qx::pdfcore::TextObject*> out;
    auto& objects = list.objects();
    for (qx::pdfcore::TextObject* t : texts) {
        const auto place = std::find_if(objects.begin(), objects.end(),
            [t](const std::unique_ptr<qx::pdfcore::PageObject>& o) { return o.get() == t; });
        const qx::pdfcore::PdfFont* font = t ? t->text.font.get() : nullptr;
        // A text without a font, or one that is not in the list, passes through untouched.
        if (!font || place == objects.end()) {
            out.push_back(t);
            continue;
        }
        const bool composite = font->dictionary().get("Subtype").isName("Type0");
        const int bytes = composite ? 2 : 1;
        size_t codes = 0;
        for (const qx::pdfcore::TextPiece& piece : t->pieces)
            if (!piece.isAdjustment)
                codes += size_t(piece.codes.size() / bytes);
        // Where the codes and the characters disagree (a CMap of other code lengths), as is.
        std::vector<QString> letters(t->chars.size());
        bool any = false;
        for (size_t i = 0; i < t->chars.size(); ++i) {
            letters[i] = LigatureLetters(font->unicodeOfCode(int(t->chars[i].code)));
            any = any || !letters[i].isEmpty();
        }
        if (!any || codes != t->chars.size()) {
            out.push_back(t);
            continue;
        }
        // The pieces: runs of other characters, and each ligature alone in its span.
        std::vector<std::unique_ptr<qx::pdfcore::PageObject>> parts;
        for (size_t i = 0; i < t->chars.size();) {
            size_t end = i + 1;
            if (letters[i].isEmpty())
                while (end < t->chars.size() && letters[end].isEmpty())
                    ++end;
            std::unique_ptr<qx::pdfcore::TextObject> part = ligatureTextPart(*t, i, end, bytes);
            if (!letters[i].isEmpty()) {
                qx::pdfcore::Object properties =
                    qx::pdfcore::Object::newDictionary(font->document(), 1);
                properties.set("ActualText", qx::pdfcore::Object::textString(letters[i]));
                part->marks.push_back({"Span", properties});
            }
            // The raw pointer stays valid through the moves below, since only ownership passes
            // from `part` to `parts` and then to the list.
            out.push_back(part.get());
            parts.push_back(std::move(part));
            i = end;
        }
        // Erasing destroys the original text object, so the parts must be finished by now and `t`
        // must not be used after this.
        const auto at = objects.erase(place);
        objects.insert(
            at, std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    }
    // Assigned only at the end, because the loop above walks the old `texts`.
    texts = std::move(out);
}

// The items carry FormatListItem pointers stored as numbers, which the combo box would not free
// itself. They are deleted first and the list is cleared at once, so no entry keeps a pointer to
// freed memory.
void ReleaseFontListItems(QComboBox* combo)
{
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i)
        delete reinterpret_cast<FormatListItem*>(combo->itemData(i).value<quintptr>());
    combo->clear();
}

}  // namespace qx::contentedit
