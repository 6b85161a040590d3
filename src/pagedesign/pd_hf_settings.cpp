/*
 * Turns header and footer text between three forms: box text with macros in "<<" and ">>", the
 * settings XML, and the finished text of one page. WriteXML replaces date and page-number macros
 * by template elements and ReadXML rebuilds the macro names from them, so both directions meet in
 * the same name tables. ExpandMacros tries a token as a date, then as a page-number style, then as
 * a Bates token, and keeps an unknown one as written. The replaceable style names are shared by
 * the whole process, while Bates counters belong to one settings object and advance only outside a
 * dry run.
 */
#include "pagedesign/pd_hf_settings.h"

#include "host/app.h"
#include "host/global_tables.h"
#include "pagedesign/pd_module.h"
#include "pdfcore/number_format.h"

#include <pugixml.hpp>

#include <array>
#include <cmath>
#include <cstring>

namespace {

using qx::host::g_dateFormats;
using qx::host::g_dateTemplates;
using qx::host::g_pageNumberFormats;
using qx::host::g_pageNumberTemplates;

const QString kOpen = QStringLiteral("<<");
const QString kClose = QStringLiteral(">>");
const QString kBatesName = QStringLiteral("Bates Number");

// The replaceable names of the page-number styles; empty means the built-in name.
std::array<QString, qx::host::kPageNumberFormatCount>& styleNames()
{
    // A function-local static is built on first use and shared by every settings object, so a name
    // set once changes later lookups throughout the process.
    static std::array<QString, qx::host::kPageNumberFormatCount> names;
    return names;
}

QString builtInStyleName(int index)
{
    return QString::fromUtf16(g_pageNumberFormats[size_t(index)]);
}

QByteArray f1(double value)
{
    return QByteArray::fromStdString(qx::pdfcore::formatF(value, 1));
}

// Accepts ASCII digits only, and an empty string passes; ParseBatesToken relies on that to let an
// empty digits or start field through and read it as 0.
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A null value and any word other than "true", the number 1 included, count as false; letter case
// does not matter.
bool isTrue(const char* value)
{
    return value &&
        QString::fromUtf8(value).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

}  // namespace

namespace qx::pagedesign {

// ---- date formats ----

bool GetDateFormatName(int index, QString& name)
{
    // The index goes straight into the table, so the range is tested first; on failure name keeps
    // its old value. The -1 that FindDateFormat returns for no match ends here as false.
    if (index < 0 || index >= qx::host::kDateFormatCount)
        return false;
    name = QString::fromUtf16(g_dateFormats[size_t(index)]);
    return true;
}

bool GetDateFormatXML(int index, QByteArray& out)
{
    if (index < 0 || index >= qx::host::kDateFormatCount)
        return false;
    out = QString::fromUtf16(g_dateTemplates[size_t(index)]).toUtf8();
    return true;
}

// The match is exact, unlike the case-insensitive FindPageStyle, and the first equal name wins.
int FindDateFormat(const QString& name)
{
    for (int i = 0; i < qx::host::kDateFormatCount; ++i)
        if (name == QString::fromUtf16(g_dateFormats[size_t(i)]))
            return i;
    return -1;
}

// Uses the format's own name as the pattern: each run of equal characters is one field, and its
// length picks the padding. For 5 March 2024, "m/d/yy" gives "3/5/24" and "yyyy-mm-dd" gives
// "2024-03-05".
bool FormatDate(int index, const QDateTime& local, QString& out)
{
    QString name;
    if (!GetDateFormatName(index, name))
        return false;
    const QDate d = local.date();
    out.clear();
    for (int i = 0; i < name.size();) {
        const QChar c = name[i];
        int run = 1;
        while (i + run < name.size() && name[i + run] == c)
            ++run;
        // Four or more y give the full year and fewer give two digits. The padding matters for
        // years such as 2005, which would otherwise print as "5" instead of "05".
        if (c == u'y')
            out += run >= 4 ? QString::number(d.year())
                            : QString::number(d.year() % 100).rightJustified(2, u'0');
        else if (c == u'm')
            out += run >= 2 ? QString::number(d.month()).rightJustified(2, u'0')
                            : QString::number(d.month());
        else if (c == u'd')
            out += run >= 2 ? QString::number(d.day()).rightJustified(2, u'0')
                            : QString::number(d.day());
        else
            out += QString(run, c);
        // The whole run is consumed at once; stepping by one character would print the month twice
        // for "mm".
        i += run;
    }
    return true;
}

// Rebuilds a format name from its XML: text is copied, and a Year, Month or Day element adds
// letters according to its format number. Month 2, "/", Day 2, "/", Year 4 give "mm/dd/yyyy",
// which FindDateFormat can then look up. A format number not listed adds nothing.
bool ReadDateElement(const pugi::xml_node& element, QString& name)
{
    // An element without children is refused and name stays unchanged; ReadXML then sets the date
    // style to -1.
    if (std::strcmp(element.name(), "Date") != 0 || !element.first_child())
        return false;
    QString out;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += QString::fromUtf8(child.value());
            continue;
        }
        if (child.type() != pugi::node_element)
            continue;
        const int format = ReadInt(child.attribute("format").value());
        const char* n = child.name();
        if (std::strcmp(n, "Year") == 0)
            out += format == 2 ? QStringLiteral("yy")
                : format == 4  ? QStringLiteral("yyyy")
                               : QString();
        else if (std::strcmp(n, "Month") == 0)
            out += format == 1 ? QStringLiteral("m")
                : format == 2  ? QStringLiteral("mm")
                               : QString();
        else if (std::strcmp(n, "Day") == 0)
            out += format == 1 ? QStringLiteral("d")
                : format == 2  ? QStringLiteral("dd")
                               : QString();
    }
    name = out;
    return true;
}

