/*
 * Builds the PDF content streams that form widgets are drawn with and stores them under the
 * widget's "AP" entry. BuildWidgetAppearance picks a builder by field kind; the builder gathers
 * colours, border and rectangles through readLook, joins background, border and body into one byte
 * string and passes it to writeStream. Everything is drawn in an upright rectangle at the origin,
 * which WidgetMatrix turns into place. Text is laid out in a temporary IFX_Edit that uses the
 * document's font map, and the font indices collected on the way become font resources once the
 * stream exists. A stream that several widgets draw with is replaced instead of rewritten when the
 * caller asks for that check.
 */
#include "forms/appearance.h"

#include "annot/annot.h"
#include "annot/markup/def_appearance.h"
#include "forms/base_form.h"
#include "forms/module.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "richtext/edit.h"
#include "richtext/variable_text.h"
#include "widgets/appearance_stream.h"
#include "widgets/edit_app_stream.h"
#include "widgets/font_map.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace qx::forms {

using qx::widgets::StreamText;

namespace {

// Width kept free of text for the drop-down button, in the units of the widget's rectangle.
constexpr float kComboButtonWidth = 13.0f;

// Mostly asked of font sizes, where zero in a default appearance means that the size is to be
// chosen automatically. The tolerance makes a parsed 0.005 count as zero too.
bool isZero(float value)
{
    return std::fabs(value) < 0.01f;
}

// "left bottom width height re W n" for a clip.
QByteArray clipOf(const Rect& rect)
{
    // For {2, 3, 102, 23} this gives "2 3 100 20 re", then W and n. W only marks the path as a
    // clip and n ends it without painting. The clip lasts until the enclosing Q, so callers must
    // put it between q and Q.
    StreamText s;
    s << rect.x0 << " " << rect.y0 << " " << (rect.x1 - rect.x0) << " " << (rect.y1 - rect.y0)
      << " re\nW\nn\n";
    return s.bytes();
}

// An edit comes from IFX_Edit::CreateEdit and has to go back through DeleteEdit, not through plain
// delete. With this deleter the builders can return early without leaking one.
struct EditDeleter {
    void operator()(IFX_Edit* edit) const { IFX_Edit::DeleteEdit(edit); }
};
using EditPtr = std::unique_ptr<IFX_Edit, EditDeleter>;

// Null when the context lacks a service, an app or a document. Builders carry on with a null map;
// widgetFontIndex then answers -1 and addFonts does nothing.
IPWL_FontMap* fontMapOf(const BuildContext& context)
{
    IPDE_App* app = context.service ? context.service->GetApp() : nullptr;
    if (!app || !context.document)
        return nullptr;
    return app->GetFontMap(context.document);
}

// The font of the widget's default appearance in the map: the map's own choice for the widget,
// else the font of that name added to the map, else Helvetica.
int widgetFontIndex(IPWL_FontMap* map, const Object& widget, const QByteArray& fontName)
{
    if (!map)
        return -1;
    int matched = 0;
    int index = map->GetAnnotFontIndex(nullptr, widget, QByteArrayLiteral("N"), &matched);
    std::string face;
    if (index >= 0)
        map->GetFontFaceName(face, index);
    // An index whose font has no face name counts as not found, and the name from the default
    // appearance is tried. If that name is empty as well, the map's index is kept, since Helvetica
    // is used only while the index is negative.
    if (index < 0 || face.empty()) {
        if (!fontName.isEmpty())
            index = map->GetFontIndex(fontName.toStdString(), 1, 0, 1, 0, 0);
        if (index < 0)
            index = map->GetFontIndex("Helvetica", 1, 0, 1, 0, 0);
    }
    return index;
}

// Enters every used font of the map under its resource name in the stream's resources.
void addFonts(const Object& stream, IPWL_FontMap* map, const std::set<int>& used)
{
    if (!map || used.empty() || !stream.isStream())
        return;
    // Objects act as handles, so setting a key on the local copy changes the stored stream. The
    // entry is read again after being set, so that the later writes go to the dictionary now held
    // by the stream.
    Object resources = stream.get("Resources");
    if (!resources.isDictionary()) {
        Object target = stream;
        target.set("Resources", Object::newDictionary(stream.document()));
        resources = stream.get("Resources");
    }
    Object fonts = resources.get("Font");
    if (!fonts.isDictionary()) {
        resources.set("Font", Object::newDictionary(stream.document()));
        fonts = resources.get("Font");
    }
    // Shared resources (the form's, as office suites write them) where a name is another
    // font's, which other appearances draw with: this stream gets resources of its own.
    bool clash = false;
    // First pass, read only: it looks for a resource name that already stands for another font. It
    // has to finish before anything is written, because one clash decides where all the fonts go.
    for (int index : used) {
        CPDF_Font* font = map->GetPDFFontObject(index, {}, 0);
        std::string name;
        map->GetFontResourceName(name, index);
        const Object known = name.empty() ? Object() : fonts.get(name);
        clash = clash || (font && !known.isNull() && known != font->dictionary());
    }
    // Only an indirect dictionary can be referenced from elsewhere. Direct resources belong to
    // this stream alone, so there the name can simply be overwritten.
    if (clash && (stream.get("Resources").isIndirect() || resources.get("Font").isIndirect())) {
        const pdfcore::Document doc = stream.document();
        Object ownFonts = Object::newDictionary(doc);
        // The copies are shallow: the other entries still point at the same objects, and only the
        // two dictionaries are new. If the shared resources have F1 as one font and the map uses
        // F1 for another, this stream gets its own F1 while other appearances keep theirs.
        for (const std::string& key : fonts.keys())
            ownFonts.set(key, fonts.get(key));
        Object own = Object::newDictionary(doc);
        for (const std::string& key : resources.keys())
            own.set(key, key == "Font" ? ownFonts : resources.get(key));
        Object target = stream;
        target.set("Resources", own);
        fonts = stream.get("Resources").get("Font");
    }
    // Second pass, now on a font dictionary that may be changed. Fonts without a dictionary or
    // without a resource name are skipped.
    for (int index : used) {
        CPDF_Font* font = map->GetPDFFontObject(index, {}, 0);
        if (!font || !font->dictionary().isDictionary())
            continue;
        std::string name;
        map->GetFontResourceName(name, index);
        if (!name.empty())
            fonts.set(name, font->dictionary());
    }
}

// Everything the builders read of one widget.
struct Look {
    // The control and field are borrowed from the form and valid only during the build.
    pdfcore::FormControl* control = nullptr;
    pdfcore::FormField* field = nullptr;
    // The drawing area at the origin, with width and height swapped for quarter turns; the matrix
    // below maps it back onto the annotation's rectangle.
    Rect rotated;
    Matrix matrix;
    // The border at rest, followed by the one shown while pressed. Only the shading colours of the
    // two can differ, never the width, so one client rectangle serves both.
    BorderParams border;
    BorderParams pushed;
    Rect client;
    CPWL_WidgetColor background;
    DefaultAppearance da;
    // Any nonzero value switches the layout to right-to-left; in a combo box it also moves the
    // button to the left.
    int meOptions = 0;
};

// Fills the look for every builder. On false the builder returns at once, leaving the widget's
// existing appearance untouched.
bool readLook(const BuildContext& context, Look& look)
{
    if (!context.form || !context.document || !context.widget.isDictionary())
        return false;
    // A widget the form does not know yet, such as one just created, is added to it here, so
    // building an appearance can also register a control.
    look.control = context.form->controlByWidget(context.widget);
    if (!look.control)
        look.control = context.form->addControl(context.widget);
    if (!look.control)
        return false;
    look.field = look.control->field();
    look.rotated = WidgetRotatedRect(context.widget);
    look.matrix = WidgetMatrix(context.widget);
    look.border = WidgetBorder(context.widget, false);
    look.pushed = WidgetBorder(context.widget, true);
    look.client = WidgetClientRect(context.widget);
    look.background = ColorOfArray(look.control->mk().get("BG"));
    look.da = ParseDefaultAppearance(look.control->defaultAppearance());
    look.meOptions = int(context.widget.get("MEOptions").toInt(0));
    return true;
}

QByteArray backgroundOf(const Look& look, const CPWL_WidgetColor& color)
{
    return GetRectFillAppStream(look.rotated, color);
}

QByteArray borderOf(const Look& look, const BorderParams& b)
{
    return GetBorderAppStream(
        look.rotated, b.width, b.color, b.leftTop, b.rightBottom, b.style, b.dash);
}

// Writes one stream with the shared-stream rule and lists the fonts used.
Object writeStream(const BuildContext& context, const Look& look, const QByteArray& type,
    const QByteArray& state, const QByteArray& content, bool shared, IPWL_FontMap* map = nullptr,
    const std::set<int>& fonts = {})
{
    // Rewriting a stream in place would change every widget that refers to it. If two widgets have
    // object 20 as their normal appearance, the count is 2 and a new stream is forced, so the
    // other widget keeps its look.
    bool forceNew = false;
    if (shared) {
        Object current = context.widget.get("AP").get(type.toStdString());
        // With a state, the entry should be a dictionary of streams keyed by state name. A bare
        // stream found there belongs to no state, so it is left out of the sharing test.
        if (!state.isEmpty())
            current = current.isStream() ? Object() : current.get(state.toStdString());
        forceNew = current.isStream() &&
            IsStreamShared(context.service, context.form, context.document, current);
    }
    Object stream = WriteAnnotAppearanceStream(*context.document, context.widget, type,
        look.rotated, look.matrix, content, state, forceNew ? 1 : 0);
    // Fonts can be entered only now, because their names go into the resources of the stream just
    // written.
    addFonts(stream, map, fonts);
    return stream;
}

// Depth 0 is the "AP" dictionary, 1 its N, R and D entries, and 2 the streams by state. Stopping
// below that also ends the walk in a damaged file whose dictionaries refer to each other in a
// circle.
void countStreams(const Object& entry, std::map<int, int>& counts, int depth)
{
    if (depth > 2)
        return;
    if (entry.isStream()) {
        // Direct streams have no object number and cannot be referred to twice, so they are not
        // counted. References are counted, not widgets: one stream used for both N and D of a
        // widget counts as 2.
        if (entry.isIndirect())
            ++counts[entry.objectNumber()];
        return;
    }
    if (!entry.isDictionary())
        return;
    for (const std::string& key : entry.keys())
        countStreams(entry.get(key), counts, depth + 1);
}

// An edit set up for a widget: font, direction, alignment and plate.
EditPtr makeEdit(IPWL_FontMap* map, int fontIndex, const Rect& plate, int rtl, int alignment)
{
    // Callers still have to set the font size and line options and then call Initialize before
    // giving the edit its text. The result is null when no edit could be made, and callers then
    // write nothing.
    EditPtr edit(IFX_Edit::CreateEdit());
    if (!edit)
        return edit;
    edit->EnableRefresh(false);
    // A missing font arrives as -1 and is replaced by index 0, so the edit never gets a negative
    // index.
    edit->SetFontMap(map, std::max(fontIndex, 0));
    edit->SetDirectionRTL(rtl, true, false);
    edit->SetAlignmentH(alignment, false);
    edit->SetPlateRect(plate, false, 0);
    return edit;
}

// The characters an appearance lays out: the layout takes some hundred bytes a character, and
// no field shows more than a page full of them.
constexpr qsizetype kMaxAppearanceText = 1 << 15;

// Text beyond 32768 UTF-16 units is cut before layout. This affects only the drawing; the field's
// value is not changed.
void setEditText(IFX_Edit* edit, const QString& text)
{
    edit->GetVariableText()->SetText(
        text.size() > kMaxAppearanceText ? text.left(kMaxAppearanceText) : text, 1, nullptr,
        nullptr, 0);
    edit->Paint();
}

// A rich-text entry ("RV", "DS") of the field: a text string or a stream of UTF-8.
QString richEntry(const pdfcore::FormField* field, const char* key)
{
    // An unreadable stream counts as a missing entry, so one damaged value does not stop the whole
    // appearance from being built.
    try {
        const Object value = field->dictionary().get(key);
        if (value.isString())
            return value.toText();
        if (value.isStream())
            return QString::fromUtf8(value.readDecoded());
    } catch (const pdfcore::PdfError&) {}
    return {};
}

// Text compared without blanks and line breaks.
QString comparableText(QString text)
{
    // Paragraphs in the edit and line breaks in the field value are written differently, so
    // "a\r\nb" and "a b" both become "ab". Only a difference in visible characters counts.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Rich text of paragraphs of plain text.
QString richOfPlainText(const QString& text)
{
    QString body;
    // The pair \r\n comes first in the pattern so that it matches as one break; otherwise it would
    // produce an extra empty paragraph. Escaping keeps a typed "<" from being read as markup.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        body += QStringLiteral("<p>") + line.toHtmlEscaped() + QStringLiteral("</p>");
    return QStringLiteral("<body xmlns=\"http://www.w3.org/1999/xhtml\">") + body +
        QStringLiteral("</body>");
}

// The rich value of the field in the edit, with its fonts and colours: "RV" under the default
// style "DS", unless the plain value (`plain`) no longer matches it.
void setRichEditText(IFX_Edit* edit, const pdfcore::FormField* field, const QString& plain)
{
    const QString style = richEntry(field, "DS");
    QString rich = richEntry(field, "RV");
    if (rich.isEmpty())
        rich = richOfPlainText(plain);
    // The comparison needs the text as the edit has understood it, so the rich value is loaded
    // first and judged afterwards.
    edit->SetRichTextXML(rich, &style, 0, true);
    // If "RV" still says "Old" while the value is "New", the text is rebuilt from the value. The
    // default style survives that, but the formatting of single runs is lost.
    if (comparableText(edit->GetText()) != comparableText(plain))
        edit->SetRichTextXML(richOfPlainText(plain), &style, 0, true);
    edit->Paint();
}

QByteArray textBody(const QByteArray& stream, const QByteArray& clip, const QByteArray& color)
{
    // Without text there is no marked-content section at all, only background and border.
    if (stream.isEmpty())
        return {};
    // The clip has to stand before BT, because path operators are not allowed inside a text
    // object. The q and Q pair keeps clip and colour from reaching anything drawn later, and "/Tx
    // BMC" marks the part that shows the field's text.
    return "/Tx BMC\nq\n" + clip + "BT\n" + color + stream + "ET\nQ\nEMC\n";
}

// The mark of a check box or radio button from the first character of its caption; any other
// character gives the check for a check box and the circle for a radio button.
int symbolStyle(const QString& caption, bool radio)
{
    // Only the first character matters, so "4x" is still a check. An empty caption is mapped to a
    // null character and ends up in the default case.
    switch (caption.isEmpty() ? u'\0' : caption.at(0).unicode()) {
    case u'l':
        return PCS_CIRCLE;
    case u'4':
        return PCS_CHECK;
    case u'8':
        return PCS_CROSS;
    case u'u':
        return PCS_DIAMOND;
    case u'n':
        return PCS_SQUARE;
    case u'H':
        return PCS_STAR;
    default:
        return radio ? PCS_CIRCLE : PCS_CHECK;
    }
}

}  // namespace

// Makes the file-local lookup available to other sources, so that they choose the same font as the
// builders do.
int WidgetFontIndex(IPWL_FontMap* map, const Object& widget, const QByteArray& fontName)
{
    return widgetFontIndex(map, widget, fontName);
}

// ---- The look of a widget dictionary ----

int WidgetRotation(const Object& widget)
{
    if (!widget.isDictionary())
        return 0;
    Object r = widget.get("MK").get("R");
    if (r.isNumber()) {
        // The remainder keeps its sign in C++, so -90 needs the correction to become 270, while
        // 450 gives 90 directly. A value such as 45 is returned as it is; the rectangle and matrix
        // functions treat it as unrotated.
        const int value = int(r.toInt()) % 360;
        return value < 0 ? value + 360 : value;
    }
    // Without a rotation entry, the matrix of the existing normal appearance tells the turn. That
    // works only for a single stream: a check box with a dictionary of states gives 0 here.
    Object m = widget.getPath("AP/N").get("Matrix");
    if (!widget.getPath("AP/N").isStream() || !m.isArray() || m.size() < 2)
        return 0;
    // Only exact quarter turns are recognised, and they match the first two numbers WidgetMatrix
    // writes, so a rotation stored that way is found again at the next rebuild.
    const float a = float(m.at(0).toReal()), b = float(m.at(1).toReal());
    if (a == 1 && b == 0)
        return 0;
    if (a == 0 && b == 1)
        return 90;
    if (a == -1 && b == 0)
        return 180;
    if (a == 0 && b == -1)
        return 270;
    return 0;
}

namespace {
Rect annotRect(const Object& widget)
{
    Object r = widget.get("Rect");
    if (!r.isArray() || r.size() < 4)
        return {};
    const float x0 = float(r.at(0).toReal()), y0 = float(r.at(1).toReal());
    const float x1 = float(r.at(2).toReal()), y1 = float(r.at(3).toReal());
    // The two corners may be stored in any order. Sorting them keeps width and height from
    // becoming negative in everything derived from them.
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}
}  // namespace

Rect WidgetRotatedRect(const Object& widget)
{
    const Rect r = annotRect(widget);
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    const int rotation = WidgetRotation(widget);
    // A widget 100 wide and 20 high at 90 degrees is drawn in {0, 0, 20, 100}. Builders can
    // therefore lay out text as if it were upright.
    if (rotation == 90 || rotation == 270)
        return {0, 0, h, w};
    return {0, 0, w, h};
}

Matrix WidgetMatrix(const Object& widget)
{
    const Rect r = annotRect(widget);
    const float w = r.x1 - r.x0, h = r.y1 - r.y0;
    // Each turn about the origin would move the drawing out of the positive quadrant, and the last
    // two numbers shift it back. For a 100 by 20 widget at 90 degrees, (x, y) goes to (100 - y,
    // x), so the far corner (20, 100) lands on (0, 20).
    switch (WidgetRotation(widget)) {
    case 90:
        return {0, 1, -1, 0, w, 0};
    case 180:
        return {-1, 0, 0, -1, w, h};
    case 270:
        return {0, -1, 1, 0, 0, h};
    default:
        return {};
    }
}

CPWL_WidgetColor ColorOfArray(const Object& array)
{
    if (!array.isArray())
        return {};
    auto c = [&](int i) { return float(array.at(i).toReal()); };
    // The number of entries chooses the colour space: one for grey, three for RGB, four for CMYK.
    // An empty array or any other length gives the default colour.
    switch (array.size()) {
    case 1:
        return {COLORTYPE_GRAY, c(0)};
    case 3:
        return {COLORTYPE_RGB, c(0), c(1), c(2)};
    case 4:
        return {COLORTYPE_CMYK, c(0), c(1), c(2), c(3)};
    default:
        return {};
    }
}

DefaultAppearance ParseDefaultAppearance(const QByteArray& da)
{
    DefaultAppearance out;
    CPDE_MarkupAnnotDefAppearance parser(da);
    parser.GetFont(&out.fontName, &out.fontSize);
    // The operator is the last word and the operands are counted back from it, so extra words in
    // front do no harm. "1 0 0 rg" has four words and gives words 0, 1 and 2 as red, green and
    // blue.
    const QList<QByteArray> words = parser.GetColorString(0).simplified().split(' ');
    if (words.size() >= 2) {
        const QByteArray op = words.last();
        auto n = [&](int i) { return words.value(i).toFloat(); };
        // Each case checks that enough words are present. An unknown operator or a short list
        // leaves the colour at its default, and hasColor stays false.
        if (op == "g" && words.size() >= 2)
            out.color = {COLORTYPE_GRAY, n(words.size() - 2)};
        else if (op == "rg" && words.size() >= 4)
            out.color = {
                COLORTYPE_RGB, n(words.size() - 4), n(words.size() - 3), n(words.size() - 2)};
        else if (op == "k" && words.size() >= 5)
            out.color = {COLORTYPE_CMYK, n(words.size() - 5), n(words.size() - 4),
                n(words.size() - 3), n(words.size() - 2)};
        // Lets callers tell a missing colour from a real one, since they substitute different
        // defaults: a push button falls back to black.
        out.hasColor = out.color.nColorType != COLORTYPE_TRANSPARENT;
    }
    return out;
}

BorderParams WidgetBorder(const Object& widget, bool pushed)
{
    BorderParams b;
    b.width = float(GetAnnotBorderWidth(widget));
    b.style = GetAnnotBorderStyle(widget);
    Object mk = widget.get("MK");
    b.color = ColorOfArray(mk.get("BC"));
    const CPWL_WidgetColor background = ColorOfArray(mk.get("BG"));
    b.dash = {3, 0, 0};
    switch (b.style) {
    case 1:
        b.dash = {3, 3, 0};
        break;
    case 2:
        // The shaded edge needs room inside the line, so the width is doubled. A border of 1
        // becomes 2, and the client area of a 100 by 20 widget shrinks to {2, 2, 98, 18}.
        b.width *= 2;
        b.leftTop = {COLORTYPE_GRAY, 1};
        b.rightBottom = DivideColor(background, 2);
        // Exchanging the light and dark edges makes the raised border look sunken while pressed.
        if (pushed)
            std::swap(b.leftTop, b.rightBottom);
        break;
    case 3:
        b.width *= 2;
        // Pressing deepens the contrast: the upper left edge goes from mid grey to black, and the
        // lower right edge from light grey to white.
        b.leftTop = {COLORTYPE_GRAY, pushed ? 0.0f : 0.5f};
        b.rightBottom = {COLORTYPE_GRAY, pushed ? 1.0f : 0.75f};
        break;
    default:
        break;
    }
    return b;
}

Rect WidgetClientRect(const Object& widget)
{
    // The pressed flag does not affect the width, so the resting border is enough here.
    const BorderParams b = WidgetBorder(widget, false);
    return DeflateFloatRect(WidgetRotatedRect(widget), b.width);
}

// ---- Content pieces ----

// ---- Shared streams ----

void CountAppearanceStreams(const Object& widget, std::map<int, int>& counts)
{
    // Adds to the counts passed in without clearing them, so a caller can gather the totals of
    // many widgets in one map.
    countStreams(widget.get("AP"), counts, 0);
}

bool IsStreamShared(
    IBaseForm* service, pdfcore::InterForm* form, pdfcore::Document* document, const Object& stream)
{
    // A direct stream has no object number for another widget to refer to, so it cannot be shared.
    if (!stream.isIndirect())
        return false;
    int count = 0;
    // The counts the service keeps are asked first, which avoids walking the form for each stream.
    // A count of 1 is the widget's own use.
    if (service && document && service->GetAppearanceUseCount(document, stream, &count))
        return count > 1;
    // With counts kept for the document, a stream missing from them is a new one.
    if (auto* module = dynamic_cast<CBF_Module*>(service); module && module->HasCounts(document))
        return false;
    if (!form)
        return false;
    // Without kept counts, every control of every field is visited for this one question. The cost
    // grows with the size of the form and arises for each stream written.
    std::map<int, int> counts;
    for (int i = 0; i < form->countFields(); ++i) {
        pdfcore::FormField* field = form->field(i);
        for (int c = 0; c < field->countControls(); ++c)
            CountAppearanceStreams(field->control(c)->widget(), counts);
    }
    auto at = counts.find(stream.objectNumber());
    return at != counts.end() && at->second > 1;
}

// ---- Builders ----

void BuildCheckBoxAppearance(const BuildContext& context, bool shared)
{
    Look look;
    if (!readLook(context, look))
        return;
    const CPWL_WidgetColor symbol = look.da.hasColor ? look.da.color : CPWL_WidgetColor();
    const QString caption = look.control->mk().get("CA").toText();
    const int style = symbolStyle(caption, false);
    // The "on" content is the "off" content plus the mark, so the frame cannot shift when the box
    // is toggled.
    const QByteArray normalOff = backgroundOf(look, look.background) + borderOf(look, look.border);
    const QByteArray normalOn = normalOff + GetCheckBoxAppStream(look.client, style, symbol);
    // Pressed, the background is darker by a quarter and the border takes its pushed shading.
    const QByteArray downOff =
        backgroundOf(look, SubtractColor(look.background, 0.25f)) + borderOf(look, look.pushed);
    const QByteArray downOn = downOff + GetCheckBoxAppStream(look.client, style, symbol);
    const QByteArray on = look.control->onStateName();
    // Four streams are written: normal and pressed, each for the on state and for "Off". The on
    // name comes from the control because it differs from widget to widget.
    writeStream(context, look, "N", on, normalOn, shared);
    writeStream(context, look, "N", "Off", normalOff, shared);
    writeStream(context, look, "D", on, downOn, shared);
    writeStream(context, look, "D", "Off", downOff, shared);
    // With several states under one entry, "AS" selects the one to draw, so it must not stay
    // empty. An existing value is kept, so rebuilding never changes whether the box is checked.
    if (context.widget.get("AS").toName().empty()) {
        Object widget = context.widget;
        widget.set("AS", Object::name("Off"));
    }
}

void BuildRadioButtonAppearance(const BuildContext& context, bool shared)
{
    Look look;
    if (!readLook(context, look))
        return;
    const CPWL_WidgetColor symbol = look.da.hasColor ? look.da.color : CPWL_WidgetColor();
    const QString caption = look.control->mk().get("CA").toText();
    const int style = symbolStyle(caption, true);
    QByteArray normalOff, downOff;
    // Only the circle style gets a round frame. A radio button with any other mark uses the same
    // rectangular background and border as a check box.
    if (style == PCS_CIRCLE) {
        // The frame is built from the full drawing area less one unit, not from the client area,
        // because the border is part of the circle itself.
        const Rect centre = GetCenteredSquare(DeflateFloatRect(look.rotated, 1));
        const BorderParams& b = look.border;
        CPWL_WidgetColor lt = b.leftTop, rb = b.rightBottom;
        if (b.style == 2) {
            lt = {COLORTYPE_GRAY, 1};
            rb = SubtractColor(look.background, 0.25f);
        }
        normalOff = GetCircleFillAppStream(centre, look.background) +
            GetCircleBorderAppStream(centre, b.width, b.color, lt, rb, b.style, b.dash);
        CPWL_WidgetColor downFill = SubtractColor(look.background, 0.25f);
        CPWL_WidgetColor dlt = lt, drb = rb;
        // A raised button keeps its fill when pressed and exchanges light and dark edges instead.
        // In the remaining styles the fill darkens, and style 3 also sharpens its edges to black
        // and white.
        if (b.style == 2) {
            downFill = look.background;
            dlt = SubtractColor(look.background, 0.25f);
            drb = {COLORTYPE_GRAY, 1};
        } else if (b.style == 3) {
            dlt = {COLORTYPE_GRAY, 0};
            drb = {COLORTYPE_GRAY, 1};
        }
        downOff = GetCircleFillAppStream(centre, downFill) +
            GetCircleBorderAppStream(centre, b.width, b.color, dlt, drb, b.style, b.dash);
    } else {
        normalOff = backgroundOf(look, look.background) + borderOf(look, look.border);
        downOff =
            backgroundOf(look, SubtractColor(look.background, 0.25f)) + borderOf(look, look.pushed);
    }
    const QByteArray mark = GetRadioButtonAppStream(look.client, style, symbol);
    const QByteArray on = look.control->onStateName();
    writeStream(context, look, "N", on, normalOff + mark, shared);
    writeStream(context, look, "N", "Off", normalOff, shared);
    writeStream(context, look, "D", on, downOff + mark, shared);
    writeStream(context, look, "D", "Off", downOff, shared);
    // As for check boxes, an existing state is left alone, so a rebuild does not alter the
    // selection in the group.
    if (context.widget.get("AS").toName().empty()) {
        Object widget = context.widget;
        widget.set("AS", Object::name("Off"));
    }
}

void BuildPushButtonAppearance(const BuildContext& context, bool shared)
{
    Look look;
    if (!readLook(context, look))
        return;
    IPWL_FontMap* map = fontMapOf(context);
    const Object mk = look.control->mk();
    // Caption and icon layouts run from 0 to 6. Anything outside is treated as 0, so the stream
    // builder never sees an unknown layout.
    int layout = int(mk.get("TP").toInt(0));
    if (layout < 0 || layout > 6)
        layout = 0;
    const CPWL_WidgetColor text =
        look.da.hasColor ? look.da.color : CPWL_WidgetColor(COLORTYPE_GRAY, 0);
    const float size =
        look.da.fontName.isEmpty() && isZero(look.da.fontSize) ? 12 : look.da.fontSize;
    const int font = widgetFontIndex(map, context.widget, look.da.fontName);
    auto captionOf = [&](const char* key) {
        return mk.contains(key) ? mk.get(key).toText() : QString();
    };
    auto iconOf = [&](const char* key, const char* alias) {
        Object icon = mk.contains(key) ? mk.get(key) : Object();
        // The stream's "Name" becomes its resource name in AddImageToAppearance, so an icon
        // without one is given a name here. This writes into the icon object itself, and a name
        // already present is kept.
        if (icon.isStream() && icon.get("Name").toName().empty())
            icon.set("Name", Object::name(alias));
        return icon;
    };
    const Object fit = mk.get("IF");
    // With "FB" true the icon fit uses the whole drawing area and ignores the border; otherwise
    // the content stays inside it.
    const Rect content = fit.get("FB").toBool(false) ? look.rotated : look.client;
    // Builds one of the three states. Composing the body fills the set of used fonts, so it has to
    // come before writeStream, which enters them in the resources.
    auto build = [&](const QByteArray& type, const CPWL_WidgetColor& fill,
                     const BorderParams& border, const QString& caption, const Object& icon) {
        std::set<int> fonts;
        const QByteArray body = backgroundOf(look, fill) + borderOf(look, border) +
            GetPushButtonAppStream(content, map, font, icon, fit, caption, text,
                isZero(size) ? 12 : size, layout, look.meOptions, &fonts);
        Object stream = writeStream(context, look, type, {}, body, shared, map, fonts);
        // Must follow writeStream, because the image is added to the stream found under the
        // widget's "AP" at that moment.
        if (icon.isStream())
            AddImageToAppearance(context.widget, type, icon);
    };
    const QString normalCaption = captionOf("CA");
    const Object normalIcon = iconOf("I", "ImgA");
    build("N", look.background, look.border, normalCaption, normalIcon);
    const int mode = look.control->highlightingMode();
    // Only these two modes use separate rollover and pressed streams.
    if (mode == 3 || mode == 4) {
        QString rollCaption = captionOf("RC");
        Object rollIcon = iconOf("RI", "ImgB");
        // The normal content is taken over only when caption and icon are both missing. A rollover
        // caption without an icon is shown alone, not combined with the normal icon.
        if (rollCaption.isEmpty() && !rollIcon.isStream()) {
            rollCaption = normalCaption;
            rollIcon = normalIcon;
        }
        build("R", look.background, look.border, rollCaption, rollIcon);
        QString downCaption = captionOf("AC");
        Object downIcon = iconOf("IX", "ImgC");
        if (downCaption.isEmpty() && !downIcon.isStream()) {
            downCaption = normalCaption;
            downIcon = normalIcon;
        }
        build("D", SubtractColor(look.background, 0.25f), look.pushed, downCaption, downIcon);
    } else {
        // In the other modes, older rollover and pressed streams are removed; they would otherwise
        // still show the previous caption or colours.
        Object ap = context.widget.get("AP");
        ap.remove("D");
        ap.remove("R");
    }
}

void BuildComboBoxAppearance(const BuildContext& context, const QString* value, bool shared)
{
    Look look;
    if (!readLook(context, look))
        return;
    IPWL_FontMap* map = fontMapOf(context);
    Rect editRect = look.client;
    // The button is on the right, or on the left for right-to-left widgets. A client area from 2
    // to 98 leaves text from 2 to 85, or from 15 to 98. The min and max keep the rectangle from
    // turning inside out when the box is narrower than the button.
    if (look.meOptions)
        editRect.x0 = std::min(editRect.x1, editRect.x0 + kComboButtonWidth);
    else
        editRect.x1 = std::max(editRect.x0, editRect.x1 - kComboButtonWidth);
    const int font = widgetFontIndex(map, context.widget, look.da.fontName);
    EditPtr edit = makeEdit(
        map, font, editRect, look.meOptions, look.meOptions ? 2 : look.control->alignment());
    if (!edit)
        return;
    edit->SetAlignmentV(1, false);
    // Unlike in a list box, a size of zero lets the edit choose one that suits the rectangle.
    if (isZero(look.da.fontSize))
        edit->SetAutoFontSize(true, false);
    else
        edit->SetFontSize(look.da.fontSize, false);
    edit->Initialize();
    QString text;
    // A value from the caller wins over the stored one, so text can be drawn before it is
    // committed to the field. Otherwise the selected option's label is shown, or the raw value
    // when it matches no option.
    if (value) {
        text = *value;
    } else {
        const int selected = look.field->selectedIndex(0);
        text = selected >= 0 ? look.field->optionLabel(selected) : look.field->value();
    }
    setEditText(edit.get(), text);
    std::set<int> fonts;
    const QByteArray stream = BuildEditAppStream(edit.get(), {0, 0}, nullptr, true, 0, &fonts);
    const Rect content = edit->GetContentRect();
    // The clip is written only when the text exceeds the edit rectangle in width or height.
    const bool overflow = (content.x1 - content.x0) > (editRect.x1 - editRect.x0) ||
        (content.y1 - content.y0) > (editRect.y1 - editRect.y0);
    const QByteArray body = textBody(
        stream, overflow ? clipOf(editRect) : QByteArray(), GetColorAppStream(look.da.color, true));
    writeStream(context, look, "N", {},
        backgroundOf(look, look.background) + borderOf(look, look.border) + body, shared, map,
        fonts);
}

void BuildListBoxAppearance(const BuildContext& context, bool shared)
{
    Look look;
    if (!readLook(context, look))
        return;
    IPWL_FontMap* map = fontMapOf(context);
    const int font = widgetFontIndex(map, context.widget, look.da.fontName);
    const Rect& client = look.client;
    // The plate has the width of the box but no height, because each item is laid out separately
    // and moved into place later.
    EditPtr edit = makeEdit(map, font, Rect {client.x0, 0, client.x1, 0}, look.meOptions,
        look.meOptions ? 2 : look.control->alignment());
    if (!edit)
        return;
    // A list cannot size its text from the box, since that depends on the number of items, so zero
    // becomes 12.
    edit->SetFontSize(isZero(look.da.fontSize) ? 12 : look.da.fontSize, false);
    edit->Initialize();
    std::set<int> fonts;
    StreamText items;
    const int count = look.field->countOptions();
    std::vector<float> heights;
    // The heights of all items are measured first, because the first visible item can be corrected
    // only when the sum below it is known.
    for (int i = 0; i < count; ++i) {
        setEditText(edit.get(), look.field->optionLabel(i));
        const Rect content = edit->GetContentRect();
        heights.push_back(content.y1 - content.y0);
    }
    // From the top item down; when the items from there leave the box's foot empty, the list
    // shows its end at the foot and the items above it, as the list scrolled to its end does.
    int top = std::clamp(look.field->topVisibleIndex(), 0, std::max(0, count - 1));
    float below = 0;
    for (int i = top; i < count; ++i)
        below += heights[size_t(i)] > 0 ? heights[size_t(i)] : 1;
    const float height = client.y1 - client.y0;
    bool fromFoot = false;
    // With five items of height 12, a box 40 high and top item 4, the sum grows 12, 24, 36, 48 and
    // top ends at 1.
    while (top > 0 && below < height) {
        --top;
        below += heights[size_t(top)] > 0 ? heights[size_t(top)] : 1;
        fromFoot = true;
    }
    // In that example drawing starts 48 above the foot, 8 higher than the box; the clip cuts the
    // first item and the last one ends exactly at the foot. If all the items together do not fill
    // the box, they start at its top.
    float y = fromFoot && below > height ? client.y0 + below : client.y1;
    for (int i = top; i < count; ++i) {
        // y is the top edge of the next item, so an item that is partly below the foot is still
        // drawn and then clipped.
        if (y < client.y0)
            break;
        // One edit serves all items and holds only the latest text, so each label is set again
        // before its stream is made.
        setEditText(edit.get(), look.field->optionLabel(i));
        const float h = heights[size_t(i)];
        const QByteArray text = BuildEditAppStream(edit.get(), {0, y}, nullptr, true, 0, &fonts);
        // The highlight bar has to be painted before its text, or it would cover it. It has its
        // own q and Q, so its fill colour ends with it, and the text is then set in white.
        if (look.field->isOptionSelected(i)) {
            items << "q\n"
                  << GetColorAppStream(
                         CPWL_WidgetColor(COLORTYPE_RGB, 0, 51.0f / 255.0f, 113.0f / 255.0f), true)
                  << client.x0 << " " << (y - h) << " " << (client.x1 - client.x0) << " " << h
                  << " re f\nQ\n"
                  << "BT\n"
                  << GetColorAppStream(CPWL_WidgetColor(COLORTYPE_GRAY, 1), true) << text << "ET\n";
        } else {
            items << "BT\n" << GetColorAppStream(look.da.color, true) << text << "ET\n";
        }
        y -= h > 0 ? h : 1;
    }
    QByteArray body;
    // One clip around all items cuts off those that stick out at the top or the foot.
    if (!items.isEmpty())
        body = "/Tx BMC\nq\n" + clipOf(client) + items.bytes() + "Q\nEMC\n";
    writeStream(context, look, "N", {},
        backgroundOf(look, look.background) + borderOf(look, look.border) + body, shared, map,
        fonts);
}

void BuildTextFieldAppearance(
    const BuildContext& context, const QString* value, bool shared, bool reserved)
{
    (void)reserved;
    Look look;
    if (!readLook(context, look))
        return;
    IPWL_FontMap* map = fontMapOf(context);
    const int flags = look.field->flags();
    const bool multiline = flags & pdfcore::kFieldFlagMultiline;
    const bool comb = flags & pdfcore::kFieldFlagComb;
    const bool rich = flags & pdfcore::kFieldFlagRichText;
    const bool xfa = context.page && context.page->GetDocument() &&
        context.page->GetDocument()->GetXFAType() > 0;
    const int font = widgetFontIndex(map, context.widget, look.da.fontName);
    Rect plate = look.client;
    if (multiline) {
        // In documents with an XFA form, multiline text uses the whole drawing area without an
        // inset, and no clip is written further down.
        if (xfa) {
            plate = look.rotated;
        } else {
            const float n = isZero(look.da.fontSize) ? 8 : look.da.fontSize;
            const float w = look.border.width;
            const float height = plate.y1 - plate.y0;
            // The inset applies only if more than one line's height is available. At size 12 with
            // border 1, a height of 40 becomes 36. At a height of 16 the inset would leave 12,
            // less than the 13 needed; dropping the border part leaves 13, still too little, so
            // the full client area is used.
            if (height - (n + 1) > 1) {
                plate.x0 += w;
                plate.y1 -= n * 0.25f + w;
                if ((plate.y1 - plate.y0) - (n + 1) <= 1) {
                    plate.y1 = look.client.y1 - n * 0.25f;
                    if ((plate.y1 - plate.y0) - (n + 1) < 1)
                        plate = look.client;
                }
            }
        }
    }
    EditPtr edit = makeEdit(map, font, plate, look.meOptions, look.control->alignment());
    if (!edit)
        return;
    if (multiline) {
        edit->SetMultiLine(true, false);
        edit->SetAutoReturn(true, false);
    } else {
        edit->SetAlignmentV(1, false);
    }
    const char16_t password = (flags & pdfcore::kFieldFlagPassword) ? u'*' : 0;
    const int maxLen = look.field->maxLen();
    const QString plain = value ? *value : look.field->value();
    float size = look.da.fontSize;
    if (maxLen > 0) {
        if (comb) {
            // In a comb field each character gets a cell of its own. An automatic size is computed
            // from the cells here, because fitting the whole line would ignore them.
            edit->SetCharArray(maxLen, false);
            if (isZero(size))
                size = CalcCombFontSize(
                    map ? map->GetPDFFontObject(font, {}, 0) : nullptr, look.client, maxLen);
        } else {
            // A value passed in sets its own length as the limit, so it is drawn whole even if it
            // is longer than the field allows. A stored value is limited to the field's maximum.
            edit->SetLimitChar(value ? int(value->size()) : maxLen, false);
        }
    }
    // A comb size computed above is no longer zero and is used as a fixed size.
    if (isZero(size))
        edit->SetAutoFontSize(true, false);
    else
        edit->SetFontSize(size, false);
    if (rich)
        edit->SetRichText(true, false);
    edit->Initialize();
    edit->SetAutoScroll(true, false);
    // Password fields take the plain path, so their text is never laid out with rich formatting.
    // When a long value is cut here, a rich value that is not cut no longer matches it, and the
    // shortened plain text is drawn.
    if (rich && !password)
        setRichEditText(edit.get(), look.field,
            plain.size() > kMaxAppearanceText ? plain.left(kMaxAppearanceText) : plain);
    else
        setEditText(edit.get(), plain);
    // Automatic scrolling follows the caret, so it is put at the start to show the beginning of a
    // long text.
    edit->SetCaret(0);
    std::set<int> fonts;
    const QByteArray stream =
        BuildEditAppStream(edit.get(), {0, 0}, nullptr, !comb, password, &fonts);
    const QByteArray clip = multiline && xfa ? QByteArray() : clipOf(plate);
    // Rich text brings its own colours, so no common colour is set in front of it.
    const QByteArray body =
        textBody(stream, clip, rich ? QByteArray() : GetColorAppStream(look.da.color, true));
    QByteArray lines;
    // One cell needs no separator. With a client width of 96 and 8 characters each cell is 12
    // wide, and seven lines are drawn, the first 12 from the left edge.
    if (comb && maxLen > 1) {
        const float cell = (look.client.x1 - look.client.x0) / float(maxLen);
        const QByteArray stroke = GetColorAppStream(look.border.color, false);
        // Cells below one point would draw a solid block of lines (and loop for long).
        if (cell >= 1 && !stroke.isEmpty() && (look.border.style == 0 || look.border.style == 1)) {
            StreamText s;
            s << "q\n" << look.border.width << " w\n" << stroke;
            // Style 0 gives solid lines; style 1 repeats the border's pattern of 3 on and 3 off.
            if (look.border.style == 0)
                s << " 2 J 0 j\n";
            else
                s << "[" << 3 << " " << 3 << "] " << 0 << " d\n";
            for (int i = 1; i < maxLen; ++i) {
                const float x = look.client.x0 + cell * float(i);
                s << x << " " << look.client.y0 << " m\n" << x << " " << look.client.y1 << " l S\n";
            }
            s << "Q\n";
            lines = s.bytes();
        }
    }
    // The order is the painting order: background, border, separators, then text on top.
    writeStream(context, look, "N", {},
        backgroundOf(look, look.background) + borderOf(look, look.border) + lines + body, shared,
        map, fonts);
}

void BuildSignatureAppearance(const BuildContext& context)
{
    Look look;
    if (!readLook(context, look))
        return;
    // Only a normal stream with background and border is written, and the border takes its pushed
    // shading even at rest.
    writeStream(context, look, "N", {},
        backgroundOf(look, look.background) + borderOf(look, look.pushed), true);
}

void BuildWidgetAppearance(
    const BuildContext& context, int kind, const QString* value, bool changed)
{
    // The value and the changed flag reach only combo boxes and text fields. There the flag
    // decides whether a shared stream is checked for and replaced; if it is false, the existing
    // stream is rewritten in place. The other kinds always make that check. An unknown kind leaves
    // the widget as it is.
    switch (kind) {
    case pdfcore::kFieldPushButton:
        BuildPushButtonAppearance(context, true);
        break;
    case pdfcore::kFieldCheckBox:
        BuildCheckBoxAppearance(context, true);
        break;
    case pdfcore::kFieldRadioButton:
        BuildRadioButtonAppearance(context, true);
        break;
    case pdfcore::kFieldComboBox:
        BuildComboBoxAppearance(context, value, changed);
        break;
    case pdfcore::kFieldListBox:
        BuildListBoxAppearance(context, true);
        break;
    case pdfcore::kFieldText:
        BuildTextFieldAppearance(context, value, changed);
        break;
    case pdfcore::kFieldSignature:
        BuildSignatureAppearance(context);
        break;
    default:
        break;
    }
}

void AddImageToAppearance(const Object& widget, const QByteArray& type, const Object& image)
{
    // Finds the stream through the widget, so it must already be written. An entry that is a
    // dictionary of states is not a stream, and nothing happens.
    Object stream = widget.get("AP").get(type.toStdString());
    if (!stream.isStream() || !image.isStream())
        return;
    // The name has to equal the one the content uses to draw the image. Push-button icons have
    // been given a name by this point, so the fallback serves only images that come without one.
    std::string alias = image.get("Name").toName();
    if (alias.empty())
        alias = "IMG";
    Object resources = stream.get("Resources");
    if (!resources.isDictionary()) {
        stream.set("Resources", Object::newDictionary(stream.document()));  // stream is local
        resources = stream.get("Resources");
    }
    // The dictionary starts afresh on each call, so afterwards this image is the only one named in
    // these resources and a replaced icon is no longer referenced from them.
    Object xobjects = Object::newDictionary(stream.document());
    xobjects.set(alias, image);
    resources.set("XObject", xobjects);
}

}  // namespace qx::forms
