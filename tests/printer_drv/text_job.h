// A print job of text for the virtual printer's tests and its benchmark: A4 pages whose lines
// use embedded fonts of every kind the PDF core hands over: TrueType (DejaVu Sans, as a simple
// font and as a Type 0 font with Greek and Cyrillic), Type 1 (URW Nimbus Roman), bare CFF (URW
// Nimbus Sans), OpenType CFF (URW C059), a CJK TrueType face (WenQuanYi Micro Hei, when
// installed) and a Type 3 font whose glyphs are drawn squares and triangles. The font programs
// are embedded whole; the pages share them. And a job whose fonts have no program.
#pragma once

#include "../common/pdf_objects.h"
#include "pdfcore/font.h"
#include "pdfcore/font_face.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// In a namespace of its own: other test headers of this folder share the folder namespace.
namespace qx::fxc::test::textjob {

inline std::string readFontFile(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

inline std::uint32_t be32(const std::string& s, std::size_t at)
{
    if (at + 4 > s.size())
        return 0;
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
        std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}
inline std::uint16_t be16(const std::string& s, std::size_t at)
{
    if (at + 2 > s.size())
        return 0;
    return std::uint16_t(std::uint8_t(s[at]) << 8 | std::uint8_t(s[at + 1]));
}

// An sfnt table of the font (the face at `directory`, the offset of its table directory).
inline std::string sfntTable(const std::string& font, const char* tag, std::size_t directory = 0)
{
    const int count = be16(font, directory + 4);
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = directory + 12 + std::size_t(i) * 16;
        if (font.compare(entry, 4, tag) == 0) {
            const std::size_t offset = be32(font, entry + 8), length = be32(font, entry + 12);
            return offset + length <= font.size() ? font.substr(offset, length) : std::string();
        }
    }
    return {};
}

// Face `index` of a TrueType collection as a font file of its own.
inline std::string collectionFace(const std::string& ttc, int index)
{
    if (ttc.compare(0, 4, "ttcf") != 0)
        return ttc;
    const std::size_t directory = be32(ttc, 12 + std::size_t(index) * 4);
    const int count = be16(ttc, directory + 4);
    std::string out = ttc.substr(directory, 12);
    std::string data;
    const std::size_t start = 12 + std::size_t(count) * 16;
    std::string tables;
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = directory + 12 + std::size_t(i) * 16;
        const std::size_t offset = be32(ttc, entry + 8), length = be32(ttc, entry + 12);
        std::string record = ttc.substr(entry, 16);
        const std::uint32_t at = std::uint32_t(start + data.size());
        for (int k = 0; k < 4; ++k)
            record[8 + k] = char(at >> (24 - 8 * k) & 0xFF);
        tables += record;
        data += ttc.substr(offset, length);
        while (data.size() % 4)
            data.push_back('\0');
    }
    return out + tables + data;
}

// Advance widths of an sfnt font in thousandths of the em, by glyph.
inline std::vector<int> sfntAdvances(const std::string& font)
{
    const std::string head = sfntTable(font, "head"), hhea = sfntTable(font, "hhea"),
                      hmtx = sfntTable(font, "hmtx");
    const int unitsPerEm = std::max(1, int(be16(head, 18)));
    const int metrics = be16(hhea, 34);
    std::vector<int> out;
    for (int i = 0; i < metrics && std::size_t(i) * 4 + 2 <= hmtx.size(); ++i)
        out.push_back(int(be16(hmtx, std::size_t(i) * 4)) * 1000 / unitsPerEm);
    return out;
}