// ---- page-number styles ----

void GetPageStyleName(int index, QString& name)
{
    // An index outside the range falls back to style 0 instead of failing, so even the -1 of
    // FindPageStyle yields a name.
    if (index < 0 || index >= qx::host::kPageNumberFormatCount)
        index = 0;
    const QString& current = styleNames()[size_t(index)];
    name = current.isEmpty() ? builtInStyleName(index) : current;
}

void SetPageStyleName(int index, const QString& name)
{
    if (index >= 0 && index < qx::host::kPageNumberFormatCount)
        styleNames()[size_t(index)] = name;
}

// Falls back to index 0 like GetPageStyleName, but the bound here is the number of templates, not
// of names. Each "%d" in the template takes the offset.
void GetPageStyleXML(int index, int offset, QByteArray& out)
{
    if (index < 0 || index >= qx::host::kPageNumberTemplateCount)
        index = 0;
    QString t = QString::fromUtf16(g_pageNumberTemplates[size_t(index)]);
    t.replace(QStringLiteral("%d"), QString::number(offset));
    out = t.toUtf8();
}

// Compares with both the current and the built-in name of each style, so text using a built-in
// name still resolves after SetPageStyleName has renamed the style. The loop does not stop at a
// match: a name that fits two styles gives the higher index.
int FindPageStyle(const QString& name)
{
    int found = -1;
    for (int i = 0; i < qx::host::kPageNumberFormatCount; ++i) {
        QString current;
        GetPageStyleName(i, current);
        if (name.compare(current, Qt::CaseInsensitive) == 0 ||
            name.compare(builtInStyleName(i), Qt::CaseInsensitive) == 0)
            found = i;
    }
    // This fixed name leads to the Bates style even after that style was renamed, and it overrides
    // a match from the loop.
    if (name.compare(QStringLiteral("Bates Numbering"), Qt::CaseInsensitive) == 0)
        found = kPageStyleBates;
    return found;
}

