/*
 * Reads a document's header and footer settings and stamps up to six texts on each page of its
 * PDF. StampHeadersAndFooters drives the stamper: it registers the optional content once, then for
 * each page makes a graphics state, and for each text builds a form and attaches it to the page.
 * The stamper carries the font, the membership object and the last wrapped page from call to call,
 * so the order of calls matters. Steps catch their own exceptions, and an object number of 0
 * stands for an object that could not be made.
 */
#include "fxc_printcore/fxc_headfoot.h"

#include "fxc_printcore/fxc_core_module.h"
#include "fxc_printcore/fxc_profile.h"

#include "pdfcore/number_format.h"
#include "pdfcore/page.h"

#include <cmath>

namespace qx::fxc {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::Rect;

// The markers are matched exactly, including case. On page 3, "<<page 1>>" becomes "page 3"; on 5
// March 2024 the date marker becomes "03/05/2024".
QString ExpandHeaderFooterMacros(const QString& text, int pageNumber, const QDate& today)
{
    QString out = text;
    out.replace(QStringLiteral("<<page 1>>"), QStringLiteral("page %1").arg(pageNumber));
    const QString date = QStringLiteral("%1/%2/%3")
                             .arg(today.month(), 2, 10, QLatin1Char('0'))
                             .arg(today.day(), 2, 10, QLatin1Char('0'))
                             .arg(today.year());
    out.replace(QStringLiteral("<<mm/dd/yyyy>>"), date);
    out.replace(QStringLiteral("<<CompanyName>>"), QStringLiteral("QelPDF"));
    return out;
}

// False means that the settings could not be reached. A document without headers gives true with
// `enabled` false, and the other fields are then left as they were, so callers must test `enabled`
// as well.
bool ReadHeadFootSettings(IFXC_CoreModule* core, CPF_HeadFootSettings& target)
{
    IFXC_DataExchange* store = core ? core->GetDataExchange(0) : nullptr;
    if (!store || !core->GetPrinterInfo())
        return false;
    const char16_t* section = u"HeadAndFoot";
    int value = 0;
    // The default of 10 is not zero, so a missing key switches the headers on. Only the low byte
    // counts: 256 reads as off.
    store->ReadInt(section, u"AddHeadfoot", value, 10);
    target.enabled = (value & 0xFF) != 0;
    int pdfa = 0;
    store->ReadInt(u"General", u"PDFA1B", pdfa, 0);
    // The stamps use optional content, which PDF/A-1 forbids, so this setting overrides the one
    // above.
    if (pdfa == 1)
        target.enabled = false;
    if (!target.enabled)
        return true;
    auto margin = [&](const char16_t* key) {
        int tenths = 10;
        store->ReadInt(section, key, tenths, 10);
        // The stored value is in tenths of a millimetre and the integer division drops the
        // fraction: 25 gives 2 and 9 gives 0.
        return float(tenths / 10);
    };
    target.left = margin(u"HeadfootLeft");
    target.right = margin(u"HeadfootRight");
    target.top = margin(u"HeadfootTop");
    target.bottom = margin(u"HeadfootBottom");
    store->ReadInt(section, u"HeadfootUnits", target.units, 0);
    store->ReadInt(section, u"HeadfootItalic", value, 0);
    target.italic = std::uint8_t(value & 0xFF);
    store->ReadInt(section, u"HeadfootBold", value, 0);
    target.bold = std::uint8_t(value & 0xFF);
    store->ReadInt(section, u"HeadfootFontsize", target.fontSize, 10);
    int color = 0;
    store->ReadInt(section, u"HeadfootColor", color, 16777215);
    target.color = std::uint32_t(color);
    auto text = [&](const char16_t* key) {
        // ReadString takes at most 259 units here and strips the enclosing brackets, so a text
        // keeps at most 257 units.
        char16_t buffer[260] = {};
        store->ReadString(section, key, buffer, u"", 260);
        return QString::fromUtf16(buffer);
    };
    target.fontName = text(u"HeadfootFontname");
    // This order fixes the position numbers: entry i is position i + 1 in BuildForm, so 1 to 3 are
    // the header and 4 to 6 the footer, each from left to right.
    const char16_t* keys[6] = {
        u"HeadLeft", u"HeadCenter", u"HeadRight", u"FootLeft", u"FootCenter", u"FootRight"};
    for (int i = 0; i < 6; ++i)
        target.texts[i] = text(keys[i]);
    return true;
}

// ---- CPF_HeadFootStamper ----

CPF_HeadFootStamper::CPF_HeadFootStamper(
    const Document& document, CPF_HeadFootSettings& settings, IFXC_CoreModule* core)
    : m_document(document)
    , m_settings(settings)
    , m_core(core)
{}

CPF_HeadFootStamper::~CPF_HeadFootStamper() = default;

namespace {

// Used both for writing the group and for finding it again. With another text, groups in documents
// stamped before would no longer be recognised and a second one would be added.
const char kGroupName[] = "Headers/Footers";

// The name alone is not enough, as a document may have a layer of its own called the same; the
// usage subtype tells them apart.
bool isHeadFootGroup(const Object& entry)
{
    return entry.isDictionary() && entry.get("Type").isName("OCG") &&
        entry.get("Name").toText() == QLatin1String(kGroupName) &&
        entry.getPath("Usage/PageElement/Subtype").isName("HF");
}

}  // namespace

// Finds or makes the header and footer group and, for a new one, the membership dictionary that
// the forms refer to. It must run before the first BuildForm, which reads m_membership. The caller
// goes on when this returns 0.
int CPF_HeadFootStamper::RegisterOptionalContent()
{
    try {
        Object root = qx::pdfcore::catalog(m_document);
        Object properties = root.get("OCProperties");
        if (!properties.isDictionary()) {
            Object config = Object::newDictionary(m_document);
            config.set("RBGroups", Object::newArray(m_document));
            config.set("Order", Object::newArray(m_document));
            properties = Object::newDictionary(m_document);
            properties.set("D", config);
            properties.set("OCGs", Object::newArray(m_document));
            root.set("OCProperties", properties);
            // Read back from the catalog, so that the steps below work on the entry that the
            // document holds.
            properties = root.get("OCProperties");
        }
        Object groups = properties.get("OCGs");
        if (!groups.isArray()) {
            properties.set("OCGs", Object::newArray(m_document));
            groups = properties.get("OCGs");
        }
        for (int i = 0; i < groups.size(); ++i)
            if (isHeadFootGroup(groups.at(i))) {
                m_group = groups.at(i).objectNumber();
                return m_group;
            }
        Object element = Object::newDictionary(m_document);
        element.set("Subtype", Object::name("HF"));
        Object usage = Object::newDictionary(m_document);
        usage.set("PageElement", element);
        Object group = Object::newDictionary(m_document);
        group.set("Type", Object::name("OCG"));
        group.set("Name", Object::textString(QString::fromLatin1(kGroupName)));
        group.set("Usage", usage);
        // The group is an indirect object because the OCGs array and the membership dictionary
        // must both point to the same one.
        const Object ref = Object::addIndirect(m_document, group);
        groups.append(ref);
        Object membership = Object::newDictionary(m_document);
        membership.set("Type", Object::name("OCMD"));
        membership.set("OCGs", ref);
        m_membership = Object::addIndirect(m_document, membership).objectNumber();
        m_group = ref.objectNumber();
        return m_group;
    } catch (...) {
        return 0;
    }
}

// Sets stroke and fill opacity to 1 explicitly, so the stamp is opaque whatever graphics state it
// is painted in.
int CPF_HeadFootStamper::CreateGraphicsState()
{
    try {
        Object gs = Object::newDictionary(m_document);
        gs.set("Type", Object::name("ExtGState"));
        gs.set("CA", Object::integer(1));
        gs.set("ca", Object::integer(1));
        return Object::addIndirect(m_document, gs).objectNumber();
    } catch (...) {
        return 0;
    }
}

// Describes the settings as XML. The texts go in with their markers unexpanded, so one page's
// number does not get fixed in them. Calling it has a side effect on the shared settings, see
// indexFormat below.
QByteArray CPF_HeadFootStamper::BuildSettingsXml()
{
    const CPF_HeadFootSettings& s = m_settings;
    auto f1 = [](double v) { return QByteArray::fromStdString(qx::pdfcore::formatF(v, 1)); };
    auto d = [](int v) { return QByteArray::number(v); };
    QString face;
    if (m_core)
        m_core->FindFontFace(face, s.fontName);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
                     "<HeaderFooterSettings version=\"8.0\">";
    xml += "<Font name=\"" + face.toUtf8() + "\" size=\"" + d(s.fontSize) + "\" />";
    // Red is in the low byte, then green, then blue. Each is written as a fraction with one
    // decimal: 0x0000FF gives r 1 with g and b 0, and a component of 128 gives 0.5.
    xml += "<Color b=\"" + f1(double((s.color >> 16) & 255) / 255) + "\" r=\"" +
        f1(double(s.color & 255) / 255) + "\" g=\"" + f1(double((s.color >> 8) & 255) / 255) +
        "\" />";
    // Millimetres become points by 72 / 25.4. With margins of 10 and font size 10, top is 12 mm
    // plus 10 points, about 44.0; left and right are 28.3; bottom is 28.3 + 12, about 40.3.
    xml += "<Margin top=\"" + f1((s.top + 2) * 72 / 25.4 + s.fontSize) + "\" left=\"" +
        f1(s.left * 72 / 25.4) + "\" right=\"" + f1(s.right * 72 / 25.4) + "\" bottom=\"" +
        f1(s.bottom * 72 / 25.4 + s.fontSize * 1.2) + "\" />";
    xml += "<Appearance shrink=\"" + d(s.shrink) + "\" fixedprint=\"" + d(s.fixedPrint) + "\" />";
    xml += "<PageRange end=\"" + d(s.end) + "\" start=\"" + d(s.start) + "\" even=\"" + d(s.even) +
        "\" odd=\"" + d(s.odd) + "\" />";
    xml += "<Page offset=\"" + d(s.pageOffset) + "\"><PageIndex format=\"" + d(s.indexFormat) +
        "\" /></Page>";
    // Changes the caller's settings, after the old value was written: if the first form's XML
    // holds 0, the next one holds 1.
    ++m_settings.indexFormat;
    xml += "<Date><Month format=\"1\" />/<Day format=\"1\" /><Year format=\"0\" /></Date>";
    auto e = [&](int i) { return EscapeXmlText(s.texts[i]); };
    xml += "<Header><Left>" + e(0) + "</Left><Center>" + e(1) + "</Center><Right>" + e(2) +
        "</Right></Header>";
    xml += "<Footer><Left>" + e(3) + "</Left><Center>" + e(4) + "</Center><Right>" + e(5) +
        "</Right></Footer>";
    xml += "</HeaderFooterSettings>";
    return xml;
}

int CPF_HeadFootStamper::CreateSettingsStream()
{
    try {
        // The three bytes in front are the UTF-8 byte-order mark, matching the encoding the XML
        // declares.
        return Object::newStream(m_document, QByteArray("\xEF\xBB\xBF") + BuildSettingsXml(),
            qx::pdfcore::StreamEncoding::None, Object::newDictionary(m_document))
            .objectNumber();
    } catch (...) {
        return 0;
    }
}

// Makes the form object for one text. Its number is set only after the content is written, so each
// early return or exception leaves 0, which AttachToPage takes as nothing to paint.
void CPF_HeadFootStamper::BuildForm(
    const QString& text, const Rect& r, int position, int& formNumber)
{
    formNumber = 0;
    // These lists describe the lines of the latest form only.
    m_lastX.clear();
    m_lastY.clear();
    const CPF_HeadFootSettings& s = m_settings;
    try {
        const QByteArray date = FormatPdfDate(true);
        Object p = Object::newDictionary(m_document);
        p.set("Private", Object::name("Header"));
        if (const int settings = CreateSettingsStream())
            p.set("DocSettings", Object::reference(m_document, settings));
        p.set("LastModified", Object::string(date));
        Object c = Object::newDictionary(m_document);
        c.set("ADBE_CompoundType", p);
        Object dict = Object::newDictionary(m_document);
        if (m_membership)
            dict.set("OC", Object::reference(m_document, m_membership));
        dict.set("LastModified", Object::string(FormatPdfDate(true)));
        Object box = Object::newArray(m_document);
        // The form's box is the page's box, so positions inside the form are page coordinates and
        // painting needs no matrix.
        for (float v : {r.x0, r.y0, r.x1, r.y1})
            box.append(Object::real(v));
        dict.set("BBox", box);
        dict.set("Subtype", Object::name("Form"));
        dict.set("PieceInfo", c);
        Object resources = Object::newDictionary(m_document);
        resources.set("Font", Object::newDictionary(m_document));
        dict.set("Resources", resources);
        QString sample;
        for (const QString& t : s.texts)
            sample += t;
        // The font is made once and reused for later positions and pages, so its sample joins all
        // six texts and not just the current one.
        if (!m_font)
            m_font = CreateFontForFace(m_document, s.fontName, sample);
        if (!m_font)
            return;
        // One character that the chosen face lacks switches to the default font, for this form and
        // all later ones. Forms built before keep the font they have, and the check is not
        // repeated after the switch.
        if (!m_usesDefaultFont) {
            for (char16_t unit : text.toStdU16String())
                if (!FaceCoversCharacter(s.fontName, unit)) {
                    m_font = CreateDefaultGuiFont(m_document, sample);
                    m_usesDefaultFont = true;
                    break;
                }
        }
        if (!m_font)
            return;
        Object font = m_font->pdf->dictionary();
        Object stream =
            Object::newStream(m_document, QByteArray(), qx::pdfcore::StreamEncoding::None, dict);
        // The resource name must be the one given to MakeStampText below, or the text operators
        // would refer to a font that the form does not have.
        stream.get("Resources").get("Font").set("F.HeadFoot", font);
        PageObjectList content;
        content.resources = stream.get("Resources");
        const float h = float(s.fontSize);
        // y is the top of the first line, and the text is placed one font size below it. With
        // margins of 10, size 10 and a page 792 high, a header starts at about 758.0 and is placed
        // at 748.0; a footer starts at 40.3 and is placed at 30.3.
        float y = position <= 3 ? std::max(r.y1, r.y0) - (s.top + 2) * 72 / 25.4f
                                : s.bottom * 72 / 25.4f + s.fontSize * 1.2f;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            const QByteArray codes = m_font->Codes(line);
            // Glyph widths are in thousandths of the font size, and the result is cut to whole
            // points: a width of 2345 at size 10 gives 23.
            const int d = m_font->Width(codes) * s.fontSize / 1000;
            float x = 0;
            // On a page 612 wide, with d = 23 and margins of 10, the left text starts at about
            // 28.3, the centred one at 306 - 11 = 295 and the right one at about 560.7.
            if (position == 1 || position == 4)
                x = s.left * 72 / 25.4f;
            else if (position == 2 || position == 5)
                x = r.x1 * 0.5f - float(d / 2);
            else
                x = r.x1 - s.right * 72 / 25.4f - float(d);
            content.objects().push_back(
                MakeStampText(*m_font, "F.HeadFoot", h, codes, s.color, {x, y - h}));
            m_lastX.push_back(x);
            m_lastY.push_back(y - h);
            // Further lines go down the page, so a footer of several lines grows towards the
            // bottom edge.
            y -= h;
        }
        qx::pdfcore::writeFormObjects(m_document, stream, content);
        formNumber = stream.objectNumber();
    } catch (...) {
        formNumber = 0;
    }
}

