/*
 * Reads and writes settings that page design keeps as XML, and holds the arithmetic for placing
 * content on a page. Writers append an element to a byte array; the readers take its attributes
 * back through ReadDouble and ReadInt, which do not depend on the locale. Placement works on one
 * matrix: ScaleAbs and RotateAboutCentre extend it, and ApplyAlignment then shifts the box as that
 * matrix maps it, so it belongs last. The rest deals with font names, number texts and preset
 * files.
 */
#include "pagedesign/pd_settings.h"

#include "editing/format_tools.h"
#include "host/app.h"
#include "host/ui_manager.h"
#include "pagedesign/pd_module.h"
#include "pdfcore/number_format.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "platform/prompts.h"

#include <pugixml.hpp>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

QByteArray num(int value)
{
    return QByteArray::number(value);
}
// Colour channels and alignment offsets are saved with six decimals; opacity, rotation and scale
// get two from f2, so 0.333 is read back as 0.33.
QByteArray f6(double value)
{
    return QByteArray::fromStdString(qx::pdfcore::formatF(value, 6));
}
QByteArray f2(double value)
{
    return QByteArray::fromStdString(qx::pdfcore::formatF(value, 2));
}

const char* skipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    return p;
}

// The attribute's value as the C library reads a number, or `fallback` when it is missing.
double attrDouble(const pugi::xml_node& element, const char* name, double fallback)
{
    pugi::xml_attribute a = element.attribute(name);
    return a ? qx::pagedesign::ReadDouble(a.value()) : fallback;
}
// The fallback stands in only for a missing attribute: one that is there but holds no number gives
// 0.
int attrInt(const pugi::xml_node& element, const char* name, int fallback)
{
    pugi::xml_attribute a = element.attribute(name);
    return a ? qx::pagedesign::ReadInt(a.value()) : fallback;
}

}  // namespace

// ---- settings base ----

_tagPDE_PD_SETTINGS::~_tagPDE_PD_SETTINGS() = default;

void _tagPDE_PD_SETTINGS::Reset(CPDE_PageDesignModule* module)
{
    (void)module;
    InitPageRange();
}

bool _tagPDE_PD_SETTINGS::IsEmpty()
{
    return false;
}

void _tagPDE_PD_SETTINGS::CopyPageRange(const _tagPDE_PD_SETTINGS* other)
{
    if (!other)
        return;
    end = other->end;
    start = other->start;
    even = other->even;
    odd = other->odd;
}

void _tagPDE_PD_SETTINGS::InitPageRange()
{
    // -1 everywhere selects all pages: negative ends set no limit, and the parity flags count as
    // set unless they are 0.
    end = start = even = odd = -1;
}

// The index counts from 0, so the even flag takes indices 1, 3, 5, which are pages 2, 4, 6. With
// start 2, end 5, even 1 and odd 0 the indices 3 and 5 are selected.
bool _tagPDE_PD_SETTINGS::PageRangeContains(int i) const
{
    bool inRange = false;
    if (start < 0 && end < 0)
        inRange = true;
    else
        inRange = std::max(start, 0) <= i && i <= end;
    if (!inRange)
        return false;
    return (even != 0 && i % 2 == 1) || (odd != 0 && i % 2 == 0);
}

bool _tagPDE_PD_SETTINGS::PageRangeSelectsAny(int pageCount) const
{
    if (even != 0 && odd != 0)
        return true;
    if (start < 0 && end < 0) {
        // Two or more pages hold both parities, so either flag finds one; a single page has index
        // 0 and needs the odd flag.
        if (pageCount > 1)
            return true;
        return pageCount == 1 && odd != 0;
    }
    if (end - start > 0)
        return true;
    return (even != 0 && start % 2 == 1) || (odd != 0 && start % 2 == 0);
}

