// One-page files whose text is set in a font of each kind as TeX and other producers embed
// them, from the URW and DejaVu fonts on the system: Type 1 with FontFile (pdfTeX), a CID-keyed
// CFF with FontFile3 /CIDFontType0C (LuaTeX; Ghostscript's pdfwrite makes it from an OpenType
// source), TrueType with FontFile2, and Type 3 glyph procedures.
#pragma once

#include "pdf_objects.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qx::test {

struct FontPage {
    QString kind;         // as pdffonts names it: "Type 1", "CID Type 0C", "TrueType", "Type 3"
    QByteArray pdf;       // empty when the font or a tool is missing
    QString words;        // the page's text
    QString missingWhat;  // what was missing
};

namespace fontpages {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::string stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
        "\nendstream";
}

inline unsigned be16(const QByteArray& d, qsizetype at)
{
    return at + 2 <= d.size() ? unsigned(std::uint8_t(d[at])) << 8 | std::uint8_t(d[at + 1]) : 0;
}

inline std::uint32_t be32(const QByteArray& d, qsizetype at)
{
    return std::uint32_t(be16(d, at)) << 16 | be16(d, at + 2);
}

// The offset of an sfnt table, or -1.
inline qsizetype sfntTable(const QByteArray& font, const char* tag)
{
    const unsigned n = be16(font, 4);
    for (unsigned i = 0; i < n; ++i)
        if (font.mid(12 + 16 * qsizetype(i), 4) == tag)
            return qsizetype(be32(font, 12 + 16 * qsizetype(i) + 8));
    return -1;
}

// The glyph of a character in the font's Unicode cmap (format 4), 0 when none.
inline unsigned glyphOf(const QByteArray& font, char32_t ch)
{
    const qsizetype cmap = sfntTable(font, "cmap");
    if (cmap < 0)
        return 0;
    for (unsigned i = 0; i < be16(font, cmap + 2); ++i) {
        const qsizetype rec = cmap + 4 + 8 * qsizetype(i);
        if (be16(font, rec) != 3 || be16(font, rec + 2) != 1)
            continue;
        const qsizetype sub = cmap + qsizetype(be32(font, rec + 4));
        if (be16(font, sub) != 4)
            continue;
        const unsigned segs = be16(font, sub + 6) / 2;
        const qsizetype ends = sub + 14, starts = ends + 2 * segs + 2;
        const qsizetype deltas = starts + 2 * segs, ranges = deltas + 2 * segs;
        for (unsigned s = 0; s < segs; ++s) {
            if (ch > be16(font, ends + 2 * s) || ch < be16(font, starts + 2 * s))
                continue;
            const unsigned delta = be16(font, deltas + 2 * s);
            const unsigned range = be16(font, ranges + 2 * s);
            if (range == 0)
                return (ch + delta) & 0xffff;
            const unsigned g =
                be16(font, ranges + 2 * s + range + 2 * (ch - be16(font, starts + 2 * s)));
            return g ? (g + delta) & 0xffff : 0;
        }
    }
    return 0;
}

// The advance of a glyph in font units from hmtx.
inline unsigned advanceOf(const QByteArray& font, unsigned glyph)
{
    const qsizetype hhea = sfntTable(font, "hhea"), hmtx = sfntTable(font, "hmtx");
    if (hhea < 0 || hmtx < 0)
        return 0;
    const unsigned metrics = be16(font, hhea + 34);
    return be16(font, hmtx + 4 * qsizetype(std::min(glyph, metrics - 1)));
}

inline unsigned unitsPerEm(const QByteArray& font)
{
    const qsizetype head = sfntTable(font, "head");
    return head < 0 ? 1000 : be16(font, head + 18);
}

inline std::string hex4(unsigned v)
{
    char s[8];
    std::snprintf(s, sizeof s, "%04x", v & 0xffff);
    return s;
}

inline std::string page(const std::string& fontRef)
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
        fontRef + " >> >> /Contents 4 0 R >>";
}

// The objects of a page showing `shown` (a content string operand) in font object 5.
inline std::vector<std::string> pageObjects(const std::string& shown)
{
    const std::string content = "BT /F1 30 Tf 72 650 Td " + shown + " Tj ET\n";
    return {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page("5 0 R"), stream("", content)};
}

}  // namespace fontpages

