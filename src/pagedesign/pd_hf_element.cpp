/*
 * Turns the texts of up to six header and footer boxes into form objects and puts them on pages,
 * as marked page content or, with fixedPrint, as annotations. AddToPage (with undo records) and
 * AddToCorePage (without) shrink the old content first, then send each non-empty box through
 * makeBoxForm, which expands macros and has BuildBoxForm set the text. The measured text box then
 * drives the placement functions. Forms without page macros are cached per box in m_boxForms until
 * EndSession; per-page forms share indirect objects instead. BeginAdd sets up the layer group
 * beforehand, and the Bates class reuses this path and re-marks its forms.
 */
#include "pagedesign/pd_hf_element.h"

#include "document/annot.h"
#include "document/core_annot.h"
#include "host/app.h"
#include "host/host_factories.h"
#include "host/pe_document.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_page_content.h"
#include "pagedesign/pd_undo.h"
#include "pdfcore/number_format.h"
#include "pdfcore/page.h"
#include "richtext/edit.h"
#include "richtext/edit_pageobjects.h"
#include "widgets/font_map.h"

#include <algorithm>
#include <cmath>

using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;

namespace {

// These names are written into files and are also what finds an existing element again, so
// changing one would leave elements in older files unrecognised.
const QByteArray kPrivateName = QByteArrayLiteral("Header");
const QByteArray kBatesName = QByteArrayLiteral("BatesN");
const QByteArray kAnnotSubtype = QByteArrayLiteral("HeaderFooter");

// Gets a child dictionary or array, creating an empty one where the key is missing. A child of the
// wrong type is replaced as well, so its old value is lost. A parent that is no dictionary gives a
// null object.
Object childOf(Object parent, const char* key, bool array)
{
    if (!parent.isDictionary())
        return {};
    Object child = parent.get(key);
    if (array ? child.isArray() : child.isDictionary())
        return child;
    const qx::pdfcore::Document doc = parent.document();
    parent.set(key, array ? Object::newArray(doc) : Object::newDictionary(doc));
    return parent.get(key);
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

// The displayed width and height and the quarter turns of the page.
int frameOf(const Object& page, Rect& shown, float& w, float& h)
{
    // The shown rectangle can run backwards on a turned page, so its size is taken without sign.
    // GetBoxMatrix still needs the corners in their given order to know which way to count.
    const int q = qx::pagedesign::GetRotatedPageBox(page, shown);
    w = std::fabs(shown.x1 - shown.x0);
    h = std::fabs(shown.y1 - shown.y0);
    return q;
}

// The unrotated page box, (left, bottom) its lower-left corner.
Rect unrotatedBox(const Object& page)
{
    // A page box may name its corners in either order; sorting them lets GetFixedPrintRect use x0
    // and y0 as the offset from the origin.
    Rect box = qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop);
    if (box.x0 > box.x1)
        std::swap(box.x0, box.x1);
    if (box.y0 > box.y1)
        std::swap(box.y0, box.y1);
    return box;
}

// The scale of a box's text: its size in points on a page of another user unit, made smaller
// where it would not fit across the shown page (W x H).
float textScale(const Rect& textBox, const Object& page, float W, float H)
{
    const float unit = qx::pagedesign::GetUserUnit(&page);
    // A user unit of 2 gives k = 0.5, so 12 point text takes 6 units. A zero or negative unit
    // counts as 1.
    float k = unit > 0 ? 1 / unit : 1;
    const float tw = std::fabs(textBox.x1 - textBox.x0);
    const float th = std::fabs(textBox.y1 - textBox.y0);
    constexpr float kFit = 0.95f;
    // Text 1200 wide on a page 600 wide gets k = 0.95 * 600 / 1200 = 0.475 and so covers 570. The
    // test for tw also keeps the division away from zero.
    if (tw * k > W && tw > 0)
        k = kFit * W / tw;
    // Tested with the k already reduced for the width. This step can only lower k further, so the
    // width still fits afterwards.
    if (th * k > H && th > 0)
        k = kFit * H / th;
    return k;
}

// Swaps the red and blue bytes and makes the colour opaque: 0x000080FF, with red in the low byte,
// becomes 0xFFFF8000.
std::uint32_t argbOf(std::uint32_t bgr)
{
    return 0xFF000000u | ((bgr & 0xff) << 16) | (bgr & 0xff00) | ((bgr >> 16) & 0xff);
}

QByteArray fmt(float v)
{
    return QByteArray::fromStdString(qx::pdfcore::formatF(v, 6));
}

}  // namespace

// ---- element ----

CPDE_PDHeaderFooterElement::CPDE_PDHeaderFooterElement(
    const qx::pdfcore::Document& coreDocument, CPDE_PD_UIMgr* owner)
    : CPDE_PDArtElement(coreDocument, &m_hfSettings, owner)
    , m_hfSettings(owner ? owner->GetModule() : nullptr)
{}

// The base class is constructed before m_hfSettings, so at that point it may keep the pointer but
// must not read the settings through it.
CPDE_PDHeaderFooterElement::CPDE_PDHeaderFooterElement(
    IPDE_PEDocument* document, CPDE_PD_UIMgr* owner)
    : CPDE_PDArtElement(document, &m_hfSettings, owner)
    , m_hfSettings(owner ? owner->GetModule() : nullptr)
{}

// Frees only the map this element created itself. A map obtained from the app for an open document
// is also held in m_fontMap but stays with the app. The host's destroy function goes first, as its
// counterpart create made the map.
CPDE_PDHeaderFooterElement::~CPDE_PDHeaderFooterElement()
{
    for (auto& slot : m_boxForms)
        slot.reset();
    if (m_ownFontMap) {
        const qx::host::FontMapFactory& factory = qx::host::GetFontMapFactory();
        if (factory.destroy)
            factory.destroy(m_ownFontMap);
        else
            delete m_ownFontMap;
    }
}

// An annotation belongs to this element when both its subtype and its private name match; a null
// annotation, or one without a core annotation, does not.
bool CPDE_PDHeaderFooterElement::IsOwnAnnot(CReader_Annot* annot)
{
    CPE_CoreAnnot* core = annot ? annot->GetPDFAnnot() : nullptr;
    return core && IsElementAnnot(core->dictionary(), kAnnotSubtype, kPrivateName);
}