// Prints both numbers as given, because ExpandMacros has already applied the offset. Style 4 with
// 3 and 12 gives "Page 3 of 12". The Bates style and unknown styles return false without touching
// out, and ExpandMacros then keeps the token.
bool FormatPageNumber(int style, int page, int total, QString& out)
{
    const QString p = QString::number(page);
    const QString n = QString::number(total);
    switch (style) {
    case 0:
        out = p;
        return true;
    case 1:
        out = p + QStringLiteral(" of ") + n;
        return true;
    case 2:
        out = p + u'/' + n;
        return true;
    case 3:
        out = QStringLiteral("Page ") + p;
        return true;
    case 4:
        out = QStringLiteral("Page ") + p + QStringLiteral(" of ") + n;
        return true;
    default:
        return false;
    }
}

// Rebuilds a style's name from its XML. A text node that is exactly "Page" or "of" gets its blanks
// here, so "Page", an index of format "1", "of" and a total of format "n" give "Page 1 of n".
void ReadPageElement(const pugi::xml_node& element, QString& name)
{
    QString out;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            const QString data = QString::fromUtf8(child.value());
            if (data.compare(QStringLiteral("Page"), Qt::CaseInsensitive) == 0)
                out += data + u' ';
            else if (data.compare(QStringLiteral("of"), Qt::CaseInsensitive) == 0)
                out += u' ' + data + u' ';
            else
                out += data;
            continue;
        }
        if (child.type() != pugi::node_element)
            continue;
        if (std::strcmp(child.name(), "PageIndex") == 0 ||
            std::strcmp(child.name(), "PageTotalNum") == 0)
            out += QString::fromUtf8(child.attribute("format").value());
    }
    // A built-in name is exchanged for the current one, so the box shows the name now in use. The
    // break is needed because out has just changed and a further pass would compare the new name.
    for (int i = 0; i < kPageStyleBates; ++i)
        if (out.compare(builtInStyleName(i), Qt::CaseInsensitive) == 0) {
            GetPageStyleName(i, out);
            break;
        }
    if (out.compare(QStringLiteral("Bates Numbering"), Qt::CaseInsensitive) == 0)
        GetPageStyleName(kPageStyleBates, out);
    name = out;
}

// ---- Bates tokens ----

bool ParseBatesToken(const QString& token, BatesFormat* format)
{
    // Splits the token at its "#" signs: "Bates Number#6#100#AB#X" gives digits 6, start 100,
    // prefix "AB" and suffix "X". Prefix and suffix may be missing, but the second "#" may not.
    // Fields are written as they are read, so format can be partly filled after a false return.
    if (token.size() < 13 || !token.startsWith(kBatesName) || token[12] != u'#')
        return false;
    const int second = token.indexOf(u'#', 13);
    if (second < 0)
        return false;
    const QString digits = token.mid(13, second - 13);
    if (!allDigits(digits))
        return false;
    // A number too large for an int makes toInt return 0, which means no padding.
    if (format)
        format->digits = digits.isEmpty() ? 0 : digits.toInt();
    const int third = token.indexOf(u'#', second + 1);
    const QString start = token.mid(second + 1, third < 0 ? -1 : third - second - 1);
    if (!allDigits(start))
        return false;
    if (format)
        format->start = start.isEmpty() ? 0 : start.toLongLong();
    if (third < 0)
        return true;
    const int fourth = token.indexOf(u'#', third + 1);
    if (format)
        format->prefix = token.mid(third + 1, fourth < 0 ? -1 : fourth - third - 1);
    if (fourth < 0)
        return true;
    // With a fifth "#" refused, neither prefix nor suffix can hold that sign, which keeps the
    // fields apart in the key that GetBatesKey builds.
    if (token.indexOf(u'#', fourth + 1) >= 0)
        return false;
    if (format)
        format->suffix = token.mid(fourth + 1);
    return true;
}

