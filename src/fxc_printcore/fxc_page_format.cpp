/*
 * Stamps a form XObject onto selected pages of a PDF and ties it to an optional content group,
 * through which viewers can show or hide it. CPF_PageFormat::ApplyToDocument drives the run: it
 * registers the group, makes the membership dictionary that the forms refer to, then has
 * BuildElement fill a form for each selected page and writes the page back. CPF_Watermark supplies
 * that step with one picture or one line of text, loaded once and reused from page to page. The
 * free functions provide the dates, fonts, character codes and text objects it needs.
 */
#include "fxc_printcore/fxc_page_format.h"

#include "fxc_printcore/fxc_core_module.h"

#include "pdfcore/image_file.h"
#include "pdfcore/number_format.h"
#include "pdfcore/page.h"
#include "pdfcore/text_string.h"

#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QTimeZone>

#include <cmath>
#include <map>
#include <mutex>

namespace qx::fxc {

using qx::pdfcore::Document;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::Rect;

// ---- Shared routines ----

bool CPF_PageRange::Selects(int i) const
{
    // Two negative bounds switch to choosing by parity. The index i counts from 0, so i = 1 is the
    // second page and falls under even; with both flags 0 no page is selected.
    if (end < 0 && start < 0)
        return (even != 0 && i % 2 == 1) || (odd != 0 && i % 2 == 0);
    return i <= end && i <= start;
}

QByteArray FormatPdfDate(bool withOffset)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (!withOffset) {
        // The parts are padded to a fixed width, so a month of 3 is written as 03, and the closing
        // Z marks the time as UTC.
        const QDateTime ut = now.toUTC();
        const QDate d = ut.date();
        const QTime t = ut.time();
        return QByteArray("D:") + QByteArray::number(d.year()).rightJustified(4, ' ') +
            QByteArray::number(d.month()).rightJustified(2, '0') +
            QByteArray::number(d.day()).rightJustified(2, '0') +
            QByteArray::number(t.hour()).rightJustified(2, '0') +
            QByteArray::number(t.minute()).rightJustified(2, '0') +
            QByteArray::number(t.second()).rightJustified(2, '0') + "Z";
    }
    return qx::pdfcore::formatPdfDate(now, true);
}

namespace {

bool isLatinText(const QString& text)
{
    return qx::pdfcore::encodePdfDocEncoding(text).has_value();
}

// Wraps a font program as a font of this document. A missing program, a failed edit font and an
// exception all end in null, so callers have one thing to test.
std::unique_ptr<CPF_StampFont> fontOf(const Document& document,
    std::shared_ptr<qx::pdfcore::FontProgram> program, const QString& sample)
{
    if (!program)
        return nullptr;
    auto font = std::make_unique<CPF_StampFont>();
    font->edit = qx::pdfcore::EditFont::fromProgram(std::move(program));
    if (!font->edit)
        return nullptr;
    qx::pdfcore::PdfFont* pdf = nullptr;
    try {
        // The sample text decides the encoding argument: 0 when PDFDocEncoding can hold it,
        // otherwise 1.
        pdf = font->edit->pdfFont(document, isLatinText(sample) ? 0 : 1);
    } catch (...) {
        return nullptr;
    }
    if (!pdf)
        return nullptr;
    // pdfFont hands out a bare pointer; sharing ownership keeps the font alive for the text
    // objects that refer to it.
    font->pdf = pdf->shared_from_this();
    // Type0 fonts are addressed with two-byte codes here. Codes, Width and MakeStampText must
    // agree on this flag, or they would split the bytes differently.
    font->composite = pdf->dictionary().get("Subtype").isName("Type0");
    return font;
}

}  // namespace