namespace {

// A name of the category that the dictionary does not hold yet.
std::string freshName(const Object& category, const char* prefix)
{
    // With FXHF1 and FXHF2 taken the answer is FXHF3, so stamps already on the page keep their
    // names.
    for (int i = 1;; ++i) {
        std::string name = prefix + std::to_string(i);
        if (!category.contains(name))
            return name;
    }
}

// The category dictionary of the resources; made when missing, null when of a wrong kind.
Object categoryOf(Object resources, const char* key, const Document& document)
{
    Object category = resources.get(key);
    if (resources.contains(key))
        return category.isDictionary() && !category.isStream() ? category : Object();
    resources.set(key, Object::newDictionary(document));
    return resources.get(key);
}

}  // namespace

// Enters the form and the graphics state in the page's resources and adds a content stream that
// paints the form. The resources come first, so that the content never names an entry that is not
// there yet.
void CPF_HeadFootStamper::AttachToPage(int formNumber, int stateNumber, int pageIndex)
{
    try {
        Object resources = EnsurePageResources(m_document, pageIndex);
        Object xobjects = categoryOf(resources, "XObject", m_document);
        if (xobjects.isNull())
            return;
        std::string form;
        if (formNumber) {
            form = freshName(xobjects, "FXHF");
            xobjects.set(form, Object::reference(m_document, formNumber));
        }
        Object states = categoryOf(resources, "ExtGState", m_document);
        if (states.isNull())
            return;
        const std::string state = freshName(states, "FXHFGS");
        states.set(state, Object::reference(m_document, stateNumber));
        if (form.empty())
            return;
        // Painted after the page's own content, which is closed off in a save/restore pair of
        // its own so that a state it leaves set does not move the header.
        Object page = qx::pdfcore::pageDictionary(m_document, pageIndex);
        Object contents = page.get("Contents");
        // A new array is built instead of extending the page's own, because in a PDF several pages
        // may share one Contents array.
        Object list = Object::newArray(m_document);
        if (contents.isArray()) {
            for (int i = 0; i < contents.size(); ++i)
                list.append(contents.at(i));
        } else if (!contents.isNull()) {
            list.append(page.get("Contents"));
        }
        // This runs up to six times for a page, but the original content is wrapped only the first
        // time. After two texts the list is q, the original streams, Q, first stamp, second stamp.
        // It relies on a page's texts being attached one after another.
        if (m_wrappedPage != pageIndex) {
            m_wrappedPage = pageIndex;
            if (list.size()) {
                list.insert(0, Object::newStream(m_document, QByteArrayLiteral("q\n")));
                list.append(Object::newStream(m_document, QByteArrayLiteral("Q\n")));
            }
        }
        // Gives for example "q /FXHFGS1 gs /FXHF1 Do Q". The stamp's own pair keeps its graphics
        // state from reaching the next stamp.
        const QByteArray paint = "q /" + QByteArray::fromStdString(state) + " gs /" +
            QByteArray::fromStdString(form) + " Do Q\n";
        list.append(Object::newStream(m_document, paint));
        page.set("Contents", list);
    } catch (...) {
        // The page keeps what it had.
    }
}