// value counts from the start of the series, so start 100, value 5 and six digits give "000105"
// between prefix and suffix. digits is a minimum; a longer number is not cut.
void FormatBatesNumber(const BatesFormat& format, std::int64_t value, QString& out)
{
    QString text = QString::number(format.start + value);
    if (format.digits > text.size())
        text.prepend(QString(format.digits - text.size(), u'0'));
    out = format.prefix + text + format.suffix;
}

// Date macros do not count, since a date does not depend on the page. BeginUpdate uses the answer
// to decide whether one form can serve several pages. An opening "<<" that never closes ends the
// search.
bool HasPageMacro(const QString& text)
{
    int p = 0;
    for (;;) {
        const int open = text.indexOf(kOpen, p);
        if (open < 0)
            return false;
        const int close = text.indexOf(kClose, open + 2);
        if (close < 0)
            return false;
        const QString token = text.mid(open + 2, close - open - 2);
        if (FindPageStyle(token) >= 0 || ParseBatesToken(token, nullptr))
            return true;
        p = close + 2;
    }
}

// Going byte by byte works because every byte of a multi-byte UTF-8 character is above 0x7F and
// cannot be mistaken for one of the three signs.
QByteArray EscapeBoxText(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

}  // namespace qx::pagedesign

// ---- settings ----

using namespace qx::pagedesign;

_tagPDE_PD_HAFSETTINGS::_tagPDE_PD_HAFSETTINGS(CPDE_PageDesignModule* module)
{
    Reset(module);
}

_tagPDE_PD_HAFSETTINGS::~_tagPDE_PD_HAFSETTINGS() = default;

// Leaves the Bates counters and the current Bates format alone. Without a module the font name and
// size keep their values too.
void _tagPDE_PD_HAFSETTINGS::Reset(CPDE_PageDesignModule* module)
{
    for (int i = 0; i < kHFBoxCount; ++i)
        BoxText(i).clear();
    fixedPrint = shrink = 0;
    color = 0;
    if (module) {
        QString ui;
        if (IPDE_App* app = module->GetApp())
            app->GetUIFontName(ui);
        fontName = ui;
        // The UI font name set above remains if the lookup finds no display name.
        const QString display = DisplayNameFromFaceName(ui.toLocal8Bit(), module);
        if (!display.isEmpty())
            fontName = display;
        fontSize = 9.0f;
    }
    embedFont = underline = dateStyle = pageNumberStyle = pageOffset = 0;
    topMargin = 36;
    leftMargin = 72;
    rightMargin = 72;
    bottomMargin = 36;
    _tagPDE_PD_SETTINGS::Reset(module);
}

// The index runs left, center, right, which is not the order the fields are declared in. WriteXML
// and ReadXML depend on it, as they compute the index from row and place.
const QString& _tagPDE_PD_HAFSETTINGS::GetBoxText(int index) const
{
    static const QString none;
    switch (index) {
    case 0:
        return headerLeft;
    case 1:
        return headerCenter;
    case 2:
        return headerRight;
    case 3:
        return footerLeft;
    case 4:
        return footerCenter;
    case 5:
        return footerRight;
    default:
        return none;
    }
}

// Shares the index mapping with GetBoxText. The index must be 0 to 5: any other yields the one
// shared empty string, which must not be written.
QString& _tagPDE_PD_HAFSETTINGS::BoxText(int index)
{
    return const_cast<QString&>(GetBoxText(index));
}

