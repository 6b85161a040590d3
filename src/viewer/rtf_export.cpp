/*
 * Builds an RTF document as a list of string pieces that are joined at the end. Colours and fonts
 * have to be registered first, since the header writes its tables from what is known at that
 * moment and the runs refer to the numbers handed out. Then come the header, the paragraph and run
 * calls and the closing call, after which the text is taken and the pieces are cleared. Text must
 * already be escaped when it enters a run.
 */
#include "viewer/rtf_export.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// No padding is added, so `b` must be at least 16 to give the two digits the escape needs; the
// callers pass 64 or more.
QString hexByte(unsigned b)
{
    return QStringLiteral("\\'%1").arg(b, 0, 16);
}

}  // namespace

int RtfExportWriter::AddColor(int red, int green, int blue)
{
    // Red sits in the low byte: (255, 128, 0) gives 0x0080ff. The masks keep an out-of-range
    // component from spilling into its neighbour.
    const unsigned key =
        unsigned(red & 0xff) | unsigned(green & 0xff) << 8 | unsigned(blue & 0xff) << 16;
    for (std::size_t i = 0; i < m_colors.size(); ++i)
        if (m_colors[i] == key)
            return int(i);
    m_colors.push_back(key);
    return int(m_colors.size()) - 1;
}

int RtfExportWriter::AddFont(const QByteArray& name, const QString& family, int charset)
{
    if (name.isEmpty())
        return 0;
    // The first registration wins: a later call with the same name but another family or charset
    // gets the old entry.
    for (std::size_t i = 0; i < m_fontNames.size(); ++i)
        if (m_fontNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return kFixedFontCount + int(i);
    const int number = kFixedFontCount + int(m_fontNames.size());
    const QString text = EscapeText(QString::fromLatin1(name), charset);
    // The name goes in last, because a later arg() would replace a "%1" inside it.
    m_fontEntries << QStringLiteral("{\\f%1\\%2\\fcharset%3 %4;}")
                         .arg(number)
                         .arg(family)
                         .arg(charset < 0 ? 0 : charset)
                         .arg(text);
    m_fontNames.push_back(name);
    return number;
}

QString RtfExportWriter::EscapeText(const QString& text, int charset)
{
    QString out;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (charset == 134 && c > 0x7f) {
            // Charset 134 writes a character as its two GB bytes: U+4E2D encodes to D6 D0 and
            // comes out as \'d6\'d0. If the encoder is not available, the general rules below
            // apply.
            QStringEncoder gb("GB2312");
            if (gb.isValid()) {
                const QByteArray bytes = gb.encode(QString(ch));
                const auto b0 = unsigned(uchar(bytes.size() > 0 ? bytes[0] : char(0)));
                const auto b1 = unsigned(uchar(bytes.size() > 1 ? bytes[1] : char(0)));
                if (!gb.hasError() && bytes.size() == 2 && b0 >= 129 && b0 <= 254 && b1 >= 64 &&
                    b1 <= 254) {
                    out += hexByte(b0) + hexByte(b1);
                    continue;
                }
                if (bytes.size() > 1 || gb.hasError()) {
                    out += QStringLiteral("\\uc1\\u%1 ?").arg(unsigned(c));
                    continue;
                }
            }
        }
        if (c > 255)
            out += QStringLiteral("\\uc1\\u%1 ?").arg(unsigned(c));
        else if (c >= 128 || c == '\\' || c == '{' || c == '}')
            out += hexByte(c);
        else
            out += ch;
    }
    return out;
}

void RtfExportWriter::push(const QString& piece)
{
    m_pieces << piece;
    m_total += piece.size();
}

void RtfExportWriter::WriteHeader()
{
    static const char* const fixedFonts[kFixedFontCount] = {
        "{\\f0\\fnil\\fcharset0\\froman\\cpg1252 Times New Roman}",
        "{\\f1\\fswiss\\fcharset0\\cpg1252 Arial}",
        "{\\f2\\fmodern\\fcharset0\\cpg1252 Courier New}",
        "{\\f3\\fscript\\fcharset0\\cpg1252 Cursive}",
        "{\\f4\\fdecor\\fcharset0\\cpg1252 Old English}",
        "{\\f5\\ftech\\fcharset0\\cpg1252 Symbol}", "{\\f6\\fbidi\\fcharset0\\cpg1252 Miriam}"};
    static const int fixedColors[15][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
        {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}, {128, 0, 0}, {0, 128, 0},
        {0, 0, 128}, {128, 128, 0}, {128, 0, 128}, {0, 128, 128}, {128, 128, 128}};
    // Tables are written from the lists each time, so an index always names its own entry.
    QString fonts = m_fontEntries.join(QString());
    for (const char* f : fixedFonts)
        fonts += QLatin1String(f);
    QString colors;
    auto color = [&colors](int r, int g, int b) {
        colors += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(r).arg(g).arg(b);
    };
    // Fonts carry their \f number, but a colour is known only by its position. The registered
    // colours must therefore come before the fixed ones, or the indices from AddColor would be
    // shifted.
    for (unsigned key : m_colors)
        color(int(key & 0xff), int(key >> 8 & 0xff), int(key >> 16 & 0xff));
    for (const auto& c : fixedColors)
        color(c[0], c[1], c[2]);
    // The brace before \rtf1 stays open until EndDocument closes it.
    push(QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0{\\fonttbl") + fonts +
        QStringLiteral("}{\\colortbl") + colors + QStringLiteral("}"));
}

void RtfExportWriter::BeginParagraph()
{
    push(QStringLiteral(
        "\\pard\\plain\\qj\\li0\\ri0\\nowidctlpar\\aspalpha\\aspnum\\adjustright\\lin0\\rin0\\itap0"
        "\\fs21\\kerning2\\dbch\\af1\\hich\\af0\\loch\\af0"));
}

void RtfExportWriter::SetRunFormat(bool bold, bool italic, int colorIndex, int fontIndex, int size)
{
    m_bold = bold;
    m_italic = italic;
    m_color = colorIndex;
    m_font = fontIndex;
    m_size = size;
}

void RtfExportWriter::AddRun(const QString& escapedText, bool newParagraph)
{
    if (newParagraph)
        push(QStringLiteral("\\par "));
    // All five properties are written for each run, so bold ends with an explicit \b0. The text is
    // joined after the arg() calls, which would otherwise take a "%1" in it for a marker.
    push(QStringLiteral("\\f%1\\fs%2\\cf%3\\b%4\\i%5 ")
             .arg(m_font)
             .arg(m_size)
             .arg(m_color)
             .arg(m_bold ? 1 : 0)
             .arg(m_italic ? 1 : 0) +
        escapedText);
}

void RtfExportWriter::EndParagraph()
{
    if (m_pieces.isEmpty()) {
        push(QStringLiteral("\\par"));
        return;
    }
    // Changes the last piece in place, so the 4 characters of \par are counted here instead of in
    // push(). No space is needed after it, as the piece that follows starts with a backslash.
    m_pieces.back() += QStringLiteral("\\par");
    m_total += 4;
}

void RtfExportWriter::EndDocument()
{
    push(QStringLiteral("\\par}"));
}

QString RtfExportWriter::TakeText() const
{
    QString out;
    out.reserve(m_total);
    for (const QString& p : m_pieces)
        out += p;
    return out;
}

void RtfExportWriter::Clear()
{
    // The colour and font lists stay, so numbers already stored in runs remain valid for the next
    // document.
    m_pieces.clear();
    m_total = 0;
}