bool CPDE_PDHeaderFooterElement::IsOwnPageObject(const qx::pdfcore::PageObject* object)
{
    return IsElementFormObject(object, kPrivateName);
}

// The cached forms hold text already set with this session's font, size and colour. Keeping them
// would make makeBoxForm hand out the old look after the settings change.
void CPDE_PDHeaderFooterElement::EndSession()
{
    CPDE_PDArtElement::EndSession();
    m_rebuild = 0;
    for (auto& slot : m_boxForms)
        slot.reset();
}

int CPDE_PDHeaderFooterElement::FindOnPage(IPDE_PEPage* page, int* foundKind, void** found)
{
    return FindOwnOnPage(page, true, foundKind, found);
}

// The map is looked up or created once and then kept for the life of the element. While there is
// no app, document or factory the result is null and nothing is remembered, so a later call tries
// again.
IFX_Edit_FontMap* CPDE_PDHeaderFooterElement::GetFontMap()
{
    if (m_fontMap)
        return m_fontMap;
    IPDE_App* app = GetOwner() ? GetOwner()->GetApp() : nullptr;
    qx::pdfcore::Document* doc = GetCoreDocument();
    if (!app || !doc)
        return nullptr;
    if (IsOpenDocument()) {
        m_fontMap = app->GetFontMap(doc);
        return m_fontMap;
    }
    // The host keeps its maps by document address until the document closes in the program; a
    // document of a batch run lives with this element, so the element keeps its own map.
    const qx::host::FontMapFactory& factory = qx::host::GetFontMapFactory();
    if (!factory.create)
        return nullptr;
    m_ownFontMap = factory.create(app, doc);
    if (m_ownFontMap && factory.initialize)
        factory.initialize(m_ownFontMap);
    // If the factory returned null, m_fontMap stays null too, and the next call creates anew.
    m_fontMap = m_ownFontMap;
    return m_fontMap;
}

// ---- layout ----

namespace {

// Reduces a face name to a form that can be compared: "Times New Roman" and "TimesNewRoman" both
// become "timesnewroman", so a difference in spelling alone does not count as a substituted font.
QByteArray bareFace(const std::string& face)
{
    QByteArray out = QByteArray::fromStdString(face).toLower();
    out.replace(' ', "").replace('-', "");
    return out;
}

// An edit with the settings' font and size holding the text; null without a font map.
IFX_Edit* makeEdit(IFX_Edit_FontMap* fontMap, const _tagPDE_PD_HAFSETTINGS& s, const QString& text,
    const Rect* plate, bool embed)
{
    // The caller owns the returned edit and must release it with IFX_Edit::DeleteEdit.
    if (!fontMap)
        return nullptr;
    IFX_Edit* edit = IFX_Edit::CreateEdit();
    if (!edit)
        return nullptr;
    edit->Initialize();
    edit->SetTextOverflow(false);
    edit->SetFontSize(s.fontSize);
    // The font is chosen by the first character alone; an empty text passes 0, which stands for no
    // particular character.
    const int first = text.isEmpty() ? 0 : int(text.at(0).unicode());
    const std::string face = s.fontName.toLocal8Bit().toStdString();
    int index = fontMap->GetWordFontIndex(first, face, 0, 1, embed ? 1 : 0, 0);
    // The map answers an unknown face with another one that shows the character: a face it
    // cannot give becomes Helvetica, unless Helvetica lacks the character.
    std::string given;
    if (index >= 0)
        fontMap->GetFontFaceName(given, index);
    if (index == -1 || bareFace(given) != bareFace(face)) {
        const int helvetica = fontMap->GetFontIndex("Helvetica", 1, 0, 1, embed ? 1 : 0, 0);
        // Without any font, Helvetica's index is taken as it is, even if negative. With a
        // substitute in hand, Helvetica replaces it only if it can show the first character: a
        // Chinese first character that Helvetica lacks keeps the substitute. An empty text has
        // nothing to check and takes Helvetica if it exists.
        if (index == -1 ||
            (helvetica >= 0 && (first == 0 || fontMap->CanShowChar(helvetica, first))))
            index = helvetica;
    }
    // A standard font is written with a program where the text must be embedded (PDF/A).
    if (embed)
        index = EmbeddedFontIndex(dynamic_cast<IPWL_FontMap*>(fontMap), index, char16_t(first));
    // An index still negative here falls back to the map's entry 0, and the charset below is asked
    // for the same entry, so font and charset stay in step.
    edit->SetFontMap(fontMap, index < 0 ? 0 : index);
    if (plate)
        edit->SetPlateRect(*plate);
    edit->SetMultiLine(true);
    edit->SetPlateRect(Rect {0, 0, 0, 0});
    const int charset = fontMap->GetFontCharset(index < 0 ? 0 : index);
    edit->SetText(text, charset < 0 ? 1 : charset, nullptr, nullptr, embed ? 1 : 0);
    return edit;
}

}  // namespace

// Gives other code the same font choice and layout that the page gets. The edit belongs to the
// caller, who releases it with IFX_Edit::DeleteEdit.
IFX_Edit* CPDE_PDHeaderFooterElement::CreateBoxEdit(IFX_Edit_FontMap* fontMap,
    const _tagPDE_PD_HAFSETTINGS& settings, const QString& text, bool embed)
{
    return makeEdit(fontMap, settings, text, nullptr, embed);
}