// A Type 1 program (PFB, or clear text with a binary or hexadecimal eexec part) as PDF embeds
// it: clear text, binary eexec part, zeros.
inline std::string type1Sections(const std::string& font, int& length1, int& length2, int& length3)
{
    std::string clear, binary, trailer;
    if (!font.empty() && std::uint8_t(font[0]) == 0x80) {
        std::size_t at = 0;
        while (at + 6 <= font.size() && std::uint8_t(font[at]) == 0x80 && font[at + 1] != 3) {
            const int type = font[at + 1];
            const std::size_t len = std::uint32_t(std::uint8_t(font[at + 2])) |
                std::uint32_t(std::uint8_t(font[at + 3])) << 8 |
                std::uint32_t(std::uint8_t(font[at + 4])) << 16 |
                std::uint32_t(std::uint8_t(font[at + 5])) << 24;
            const std::string part = font.substr(at + 6, len);
            (type == 2 ? binary : binary.empty() ? clear : trailer) += part;
            at += 6 + len;
        }
    } else {
        const std::size_t eexec = font.find("eexec");
        std::size_t at = eexec + 5;
        if (at < font.size() && font[at] == '\r')
            ++at;
        if (at < font.size() && font[at] == '\n')
            ++at;
        clear = font.substr(0, at);
        const std::size_t zeros = font.find("0000000000", at);
        auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        const bool hexText = zeros > at + 4 &&
            std::all_of(font.begin() + std::ptrdiff_t(at), font.begin() + std::ptrdiff_t(at + 4),
                [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        if (!hexText)
            binary = font.substr(at, zeros - at);
        int high = -1;
        for (std::size_t i = at; hexText && i < zeros; ++i) {
            const char c = font[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                continue;
            if (high < 0) {
                high = hex(c);
            } else {
                binary.push_back(char(high << 4 | hex(c)));
                high = -1;
            }
        }
        trailer = font.substr(zeros);
    }
    length1 = int(clear.size());
    length2 = int(binary.size());
    length3 = int(trailer.size());
    return clear + binary + trailer;
}

// Widths of an AFM file by character code.
inline std::map<int, int> afmWidths(const std::string& afm)
{
    std::map<int, int> out;
    std::size_t at = 0;
    while ((at = afm.find("\nC ", at)) != std::string::npos) {
        int code = -1, width = 0;
        if (std::sscanf(afm.c_str() + at + 1, "C %d ; WX %d", &code, &width) == 2 && code >= 0)
            out[code] = width;
        ++at;
    }
    return out;
}

struct TextJobLine {
    std::string font;  // resource name
    std::u32string text;
    bool type3 = false;
};

// The lines of each page; `extra` more lines of Latin text make a page fuller.
inline std::vector<TextJobLine> textJobLines(bool cjk, int extra = 0)
{
    std::vector<TextJobLine> lines = {
        {"FTT", U"Latin text in DejaVu Sans", false},
        {"FT0", U"Καλημέρα κόσμε Ελληνικά", false},
        {"FT0", U"Добрый день мир Кириллица", false},
        {"FT1", U"Type One text in Nimbus Roman", false},
        {"FC", U"Compact font text in Nimbus Sans", false},
        {"FO", U"OpenType outlines in C059", false},
        {"F3", U"ABBA", true},
    };
    if (cjk)
        lines.push_back({"FJ", U"中文打印测试 你好世界", false});
    static const char* const kWords[] = {"quick", "brown", "fox", "jumps", "over", "the", "lazy",
        "dog", "printer", "glyph", "subset", "embedded", "outline", "kerning"};
    const char* const fonts[] = {"FTT", "FT1", "FC", "FO"};
    for (int i = 0; i < extra; ++i) {
        std::u32string text;
        for (int w = 0; w < 9; ++w) {
            if (w)
                text += U' ';
            for (const char* c = kWords[(i * 7 + w * 3) % 14]; *c; ++c)
                text += char32_t(*c);
        }
        lines.push_back({fonts[i % 4], text, false});
    }
    return lines;
}

// The first baseline (points from the page's bottom) and the size of the text. Poppler puts a
// glyph's origin on the whole pixel above it at 72 dpi, so a line a hair above a pixel boundary
// moves by a pixel: the lines lie on whole points of the input where the written text-space
// numbers (thousandths of the size) are exact and the printed page's device pixels (300 dpi,
// from the top of the A4 page) move them down by less than a quarter point, never up.
inline constexpr double kTextJobTop = 801;
inline constexpr double kTextJobSize = 12;

// The lines as the PDF core hands them over: consecutive lines in one font are one span.
struct TextJobSpan {
    std::string font;
    std::u32string text;
    double y = 0;  // of the first line, points from the page's bottom
    bool type3 = false;
};
inline std::vector<TextJobSpan> textJobSpans(const std::vector<TextJobLine>& lines)
{
    std::vector<TextJobSpan> spans;
    double y = kTextJobTop;
    for (const TextJobLine& line : lines) {
        if (!spans.empty() && spans.back().font == line.font)
            spans.back().text += line.text;
        else
            spans.push_back({line.font, line.text, y, line.type3});
        y -= 24;
        if (y < 40)
            y = kTextJobTop;
    }
    return spans;
}

inline constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kNimbusRoman =
    "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
inline constexpr const char* kNimbusRomanAfm =
    "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.afm";
inline constexpr const char* kNimbusSans =
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
inline constexpr const char* kC059 = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
inline constexpr const char* kMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The text job: `pages` A4 pages; empty when a font file is missing (the CJK face is left out
// when it is not installed). Every line starts at x = 56 and lies 24 points below the last.
inline QByteArray textJobPdf(int pages, int extraLines = 0)
{
    const std::string dejavu = readFontFile(kDejaVu), roman = readFontFile(kNimbusRoman),
                      romanAfm = readFontFile(kNimbusRomanAfm), sans = readFontFile(kNimbusSans),
                      c059 = readFontFile(kC059);
    const std::string microHei = collectionFace(readFontFile(kMicroHei), 0);
    if (dejavu.empty() || roman.empty() || romanAfm.empty() || sans.empty() || c059.empty())
        return {};
    const bool cjk = microHei.size() > 1000;
    std::vector<std::string> objects;
    auto add = [&](const std::string& body) {
        objects.push_back(body);
        return int(objects.size());
    };
    auto stream = [&](const std::string& data, const std::string& dict) {
        return add("<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" +
            data + "\nendstream");
    };
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    add("");  // the page tree, written last

    // Simple fonts: WinAnsi codes are ASCII here; widths by code.
    auto simpleWidths = [](const std::function<int(int)>& width) {
        std::string w = "[";
        for (int c = 32; c < 127; ++c)
            w += std::to_string(width(c)) + " ";
        return w + "]";
    };
    auto cmapGlyph = [](const qx::pdfcore::FontFace& face, char32_t c) {
        for (const auto& [u, g] : face.cmap)
            if (u == c)
                return g;
        return 0;
    };
    auto descriptor = [&](const std::string& name, int flags, const std::string& file) {
        return add("<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
            std::to_string(flags) +
            " /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 900 /Descent -250 "
            "/CapHeight 700 /StemV 80 " +
            file + " >>");
    };
    std::map<std::string, std::pair<int, int>> fonts;  // resource name → object, bytes per code
    std::map<std::string, qx::pdfcore::FontFace> faces;

    // DejaVu Sans: one program, a simple TrueType font and a Type 0 font.
    const int dejavuFile = stream(dejavu, "/Length1 " + std::to_string(dejavu.size()));
    faces["FTT"] = faces["FT0"] = qx::pdfcore::readFontFace(dejavu);
    const std::vector<int> dejavuWidths = sfntAdvances(dejavu);
    auto widthOf = [](const std::vector<int>& widths, int glyph) {
        return glyph >= 0 && std::size_t(glyph) < widths.size() ? widths[std::size_t(glyph)]
            : widths.empty()                                    ? 500
                                                                : widths.back();
    };
    fonts["FTT"] = {add("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding "
                        "/WinAnsiEncoding /FirstChar 32 /LastChar 126 /Widths " +
                        simpleWidths([&](int c) {
                            return widthOf(dejavuWidths, cmapGlyph(faces["FTT"], char32_t(c)));
                        }) +
                        " /FontDescriptor " +
                        ref(descriptor("DejaVuSans", 32, "/FontFile2 " + ref(dejavuFile))) + " >>"),
        1};
    // Type 0 fonts over an sfnt program: codes are glyph indices, ToUnicode names characters.
    auto type0 = [&](const std::string& key, const std::string& name, int file,
                     const std::vector<int>& widths, const std::u32string& used) {
        std::string toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement "
                                "0 >> def\n/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                                "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
        std::map<int, char32_t> glyphs;
        for (const char32_t c : used)
            if (const int g = cmapGlyph(faces[key], c))
                glyphs[g] = c;
        toUnicode += std::to_string(glyphs.size()) + " beginbfchar\n";
        std::string w = "[";
        char line[64];
        for (const auto& [g, c] : glyphs) {
            std::snprintf(line, sizeof line, "<%04X> <%04X>\n", g, unsigned(c));
            toUnicode += line;
            w += std::to_string(g) + " [" + std::to_string(widthOf(widths, g)) + "] ";
        }
        toUnicode += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
        const int cmap = stream(toUnicode, "");
        const int cid = add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
            "/CIDToGIDMap /Identity /DW 1000 /W " +
            w + "] /FontDescriptor " + ref(descriptor(name, 32, "/FontFile2 " + ref(file))) +
            " >>");
        fonts[key] = {add("<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                          " /Encoding /Identity-H /DescendantFonts [" + ref(cid) + "] /ToUnicode " +
                          ref(cmap) + " >>"),
            2};
    };
    std::u32string dejavuText;
    for (const auto& l : textJobLines(false))
        if (l.font == "FT0")
            dejavuText += l.text;
    type0("FT0", "DejaVuSans", dejavuFile, dejavuWidths, dejavuText);

    // Type 1: the URW program's sections, AFM widths.
    int l1 = 0, l2 = 0, l3 = 0;
    const std::string t1 = type1Sections(roman, l1, l2, l3);
    const int romanFile = stream(t1,
        "/Length1 " + std::to_string(l1) + " /Length2 " + std::to_string(l2) + " /Length3 " +
            std::to_string(l3));
    const std::map<int, int> romanWidths = afmWidths(romanAfm);
    fonts["FT1"] = {
        add("<< /Type /Font /Subtype /Type1 /BaseFont /NimbusRoman-Regular "
            "/Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 /Widths " +
            simpleWidths([&](int c) {
                const auto it = romanWidths.find(c);
                return it == romanWidths.end() ? 0 : it->second;
            }) +
            " /FontDescriptor " +
            ref(descriptor("NimbusRoman-Regular", 34, "/FontFile " + ref(romanFile))) + " >>"),
        1};
    // Bare CFF (the OpenType font's CFF table) and OpenType CFF.
    auto cffFont = [&](const std::string& key, const std::string& name, const std::string& otf,
                       const std::string& program, const std::string& subtype) {
        faces[key] = qx::pdfcore::readFontFace(otf);
        const std::vector<int> widths = sfntAdvances(otf);
        const int file = stream(program, "/Subtype /" + subtype);
        fonts[key] = {
            add("<< /Type /Font /Subtype /Type1 /BaseFont /" + name +
                " /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 /Widths " +
                simpleWidths(
                    [&](int c) { return widthOf(widths, cmapGlyph(faces[key], char32_t(c))); }) +
                " /FontDescriptor " + ref(descriptor(name, 32, "/FontFile3 " + ref(file))) + " >>"),
            1};
    };
    cffFont("FC", "NimbusSans-Regular", sans, sfntTable(sans, "CFF "), "Type1C");
    cffFont("FO", "C059-Roman", c059, c059, "OpenType");
    if (cjk) {
        const int file = stream(microHei, "/Length1 " + std::to_string(microHei.size()));
        faces["FJ"] = qx::pdfcore::readFontFace(microHei);
        std::u32string used;
        for (const auto& l : textJobLines(true))
            if (l.font == "FJ")
                used += l.text;
        type0("FJ", "WenQuanYiMicroHei", file, sfntAdvances(microHei), used);
    }
    // Type 3: A a square, B a triangle, 0.6 em wide, in the text's colour (d1).
    const int square = stream("600 0 50 0 550 500 d1 50 0 450 500 re f", "");
    const int triangle = stream("600 0 50 0 550 600 d1 50 0 m 550 0 l 300 600 l h f", "");
    fonts["F3"] = {add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 600] /FontMatrix "
                       "[0.001 0 0 0.001 0 0] /CharProcs << /square " +
                       ref(square) + " /triangle " + ref(triangle) +
                       " >> /Encoding << /Type /Encoding /Differences [65 /square /triangle] >> "
                       "/FirstChar 65 /LastChar 66 /Widths [600 600] /Resources << >> >>"),
        1};

    std::string fontResources = "<< ";
    for (const auto& [key, font] : fonts)
        fontResources += "/" + key + " " + ref(font.first) + " ";
    fontResources += ">>";
    const int resources = add("<< /Font " + fontResources + " >>");

    const std::vector<TextJobLine> lines = textJobLines(cjk, extraLines);
    std::string content = "BT\n";
    double y = kTextJobTop;
    for (const TextJobLine& line : lines) {
        const auto& [object, bytes] = fonts[line.font];
        (void)object;
        content += "/" + line.font + " " + std::to_string(int(kTextJobSize)) + " Tf 1 0 0 1 56 " +
            std::to_string(int(y)) + " Tm <";
        for (const char32_t c : line.text) {
            char hex[8];
            if (bytes == 2) {
                std::snprintf(hex, sizeof hex, "%04X", unsigned(cmapGlyph(faces[line.font], c)));
            } else {
                std::snprintf(hex, sizeof hex, "%02X", unsigned(c) & 0xFF);
            }
            content += hex;
        }
        content += "> Tj\n";
        y -= 24;
        if (y < 40)
            y = kTextJobTop;
    }
    content += "ET\n";
    const int contents = stream(content, "");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += ref(add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " +
                    ref(resources) + " /Contents " + ref(contents) + " >>")) +
            " ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";

    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t at : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return QByteArray(pdf.data(), qsizetype(pdf.size()));
}