void _tagPDE_PD_SETTINGS::WritePageRange(QByteArray& out) const
{
    out += "<PageRange end=\"" + num(end) + "\" start=\"" + num(start) + "\" even=\"" + num(even) +
        "\" odd=\"" + num(odd) + "\" />";
}

void _tagPDE_PD_SETTINGS::ReadPageRange(const pugi::xml_node& element)
{
    end = attrInt(element, "end", end);
    start = attrInt(element, "start", start);
    even = attrInt(element, "even", even);
    odd = attrInt(element, "odd", odd);
}

// ---- alignment ----

void PDE_PD_ALIGNMENT::InitAlignment(CPDE_PageDesignModule* module)
{
    horizalign = 1;
    vertalign = 1;
    horizvalue = 0;
    vertvalue = 0;
    unit = 1;
    IPDE_App* app = module ? module->GetApp() : nullptr;
    if (!app)
        return;
    // The application numbers its units differently from the ones PointsToUnit knows: its 2
    // becomes 3 and its 3 becomes 4, and a value not listed falls back to 1, inches.
    switch (app->GetPageUnit()) {
    case 0:
        unit = 0;
        break;
    case 2:
        unit = 3;
        break;
    case 3:
        unit = 4;
        break;
    default:
        unit = 1;
        break;
    }
}

// Measures the content box as the matrix maps it, then adds the shift. Positive offsets move right
// and up: with the page's right edge at 600, a box ending at 200, horizalign 2 and horizvalue -20,
// tx is 380 and the box ends at 580. An unknown alignment returns false with the matrix unchanged.
bool PDE_PD_ALIGNMENT::ApplyAlignment(qx::pdfcore::Matrix& matrix,
    const qx::pdfcore::Rect& contentBox, const qx::pdfcore::Rect& page) const
{
    const qx::pdfcore::Rect box = matrix.map(contentBox);
    float h = horizvalue;
    float v = vertvalue;
    // In unit 10 the offsets are fractions of the page's size, so 0.1 on a page 600 wide is 60; in
    // other units they are added as they stand.
    if (unit == 10) {
        h *= page.width();
        v *= page.height();
    }
    float tx = 0;
    switch (horizalign) {
    case 0:
        tx = page.x0 - box.x0 + h;
        break;
    case 1:
        tx = (page.width() / 2 + page.x0) - (box.width() / 2 + box.x0) + h;
        break;
    case 2:
        tx = page.x1 - box.x1 + h;
        break;
    default:
        return false;
    }
    float ty = 0;
    switch (vertalign) {
    case 0:
        ty = page.y1 - box.y1 + v;
        break;
    case 1:
        ty = (page.height() / 2 + page.y0) - (box.height() / 2 + box.y0) + v;
        break;
    case 2:
        ty = page.y0 - box.y0 + v;
        break;
    default:
        return false;
    }
    matrix = qx::pdfcore::Matrix::concat(matrix, qx::pdfcore::Matrix::translate(tx, ty));
    return true;
}

void PDE_PD_ALIGNMENT::WriteAlignment(QByteArray& out) const
{
    // An offset from the right or top edge points inwards when negative; the file holds it with
    // the sign turned, so -20 at the right edge is saved as 20.
    const float h = horizalign == 2 ? -horizvalue : horizvalue;
    const float v = vertalign == 0 ? -vertvalue : vertvalue;
    out += "<Alignment unit=\"" + num(unit) + "\" horizvalue=\"" + f6(h) + "\" vertvalue=\"" +
        f6(v) + "\" horizalign=\"" + num(horizalign) + "\" vertalign=\"" + num(vertalign) + "\"/>";
}

void PDE_PD_ALIGNMENT::ReadAlignment(const pugi::xml_node& element)
{
    unit = attrInt(element, "unit", unit);
    horizvalue = float(attrDouble(element, "horizvalue", horizvalue));
    vertvalue = float(attrDouble(element, "vertvalue", vertvalue));
    horizalign = attrInt(element, "horizalign", horizalign);
    vertalign = attrInt(element, "vertalign", vertalign);
    // The sign depends on the alignment, so it is turned back only after horizalign and vertalign
    // are read.
    if (horizalign == 2)
        horizvalue = -horizvalue;
    if (vertalign == 0)
        vertvalue = -vertvalue;
}