// Converts text to the bytes of a show-text string. Going through UCS-4 makes a surrogate pair one
// character. A character without a code is dropped, so the result can be shorter than the text or
// empty.
QByteArray CPF_StampFont::Codes(const QString& text) const
{
    QByteArray out;
    if (!pdf)
        return out;
    for (char32_t c : text.toUcs4()) {
        const int code = pdf->codeOfUnicode(c);
        if (code < 0)
            continue;
        // The high byte comes first: code 0x0123 is stored as 01 23 in a composite font.
        if (composite)
            out += char((code >> 8) & 0xFF);
        out += char(code & 0xFF);
    }
    return out;
}

// Adds up the widths in thousandths of the font size: codes 500 and 600 wide give 1100, which is
// 11 points at size 10. A leftover odd byte of a composite string is ignored.
int CPF_StampFont::Width(const QByteArray& codes) const
{
    if (!pdf)
        return 0;
    int width = 0;
    const int step = composite ? 2 : 1;
    for (qsizetype i = 0; i + step <= codes.size(); i += step) {
        // The casts to an unsigned byte matter where char is signed: 0xE9 would otherwise enter
        // the code as -23.
        const int code = composite ? (std::uint8_t(codes[i]) << 8) | std::uint8_t(codes[i + 1])
                                   : std::uint8_t(codes[i]);
        width += pdf->widthOfCode(code);
    }
    return width;
}

std::unique_ptr<CPF_StampFont> CreateFontForFace(
    const Document& document, const QString& face, const QString& sample)
{
    if (face.isEmpty())
        return nullptr;
    return fontOf(document,
        qx::pdfcore::FontProgram::fromFontconfig(face.toStdString(), false, false, 1), sample);
}

std::unique_ptr<CPF_StampFont> CreateDefaultGuiFont(const Document& document, const QString& sample)
{
    return fontOf(
        document, qx::pdfcore::FontProgram::userSansSerif(sample.toStdU32String()), sample);
}

// Looks at a single UTF-16 unit, so the two halves of a surrogate pair are asked for separately.
bool FaceCoversCharacter(const QString& face, char16_t c)
{
    if (face.isEmpty())
        return false;
    if (c < 0x20)
        return true;  // a line break or another control character is never drawn
    // The face each name resolves to, looked up once: a stamping run asks for every character
    // of every text. Kept to the end of the process (never destroyed after the PDF core).
    static std::mutex mutex;
    static auto& programs = *new std::map<QString, std::shared_ptr<qx::pdfcore::FontProgram>>;
    std::shared_ptr<qx::pdfcore::FontProgram> program;
    {
        // The lock covers the search and the insertion; the copied shared pointer lets the glyph
        // query run outside it. A null result is stored as well, so a face that failed is not
        // looked up again.
        const std::lock_guard<std::mutex> lock(mutex);
        auto it = programs.find(face);
        if (it == programs.end())
            it = programs
                     .emplace(face,
                         qx::pdfcore::FontProgram::fromFontconfig(
                             face.toStdString(), false, false, 1))
                     .first;
        program = it->second;
    }
    // Glyph 0 is the font's missing-glyph shape and therefore counts as not covered.
    return program && program->glyphOfUnicode(char32_t(c)) != 0;
}

QByteArray EscapeXmlText(const QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t c = ch.unicode();
        // The continue statements belong to the for loop, so an escaped character skips the code
        // below the switch.
        switch (c) {
        case u'"':
            out += "&quot;";
            continue;
        case u'&':
            out += "&amp;";
            continue;
        case u'\'':
            out += "&apos;";
            continue;
        case u'<':
            out += "&lt;";
            continue;
        case u'>':
            out += "&gt;";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            // A tab becomes &#x09; because the number is padded to two hexadecimal digits.
            out += "&#x" + QByteArray::number(int(c), 16).toUpper().rightJustified(2, '0') + ";";
        } else if (c == u' ' && (i == 0 || i == text.size() - 1)) {
            // Blanks at the very start and end are written as references so that trimming of white
            // space cannot remove them; blanks inside the text stay plain.
            out += "&#x20;";
        } else if (ch.isHighSurrogate() && i + 1 < text.size()) {
            // Both halves of a surrogate pair must be converted together, since a lone half has no
            // valid UTF-8 form. The extra increment skips the second half.
            out += text.mid(i, 2).toUtf8();
            ++i;
        } else {
            out += QString(ch).toUtf8();
        }
    }
    return out;
}