// pdfTeX's way: a simple /Type1 font, the whole program as FontFile with /Length1-3, a
// /Differences encoding with a ligature at a low code, widths from the AFM.
inline FontPage type1Page()
{
    using namespace fontpages;
    FontPage out {QStringLiteral("Type 1"), {}, QStringLiteral("The first office fits"), {}};
    const QString base = QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular");
    const QByteArray t1 = readAll(base + QStringLiteral(".t1"));
    const QString afm = QString::fromLatin1(readAll(base + QStringLiteral(".afm")));
    if (t1.isEmpty() || afm.isEmpty()) {
        out.missingWhat = base + QStringLiteral(".t1 (fonts-urw-base35)");
        return out;
    }
    std::map<std::string, int> widths;
    static const QRegularExpression metric(QStringLiteral("C -?\\d+ ; WX (\\d+) ; N (\\S+)"));
    for (auto it = metric.globalMatch(afm); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        widths[m.captured(2).toStdString()] = m.captured(1).toInt();
    }
    // The clear part through "eexec" and its line end, the binary part, the zeros and
    // "cleartomark".
    const qsizetype clear = t1.indexOf("eexec") + 6;
    qsizetype zeros = t1.lastIndexOf("cleartomark");
    while (
        zeros > clear && (t1[zeros - 1] == '0' || t1[zeros - 1] == '\n' || t1[zeros - 1] == '\r'))
        --zeros;
    std::map<int, std::string> names;
    std::string shown = "(";
    const std::string text = out.words.toStdString();
    for (std::size_t i = 0; i < text.size(); ++i) {
        int code = static_cast<unsigned char>(text[i]);
        std::string name = text[i] == ' ' ? "space" : std::string(1, text[i]);
        if (text.compare(i, 2, "fi") == 0) {
            code = 12;
            name = "fi";
            ++i;
        }
        names[code] = name;
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\%03o", code);
        shown += esc;
    }
    shown += ")";
    const int first = names.begin()->first, last = names.rbegin()->first;
    std::string w, differences;
    for (int c = first; c <= last; ++c)
        w += (names.count(c) ? std::to_string(widths[names[c]]) : std::string("0")) + " ";
    for (const auto& [code, name] : names)
        differences += std::to_string(code) + " /" + name + " ";
    std::vector<std::string> objects = pageObjects(shown);
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /NimbusRoman-Regular /FirstChar " +
        std::to_string(first) + " /LastChar " + std::to_string(last) + " /Widths [" + w +
        "] /Encoding << /Type /Encoding /Differences [" + differences +
        "] >> /FontDescriptor 6 0 R >>");
    objects.push_back("<< /Type /FontDescriptor /FontName /NimbusRoman-Regular /Flags 4 "
                      "/FontBBox [-168 -281 1031 924] /ItalicAngle 0 /Ascent 683 /Descent -217 "
                      "/CapHeight 662 /StemV 84 /FontFile 7 0 R >>");
    objects.push_back(stream("/Length1 " + std::to_string(clear) + " /Length2 " +
            std::to_string(zeros - clear) + " /Length3 " + std::to_string(t1.size() - zeros),
        t1.toStdString()));
    out.pdf = pdfFromObjects(objects);
    return out;
}

// A Type0 font over a CFF OpenType program with Identity-H, CIDs its glyphs, and a ToUnicode
// map: the source Ghostscript turns into a CID-keyed CFF (its charset keeping the CIDs).
inline QByteArray openTypeCidSource(const QString& words)
{
    using namespace fontpages;
    const QByteArray otf =
        readAll(QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf"));
    if (otf.isEmpty())
        return {};
    const double scale = 1000.0 / unitsPerEm(otf);
    std::string shown = "<", w, bf;
    std::set<unsigned> seen;
    for (const QChar ch : words) {
        const unsigned g = glyphOf(otf, ch.unicode());
        shown += hex4(g);
        if (seen.insert(g).second) {
            w += std::to_string(g) + " [" + std::to_string(int(advanceOf(otf, g) * scale)) + "] ";
            bf += "<" + hex4(g) + "> <" + hex4(ch.unicode()) + ">\n";
        }
    }
    shown += ">";
    std::vector<std::string> objects = pageObjects(shown);
    objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /NimbusRoman-Regular /Encoding "
                      "/Identity-H /DescendantFonts [6 0 R] /ToUnicode 9 0 R >>");
    objects.push_back("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /NimbusRoman-Regular "
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                      "/FontDescriptor 7 0 R /DW 500 /W [" +
        w + "] >>");
    objects.push_back("<< /Type /FontDescriptor /FontName /NimbusRoman-Regular /Flags 34 "
                      "/FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 900 /Descent -250 "
                      "/CapHeight 700 /StemV 80 /FontFile3 8 0 R >>");
    objects.push_back(stream("/Subtype /OpenType", otf.toStdString()));
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                             "/CMapName /QxU def 1 begincodespacerange <0000> <FFFF> "
                             "endcodespacerange " +
        std::to_string(seen.size()) + " beginbfchar\n" + bf +
        "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end\n";
    objects.push_back(stream("", cmap));
    return pdfFromObjects(objects);
}