// Sets the text in the form's own coordinates and returns the rectangle it covers, which the
// placement functions take as textBox. Macros must already be expanded. Without an edit the result
// is an empty rectangle and the form gets no content.
Rect CPDE_PDHeaderFooterElement::BuildBoxForm(const QString& text, qx::pdfcore::FormObject& form)
{
    IFX_Edit* edit = makeEdit(
        GetFontMap(), m_hfSettings, text, &form.bbox, m_hfSettings.embedFont || ClaimsPdfA());
    if (!edit)
        return {};
    // The resources must exist before the page objects are generated into this content. A per-page
    // form arrives with the shared resources already set and keeps those.
    if (form.content.resources.isNull() && form.form.isStream())
        form.content.resources = childOf(form.form, "Resources", false);
    std::vector<CPDF_PageObject*> made;
    const std::uint32_t argb = argbOf(m_hfSettings.color);
    GenerateEditPageObjects(form.content, edit, {0, 0}, nullptr, argb, made);
    if (m_hfSettings.underline)
        AddEditWordRectObjects(form.content, edit, {0, 0}, nullptr, argb);
    // Read before the edit is deleted, since the measurement belongs to the edit.
    Rect box = edit->GetContentRect();
    IFX_Edit::DeleteEdit(edit);
    // Kept equal to the BBox entry of the stream: when a cached form is cloned, makeBoxForm reads
    // the text box back from this field instead of measuring again.
    form.bbox = box;
    try {
        const qx::pdfcore::Document doc = form.form.document();
        form.form.set("BBox", rectArray(doc, box));
        qx::pdfcore::writeFormObjects(doc, form.form, form.content);
    } catch (...) {}
    return box;
}

// Measures the text as given, with the fonts not embedded. Macros are not expanded here, so an
// unexpanded token would count with its literal characters.
Rect CPDE_PDHeaderFooterElement::MeasureBox(const QString& text)
{
    IFX_Edit* edit = makeEdit(GetFontMap(), m_hfSettings, text, nullptr, false);
    if (!edit)
        return {};
    const Rect box = edit->GetContentRect();
    IFX_Edit::DeleteEdit(edit);
    return box;
}

// ---- placement ----

Matrix CPDE_PDHeaderFooterElement::GetBoxMatrix(
    const _tagPDE_PD_HAFSETTINGS& s, const Rect& textBox, const Object& page, int box)
{
    Rect d;
    float W = 0, H = 0;
    const int q = frameOf(page, d, W, H);
    // The text at its size in points on a page of another user unit, and made smaller where it
    // would not fit across the shown page.
    const float k = textScale(textBox, page, W, H);
    const float w = std::fabs(textBox.x1 - textBox.x0) * k;
    const float h = std::fabs(textBox.y1 - textBox.y0) * k;
    const float l = d.x0, r = d.x1, b = d.y0, t = d.y1;
    // Boxes 0 to 2 are the header and 3 to 5 the footer, each from left to right. Box 4 gives p =
    // 1, the centre of the footer.
    const bool header = box < 3;
    const int p = box % 3;
    // The form's origin on the page as shown, from its lower-left corner: a header's bottom at
    // the top margin, a footer's top at the bottom margin.
    float oy = header ? H - s.topMargin + h : s.bottomMargin;
    // Centred text sits in the middle of the space between the margins, not of the page: with W =
    // 612, margins 72 and 36 and w = 100, ox = 72 + (612 - 108 - 100) / 2 = 274.
    float ox = 0;
    if (p == 0)
        ox = s.leftMargin;
    else if (p == 1)
        ox = s.leftMargin + (W - std::fabs(s.leftMargin + s.rightMargin) - w) / 2;
    else
        ox = W - s.rightMargin - w;
    // Margins wider than the page still leave the text on it.
    const float bx0 = std::min(textBox.x0, textBox.x1) * k;
    const float by0 = std::min(textBox.y0, textBox.y1) * k;
    // Each line moves the text back by the amount it sticks out. With W = 600, w = 100 and a left
    // margin of 550, a text box starting at 0 would end at 650, so ox drops by 50 to 500.
    // textScale has already made the text no larger than the page, so at most one of the two terms
    // applies.
    ox += std::max(0.0f, -(ox + bx0)) - std::max(0.0f, ox + bx0 + w - W);
    oy += std::max(0.0f, -(oy + by0)) - std::max(0.0f, oy + by0 + h - H);
    // Where the shown rectangle runs backwards, the distance is counted down from its first edge
    // instead of up.
    const float x = r > l ? l + ox : l - ox;
    const float y = t > b ? b + oy : b - oy;
    Matrix turned;
    // The text is turned against the page's own rotation so that it reads upright when shown. At
    // one or three quarter turns the shown x axis lies along the page's y axis, which is why x and
    // y change places in the shift.
    switch (q) {
    case 1:
        turned = {0, 1, -1, 0, y, x};
        break;
    case 2:
        turned = {-1, 0, 0, -1, x, y};
        break;
    case 3:
        turned = {0, -1, 1, 0, y, x};
        break;
    default:
        turned = {1, 0, 0, 1, x, y};
        break;
    }
    // The scale has to act on the text before the shift: ox and oy were worked out with k
    // included, and scaling them again would pull the text towards the origin.
    return Matrix::concat(Matrix::scale(k, k), turned);
}

// Maps the unturned crop box onto the height between the top and bottom margins. The side margins
// play no part: the one scale comes from the height, and the width that becomes free is split
// evenly between left and right.
Matrix CPDE_PDHeaderFooterElement::GetShrinkMatrix(
    const _tagPDE_PD_HAFSETTINGS& s, const Object& page)
{
    const Rect box = qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop);
    const float l = box.x0, r = box.x1, b = box.y0, t = box.y1;
    // An empty or reversed box would give a division by zero or a mirrored scale, so the content
    // is left with the default matrix.
    if (l >= r || b >= t)
        return {};
    // For a crop box from 0 to 792 with margins of 72 each, sc = (720 - 72) / 792, about 0.818:
    // the old bottom edge lands on 72 and the old top edge on 720.
    const float sc = std::fabs(t - s.topMargin - (b + s.bottomMargin)) / std::fabs(t - b);
    // Measured from the box's lower-left corner, so a crop box away from the origin keeps the
    // content between the margins.
    return {sc, 0, 0, sc, (r - l) * (1 - sc) / 2 + l - sc * l, b + s.bottomMargin - sc * b};
}