// Replaces out with a whole document. Underline and embedding are left out when off, which fits
// ReadXML, where these attributes can only switch them on.
void _tagPDE_PD_HAFSETTINGS::WriteXML(QByteArray& out, CPDE_PageDesignModule* module)
{
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    out += "<HeaderFooterSettings version=\"8.0\">";
    // The XML holds the face name, not the display name; ReadXML converts it back.
    const QString face = QString::fromLocal8Bit(FaceNameFromDisplayName(fontName, module));
    out += "<Font name=\"" + EscapeBoxText(face) + "\" size=\"" + f1(fontSize) + "\"";
    if (underline)
        out += " underline=\"true\"";
    if (embedFont)
        out += " Embed =\"true\"";
    out += "/>";
    WriteColor(out, color);
    out += "<Margin top=\"" + f1(topMargin) + "\" left=\"" + f1(leftMargin) + "\" right=\"" +
        f1(rightMargin) + "\" bottom=\"" + f1(bottomMargin) + "\" />";
    out += "<Appearance shrink=\"" + QByteArray::number(shrink) + "\" fixedprint=\"" +
        QByteArray::number(fixedPrint) + "\" />";
    WritePageRange(out);
    QByteArray piece;
    // A page style of -1 is written as style 0, while a date style of -1 writes no Date element.
    GetPageStyleXML(pageNumberStyle, pageOffset, piece);
    out += piece;
    if (GetDateFormatXML(dateStyle, piece))
        out += piece;
    static const char* const kPlaces[3] = {"Left", "Center", "Right"};
    for (int row = 0; row < 2; ++row) {
        out += row == 0 ? "<Header>" : "<Footer>";
        for (int p = 0; p < 3; ++p) {
            out += QByteArray("<") + kPlaces[p] + ">";
            out += WriteBoxXML(GetBoxText(row * 3 + p));
            out += QByteArray("</") + kPlaces[p] + ">";
        }
        out += row == 0 ? "</Header>" : "</Footer>";
    }
    out += "</HeaderFooterSettings>";
}

// Puts template XML in place of date and page-style macros and escapes the rest. A Bates token
// such as "<<Bates Number#6#1>>" is in neither table, so it is stored as escaped text and
// ReadBoxXML gets it back from the parser unchanged.
QByteArray _tagPDE_PD_HAFSETTINGS::WriteBoxXML(const QString& text) const
{
    QByteArray out;
    int p = 0;
    for (;;) {
        const int open = text.indexOf(kOpen, p);
        if (open < 0)
            break;
        const int close = text.indexOf(kClose, open + 2);
        if (close < 0)
            break;
        out += EscapeBoxText(text.mid(p, open - p));
        const QString token = text.mid(open + 2, close - open - 2);
        QByteArray piece;
        // The date is tried first, as in ExpandMacros, so a name found in both tables means the
        // same in the XML and on the page.
        const int date = FindDateFormat(token);
        const int style = date < 0 ? FindPageStyle(token) : -1;
        if (date >= 0 && GetDateFormatXML(date, piece)) {
            out += piece;
        } else if (style >= 0) {
            GetPageStyleXML(style, pageOffset, piece);
            out += piece;
        } else {
            out += EscapeBoxText(text.mid(open, close + 2 - open));
        }
        p = close + 2;
    }
    // The rest may include an opening "<<" that never closes, which is thus kept as plain text.
    out += EscapeBoxText(text.mid(p));
    return out;
}

// Reverses WriteBoxXML: Page and Date elements become macros again, the former under the style's
// current name. Other elements are dropped with their content.
QString _tagPDE_PD_HAFSETTINGS::ReadBoxXML(const pugi::xml_node& element)
{
    QString out;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += QString::fromUtf8(child.value());
        } else if (child.type() == pugi::node_element) {
            QString name;
            if (std::strcmp(child.name(), "Page") == 0) {
                ReadPageElement(child, name);
                out += kOpen + name + kClose;
            } else if (std::strcmp(child.name(), "Date") == 0) {
                ReadDateElement(child, name);
                out += kOpen + name + kClose;
            }
        }
    }
    return out;
}