// Does not look at settings.enabled, so the caller decides whether to stamp. A fixedPageNumber
// other than 0 replaces the counted number: with 5, the page marker reads "page 5" on each page.
void StampHeadersAndFooters(const Document& document, CPF_HeadFootSettings& settings,
    IFXC_CoreModule* core, int fixedPageNumber)
{
    if (document.isNull())
        return;
    CPF_HeadFootStamper stamper(document, settings, core);
    stamper.RegisterOptionalContent();
    int count = 0;
    try {
        count = document.pageCount();
    } catch (...) {
        return;
    }
    for (int n = 1; n <= count; ++n) {
        // The try block is inside the loop, so a page that cannot be read is passed over and the
        // rest are still stamped.
        try {
            Object page = qx::pdfcore::pageDictionary(document, n - 1);
            // One state object serves all the texts of the page; AttachToPage enters it under a
            // new name for each of them.
            const int state = stamper.CreateGraphicsState();
            Object media = qx::pdfcore::inheritedPageAttribute(page, "MediaBox");
            // US Letter in points, 8.5 by 11 inches, used when neither the page nor its parents
            // give a box of four numbers.
            Rect r {0, 0, 612, 792};
            if (media.isArray() && media.size() == 4)
                r = {float(media.at(0).toReal()), float(media.at(1).toReal()),
                    float(media.at(2).toReal()), float(media.at(3).toReal())};
            for (int position = 1; position <= 6; ++position) {
                const QString& text = settings.texts[position - 1];
                if (text.isEmpty())
                    continue;
                const QString expanded =
                    ExpandHeaderFooterMacros(text, fixedPageNumber ? fixedPageNumber : n);
                int form = 0;
                stamper.BuildForm(expanded, r, position, form);
                stamper.AttachToPage(form, state, n - 1);
            }
        } catch (...) {
            // The next page.
        }
    }
}

}  // namespace qx::fxc