// Gives the place that GetBoxMatrix gives, but as a plain rectangle in the coordinates of the
// unturned page, because an annotation's Rect does not turn with the page.
Rect CPDE_PDHeaderFooterElement::GetFixedPrintRect(
    const _tagPDE_PD_HAFSETTINGS& s, const Rect& textBox, const Object& page, int box)
{
    Rect d;
    float W = 0, H = 0;
    const int q = frameOf(page, d, W, H);
    const float k = textScale(textBox, page, W, H);
    const float w = std::fabs(textBox.x1 - textBox.x0) * k;
    const float h = std::fabs(textBox.y1 - textBox.y0) * k;
    const float T = s.topMargin, L = s.leftMargin, B = s.bottomMargin, R = s.rightMargin;
    const bool header = box < 3;
    const int p = box % 3;
    // Extent across the row (e0..e1) and along it (a0..a1).
    float e0 = 0, e1 = 0, a0 = 0, a1 = 0;
    // The shown top is the high end of the across axis at zero and three quarter turns and the low
    // end at one and two. With H = 792, T = 36 and h = 12 a header spans 756 to 768 unturned, but
    // 24 to 36 after one quarter turn.
    switch (q) {
    case 0:
    case 3:
        if (header) {
            e0 = H - T;
            e1 = H - T + h;
        } else {
            e0 = B - h;
            e1 = B;
        }
        break;
    default:
        if (header) {
            e0 = T - h;
            e1 = T;
        } else {
            e0 = H - B;
            e1 = H - B + h;
        }
        break;
    }
    // The text runs towards higher coordinates at zero and one quarter turns and towards lower
    // ones at two and three, where the left margin counts from the far end. With W = 612, L = 72
    // and w = 100 a left box spans 72 to 172 in the first case and 440 to 540 in the second.
    if (q == 0 || q == 1) {
        if (p == 0) {
            a0 = L;
        } else if (p == 1) {
            a0 = (W - L - R - w) / 2 + L;
        } else {
            a0 = W - R - w;
        }
        a1 = a0 + w;
    } else {
        if (p == 0)
            a1 = W - L;
        else if (p == 1)
            a1 = (W - L) - ((W - L) - R - w) / 2;
        else
            a1 = R + w;
        a0 = a1 - w;
    }
    Rect out;
    // At an odd number of quarter turns the across axis is the page's x axis, so the two extents
    // change places.
    if (q == 0 || q == 2)
        out = {a0, e0, a1, e1};
    else
        out = {e0, a0, e1, a1};
    // Margins wider than the page still leave the text on it.
    const float uw = q % 2 ? H : W, uh = q % 2 ? W : H;
    // The rectangle is in unturned coordinates by now, so it is held against uw and uh, which are
    // W and H exchanged at odd turns. Both edges move by the same amount, so the size stays.
    const float dx = std::max(0.0f, -out.x0) - std::max(0.0f, out.x1 - uw);
    const float dy = std::max(0.0f, -out.y0) - std::max(0.0f, out.y1 - uh);
    out.x0 += dx;
    out.x1 += dx;
    out.y0 += dy;
    out.y1 += dy;
    // Measured from the page box's lower-left corner.
    const Rect corner = unrotatedBox(page);
    // The corner is added after the clamp, which measures from 0; added earlier, a crop box away
    // from the origin would be taken for text that sticks out.
    out.x0 += corner.x0;
    out.x1 += corner.x0;
    out.y0 += corner.y0;
    out.y1 += corner.y0;
    return out;
}

// Gives the appearance stream's BBox and a matrix that moves this box to the origin. At one
// quarter turn the box is H - h to H by 0 to w, and the shift of -(H - h) brings it to 0 to h by 0
// to w, the same size as the rectangle from GetFixedPrintRect.
Rect CPDE_PDHeaderFooterElement::GetAppearanceBox(
    const Rect& textBox, const Object& page, Matrix& matrix)
{
    Rect d;
    float W = 0, H = 0;
    const int q = frameOf(page, d, W, H);
    const float k = textScale(textBox, page, W, H);
    const float w = std::fabs(textBox.x1 - textBox.x0) * k;
    const float h = std::fabs(textBox.y1 - textBox.y0) * k;
    switch (q) {
    case 1:
        matrix = {1, 0, 0, 1, -(H - h), 0};
        return {H - h, 0, H, w};
    case 2:
        matrix = {1, 0, 0, 1, -(W - w), -(H - h)};
        return {W - w, H - h, W, H};
    case 3:
        matrix = {1, 0, 0, 1, 0, -(W - w)};
        return {0, W - w, h, W};
    default:
        matrix = {};
        return {0, 0, w, h};
    }
}

// The content draws one form by name under the given matrix. The name must be a key in the XObject
// resources of the same appearance, which FillBoxAnnot enters before writing the stream.
QByteArray CPDE_PDHeaderFooterElement::BoxAppearanceContent(
    const Matrix& m, const std::string& name)
{
    QByteArray content = "1 0 0 1 0 0 cm q\r\n ";
    content += fmt(m.a) + ' ' + fmt(m.b) + ' ' + fmt(m.c) + ' ' + fmt(m.d) + ' ' + fmt(m.e) + ' ' +
        fmt(m.f) + " cm /" + QByteArray::fromStdString(name) + " Do\r\nQ";
    return content;
}

// Places the form inside the box that GetAppearanceBox returns, so the cases of the two must
// change together. Text usually lies below its origin: with y from -12 to 0, bb = -12, and the
// unturned case lifts it to 0 to 12. At one quarter turn the same text fills H - 12 to H.
Matrix CPDE_PDHeaderFooterElement::GetPlacementMatrix(const Rect& textBox, const Object& page)
{
    Rect d;
    float W = 0, H = 0;
    const int q = frameOf(page, d, W, H);
    const float k = textScale(textBox, page, W, H);
    const float bb = std::min(textBox.y0, textBox.y1) * k;
    Matrix turned;
    switch (q) {
    case 1:
        turned = {0, 1, -1, 0, H + bb, 0};
        break;
    case 2:
        turned = {-1, 0, 0, -1, W, H + bb};
        break;
    case 3:
        turned = {0, -1, 1, 0, -bb, W};
        break;
    default:
        turned = {1, 0, 0, 1, 0, -bb};
        break;
    }
    return Matrix::concat(Matrix::scale(k, k), turned);
}

// ---- optional content ----

Object CPDE_PDHeaderFooterElement::CreateHeaderFooterOCG()
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf)
        return {};
    try {
        Object element = Object::newDictionary(*pdf);
        element.set("Subtype", Object::name("HF"));
        Object usage = Object::newDictionary(*pdf);
        usage.set("PageElement", element);
        Object group = Object::newDictionary(*pdf);
        group.set("Type", Object::name("OCG"));
        group.set("Name", Object::textString(QStringLiteral("Headers/Footers")));
        group.set("Usage", usage);
        // The group is made indirect because several lists refer to the same group, and a copy in
        // each would not be the same layer. A reference without an object number counts as a
        // failure.
        Object ref = Object::addIndirect(*pdf, group);
        return ref.objectNumber() > 0 ? ref : Object();
    } catch (...) {
        return {};
    }
}