// Builds an unrotated text object whose baseline starts at origin. The codes must come from the
// same font's Codes, because they are split again by its composite flag.
std::unique_ptr<qx::pdfcore::TextObject> MakeStampText(const CPF_StampFont& font,
    const std::string& resourceName, float size, const QByteArray& codes, std::uint32_t colorRef,
    qx::pdfcore::Point origin)
{
    auto t = std::make_unique<qx::pdfcore::TextObject>();
    t->text.font = font.pdf;
    t->text.fontName = resourceName;
    t->text.fontSize = size;
    t->textMatrix = Matrix {1, 0, 0, 1, origin.x, origin.y};
    t->color.fill.space = "DeviceRGB";
    // The low byte of colorRef is red and the third is blue, so 0x0000FF gives the components 1,
    // 0, 0.
    t->color.fill.components = {float(colorRef & 0xFF) / 255.0f,
        float((colorRef >> 8) & 0xFF) / 255.0f, float((colorRef >> 16) & 0xFF) / 255.0f};
    t->pieces.push_back({codes, 0, false});
    const int step = font.composite ? 2 : 1;
    float advance = 0;
    for (qsizetype i = 0; i + step <= codes.size(); i += step) {
        const int code = font.composite ? (std::uint8_t(codes[i]) << 8) | std::uint8_t(codes[i + 1])
                                        : std::uint8_t(codes[i]);
        // Each character records the advance before it: with widths 500 and 600 at size 10 the
        // offsets are 0 and 5, and the end matrix lies 11 to the right of origin.
        t->chars.push_back({std::uint32_t(code), font.pdf->glyphOfCode(code), advance});
        advance += float(font.pdf->widthOfCode(code)) / 1000.0f * size;
    }
    t->endMatrix = Matrix::concat(Matrix::translate(advance, 0), t->textMatrix);
    return t;
}

Object EnsurePageResources(const Document& document, int pageIndex)
{
    Object page = qx::pdfcore::pageDictionary(document, pageIndex);
    // Inherited resources are looked up first, because an empty dictionary set on the page itself
    // would hide those of its parent node.
    Object resources = qx::pdfcore::inheritedPageAttribute(page, "Resources");
    if (resources.isDictionary())
        return resources;
    resources = Object::newDictionary(document);
    page.set("Resources", resources);
    return page.get("Resources");
}

// ---- CPF_PageFormat ----

CPF_PageFormat::CPF_PageFormat(const Document& document, QByteArray groupName)
    : m_document(document)
    , m_groupName(std::move(groupName))
{}

CPF_PageFormat::~CPF_PageFormat() = default;

// Creates the optional content group and returns its object number, or 0 on failure. Layer 2 is
// marked as foreground and other values as background; the usage entries declare it ON for export,
// print and view.
int CPF_PageFormat::CreateGroup(int layer)
{
    try {
        auto state = [&](const char* key) {
            Object d = Object::newDictionary(m_document);
            d.set(key, Object::name("ON"));
            return d;
        };
        Object usage = Object::newDictionary(m_document);
        usage.set("Export", state("ExportState"));
        Object element = Object::newDictionary(m_document);
        element.set("Subtype", Object::name(layer == 2 ? "FG" : "BG"));
        usage.set("PageElement", element);
        usage.set("Print", state("PrintState"));
        usage.set("View", state("ViewState"));
        Object group = Object::newDictionary(m_document);
        group.set("Name", Object::textString(QString::fromUtf8(m_groupName)));
        group.set("Type", Object::name("OCG"));
        group.set("Usage", usage);
        // The group has to be an indirect object, since the arrays of the catalogue and the
        // membership dictionary all refer to this same one.
        m_group = Object::addIndirect(m_document, group);
        return m_group.objectNumber();
    } catch (...) {
        m_group = {};
        return 0;
    }
}