namespace qx::pagedesign {

// ---- XML pieces ----

double ReadDouble(const char* text)
{
    if (!text)
        return 0;
    // std::from_chars accepts neither leading white space nor a plus sign, so both are passed over
    // first. Text after the number is ignored and text without one gives 0: +12.5pt reads as 12.5
    // and abc as 0.
    const char* p = skipBlanks(text);
    if (*p == '+')
        ++p;
    double value = 0;
    const char* endp = p + std::strlen(p);
    std::from_chars_result r = std::from_chars(p, endp, value);
    return r.ec == std::errc() ? value : 0;
}

int ReadInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = skipBlanks(text);
    if (*p == '+')
        ++p;
    long long value = 0;
    const char* endp = p + std::strlen(p);
    std::from_chars_result r = std::from_chars(p, endp, value);
    // A number too large even for 64 bits still keeps its direction: the sign picks the limit.
    // Smaller overflows are clamped below, so 3000000000 gives 2147483647.
    if (r.ec == std::errc::result_out_of_range)
        return *p == '-' ? INT32_MIN : INT32_MAX;
    if (r.ec != std::errc())
        return 0;
    return int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

void WriteColor(QByteArray& out, std::uint32_t color)
{
    const double r = double(color & 0xff) / 255;
    const double g = double((color >> 8) & 0xff) / 255;
    const double b = double((color >> 16) & 0xff) / 255;
    out += "<Color b=\"" + f6(b) + "\" r=\"" + f6(r) + "\" g=\"" + f6(g) + "\"/>";
}

std::uint32_t ReadColor(const pugi::xml_node& element)
{
    auto channel = [&](const char* name) {
        // Rounding makes up for the six saved decimals: 128 is saved as 0.501961, which times 255
        // is 128.00006 and gives 128 again. The clamp keeps a value from spilling into the
        // neighbouring channel.
        const double v = std::round(attrDouble(element, name, 0) * 255);
        return std::uint32_t(std::clamp(v, 0.0, 255.0));
    };
    return channel("b") * 65536 + channel("g") * 256 + channel("r");
}

void WriteOpacity(QByteArray& out, float value)
{
    out += "<Opacity value=\"" + f2(value) + "\"/>";
}
void WriteRotation(QByteArray& out, float degrees)
{
    out += "<Rotation value=\"" + f2(degrees) + "\"/>";
}
void WriteScale(QByteArray& out, float value)
{
    out += "<Scale value=\"" + f2(value) + "\"/>";
}
float ReadValue(const pugi::xml_node& element)
{
    return float(attrDouble(element, "value", 0));
}
void WriteLocation(QByteArray& out, int onTop)
{
    out += "<Location ontop=\"" + num(onTop) + "\"/>";
}
int ReadLocation(const pugi::xml_node& element)
{
    return attrInt(element, "ontop", 0);
}

// Lets pugixml escape the text by saving it as a lone text node: R&D becomes R&amp;D. The text is
// passed as a C string and so ends at its first zero byte.
QByteArray EscapeXMLText(const QByteArray& utf8)
{
    pugi::xml_document doc;
    doc.append_child(pugi::node_pcdata).set_value(utf8.constData());
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override
        {
            out.append(static_cast<const char*>(data), qsizetype(size));
        }
    } writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

// ---- units and geometry ----

float PointsToUnit(float v, float u, int unit)
{
    // v is in page units and u is the size of one in points. 28.346457 is 72 / 2.54, the points in
    // a centimetre, so units 2 and 3 are millimetres and centimetres; in unit 1, 72 with u 2 gives
    // 2 inches. Unit 10 turns a fraction into a percentage.
    switch (unit) {
    case 0:
        return v;
    case 1:
        return v * u / 72;
    case 2:
        return float(v * u * 10 / 28.346457);
    case 3:
        return float(v * u / 28.346457);
    case 4:
        return v / 12;
    case 10:
        return v * 100;
    default:
        return v;
    }
}

// Undoes PointsToUnit when given the same u and unit; u is a divisor here and must not be 0.
float UnitToPoints(float v, float u, int unit)
{
    switch (unit) {
    case 0:
        return v;
    case 1:
        return v * 72 / u;
    case 2:
        return float(v * 28.346457 / (u * 10));
    case 3:
        return float(v * 28.346457 / u);
    case 4:
        return v * 12;
    case 10:
        return v / 100;
    default:
        return v;
    }
}

float GetUserUnit(const qx::pdfcore::Object* page)
{
    if (!page || !page->isDictionary())
        return 1;
    const qx::pdfcore::Object unit = qx::pdfcore::inheritedPageAttribute(*page, "UserUnit");
    return unit.isNumber() ? float(unit.toReal(1)) : 1.0f;
}

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= 0.001f;
}