bool CPDE_PDHeaderFooterElement::IsOCGRegistered(const Object& group)
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf || group.isNull())
        return false;
    const Object ocgs = qx::pdfcore::catalog(*pdf).get("OCProperties").get("OCGs");
    for (int i = 0; i < ocgs.size(); ++i) {
        const Object entry = ocgs.at(i);
        // Object numbers are compared only when positive: direct objects have no number of their
        // own, and two of them would otherwise look alike.
        if (entry == group ||
            (entry.objectNumber() > 0 && entry.objectNumber() == group.objectNumber()))
            return true;
    }
    return false;
}

// Appends without looking for the group first, so callers check IsOCGRegistered to avoid a double
// entry. Unlike BeginAdd it does not touch the ON list.
void CPDE_PDHeaderFooterElement::registerGroup(const Object& group)
{
    qx::pdfcore::Document* pdf = GetCoreDocument();
    if (!pdf || group.isNull())
        return;
    try {
        Object properties = childOf(qx::pdfcore::catalog(*pdf), "OCProperties", false);
        Object d = childOf(properties, "D", false);
        Object ocgs = childOf(properties, "OCGs", true);
        // childOf is called here for its side effect: Order and RBGroups are created empty if
        // missing, and the group is not entered in them.
        Object order = childOf(d, "Order", true);
        Object rbGroups = childOf(d, "RBGroups", true);
        (void)order;
        (void)rbGroups;
        ocgs.append(group);
    } catch (...) {}
}

// Makes a new layer group for the elements about to be added, or does nothing when no optional
// content is attached. It belongs before the first box is added.
void CPDE_PDHeaderFooterElement::BeginAdd()
{
    if (!AttachOC())
        return;
    qx::pdfcore::Document* pdf = GetCoreDocument();
    const Object group = CreateHeaderFooterOCG();
    if (!pdf || group.isNull())
        return;
    try {
        Object properties = childOf(qx::pdfcore::catalog(*pdf), "OCProperties", false);
        Object d = childOf(properties, "D", false);
        Object ocgs = childOf(properties, "OCGs", true);
        Object order = childOf(d, "Order", true);
        Object rbGroups = childOf(d, "RBGroups", true);
        Object on = childOf(d, "ON", true);
        (void)order;
        (void)rbGroups;
        on.append(group);
        ocgs.append(group);
    } catch (...) {
        return;
    }
    // Set last, so that after a failure above m_oc keeps its old value and does not point to a
    // group the catalog may not list.
    m_oc = CreateOCMD(group);
}

// ---- boxes ----

void CPDE_PDHeaderFooterElement::sharePieceInfo(
    qx::pdfcore::FormObject& form, const QByteArray& privateName)
{
    const qx::pdfcore::Document* doc = GetCoreDocument();
    if (!doc || !form.form.isStream())
        return;
    try {
        // There is one shared object per private name, so header forms and Bates forms each have
        // their own. The reference points into the map, so assigning to it fills the cache; if
        // making the object fails, it stays null and the next form tries again.
        Object& shared = m_pagePieceInfo[privateName];
        if (shared.isNull()) {
            const Object own = form.form.get("PieceInfo");
            const Object compound = own.get("ADBE_CompoundType");
            if (!compound.isDictionary())
                return;
            // The entries are copied into a new dictionary because the source may itself be
            // shared: writing another Private name into it would rename the forms that already
            // refer to it.
            Object copy = Object::newDictionary(*doc, int(compound.size()));
            for (const std::string& key : compound.keys())
                copy.set(key.c_str(), compound.get(key.c_str()));
            copy.set("Private", Object::name(privateName.toStdString()));
            Object pieceInfo = Object::newDictionary(*doc, 1);
            pieceInfo.set("ADBE_CompoundType", copy);
            shared = Object::addIndirect(*doc, pieceInfo);
        }
        if (!shared.isNull())
            form.form.set("PieceInfo", shared);
    } catch (...) {}
}