int CPF_PageFormat::RegisterOptionalContent()
{
    if (!CreateGroup(GetLayer()))
        return 0;
    try {
        Object root = qx::pdfcore::catalog(m_document);
        // Returns the entry if it has the expected type and otherwise puts a new container in its
        // place, so groups and settings already in the document survive. Reading the value back
        // yields the object held by the parent, to which later appends must go.
        auto child = [&](Object parent, const char* key, bool array) {
            Object value = parent.get(key);
            if (array ? !value.isArray() : !value.isDictionary()) {
                parent.set(
                    key, array ? Object::newArray(m_document) : Object::newDictionary(m_document));
                value = parent.get(key);
            }
            return value;
        };
        Object properties = child(root, "OCProperties", false);
        Object config = child(properties, "D", false);
        Object groups = child(properties, "OCGs", true);
        if (!properties.isDictionary() || !config.isDictionary() || !groups.isArray())
            return 0;
        groups.append(m_group);
        Object as = child(config, "AS", true);
        Object on = child(config, "ON", true);
        // Order and RBGroups are merely made to exist; the new group is added to OCGs, ON and the
        // AS entries.
        Object order = child(config, "Order", true);
        Object rbGroups = child(config, "RBGroups", true);
        if (!as.isArray() || !on.isArray() || !order.isArray() || !rbGroups.isArray())
            return 0;
        on.append(m_group);
        const char* events[] = {"View", "Print", "Export"};
        for (const char* event : events) {
            Object entry = Object::newDictionary(m_document);
            Object category = Object::newArray(m_document);
            category.append(Object::name(event));
            entry.set("Category", category);
            as.append(entry);
        }
        for (int i = 0; i < 3; ++i) {
            // Counts back from the end to reach the three entries just appended: with two older
            // ones the size is 5 and the indexes are 2, 3 and 4. Existing entries are left alone.
            Object entry = as.at(as.size() - 3 + i);
            entry.set("Event", Object::name(events[i]));
            Object list = Object::newArray(m_document);
            list.append(m_group);
            entry.set("OCGs", list);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Needs m_group from CreateGroup. The object number is also kept in m_membership, which
// BuildElement tests before it writes the OC entry.
Object CPF_PageFormat::CreateMembershipDictionary()
{
    try {
        Object dict = Object::newDictionary(m_document);
        dict.set("Type", Object::name("OCMD"));
        dict.set("OCGs", m_group);
        Object ref = Object::addIndirect(m_document, dict);
        m_membership = ref.objectNumber();
        return m_membership ? ref : Object();
    } catch (...) {
        m_membership = 0;
        return {};
    }
}

// Returns 1 once the group is registered and the pages are counted, even if no page received a
// stamp. A new group is registered on each call, so a second call adds a second one.
int CPF_PageFormat::ApplyToDocument()
{
    if (m_document.isNull() || !RegisterOptionalContent())
        return 0;
    const Object membership = CreateMembershipDictionary();
    if (membership.isNull())
        return 0;
    int count = 0;
    try {
        count = m_document.pageCount();
    } catch (...) {
        return 0;
    }
    const CPF_PageRange range = GetPageRange();
    for (int i = 0; i < count; ++i) {
        if (!range.Selects(i))
            continue;
        try {
            PageObjectList list = qx::pdfcore::readPageObjects(m_document, i);
            if (!list.resources.isDictionary())
                list.resources = EnsurePageResources(m_document, i);
            auto form = std::make_unique<qx::pdfcore::FormObject>();
            // The form starts as an empty stream; BuildElement adds its dictionary entries and
            // writes its content.
            form->form = Object::newStream(m_document, QByteArray(),
                qx::pdfcore::StreamEncoding::None, Object::newDictionary(m_document));
            form->name = "Fm";
            // A result of 0 means there is nothing to draw, and the page is not written back.
            if (!BuildElement(*form, i, list, membership))
                continue;
            Object dict = form->form;
            dict.set("Type", Object::name("XObject"));
            dict.set("Subtype", Object::name("Form"));
            auto& objects = list.objects();
            // Objects are painted in list order: layer 1 goes first and so lies behind the page's
            // content, other layers go last and cover it.
            if (GetLayer() == 1)
                objects.insert(objects.begin(), std::move(form));
            else
                objects.push_back(std::move(form));
            qx::pdfcore::writePageObjects(m_document, i, list);
        } catch (...) {
            // An unloadable page is skipped.
        }
    }
    return 1;
}

// ---- CPF_Watermark ----

CPF_Watermark::CPF_Watermark(const Document& document, IFXC_CoreModule* core)
    : CPF_PageFormat(document, QByteArrayLiteral("Watermark"))
    , m_core(core)
{}

CPF_Watermark::~CPF_Watermark() = default;

// Serialises the settings as the XML that CreateSettingsStream embeds in the PDF. With an image
// path there is no Font element, and without a core module it is left out too, because the face
// name is resolved through it.
QByteArray CPF_Watermark::BuildSettingsXml()
{
    using qx::pdfcore::formatF;
    const CPF_WatermarkSettings& s = m_settings;
    auto f = [](double v) { return QByteArray::fromStdString(formatF(v)); };
    auto d = [](int v) { return QByteArray::number(v); };
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
                     "<WatermarkSettings version = \"8.0\">";
    if (s.imagePath.isEmpty()) {
        if (m_core) {
            QString face;
            m_core->FindFontFace(face, QString::fromUtf8(s.fontName));
            xml += "<Font name=\"" + face.toUtf8() + "\" type=\"" + s.fontType + "\" size=\"" +
                f(s.fontSize) + "\"/>";
        }
    } else {
        xml += "<SourceFile name=\"CurrentImage\" type=\"\"/>";
    }
    xml += EscapeXmlText(QString::fromUtf8(s.text));
    xml += "<Scale value=\"" + f(s.scale) + "\"/>";
    xml += "<Rotation value=\"" + f(s.rotation) + "\"/>";
    xml += "<Opacity value=\"" + f(s.opacity) + "\"/>";
    xml += "<Location ontop=\"" + d(s.onTop) + "\"/>";
    // Bytes are scaled to the range 0 to 1, with red in the low byte: 255 becomes 1 and 51 becomes
    // 0.2.
    xml += "<Color b=\"" + f(double((s.color >> 16) & 255) / 255) + "\" r=\"" +
        f(double(s.color & 255) / 255) + "\" g=\"" + f(double((s.color >> 8) & 255) / 255) + "\"/>";
    const CPF_Alignment& a = s.alignment;
    xml += "<Alignment unit=\"" + d(a.unit) + "\" horizvalue=\"" + f(a.horizValue) +
        "\" vertvalue=\"" + f(a.vertValue) + "\" horizalign=\"" + d(a.horizAlign) +
        "\" vertalign=\"" + d(a.vertAlign) + "\"/>";
    xml += "<Appearance onscreen=\"" + d(s.onScreen) + "\" onprint=\"" + d(s.onPrint) +
        "\" fixedprint=\"" + d(s.fixedPrint) + "\"/>";
    const CPF_PageRange& r = s.pageRange;
    xml += "<PageRange end=\"" + d(r.end) + "\" start=\"" + d(r.start) + "\" even=\"" + d(r.even) +
        "\" odd=\"" + d(r.odd) + "\" />";
    xml += "</WatermarkSettings>";
    return xml;
}

int CPF_Watermark::CreateSettingsStream()
{
    try {
        // The three leading bytes are the UTF-8 byte order mark, in keeping with the encoding
        // named in the XML declaration.
        const Object stream =
            Object::newStream(m_document, QByteArray("\xEF\xBB\xBF") + BuildSettingsXml(),
                qx::pdfcore::StreamEncoding::None, Object::newDictionary(m_document));
        return stream.objectNumber();
    } catch (...) {
        return 0;
    }
}

// Gives the matrix that turns the box by the rotation setting and then moves its new bounds to the
// chosen place on the page. An empty box is not turned.
Matrix CPF_Watermark::PlaceBox(const Rect& box, const Rect& page) const
{
    Matrix m;
    Rect t = m.map(box);
    if (t.x0 < t.x1 && t.y0 < t.y1) {
        const float cw = (t.x1 - t.x0) / 2;
        const float ch = (t.y1 - t.y0) / 2;
        const double theta = double(m_settings.rotation) * 3.1415926 / 180.0;
        const auto c = float(std::cos(theta));
        const auto s = float(std::sin(theta));
        m = Matrix::concat(m, Matrix::translate(cw, ch));
        // A positive angle turns counter-clockwise. The pivot has no influence on an aligned box,
        // as the shift below is measured from the bounds after the turn.
        m = Matrix::concat(m, Matrix {c, s, -s, c, -cw, -ch});
    }
    // Traced example: a box of 100 by 20 from the origin, turned by 90 degrees, spans x from -80
    // to -60. Centred on a page from 0 to 600 it gets dx = 300 + 70 = 370 and ends up between 290
    // and 310.
    t = m.map(box);
    float dx = 0;
    float dy = 0;
    switch (m_settings.alignment.horizAlign) {
    case 0:
        dx = page.x0 - t.x0;
        break;
    case 1:
        dx = (page.x0 + page.x1) / 2 - (t.x0 + t.x1) / 2;
        break;
    case 2:
        dx = page.x1 - t.x1;
        break;
    default:
        // An unknown horizontal or vertical alignment leaves the box unshifted in both directions,
        // since dx and dy are applied together at the end.
        return m;
    }
    switch (m_settings.alignment.vertAlign) {
    case 0:
        dy = page.y0 - t.y0;
        break;
    case 1:
        dy = (page.y0 + page.y1) / 2 - (t.y0 + t.y1) / 2;
        break;
    case 2:
        dy = page.y1 - t.y1;
        break;
    default:
        return m;
    }
    return Matrix::concat(m, Matrix::translate(dx, dy));
}

namespace {

Object rectArray(const Document& document, const Rect& r)
{
    Object a = Object::newArray(document);
    for (float v : {r.x0, r.y0, r.x1, r.y1})
        a.append(Object::real(v));
    return a;
}

void setFillOpacity(qx::pdfcore::PageObject& object, const Document& document, float opacity)
{
    // The opacity is kept both as the object's fill alpha and as an ExtGState entry; ca governs
    // filling and images, not strokes.
    object.general.fillAlpha = opacity;
    Object gs = Object::newDictionary(document);
    gs.set("Type", Object::name("ExtGState"));
    gs.set("ca", Object::real(opacity));
    object.general.extGStates.push_back({"FXGS", gs, {}, false});
}

Object loadPicture(const Document& document, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QImageReader reader(path);
    // The reader serves just as a check that Qt recognises the file. The full decode runs only if
    // the size cannot be told beforehand; the PDF image is made from the raw bytes.
    if (reader.size().isEmpty() && reader.read().isNull())
        return {};
    try {
        return qx::pdfcore::addImageFile(document, bytes).xobject;
    } catch (...) {
        return {};
    }
}

}  // namespace

// Fills the form for one page: private data and visibility first, then the box, the placement and
// the content. Returns 0 if the picture or font is unavailable.
int CPF_Watermark::BuildElement(
    qx::pdfcore::FormObject& form, int pageIndex, PageObjectList& page, const Object& membership)
{
    const CPF_WatermarkSettings& s = m_settings;
    Object dict = form.form;
    const QByteArray date = FormatPdfDate(true);
    Object p = Object::newDictionary(m_document);
    // If the settings stream cannot be made, the stamp is still built, without its DocSettings
    // entry.
    const int settings = CreateSettingsStream();
    if (settings)
        p.set("DocSettings", Object::reference(m_document, settings));
    p.set("LastModified", Object::string(date));
    p.set("Private", Object::name("Watermark"));
    Object c = Object::newDictionary(m_document);
    c.set("ADBE_CompoundType", p);
    dict.set("PieceInfo", c);
    if (m_membership)
        dict.set("OC", membership);
    const Rect pageBox = qx::pdfcore::pageBox(m_document, pageIndex, qx::pdfcore::PageBox::Crop);
    PageObjectList content;
    content.resources = page.resources;
    Rect box;
    // Picture mode applies when there is no text or when reserved1 is filled, so a non-empty text
    // alone does not guarantee text mode.
    const bool image = s.text.isEmpty() || !s.reserved1.isEmpty();
    if (image) {
        box = {s.x, -s.y, s.x + s.width, s.height - s.y};
        // The flag is set before loading, so a failure is remembered as well and later pages
        // return 0 without touching the file again.
        if (!m_imageTried) {
            m_imageTried = true;
            m_image = loadPicture(m_document, s.imagePath);
        }
        if (m_image.isNull())
            return 0;
        dict.set("BBox", rectArray(m_document, box));
        dict.set("LastModified", Object::string(date));
        // The offset x, y is applied after the alignment, so it moves the stamp away from its
        // aligned place.
        form.ctm = Matrix::concat(PlaceBox(box, pageBox), Matrix::translate(s.x, s.y));
        setFillOpacity(form, m_document, s.opacity);
        auto picture = std::make_unique<qx::pdfcore::ImageObject>();
        picture->name = "Im";
        picture->xobject = m_image;
        // Maps the unit square of an image onto box: x 10, y 20, width 100 and height 50 give 10
        // to 110 across and -20 to 30 upwards in both.
        picture->ctm = Matrix {s.width, 0, 0, s.height, s.x, -s.y};
        content.objects().push_back(std::move(picture));
    } else {
        // Just the part before the first CR LF pair is drawn.
        const QString line = QString::fromUtf8(s.text).section(QStringLiteral("\r\n"), 0, 0);
        if (!m_fontTried) {
            m_fontTried = true;
            const QString face = QString::fromUtf8(s.fontName);
            m_font = CreateFontForFace(m_document, face, line);
            // One character missing from the chosen face switches the whole line to the default
            // font, so a line never mixes two fonts. The choice is made once and holds for later
            // pages.
            for (char16_t unit : line.toStdU16String())
                if (!FaceCoversCharacter(face, unit)) {
                    m_font = CreateDefaultGuiFont(m_document, line);
                    break;
                }
        }
        if (!m_font)
            return 0;
        const QByteArray codes = m_font->Codes(line);
        const int w = m_font->Width(codes);
        // The width is cut to whole points before a tenth is added: 5260 units at size 12 are
        // 63.12, cut to 63, and give 69.3.
        const float width = float(std::trunc(double(w) / 1000.0 * s.fontSize) * 1.1);
        box = {0, 0, width, s.fontSize * 1.2f};
        dict.set("BBox", rectArray(m_document, box));
        dict.set("LastModified", Object::string(date));
        form.ctm = Matrix::concat(
            PlaceBox(box, pageBox), Matrix::translate(s.x, s.y - 5.669291338582678f));
        setFillOpacity(form, m_document, s.opacity);
        // The font's object number makes the resource name distinct for each font object in the
        // document.
        const std::string fontName =
            "FXF" + std::to_string(m_font->pdf->dictionary().objectNumber());
        // The box is 1.2 times the font size high and the baseline sits 0.2 above its lower edge,
        // leaving room for descenders: at size 12 that is 2.4 of 14.4.
        content.objects().push_back(
            MakeStampText(*m_font, fontName, s.fontSize, codes, s.color, {0, s.fontSize * 0.2f}));
    }
    form.bbox = box;
    // The content must be written before the next statement moves it into the form, which leaves
    // the local list emptied.
    qx::pdfcore::writeFormObjects(m_document, form.form, content);
    form.content = std::move(content);
    return 1;
}

}  // namespace qx::fxc