// Lays the XML over the present values: a missing element keeps what was there, and underline and
// embedding are never switched off. To get just what the XML says, call Reset first. The false
// returns all come before any field is changed.
bool _tagPDE_PD_HAFSETTINGS::ReadXML(const char* data, int length, CPDE_PageDesignModule* module)
{
    if (!data || length <= 0)
        return false;
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text nodes made only of blanks; without it the space between two
    // macros in a box would be lost.
    if (!doc.load_buffer(data, size_t(length), pugi::parse_default | pugi::parse_ws_pcdata))
        return false;
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_attribute version = root.attribute("version");
    // Reading the attribute before testing root is fine, because a null pugixml node gives a null
    // attribute.
    if (!root || !version || ReadDouble(version.value()) < 8.0)
        return false;
    for (pugi::xml_node e : root.children()) {
        if (e.type() != pugi::node_element)
            continue;
        const char* n = e.name();
        if (std::strcmp(n, "Font") == 0) {
            for (pugi::xml_attribute a : e.attributes()) {
                const char* an = a.name();
                if (std::strcmp(an, "name") == 0 && *a.value())
                    fontName =
                        DisplayNameFromFaceName(QString::fromUtf8(a.value()).toLocal8Bit(), module);
                else if (std::strcmp(an, "size") == 0 && *a.value())
                    fontSize = float(ReadDouble(a.value()));
                else if (std::strcmp(an, "underline") == 0 && isTrue(a.value()))
                    underline = 1;
                else if (std::strcmp(an, "Embed") == 0 && isTrue(a.value()))
                    embedFont = 1;
            }
        } else if (std::strcmp(n, "Color") == 0) {
            color = ReadColor(e);
        } else if (std::strcmp(n, "Margin") == 0) {
            auto margin = [&](const char* name, float& field) {
                const pugi::xml_attribute a = e.attribute(name);
                if (a && *a.value())
                    field = float(ReadDouble(a.value()));
            };
            margin("top", topMargin);
            margin("left", leftMargin);
            margin("right", rightMargin);
            margin("bottom", bottomMargin);
        } else if (std::strcmp(n, "Appearance") == 0) {
            if (const pugi::xml_attribute a = e.attribute("shrink"))
                shrink = ReadInt(a.value()) != 0 ? 1 : 0;
            if (const pugi::xml_attribute a = e.attribute("fixedprint"))
                fixedPrint = ReadInt(a.value()) != 0 ? 1 : 0;
        } else if (std::strcmp(n, "PageRange") == 0) {
            ReadPageRange(e);
        } else if (std::strcmp(n, "Page") == 0) {
            if (const pugi::xml_attribute a = e.attribute("offset"))
                pageOffset = ReadInt(a.value());
            QString name;
            ReadPageElement(e, name);
            pageNumberStyle = FindPageStyle(name);
        } else if (std::strcmp(n, "Date") == 0) {
            QString name;
            dateStyle = ReadDateElement(e, name) ? FindDateFormat(name) : -1;
        } else if (std::strcmp(n, "Header") == 0 || std::strcmp(n, "Footer") == 0) {
            // 0 and 3 are the first box indexes of the header and the footer; the place is added
            // to them below.
            const int row = n[0] == 'H' ? 0 : 3;
            static const char* const kPlaces[3] = {"Left", "Center", "Right"};
            for (pugi::xml_node box : e.children()) {
                for (int p = 0; p < 3; ++p)
                    if (box.type() == pugi::node_element &&
                        std::strcmp(box.name(), kPlaces[p]) == 0)
                        BoxText(row + p) = ReadBoxXML(box);
            }
        }
    }
    return true;
}

// Bates counters and format are left out, so settings at different points of a numbering run can
// be equal. BeginUpdate decides on a rebuild from this result, so a new field that affects the
// output belongs here and in CopyPageRange.
bool _tagPDE_PD_HAFSETTINGS::Equals(const _tagPDE_PD_SETTINGS* other)
{
    const auto* o = dynamic_cast<const _tagPDE_PD_HAFSETTINGS*>(other);
    if (!o)
        return false;
    for (int i = 0; i < kHFBoxCount; ++i)
        if (GetBoxText(i) != o->GetBoxText(i))
            return false;
    // Margins are compared bit by bit, so the smallest difference counts and 0 differs from -0,
    // while the font size has a tolerance of 0.001.
    auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    return fontName == o->fontName && std::fabs(fontSize - o->fontSize) <= 0.001f &&
        underline == o->underline && embedFont == o->embedFont && color == o->color &&
        dateStyle == o->dateStyle && pageOffset == o->pageOffset &&
        pageNumberStyle == o->pageNumberStyle && sameBits(topMargin, o->topMargin) &&
        sameBits(leftMargin, o->leftMargin) && sameBits(bottomMargin, o->bottomMargin) &&
        sameBits(rightMargin, o->rightMargin) && shrink == o->shrink &&
        fixedPrint == o->fixedPrint && start == o->start && end == o->end && even == o->even &&
        odd == o->odd;
}