std::unique_ptr<qx::pdfcore::FormObject> CPDE_PDHeaderFooterElement::makeBoxForm(
    const QString& text, int pageIndex, int pageCount, bool withOC,
    std::unique_ptr<qx::pdfcore::FormObject>& slot, Rect& textBox, QString& expanded)
{
    // A filled slot means the box was already built and looks the same wherever it is used, so a
    // clone is handed out. It must be a clone because the callers give each page's object its own
    // marks and matrix.
    if (slot) {
        std::unique_ptr<qx::pdfcore::PageObject> copy = slot->clone();
        auto* form = dynamic_cast<qx::pdfcore::FormObject*>(copy.get());
        // The cast comes before release, so that a failed cast leaves the object with its owner
        // and it is freed.
        if (!form)
            return nullptr;
        copy.release();
        std::unique_ptr<qx::pdfcore::FormObject> out(form);
        textBox = out->bbox;
        // The text is expanded again although the form is reused, because AddBoxPageObject writes
        // it into the mark's Contents.
        expanded = m_hfSettings.ExpandMacros(text, pageIndex, 0, false);
        return out;
    }
    // Text with a page macro differs from page to page and never goes into the slot; a form is
    // built for each call.
    const bool perPage = qx::pagedesign::HasPageMacro(text);
    std::unique_ptr<qx::pdfcore::FormObject> form = CreateElementForm(kPrivateName, withOC);
    if (!form)
        return nullptr;
    expanded = perPage ? m_hfSettings.ExpandMacros(text, pageIndex, pageCount, false)
                       : m_hfSettings.ExpandMacros(text, pageIndex, 0, false);
    if (perPage) {
        // Every page's form refers to the same resources and settings, made once.
        const qx::pdfcore::Document* doc = GetCoreDocument();
        // Indirect objects belong to the document they were added to, so the shared ones are
        // dropped as soon as the element works on another document.
        if (doc != m_sharedIn) {
            m_pageResources = {};
            m_pageSettings = {};
            m_pageGroup = {};
            m_pagePieceInfo.clear();
            m_pageValues.clear();
            m_sharedIn = doc;
        }
        try {
            if (m_pageResources.isNull() && doc)
                m_pageResources = Object::addIndirect(*doc, Object::newDictionary(*doc));
            // Must happen before BuildBoxForm, which makes a private resource dictionary for a
            // form that has none; the fonts of the pages then gather in one dictionary.
            if (!m_pageResources.isNull()) {
                form->form.set("Resources", m_pageResources);
                form->content.resources = m_pageResources;
            }
        } catch (...) {}
        textBox = BuildBoxForm(expanded, *form);
        if (m_pageSettings.isNull()) {
            m_pageSettings = CreateSettingsStream();
            WriteSettings(m_pageSettings);
        }
        try {
            // The first form's Group is turned into an indirect object, and that form and the
            // later ones refer to it.
            if (m_pageGroup.isNull() && doc)
                m_pageGroup = Object::addIndirect(*doc, form->form.get("Group"));
            if (!m_pageGroup.isNull())
                form->form.set("Group", m_pageGroup);
        } catch (...) {}
        LinkSettings(form.get(), m_pageSettings);
        sharePieceInfo(*form, kPrivateName);
        // The date, and the box where the text has the size of another page's, are shared.
        try {
            // The cache key is the entry name joined with its value, so two pages whose text
            // measures exactly the same refer to one BBox object, while a wider page number gets a
            // new one.
            auto share = [&](const char* key, const QByteArray& value) {
                Object& shared = m_pageValues[key + value];
                if (shared.isNull() && doc)
                    shared = Object::addIndirect(*doc, form->form.get(key));
                if (!shared.isNull())
                    form->form.set(key, shared);
            };
            share("LastModified", form->form.get("LastModified").toBytes());
            share("BBox",
                fmt(textBox.x0) + ' ' + fmt(textBox.y0) + ' ' + fmt(textBox.x1) + ' ' +
                    fmt(textBox.y1));
        } catch (...) {}
        return form;
    }
    textBox = BuildBoxForm(expanded, *form);
    const Object settings = CreateSettingsStream();
    WriteSettings(settings);
    LinkSettings(form.get(), settings);
    // Cloned before the original moves into the slot. The slot keeps a form without page marks or
    // placement, and the caller changes only the clone.
    std::unique_ptr<qx::pdfcore::PageObject> copy = form->clone();
    slot = std::move(form);
    auto* shared = dynamic_cast<qx::pdfcore::FormObject*>(copy.get());
    if (!shared)
        return nullptr;
    copy.release();
    return std::unique_ptr<qx::pdfcore::FormObject>(shared);
}

// Adds one box to the page content and returns 1, or 0 with *out null if the page cannot be
// prepared or no form can be made. The page's object list owns the new object; *out only points to
// it.
int CPDE_PDHeaderFooterElement::AddBoxPageObject(const QString& text, int box,
    CPDE_PDPageContent* page, int pageIndex, qx::pdfcore::PageObject** out,
    std::unique_ptr<qx::pdfcore::FormObject>& slot)
{
    if (out)
        *out = nullptr;
    if (!page || !page->Prepare())
        return 0;
    Rect textBox;
    QString expanded;
    std::unique_ptr<qx::pdfcore::FormObject> form =
        makeBoxForm(text, pageIndex, GetPageCount(), AttachOC(), slot, textBox, expanded);
    if (!form)
        return 0;
    const qx::pdfcore::Document& doc = page->Document();
    qx::pdfcore::ContentMark mark = ArtifactMark(doc, kPrivateName);
    mark.properties.set("Contents", Object::string(expanded.toLocal8Bit()));
    // Marks that came along with a cloned form are removed, so the object carries just the mark
    // holding this page's text.
    form->marks.clear();
    form->marks.push_back(mark);
    form->ctm = GetBoxMatrix(m_hfSettings, textBox, page->Dictionary(), box);
    // Taken before the move: the pointer stays valid because the object itself does not move, only
    // its ownership.
    qx::pdfcore::PageObject* raw = form.get();
    page->Objects().objects().push_back(std::move(form));
    page->changed = true;
    if (out)
        *out = raw;
    return 1;
}

// Fills an annotation that already has a normal appearance stream. The page is needed for its
// dictionary and document; the content of the page is not changed here. Returns 0 if something is
// missing or writing fails, and some entries may then already be set.
int CPDE_PDHeaderFooterElement::FillBoxAnnot(Object annot, const QString& text, int box,
    int pageIndex, CPDE_PDPageContent* page, std::unique_ptr<qx::pdfcore::FormObject>& slot)
{
    if (!page || !annot.isDictionary())
        return 0;
    Object appearance = annot.get("AP").get("N");
    if (!appearance.isStream())
        return 0;
    const qx::pdfcore::Document& doc = page->Document();
    Rect textBox;
    QString expanded;
    // The form is made without optional content because the annotation around it was created with
    // it.
    std::unique_ptr<qx::pdfcore::FormObject> form =
        makeBoxForm(text, pageIndex, GetPageCount(), false, slot, textBox, expanded);
    if (!form)
        return 0;
    const Object pageDict = page->Dictionary();
    try {
        annot.set("Rect", rectArray(doc, GetFixedPrintRect(m_hfSettings, textBox, pageDict, box)));
        Matrix apMatrix;
        const Rect apBox = GetAppearanceBox(textBox, pageDict, apMatrix);
        appearance.set("BBox", rectArray(doc, apBox));
        appearance.set("Matrix", matrixArray(doc, apMatrix));
        form->ctm = GetPlacementMatrix(textBox, pageDict);
        Object resources = childOf(appearance, "Resources", false);
        Object xobjects = childOf(resources, "XObject", false);
        // Takes the first free name, so that an XObject already in the resources is not
        // overwritten: with Fm0 and Fm1 present the form becomes Fm2.
        int n = 0;
        while (xobjects.contains("Fm" + std::to_string(n)))
            ++n;
        const std::string name = "Fm" + std::to_string(n);
        xobjects.set(name, form->form);
        appearance.writeStream(
            BoxAppearanceContent(form->ctm, name), qx::pdfcore::StreamEncoding::None);
    } catch (...) {
        return 0;
    }
    return 1;
}