// Returns the clockwise quarter turns, 0 to 3, and trades the box's edges to match. The edges are
// not sorted, so a side can run backwards: (0, 0, 600, 800) turned once has x from 0 to 800 and y
// from 600 to 0.
int GetRotatedPageBox(const qx::pdfcore::Object& page, qx::pdfcore::Rect& box)
{
    // Boxes here are left, right, bottom, top: x0, x1, y0, y1.
    box = qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop);
    const qx::pdfcore::Object rotate = qx::pdfcore::inheritedPageAttribute(page, "Rotate");
    if (!rotate.isNumber())
        return 0;
    // The remainder keeps the sign, so -90 gives -1 and is treated as 3.
    const int q = int(rotate.toInt() / 90 % 4);
    const qx::pdfcore::Rect old = box;
    if (q == 1 || q == -3) {
        box.x0 = old.y0;
        box.x1 = old.y1;
        box.y0 = old.x1;
        box.y1 = old.x0;
        return 1;
    }
    if (q == 2 || q == -2) {
        std::swap(box.x0, box.x1);
        std::swap(box.y0, box.y1);
        return 2;
    }
    if (q == 3 || q == -1) {
        box.x0 = old.y1;
        box.x1 = old.y0;
        box.y0 = old.x0;
        box.y1 = old.x1;
        return 3;
    }
    return 0;
}

// The returned box begins at (0, 0) with its sides as shown; toPage, which may be null, leads back
// to page space. A box of (0, 0, 600, 800) turned by 90 gives 800 by 600, and the shown corner
// (800, 0) maps to (600, 800).
qx::pdfcore::Rect GetShownPageBox(const qx::pdfcore::Object& page, qx::pdfcore::Matrix* toPage)
{
    qx::pdfcore::Rect box = qx::pdfcore::pageBoxOf(page, qx::pdfcore::PageBox::Crop);
    if (box.x0 > box.x1)
        std::swap(box.x0, box.x1);
    if (box.y0 > box.y1)
        std::swap(box.y0, box.y1);
    const int turn = qx::pdfcore::pageRotationOf(page);
    const bool quarter = turn == 90 || turn == 270;
    if (toPage) {
        // A turn is clockwise as shown: the shown space's origin is the box corner that comes
        // to lie bottom left.
        switch (turn) {
        case 90:
            *toPage = {0, 1, -1, 0, box.x1, box.y0};
            break;
        case 180:
            *toPage = {-1, 0, 0, -1, box.x1, box.y1};
            break;
        case 270:
            *toPage = {0, -1, 1, 0, box.x0, box.y1};
            break;
        default:
            *toPage = {1, 0, 0, 1, box.x0, box.y0};
            break;
        }
    }
    return {0, 0, quarter ? box.height() : box.width(), quarter ? box.width() : box.height()};
}