// Only the texts count, not font or margins, and a box holding just blanks is not empty.
bool _tagPDE_PD_HAFSETTINGS::IsEmpty()
{
    for (int i = 0; i < kHFBoxCount; ++i)
        if (!GetBoxText(i).isEmpty())
            return false;
    return true;
}

// Copies far more than the page range, and Clone depends on that. Bates counters and format stay
// behind, so a copy starts with no numbers used. Settings of another kind change nothing.
void _tagPDE_PD_HAFSETTINGS::CopyPageRange(const _tagPDE_PD_SETTINGS* other)
{
    const auto* o = dynamic_cast<const _tagPDE_PD_HAFSETTINGS*>(other);
    if (!o)
        return;
    _tagPDE_PD_SETTINGS::CopyPageRange(other);
    fontName = o->fontName;
    fontSize = o->fontSize;
    underline = o->underline;
    embedFont = o->embedFont;
    topMargin = o->topMargin;
    leftMargin = o->leftMargin;
    bottomMargin = o->bottomMargin;
    rightMargin = o->rightMargin;
    color = o->color;
    shrink = o->shrink;
    fixedPrint = o->fixedPrint;
    pageOffset = o->pageOffset;
    pageNumberStyle = o->pageNumberStyle;
    dateStyle = o->dateStyle;
    for (int i = 0; i < kHFBoxCount; ++i)
        BoxText(i) = o->GetBoxText(i);
}

// The null module makes Reset skip the font lookup, whose result would be overwritten by the copy.
// The caller owns the returned object.
_tagPDE_PD_SETTINGS* _tagPDE_PD_HAFSETTINGS::Clone()
{
    auto* copy = new _tagPDE_PD_HAFSETTINGS(nullptr);
    copy->CopyPageRange(this);
    return copy;
}

// ---- macros ----

QString _tagPDE_PD_HAFSETTINGS::ExpandMacros(
    const QString& text, int pageIndex, int pageCount, bool dryRun)
{
    // w makes the first page of the range print as pageOffset + 1. With start 2 and offset 4, w is
    // 2: page index 2 prints as 5 and a count of 10 as 12. A negative start counts as 0.
    const int w = pageOffset - std::max(start, 0);
    QString out;
    int p = 0;
    for (;;) {
        const int open = text.indexOf(kOpen, p);
        if (open < 0) {
            out += text.mid(p);
            return out;
        }
        out += text.mid(p, open - p);
        const int close = text.indexOf(kClose, open + 2);
        if (close < 0) {
            out += text.mid(open);
            return out;
        }
        const QString token = text.mid(open + 2, close - open - 2);
        // An inner "<<" shows that the first one opened nothing, so that one is written as text
        // and the remainder is expanded again. "<<a<<X>>" gives "<<a" and the expansion of
        // "<<X>>". Each call drops one "<<", so the recursion ends.
        if (!token.isEmpty() && token.contains(kOpen)) {
            out += kOpen + ExpandMacros(token + kClose, pageIndex, pageCount, dryRun);
        } else {
            QString produced;
            bool made = false;
            if (!token.isEmpty()) {
                const int date = FindDateFormat(token);
                const int style = date < 0 ? FindPageStyle(token) : -1;
                if (date >= 0)
                    made = FormatDate(date, QDateTime::currentDateTime(), produced);
                else if (style >= 0)
                    made = FormatPageNumber(style, pageIndex + w + 1, pageCount + w, produced);
                else if (ParseBatesToken(token, nullptr)) {
                    produced = batesNumber(token, pageIndex, dryRun);
                    made = true;
                }
            }
            // A token that produced nothing is copied with its brackets. That includes the name of
            // the Bates style itself, for which FormatPageNumber returns false.
            out += made ? produced : text.mid(open, close + 2 - open);
        }
        p = close + 2;
    }
}