// Returns the position of the new annotation for the undo record, or -1 if none could be made.
int CPDE_PDHeaderFooterElement::AddBoxAnnot(const QString& text, int box, IPDE_PEPage* page,
    CReader_Annot** out, std::unique_ptr<qx::pdfcore::FormObject>& slot)
{
    if (out)
        *out = nullptr;
    CReader_Annot* annot = AddFixedPrintAnnot(kAnnotSubtype, page, AttachOC());
    if (!annot || !annot->GetPDFAnnot())
        return -1;
    FillBoxAnnot(annot->GetPDFAnnot()->dictionary(), text, box, page->GetPageIndex(),
        GetPageContent(page), slot);
    if (out)
        *out = annot;
    // Relies on the new annotation being the last one on the page.
    return page->CountAnnots() - 1;
}

// Scales the objects that are on the page at this moment, so it has to run before the boxes are
// added; otherwise the new header and footer would shrink too. It needs the parsed content, hence
// Parse and not Prepare.
void CPDE_PDHeaderFooterElement::shrinkContent(CPDE_PDPageContent* page)
{
    if (!m_hfSettings.shrink || !page || !page->Parse())
        return;
    const Matrix m = GetShrinkMatrix(m_hfSettings, page->Dictionary());
    for (auto& object : page->Objects().objects())
        object->transform(m);
    page->changed = true;
    page->rewritten = true;
}

int CPDE_PDHeaderFooterElement::AddToCorePage(
    CPDE_PDPageContent* page, int pageIndex, CPE_CoreAnnotList* annots)
{
    if (!page || !page->Prepare())
        return qx::pagedesign::kResultFailed;
    shrinkContent(page);
    for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
        const QString& text = m_hfSettings.GetBoxText(i);
        if (text.isEmpty())
            continue;
        // An annotation that cannot be created costs only its own box; the loop goes on with the
        // next one.
        if (m_hfSettings.fixedPrint) {
            const Object annot = CreateFixedPrintAnnot(kAnnotSubtype, AttachOC());
            if (annot.isNull())
                continue;
            FillBoxAnnot(annot, text, i, pageIndex, page, m_boxForms[size_t(i)]);
            if (annots)
                annots->Insert(annots->Count(), new CPE_CoreAnnot(annot));
        } else {
            AddBoxPageObject(text, i, page, pageIndex, nullptr, m_boxForms[size_t(i)]);
        }
    }
    // The content is regenerated once, after the boxes are added, and not per box.
    page->Regenerate();
    return qx::pagedesign::kResultDone;
}

// Adds the boxes to a page of an open document and collects what was added in one undo record per
// page: annotations by their position, page objects through the content.
int CPDE_PDHeaderFooterElement::AddToPage(IPDE_PEPage* page)
{
    CPDE_PDPageContent* content = page ? GetPageContent(page) : nullptr;
    if (!content)
        return qx::pagedesign::kResultFailed;
    shrinkContent(content);
    const int index = page->GetPageIndex();
    if (m_hfSettings.fixedPrint) {
        auto* record = new CPDE_PDAnnotInsertUndoLisener(page);
        for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
            const QString& text = m_hfSettings.GetBoxText(i);
            if (text.isEmpty())
                continue;
            const int at = AddBoxAnnot(text, i, page, nullptr, m_boxForms[size_t(i)]);
            // A box that failed returned -1 and must stay out of the record, as undo would find no
            // annotation there.
            if (at >= 0)
                record->RecordAnnot(at);
        }
        GetUndoItem(-1)->AddRecord(record);
    } else {
        auto* record = new CPDE_PDInsertUndoLisener(GetDocument(), index);
        for (int i = 0; i < qx::pagedesign::kHFBoxCount; ++i) {
            const QString& text = m_hfSettings.GetBoxText(i);
            if (text.isEmpty())
                continue;
            qx::pdfcore::PageObject* added = nullptr;
            if (AddBoxPageObject(text, i, content, index, &added, m_boxForms[size_t(i)]) && added)
                record->RecordAdded(*content, added);
        }
        GetUndoItem(-1)->AddRecord(record);
    }
    return qx::pagedesign::kResultDone;
}

// The element on the page may be of either kind, whatever the current fixedPrint setting says, so
// both page objects and annotations are looked for. A cancelled object removal is reported as
// such; otherwise one removed kind is enough for kResultDone.
int CPDE_PDHeaderFooterElement::RemoveFromPage(IPDE_PEPage* page)
{
    const int objects = CPDE_PDArtElement::RemoveFromPage(page);
    const int annots = RemoveOwnAnnots(page);
    if (objects == qx::pagedesign::kResultCancelled)
        return objects;
    return objects == qx::pagedesign::kResultDone || annots ? qx::pagedesign::kResultDone
                                                            : qx::pagedesign::kResultNone;
}

// ---- a found element ----

void CPDE_PDHeaderFooterElement::adoptFound()
{
    // A range stored for a longer document may select nothing here; its end then moves to the last
    // page, which is index 9 in a document of 10 pages.
    if (GetDocument() && !m_hfSettings.PageRangeSelectsAny(GetDocument()->GetPageCount()))
        m_hfSettings.end = GetDocument()->GetPageCount() - 1;
    if (m_oc.isNull())
        m_oc = CreateOCMD(CreateHeaderFooterOCG());
    const Object group = m_oc.get("OCGs");
    // Checked first because registerGroup would enter a group already listed a second time.
    if (!group.isNull() && !IsOCGRegistered(group))
        registerGroup(group);
}