// A one-page job whose fonts have no program: Arial as a standard font without a descriptor
// (its metrics the standard ones); DejaVu Sans and a family nobody has as CID fonts whose codes
// are their characters, the second with Chinese characters the sans-serif face may lack.
inline QByteArray missingProgramsJobPdf()
{
    const std::string toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                                  "/CMapName /QX-UCS def 1 begincodespacerange <0000> <ffff> "
                                  "endcodespacerange 3 beginbfrange <0000> <00ff> <0000> <4e00> "
                                  "<4eff> <4e00> <6500> <65ff> <6500> endbfrange endcmap CMapName "
                                  "currentdict /CMap defineresource pop end end";
    // The widths the producer gave: the Latin letters' of the face that serves them.
    auto widths = [](const std::shared_ptr<qx::pdfcore::FontProgram>& face,
                      const std::u16string& text) {
        std::string out = "/W [";
        for (const char16_t c : text)
            if (c < 0x80 && face && face->glyphOfUnicode(c) > 0)
                out += std::to_string(unsigned(c)) + " [" +
                    std::to_string(face->advance(face->glyphOfUnicode(c))) + "] ";
        return out + "]";
    };
    auto cidFont = [](const std::string& name, const std::string& widths) {
        return "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
            " /Encoding /Identity-H /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 "
            "/BaseFont /" +
            name +
            " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 " +
            widths +
            " "
            "/FontDescriptor << /Type /FontDescriptor /FontName /" +
            name +
            " /Flags 32 /FontBBox [0 -250 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -250 "
            "/CapHeight 700 /StemV 80 >> >>] /ToUnicode 8 0 R >>";
    };
    auto hex = [](const std::u16string& text) {
        std::string out = "<";
        char cell[8];
        for (const char16_t c : text) {
            std::snprintf(cell, sizeof cell, "%04X", unsigned(c));
            out += cell;
        }
        return out + ">";
    };
    const std::string content = "BT /FA 24 Tf 60 760 Td (Printed in Arial) Tj ET "
                                "BT /FD 20 Tf 60 700 Td " +
        hex(u"DejaVu text") + " Tj ET BT /FX 20 Tf 60 640 Td " + hex(u"Hello \u4e2d\u6587") +
        " Tj ET";
    return qx::test::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /FA 4 0 R "
        "/FD 5 0 R /FX 6 0 R >> >> /Contents 7 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Arial /Encoding /WinAnsiEncoding >>",
        cidFont("DejaVuSans",
            widths(qx::pdfcore::FontProgram::fromFontconfig("DejaVu Sans", false, false, 1),
                u"DejaVu text")),
        cidFont("QxNowhereSans",
            widths(qx::pdfcore::FontProgram::userSansSerif(), u"Hello \u4e2d\u6587")),
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Length " + std::to_string(toUnicode.size()) + " >>\nstream\n" + toUnicode +
            "\nendstream"});
}
// Its words.
inline constexpr const char* kMissingProgramsWords =
    "Printed in Arial DejaVu text Hello \u4e2d\u6587";

}  // namespace qx::fxc::test::textjob
