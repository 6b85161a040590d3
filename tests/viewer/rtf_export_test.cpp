/*
 * Checks the text behind copying as RTF and HTML by comparing the writers' output with exact
 * strings. Fonts and colours are registered first, which yields the indexes that text runs carry.
 * WriteRichText then turns the runs and line breaks of one copy into both formats, using the
 * tables held in the export state. The last step wraps an HTML fragment in a clipboard header of
 * byte offsets.
 */
#include <gtest/gtest.h>

#include "viewer/rtf_export.h"
#include "viewer/text_copy.h"

namespace {

struct EscapeCase {
    QString in;
    int charset;
    QString out;
};

TEST(RtfExportTest, EscapesSpecialAndNonAsciiCharacters)
{
    for (const EscapeCase& c : {EscapeCase {QStringLiteral("{"), 0, QStringLiteral("\\'7b")},
             EscapeCase {QStringLiteral("}"), 0, QStringLiteral("\\'7d")},
             EscapeCase {QStringLiteral("\\"), 0, QStringLiteral("\\'5c")},
             EscapeCase {QStringLiteral("\u00e9"), 0, QStringLiteral("\\'e9")},
             EscapeCase {QStringLiteral("\u4e2d"), 0, QStringLiteral("\\uc1\\u20013 ?")},
             EscapeCase {QStringLiteral("a\tb"), 0, QStringLiteral("a\tb")}})
        EXPECT_EQ(RtfExportWriter::EscapeText(c.in, c.charset), c.out) << c.in.toStdString();
}

TEST(RtfExportTest, TablesKeepTheirIndexesAndFixedFontsAreNumberedApart)
{
    RtfExportWriter w;
    // An empty name yields index 0 and adds no entry, so Arial below still gets the first free
    // number.
    EXPECT_EQ(w.AddFont(QByteArray(), QStringLiteral("fswiss"), 0), 0);
    const int arial = w.AddFont("Arial", QStringLiteral("fswiss"), 0);
    EXPECT_EQ(arial, RtfExportWriter::kFixedFontCount);  // after \f0..\f6
    // Names match regardless of case, so one font is not listed twice.
    EXPECT_EQ(w.AddFont("ARIAL", QStringLiteral("fswiss"), 0), arial);
    EXPECT_EQ(w.AddColor(255, 0, 0), 0);
    EXPECT_EQ(w.AddColor(0, 0, 255), 1);
    EXPECT_EQ(w.AddColor(255, 0, 0), 0);

    w.WriteHeader();
    const QString header = w.TakeText();
    // Registered fonts come before the fixed ones. That is harmless because RTF finds a font by
    // its \f number, not its position.
    EXPECT_TRUE(header.startsWith(QLatin1String(
        "{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0{\\fonttbl{\\f7\\fswiss\\fcharset0 Arial;}"
        "{\\f0\\fnil\\fcharset0\\froman\\cpg1252 Times New Roman}")));
    // Colours are found by position, so registered ones must lead. The fixed black after them
    // shifts no index.
    EXPECT_TRUE(header.contains(QLatin1String(
        "{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green0\\blue0;")));
    // Clear keeps the tables: red and blue remain 0 and 1, so the next new colour is 2.
    w.Clear();

    // A colour registered for a later export still names its own entry.
    EXPECT_EQ(w.AddColor(0, 128, 0), 2);
    w.WriteHeader();
    const QString second = w.TakeText();
    EXPECT_TRUE(
        second.contains(QLatin1String("{\\colortbl\\red255\\green0\\blue0;\\red0\\green0\\blue255;"
                                      "\\red0\\green128\\blue0;\\red0\\green0\\blue0;")));
    EXPECT_EQ(second.count(QLatin1String("Times New Roman")), 1);
}

// The default index 7 is what AddFont returns for the first font registered, so the test below
// must add Helvetica before writing.
std::unique_ptr<_tagPDE_TEXTOBJ_DATA> run(const char* text, int font = 7)
{
    auto r = std::make_unique<_tagPDE_TEXTOBJ_DATA>();
    r->text = QString::fromUtf8(text);
    r->fontName = "Helvetica";
    r->fontIndex = font;
    return r;
}

TEST(RtfExportTest, TwoRunsSeparatedByALineBreak)
{
    PDE_RICHTEXT_EXPORT state;
    state.rtf.AddFont("Helvetica", QStringLiteral("fswiss"), 0);
    state.rtf.AddColor(0, 0, 0);
    PDE_TEXTCOPY_DATA data;
    data.runs.push_back(run("Hello"));
    data.AppendLineBreak();
    data.runs.push_back(run("World"));
    const PDE_RichText out = WriteRichText(data, state);
    const QString para = QStringLiteral(
        "\\pard\\plain\\qj\\li0\\ri0\\nowidctlpar\\aspalpha\\aspnum\\adjustright\\lin0\\rin0"
        "\\itap0\\fs21\\kerning2\\dbch\\af1\\hich\\af0\\loch\\af0");
    // The paragraph prefix appears once, but each run restates its font, size and colour. \fs
    // counts half points, so \fs24 matches the 12pt in the HTML.
    EXPECT_TRUE(out.rtf.endsWith(para +
        QStringLiteral("\\f7\\fs24\\cf0\\b0\\i0 Hello\\par\\f7\\fs24\\cf0\\b0\\i0 World\\par}")))
        << out.rtf.toStdString();
    EXPECT_TRUE(out.html.startsWith(
        QLatin1String("<span style=\"font-family: Helvetica;font-size:12pt;color:rgb(0,0,0);"
                      "font-style:normal;font-variant:normal;\">Hello</span><br><span")));
    EXPECT_TRUE(out.html.contains(QLatin1String("World</span><br style=\" font-style: normal;")));

    // With no runs there is no paragraph prefix, just the break's own \par and the closing one.
    PDE_TEXTCOPY_DATA lineOnly;
    lineOnly.AppendLineBreak();
    const PDE_RichText empty = WriteRichText(lineOnly, state);
    EXPECT_TRUE(empty.rtf.endsWith(QLatin1String("}\\par\\par}")));
    EXPECT_TRUE(empty.html.startsWith(QLatin1String("<br><br style=")));
}

TEST(HtmlExportTest, SpansEscapeTextAndFontNames)
{
    HtmlExportWriter w;
    // The size is in half points and rounds up, 21 giving 11pt. Red sits in the colour's low byte,
    // so 0x0000ff becomes rgb(255,0,0).
    w.AddSpan(QStringLiteral("a<b> & c"), "Evil\"Font", 21, 0x0000ff, true, true);
    w.Finish();
    EXPECT_TRUE(w.output.startsWith(QLatin1String(
        "<span style=\"font-family: Evil&quot;Font;font-size:11pt;color:rgb(255,0,0);")));
    EXPECT_TRUE(w.output.contains(QLatin1String("\"><b><i>a&lt;b&gt; &amp; c</b></i><br style=")));
}

TEST(HtmlExportTest, ClipboardHeaderOffsetsCountUtf8Bytes)
{
    // These two characters take 3 and 2 bytes in UTF-8, so the fragment is 15 characters but 18
    // bytes, and offsets counted in characters would fall short.
    const QString fragment = QStringLiteral("<span>\u4e2d\u00e9</span>");
    const QByteArray html = BuildClipboardHtml(fragment);
    // Reads the eight digits after the key; toInt accepts leading zeros.
    auto field = [&html](const char* key) {
        const qsizetype at = html.indexOf(key) + qsizetype(qstrlen(key));
        return html.mid(at, 8).toInt();
    };
    EXPECT_TRUE(html.startsWith("Version:0.9\r\nStartHTML:"));
    EXPECT_EQ(html.mid(field("StartHTML:"), 6), QByteArray("<html>"));
    EXPECT_EQ(field("EndHTML:"), html.size());
    EXPECT_TRUE(html.endsWith("</html>"));
    const int start = field("StartFragment:");
    const int end = field("EndFragment:");
    EXPECT_EQ(html.mid(start, end - start),
        fragment.toUtf8() + "<br class=\"Apple-interchange-newline\">");
}

}  // namespace