void CPDE_PDHeaderFooterElement::OnFoundAnnot(
    CReader_Annot* annot, int position, IPDE_PEPage* page, void* context)
{
    CPDE_PDArtElement::OnFoundAnnot(annot, position, page, context);
    adoptFound();
    int index = position;
    CReader_Annot* next = annot;
    // Pairs the annotations, in page order, with the non-empty boxes. This works because adding
    // goes through the boxes in the same order and skips empty ones: with texts in boxes 0 and 4
    // the second annotation belongs to box 4. The settings must therefore already hold the found
    // element's texts.
    for (int i = 0; i < qx::pagedesign::kHFBoxCount && next; ++i) {
        if (m_hfSettings.GetBoxText(i).isEmpty())
            continue;
        const Object normal =
            next->GetPDFAnnot() ? next->GetPDFAnnot()->dictionary().get("AP").get("N") : Object();
        try {
            const qx::pdfcore::PageObjectList list =
                qx::pdfcore::readContentObjects(normal.document(), normal, normal.get("Resources"));
            // The first object of the appearance is the form that FillBoxAnnot drew. If it is no
            // form or cannot be read, the slot stays as it was and the walk goes on.
            if (list.count() > 0)
                if (auto* form = dynamic_cast<qx::pdfcore::FormObject*>(
                        qx::pagedesign::CloneWithArtifactMark(*list.at(0)).release()))
                    m_boxForms[size_t(i)].reset(form);
        } catch (...) {}
        // Steps past the current annotation, as the search would otherwise find it again.
        ++index;
        next = NextOwnAnnot(page, &index, true);
    }
}

void CPDE_PDHeaderFooterElement::OnFoundPageObject(
    qx::pdfcore::PageObject* object, int position, CPDE_PDPageContent* page, void* context)
{
    CPDE_PDArtElement::OnFoundPageObject(object, position, page, context);
    adoptFound();
    // `position` is one after the found object.
    int at = position;
    qx::pdfcore::PageObject* next = object;
    for (int i = 0; i < qx::pagedesign::kHFBoxCount && next; ++i) {
        if (m_hfSettings.GetBoxText(i).isEmpty())
            continue;
        if (auto* form = dynamic_cast<qx::pdfcore::FormObject*>(
                qx::pagedesign::CloneWithArtifactMark(*next).release()))
            m_boxForms[size_t(i)].reset(form);
        next = NextOwnPageObject(page, &at, true);
        // Restores the rule that the position is one after the object just found, so the next
        // search begins behind it.
        if (next)
            ++at;
    }
}

// ---- Bates numbering ----

bool CPDE_PDBatesNumberingElement::IsOwnAnnot(CReader_Annot* annot)
{
    (void)annot;
    // Bates numbers are recognised as page objects alone, so no annotation is claimed.
    return false;
}

bool CPDE_PDBatesNumberingElement::IsOwnPageObject(const qx::pdfcore::PageObject* object)
{
    return IsElementFormObject(object, kBatesName);
}

// Passes over the header and footer version, which also removes annotations, and calls the common
// one directly.
int CPDE_PDBatesNumberingElement::RemoveFromPage(IPDE_PEPage* page)
{
    return CPDE_PDArtElement::RemoveFromPage(page);
}

// Adds the box as a header or footer does, then renames it for Bates if its text holds a Bates
// token. IsOwnPageObject looks for that name, so a box without a token keeps the header's marking.
int CPDE_PDBatesNumberingElement::AddBoxPageObject(const QString& text, int box,
    CPDE_PDPageContent* page, int pageIndex, qx::pdfcore::PageObject** out,
    std::unique_ptr<qx::pdfcore::FormObject>& slot)
{
    qx::pdfcore::PageObject* added = nullptr;
    if (!CPDE_PDHeaderFooterElement::AddBoxPageObject(text, box, page, pageIndex, &added, slot))
        return 0;
    if (out)
        *out = added;
    int p = 0;
    bool bates = false;
    for (;;) {
        // In "A<<1>>B" the opening is at 1 and the closing at 4, so "1" is tested, and the search
        // goes on at 6. An opening without a closing ends the search.
        const int open = text.indexOf(QStringLiteral("<<"), p);
        if (open < 0)
            break;
        const int close = text.indexOf(QStringLiteral(">>"), open + 2);
        if (close < 0)
            break;
        if (qx::pagedesign::ParseBatesToken(text.mid(open + 2, close - open - 2), nullptr)) {
            bates = true;
            break;
        }
        p = close + 2;
    }
    auto* form = dynamic_cast<qx::pdfcore::FormObject*>(added);
    if (!bates || !form)
        return 1;
    // A per-page form shares its PieceInfo with the other Bates forms; a form drawn on every
    // page has its own.
    if (form->form.get("PieceInfo").objectNumber() > 0) {
        // The shared object also serves header forms, so the form is pointed at the Bates one
        // instead of being edited in place.
        sharePieceInfo(*form, kBatesName);
    } else {
        Object compound = form->form.get("PieceInfo").get("ADBE_CompoundType");
        if (compound.isDictionary())
            compound.set("Private", Object::name(kBatesName.toStdString()));
    }
    // The first Artifact mark gets the Bates subtype, and the loop ends there.
    for (qx::pdfcore::ContentMark& mark : form->marks)
        if (mark.tag == "Artifact") {
            if (mark.properties.isDictionary())
                mark.properties.set("Subtype", Object::name(kBatesName.toStdString()));
            page->changed = true;
            return 1;
        }
    return 1;
}

// Carries the numbering on from an earlier element. Returns 0 and changes nothing if that element
// is null, of another class or not of the Bates kind; the cast is tested first, so GetKind is not
// called on null.
int CPDE_PDBatesNumberingElement::ContinueNumbering(CPDE_PDArtElement* previous)
{
    auto* other = dynamic_cast<CPDE_PDHeaderFooterElement*>(previous);
    if (!other || previous->GetKind() != qx::pagedesign::kKindBates)
        return 0;
    m_hfSettings.ContinueBatesFrom(&other->Settings());
    return 1;
}

// Gives the first and last number padded with zeros: 1 and 12 with four digits and "-" give
// "0001-0012". A number longer than the digits is kept whole, and a negative first or last number
// gives an empty text.
QString CPDE_PDBatesNumberingElement::GetBatesRangeText(const QString& separator)
{
    const std::int64_t first = m_hfSettings.GetFirstBatesNumber();
    const std::int64_t last = m_hfSettings.GetLastBatesNumber();
    if (first < 0 || last < 0)
        return {};
    const int digits = m_hfSettings.batesFormat.digits;
    auto pad = [digits](std::int64_t v) {
        QString s = QString::number(v);
        return digits > s.size() ? QString(digits - s.size(), u'0') + s : s;
    };
    return pad(first) + separator + pad(last);
}