// The smaller ratio wins, so both sides fit: a mapped box of 300 by 200 on a page of 600 by 800
// gives min(4, 2) = 2.
float FitScale(
    const qx::pdfcore::Matrix& matrix, const qx::pdfcore::Rect& box, const qx::pdfcore::Rect& page)
{
    const qx::pdfcore::Rect r = matrix.map(box);
    return std::min(page.height() / r.height(), page.width() / r.width());
}

// The sign is dropped so that a negative scale cannot mirror the content.
void ScaleAbs(qx::pdfcore::Matrix& matrix, float s)
{
    const float a = std::fabs(s);
    matrix = qx::pdfcore::Matrix::concat(matrix, qx::pdfcore::Matrix::scale(a, a));
}

bool RotateAboutCentre(float degrees, qx::pdfcore::Matrix& matrix, const qx::pdfcore::Rect& box)
{
    const qx::pdfcore::Rect r = matrix.map(box);
    // A box without area is refused and the matrix stays as it was.
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        return false;
    const double a = degrees * 3.1415925 / 180;
    const double w = r.width();
    const double h = r.height();
    const double c = std::cos(a);
    const double s = std::sin(a);
    const qx::pdfcore::Matrix turn {float(c), float(s), float(-s), float(c),
        float(w / 2 * c - h / 2 * s - w / 2), float(w / 2 * s + h / 2 * c - h / 2)};
    matrix = qx::pdfcore::Matrix::concat(matrix, turn);
    return true;
}

qx::pdfcore::Bitmap RenderPageToBitmap(
    const qx::pdfcore::Document& document, int pageIndex, int width, int height)
{
    try {
        const qx::pdfcore::Rect box =
            qx::pdfcore::pageBox(document, pageIndex, qx::pdfcore::PageBox::Crop);
        // With neither size given, the page's own size is used at one pixel per unit; only one of
        // them missing gives a default bitmap.
        if (width <= 0 && height <= 0) {
            width = int(box.width());
            height = int(box.height());
        }
        if (width <= 0 || height <= 0 || box.isEmpty())
            return {};
        qx::pdfcore::RenderOptions options;
        const qx::pdfcore::Matrix unit = qx::pdfcore::pageToDevice(document, pageIndex, 1);
        options.matrix = qx::pdfcore::Matrix::concat(unit,
            qx::pdfcore::Matrix::scale(float(width) / box.width(), float(height) / box.height()));
        options.clip = qx::pdfcore::IntRect {0, 0, width, height};
        options.flags = qx::pdfcore::RenderAnnotations;
        return qx::pdfcore::renderPage(document, pageIndex, options);
    } catch (...) {
        return {};
    }
}

// ---- fonts ----

QByteArray FaceNameFromDisplayName(const QString& displayName, CPDE_PageDesignModule* module)
{
    // Either name of a listed font matches, but only exactly; a name not found is converted as it
    // is.
    IPDE_SysFont* fonts = module ? module->GetSysFonts() : nullptr;
    if (fonts) {
        for (int i = 0; i < fonts->GetCount(); ++i) {
            QString face;
            QString english;
            fonts->GetAt(i, face, english);
            if (face == displayName || english == displayName)
                return face.toLocal8Bit();
        }
    }
    return displayName.toLocal8Bit();
}

QString DisplayNameFromFaceName(const QByteArray& faceName, CPDE_PageDesignModule* module)
{
    const QString wanted = QString::fromLocal8Bit(faceName);
    IPDE_SysFont* fonts = module ? module->GetSysFonts() : nullptr;
    if (!fonts)
        return wanted;
    // Both names are compared without spaces and hyphens, so TimesNewRoman finds Times New Roman.
    // Case still counts.
    auto bare = [](QString s) { return s.remove(u' ').remove(u'-'); };
    for (int i = 0; i < fonts->GetCount(); ++i) {
        QString face;
        QString english;
        fonts->GetAt(i, face, english);
        if (bare(face) == bare(wanted) || bare(english) == bare(wanted))
            return face;
    }
    return wanted;
}