// Counters are kept per key, so different series in the same boxes advance separately. A dry run
// uses only the relative index and neither reads nor creates a counter.
QString _tagPDE_PD_HAFSETTINGS::batesNumber(const QString& token, int pageIndex, bool dryRun)
{
    BatesFormat format;
    ParseBatesToken(token, &format);
    std::int64_t v = GetBatesRelativeIndex(pageIndex);
    if (!dryRun) {
        if (format != batesFormat)
            batesFormat = format;
        std::unique_ptr<BatesCounter>& counter = batesCounters[GetBatesKey(format)];
        if (!counter)
            counter = std::make_unique<BatesCounter>();
        v += counter->base;
        // last takes the value of the latest call, not the highest one, so pages need expanding in
        // ascending order for GetLastBatesNumber to give the end of the series.
        counter->last = v;
    }
    QString out;
    FormatBatesNumber(format, v, out);
    return out;
}

// Counts from the first page of the range. With exactly one of even and odd set, only every second
// page takes part and the distance is halved: page indexes 1, 3 and 5 from start 0 become 0, 1 and
// 2.
int _tagPDE_PD_HAFSETTINGS::GetBatesRelativeIndex(int pageIndex) const
{
    int v = pageIndex - std::max(start, 0);
    if ((even == 0) != (odd == 0))
        v /= 2;
    return v;
}

// Builds one spelling per series, so equal formats share a counter: "Bates Number#006#1" and
// "Bates Number#6#1#" both give "<<Bates Number#6#1>>". The "#" signs left by an empty prefix and
// suffix are trimmed before the end is added.
QString _tagPDE_PD_HAFSETTINGS::GetBatesKey(const BatesFormat& format)
{
    QString key = QStringLiteral("<<Bates Number#") + QString::number(format.digits) + u'#' +
        QString::number(format.start) + u'#' + format.prefix + u'#' + format.suffix;
    while (!key.isEmpty() && (key.endsWith(u'#') || key.endsWith(u'>')))
        key.chop(1);
    return key + kClose;
}

// Reports on batesFormat, the series expanded most recently, even if there are others. -1 means
// that it has no counter.
std::int64_t _tagPDE_PD_HAFSETTINGS::GetFirstBatesNumber() const
{
    const auto it = batesCounters.find(GetBatesKey(batesFormat));
    if (it == batesCounters.end() || !it->second)
        return -1;
    return batesFormat.start + it->second->base;
}

std::int64_t _tagPDE_PD_HAFSETTINGS::GetLastBatesNumber() const
{
    const auto it = batesCounters.find(GetBatesKey(batesFormat));
    if (it == batesCounters.end() || !it->second)
        return -1;
    return batesFormat.start + it->second->last;
}

// A base of 0 and a last of 9 give a new base of 10, so a series starting at 100 goes on at 110. A
// series not yet used has last below base and passes its base on unchanged. Counters here under
// the same key are replaced, so call this before expanding pages.
void _tagPDE_PD_HAFSETTINGS::ContinueBatesFrom(const _tagPDE_PD_HAFSETTINGS* other)
{
    if (!other || other == this)
        return;
    batesFormat = other->batesFormat;
    for (const auto& [key, counter] : other->batesCounters) {
        if (!counter)
            continue;
        auto next = std::make_unique<BatesCounter>();
        next->last = -1;
        next->base = counter->last >= counter->base ? counter->last + 1 : counter->base;
        batesCounters[key] = std::move(next);
    }
}