// LuaTeX's way: a CID-keyed CFF (FontFile3 /CIDFontType0C) whose CIDs are not its glyph
// indexes, made by Ghostscript's pdfwrite from openTypeCidSource().
inline FontPage cidCffPage()
{
    FontPage out {
        QStringLiteral("CID Type 0C"), {}, QStringLiteral("Support of other fonts kept"), {}};
    const QByteArray source = openTypeCidSource(out.words);
    QTemporaryDir dir;
    if (source.isEmpty() || !dir.isValid()) {
        out.missingWhat = QStringLiteral("NimbusRoman-Regular.otf (fonts-urw-base35)");
        return out;
    }
    QFile in(dir.filePath(QStringLiteral("source.pdf")));
    if (!in.open(QIODevice::WriteOnly) || in.write(source) != source.size())
        return out;
    in.close();
    const QString made = dir.filePath(QStringLiteral("cid.pdf"));
    QProcess gs;
    gs.start(QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"),
            QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=pdfwrite"),
            QStringLiteral("-sOutputFile=") + made, in.fileName()});
    if (!gs.waitForFinished(60000) || gs.exitCode() != 0) {
        out.missingWhat = QStringLiteral("gs pdfwrite");
        return out;
    }
    out.pdf = fontpages::readAll(made);
    return out;
}

// A simple /TrueType font with the whole DejaVu Sans as FontFile2 and WinAnsi codes.
inline FontPage trueTypePage()
{
    using namespace fontpages;
    FontPage out {QStringLiteral("TrueType"), {}, QStringLiteral("Glyphs of TrueType kept"), {}};
    const QByteArray ttf =
        readAll(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    if (ttf.isEmpty()) {
        out.missingWhat = QStringLiteral("DejaVuSans.ttf (fonts-dejavu-core)");
        return out;
    }
    const double scale = 1000.0 / unitsPerEm(ttf);
    std::string w;
    for (int c = 32; c <= 126; ++c)
        w += std::to_string(int(advanceOf(ttf, glyphOf(ttf, char32_t(c))) * scale)) + " ";
    std::vector<std::string> objects = pageObjects("(" + out.words.toStdString() + ")");
    objects.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 "
                      "/LastChar 126 /Widths [" +
        w + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>");
    objects.push_back("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox "
                      "[-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                      "/CapHeight 729 /StemV 80 /FontFile2 7 0 R >>");
    objects.push_back(stream("/Length1 " + std::to_string(ttf.size()), ttf.toStdString()));
    out.pdf = pdfFromObjects(objects);
    return out;
}

// A /Type3 font whose glyphs are filled boxes and bars, codes mapped to letters by ToUnicode.
inline FontPage type3Page()
{
    using namespace fontpages;
    FontPage out {QStringLiteral("Type 3"), {}, QStringLiteral("LIL IL"), {}};
    std::vector<std::string> objects = pageObjects("(LIL IL)");
    const std::string bar = "600 0 0 0 600 700 d1 50 0 120 700 re f";
    const std::string ell = "600 0 0 0 600 700 d1 50 0 120 700 re f 50 0 450 120 re f";
    const std::string space = "300 0 d0";
    std::string widths = "300 ";  // space, nothing up to I, I, J, K, L
    for (int c = 33; c < 73; ++c)
        widths += "0 ";
    widths += "600 0 0 600";
    objects.push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 700] /FontMatrix "
                      "[0.001 0 0 0.001 0 0] /CharProcs << /I 6 0 R /L 7 0 R /space 8 0 R >> "
                      "/Encoding << /Type /Encoding /Differences [32 /space 73 /I 76 /L] >> "
                      "/FirstChar 32 /LastChar 76 /Widths [" +
        widths + "] /ToUnicode 9 0 R /Resources << >> >>");
    objects.push_back(stream("", bar));
    objects.push_back(stream("", ell));
    objects.push_back(stream("", space));
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                             "/CMapName /QxT3 def 1 begincodespacerange <00> <FF> "
                             "endcodespacerange 3 beginbfchar\n<20> <0020>\n<49> <0049>\n<4c> "
                             "<004c>\nendbfchar endcmap CMapName currentdict /CMap "
                             "defineresource pop end end\n";
    objects.push_back(stream("", cmap));
    out.pdf = pdfFromObjects(objects);
    return out;
}

// pdffonts of a file: the type column of each font, and what it warned about.
struct FontList {
    QStringList types;
    QString warnings;
};

inline FontList pdffonts(const QString& file)
{
    QProcess tool;
    tool.start(QStringLiteral("pdffonts"), {file});
    tool.waitForFinished(30000);
    FontList out;
    out.warnings = QString::fromUtf8(tool.readAllStandardError());
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    static const QRegularExpression type(QStringLiteral(
        "\\s(Type 1C?|CID Type 0C?|TrueType|CID TrueType|Type 3|Type 1 \\(CID\\))\\s"));
    for (qsizetype i = 2; i < lines.size(); ++i)
        if (const QRegularExpressionMatch m = type.match(lines[i]); m.hasMatch())
            out.types << m.captured(1);
    return out;
}

}  // namespace qx::test