// ---- numbers and files ----

QString FormatZeroPadded(std::int64_t value, int digits)
{
    QString text = QString::number(value);
    // Only pads and never cuts: 7 with 3 digits is 007, and 1234 stays 1234.
    while (digits >= 1 && text.size() < digits)
        text.prepend(u'0');
    return text;
}

std::int64_t MaxValueOfDigits(int digits)
{
    if (digits < 2)
        return 9;
    std::int64_t v = 1;
    // 3 digits give 1000 - 1 = 999. The second condition stops before the product overflows, so
    // from 18 digits on the result stays at 10 to the 18th less 1.
    for (int i = 0; i < digits && v <= INT64_MAX / 10; ++i)
        v *= 10;
    return v - 1;
}

int ClassifyByExtension(const QString& path)
{
    const int dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return -1;
    const QString ext = path.mid(dot + 1).toLower();
    if (ext == QLatin1String("pdf"))
        return 2;
    static const QStringList images = {QStringLiteral("rle"), QStringLiteral("bmp"),
        QStringLiteral("dib"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
        QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("gif")};
    return images.contains(ext) ? 1 : -1;
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Adds to out without clearing it and goes into subfolders as they come in name order. The pattern
// *.xml;*.pdf gives the extensions xml and pdf; one without a dot lists every file.
void ListFiles(const QString& folder, const QString& pattern, QStringList& out)
{
    QStringList extensions;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'.')
            continue;
        qsizetype endAt = pattern.indexOf(u';', i + 1);
        if (endAt < 0)
            endAt = pattern.size();
        extensions << pattern.mid(i + 1, endAt - i - 1);
        i = endAt;
    }
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            ListFiles(entry.filePath(), pattern, out);
            continue;
        }
        if (extensions.isEmpty()) {
            out << entry.filePath();
            continue;
        }
        const QString name = entry.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
        for (const QString& wanted : extensions)
            if (ext.compare(wanted, Qt::CaseInsensitive) == 0)
                out << entry.filePath();
    }
}

// Only a missing file is reported and taken out of the list; one too large, unreadable or lacking
// a keyword returns false silently and keeps its entry.
bool CheckPresetFile(
    IPDE_App* app, QComboBox* list, int index, const QString& path, const QStringList& keywords)
{
    if (!FileExists(path)) {
        IReader_UIMgr* ui = app ? app->GetUIMgr() : nullptr;
        if (ui) {
            const QString text = CPDE_PDStringLoader(app).LoadText(4003);
            ui->MessageBox(text, qx::platform::MB_ICONINFORMATION, QString(), nullptr, 0, nullptr);
        }
        if (list && index >= 0 && index < list->count()) {
            list->removeItem(index);
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
        }
        return false;
    }
    QFile file(path);
    if (file.size() > kMaxPresetFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    // Latin-1 turns every byte into one character, so reading cannot fail on the file's encoding.
    const QString text = QString::fromLatin1(file.readAll());
    for (const QString& keyword : keywords) {
        // An empty keyword ends the check, and those after it are not looked for.
        if (keyword.isEmpty())
            break;
        // Keywords are taken literally and as whole words: Color is not found in Colors.
        const QRegularExpression word(
            QStringLiteral("\\b") + QRegularExpression::escape(keyword) + QStringLiteral("\\b"));
        if (!word.match(text).hasMatch())
            return false;
    }
    return true;
}

QString PresetFolder(const QString& kindFolder)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base + QStringLiteral("/Zazezuvuzi/QuorixPDF/Page Design/") + kindFolder;
    // Missing parent folders are made too, and a folder that exists is left alone, so repeated
    // calls do no harm.
    QDir().mkpath(folder);
    return folder;
}

}  // namespace qx::pagedesign
