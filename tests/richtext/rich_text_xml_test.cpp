// Rich text as XHTML: the exact text the writer produces, what the reader makes of it, loading
// without undo steps, plain text, and a round trip on the fonts of a document open in the program.
#include "document_fonts.h"
#include "pdfcore/font.h"
#include "richtext/rich_text_xml.h"
#include "table_fontmap.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace {

using qx::richtext::test::TableFontMap;

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// The table map whose first font is called Helvetica.
struct HelveticaMap : TableFontMap {
    void GetFontFaceName(std::string& face, int index) override
    {
        // The writer copies this name into font-family, so index 0 has to give the name that
        // kPlainStyle contains. An index outside the two fonts gets an empty name.
        face = index == 0 ? "Helvetica" : (index == 1 ? "Table CJK" : "");
    }
};

using qx::richtext::test::EditPiece;
using qx::richtext::test::EditPtr;

EditPtr makeEdit(IFX_Edit_FontMap* map)
{
    // Font 0 at size 12 matches props12 and kPlainStyle, so text inserted either way is written
    // with the same style.
    return qx::richtext::test::MakeTestEdit(map, 0, VT_Rect(0, 400, 0, 300), 12, true);
}

CFVT_WordProps props12(int font = 0)
{
    CFVT_WordProps p;
    p.nFontIndex = font;
    p.fFontSize = 12;
    return p;
}

// A rich edit holding the pieces one after another ("\r" starts a paragraph).
EditPtr richEdit(IFX_Edit_FontMap* map, const std::vector<EditPiece>& pieces)
{
    return qx::richtext::test::MakeTestEdit(map, 0, VT_Rect(0, 400, 0, 300), 12, true, pieces);
}

CFVT_WordProps wordAt(IFX_Edit& edit, const CFVT_WordPlace& place)
{
    // Fetching the word leaves the edit's iterator at this place; set it again before using it for
    // something else.
    IFX_Edit_Iterator* it = edit.GetIterator();
    it->SetAt(place);
    CFVT_WordData word;
    EXPECT_TRUE(it->GetWord(word));
    return word.WordProps;
}

// The edit's text with its paragraphs joined by '|'.
QString paragraphs(IFX_Edit& edit)
{
    QString text = edit.GetText();
    // The pair has to be replaced before the single characters. Otherwise "a\r\nb" would become
    // "a||b" and show an empty paragraph that is not there.
    text.replace(Q("\r\n"), Q("|")).replace(u'\r', u'|').replace(u'\n', u'|');
    return text;
}

// A null ds means that no default style applies, so each span spells out its full style. The
// flavour chooses the version attributes and whether paragraphs end in a line feed.
QString xml(IFX_Edit& edit, const QString* ds = nullptr, bool flavour = false)
{
    QString out;
    edit.GetRichTextXML(out, ds, flavour);
    return out;
}

// The head stops before the version attributes, since these depend on the flavour and on the
// scripts in the text.
const char* kHead = "<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
                    "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" ";
// The order of the declarations is part of the expectation, because the tests compare the output
// as text and not as parsed style.
const char* kPlainStyle = "text-align:left;font-size:12pt;font-style:normal;font-weight:normal;"
                          "color:#000000;font-family:Helvetica";

TEST(RichTextXml, WritesTheDocumentCharacterForCharacter)
{
    HelveticaMap map;
    EditPtr edit = richEdit(&map, {{"abc", props12()}});
    EXPECT_EQ(xml(*edit),
        Q(kHead) +
            Q("xfa:APIVersion=\"Acroform:2.7.0.0\" xfa:spec=\"2.1\"><p dir=\"ltr\"><span "
              "style=\"") +
            Q(kPlainStyle) + Q("\">abc</span></p></body>"));

    // An edit without words still has one paragraph, written as an empty element without the
    // direction attribute.
    EditPtr empty = makeEdit(&map);
    EXPECT_EQ(xml(*empty),
        Q(kHead) + Q("xfa:APIVersion=\"Acroform:2.7.0.0\" xfa:spec=\"2.1\"><p/></body>"));
}

TEST(RichTextXml, ParagraphsAndTheFlavour)
{
    HelveticaMap map;
    const QString span = Q("<span style=\"") + Q(kPlainStyle) + Q("\">");
    // The expected paragraphs leave out the head and the closing body tag, which are the same for
    // each case. The last field is the text after loading the output into a new edit, with a bar
    // between paragraphs.
    struct Case {
        const char* text;
        bool flavour;
        QString paragraphs;
        const char* readBack;
    } cases[] = {
        {"abc\rdef", false,
            Q("<p dir=\"ltr\">") + span + Q("abc</span></p><p dir=\"ltr\">") + span +
                Q("def</span></p>"),
            "abc|def"},
        {"abc\rdef", true,
            Q("<p dir=\"ltr\">") + span + Q("abc&#x0A;</span></p><p dir=\"ltr\">") + span +
                Q("def</span></p>"),
            "abc|def"},
        {"abc\r\rdef", false,
            Q("<p dir=\"ltr\">") + span + Q("abc</span></p><p dir=\"ltr\"><span style=\"") +
                Q(kPlainStyle) + Q(";xfa-spacerun:yes\">&#x20;</span></p><p dir=\"ltr\">") + span +
                Q("def</span></p>"),
            "abc| |def"},
        // Empty paragraphs at either end are not written.
        {"\rabc\r", false, Q("<p dir=\"ltr\">") + span + Q("abc</span></p>"), "abc"},
    };
    // Writing and reading back is not always lossless. The empty paragraph in "abc\r\rdef" is
    // written as a blank marked xfa-spacerun and returns as a paragraph holding that blank. In the
    // flavoured case only the paragraph with another one after it gets the line feed reference.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EditPtr edit = richEdit(&map, {{c.text, props12()}});
        const QString out = xml(*edit, nullptr, c.flavour);
        const QString versions = c.flavour
            ? Q("xfa:APIVersion=\"Acrobat:11.0.0\" xfa:spec=\"2.0.2\">")
            : Q("xfa:APIVersion=\"Acroform:2.7.0.0\" xfa:spec=\"2.1\">");
        EXPECT_EQ(out, Q(kHead) + versions + c.paragraphs + Q("</body>"));

        // Read back: the line feed of the flavour is trimmed, the empty middle paragraph holds a
        // blank.
        EditPtr back = makeEdit(&map);
        back->SetRichTextXML(out, nullptr, 0, false);
        EXPECT_EQ(paragraphs(*back), Q(c.readBack));
    }
}

TEST(RichTextXml, ControlCharactersXmlLacksAreLeftOut)
{
    HelveticaMap map;
    const QString span = Q("<span style=\"") + Q(kPlainStyle) + Q("\">");
    // The blank after \x0B ends the escape; without it the c would be read as a further
    // hexadecimal digit. Dropping the three control characters leaves "ab c", whose closing blank
    // is written as a reference.
    EditPtr edit = richEdit(&map, {{"a\fb\x0B c\x01 ", props12()}});
    const QString out = xml(*edit);
    EXPECT_EQ(out,
        Q(kHead) + Q("xfa:APIVersion=\"Acroform:2.7.0.0\" xfa:spec=\"2.1\"><p dir=\"ltr\">") +
            span + Q("ab c&#x20;</span></p></body>"));
    // A standard XML reader must accept the output. It also stops at its end after an error, so
    // the loop finishes either way and the error is asked for afterwards.
    QXmlStreamReader reader(out);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EditPtr back = makeEdit(&map);
    back->SetRichTextXML(out, nullptr, 0, false);
    EXPECT_EQ(paragraphs(*back), Q("ab c "));
}

TEST(RichTextXml, SpanStylesWrittenAndReadBack)
{
    HelveticaMap map;
    CFVT_WordProps blue = props12();
    // Colours are stored with red in the lowest byte, so 0xFF0000 is blue and is written as
    // #0000FF.
    blue.dwWordColor = 0xFF0000;
    CFVT_WordProps decorated = props12();
    decorated.nWordStyle = kVT_StyleUnderline | kVT_StyleStrikeOut | kVT_StyleBold;
    CFVT_WordProps scaled = props12();
    scaled.fHorzScale = 90.5f;
    scaled.fCharSpace = 1.5f;
    CFVT_WordProps lowered = props12();
    // The sign turns over between the two forms. A positive offset lowers the word, while a
    // positive vertical-align raises it, so 3 is written as -3pt and read back as 3.
    lowered.fVertOffset = 3;
    struct Case {
        CFVT_WordProps props;
        const char* style;  // what follows "text-align:left;"
    } cases[] = {
        {blue,
            "font-size:12pt;font-style:normal;font-weight:normal;color:#0000FF;"
            "font-family:Helvetica"},
        {decorated,
            "font-size:12pt;font-style:normal;font-weight:bold;color:#000000;"
            "font-family:Helvetica;text-decoration:underline line-through"},
        {scaled,
            "font-size:12pt;font-style:normal;font-weight:normal;color:#000000;"
            "font-family:Helvetica;letter-spacing:1.5pt;xfa-font-horizontal-scale:90.5%"},
        {lowered,
            "font-size:12pt;font-style:normal;font-weight:normal;color:#000000;"
            "font-family:Helvetica;vertical-align:-3pt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EditPtr edit = richEdit(&map, {{"ab", c.props}});
        const QString out = xml(*edit);
        EXPECT_TRUE(out.contains(Q("<span style=\"text-align:left;") + Q(c.style) + Q("\">ab<")))
            << out.toStdString();
        EditPtr back = makeEdit(&map);
        back->SetRichTextXML(out, nullptr, 0, false);
        const CFVT_WordProps w = wordAt(*back, {0, 0, 1});
        EXPECT_EQ(w.dwWordColor, c.props.dwWordColor);
        // Reading sets the second colour to the text colour as well, although the written style
        // names only one colour.
        EXPECT_EQ(w.dwStrokeColor, c.props.dwWordColor);
        EXPECT_EQ(w.nWordStyle, c.props.nWordStyle);
        EXPECT_FLOAT_EQ(w.fCharSpace, c.props.fCharSpace);
        EXPECT_FLOAT_EQ(w.fHorzScale, std::trunc(c.props.fHorzScale));  // 90.5 reads as 90
        EXPECT_FLOAT_EQ(w.fVertOffset, c.props.fVertOffset);
        // The output names spec 2.1, under which vertical-align is an offset, so the lowered word
        // does not become a subscript.
        EXPECT_EQ(w.nScriptType, 0);
    }
}

TEST(RichTextXml, ScriptsSwitchTheVersionsAndReadBySpec)
{
    HelveticaMap map;
    EditPtr edit = richEdit(&map, {{"ab", props12()}});
    // Only b is selected, so the output has two spans, and a single script word is enough to
    // switch the versions for the whole document.
    edit->SetSel(1, 2);
    ASSERT_TRUE(edit->SetRichTextScript(1));
    const QString out = xml(*edit);
    EXPECT_TRUE(out.contains(Q("xfa:APIVersion=\"Acrobat:11.0.0\" xfa:spec=\"2.0.2\"")));
    // A superscript without an offset is written as a zero with a plus sign; the sign alone
    // carries the direction.
    EXPECT_TRUE(out.contains(Q("vertical-align:+0.0pt\">b</span>"))) << out.toStdString();
    EditPtr back = makeEdit(&map);
    back->SetRichTextXML(out, nullptr, 0, false);
    EXPECT_EQ(wordAt(*back, {0, 0, 0}).nScriptType, 0);
    EXPECT_EQ(wordAt(*back, {0, 0, 1}).nScriptType, 1);

    // An offset of 3 written as -3pt: an offset in "2.1", a subscript without offset in "2.0.2".
    CFVT_WordProps lowered = props12();
    lowered.fVertOffset = 3;
    EditPtr low = richEdit(&map, {{"ab", lowered}});
    QString text = xml(*low);
    for (const char* spec : {"2.1", "2.0.2"}) {
        SCOPED_TRACE(spec);
        // Only the spec attribute is replaced, so the same body is read under both versions. The
        // pattern accepts any version number and thus also matches what the first pass put there.
        text.replace(
            QRegularExpression(Q("xfa:spec=\"[0-9.]*\"")), Q("xfa:spec=\"") + Q(spec) + Q("\""));
        EditPtr read = makeEdit(&map);
        read->SetRichTextXML(text, nullptr, 0, false);
        const CFVT_WordProps w = wordAt(*read, {0, 0, 0});
        const bool old = QByteArray(spec) == "2.0.2";
        EXPECT_FLOAT_EQ(w.fVertOffset, old ? 0.0f : 3.0f);
        EXPECT_EQ(w.nScriptType, old ? 2 : 0);
    }
}

TEST(RichTextXml, ADefaultStyleDropsWhatItGives)
{
    HelveticaMap map;
    CFVT_WordProps red = props12();
    red.dwWordColor = 0x0000FF;
    EditPtr edit = richEdit(&map, {{"ab", red}});
    // The default style gives family, size and colour, so the span drops these three. Alignment,
    // font style and weight are not in it and are still written.
    const QString ds = Q("font:Helvetica,sans-serif 12.0pt;color:#FF0000");
    EXPECT_TRUE(
        xml(*edit, &ds)
            .contains(Q(
                "<span style=\"text-align:left;font-style:normal;font-weight:normal\">ab</span>")));

    // Read with that default style, the bare span is red 12-point text again.
    EditPtr back = makeEdit(&map);
    // Reading needs the same default style as writing. The span itself no longer mentions red, so
    // without it the colour would be lost.
    back->SetRichTextXML(xml(*edit, &ds), &ds, 0, false);
    const CFVT_WordProps w = wordAt(*back, {0, 0, 0});
    EXPECT_EQ(w.dwWordColor, 0x0000FF);
    EXPECT_FLOAT_EQ(w.fFontSize, 12);
}

TEST(RichTextXml, DeclarationsAndColours)
{
    CFX_Edit_RichTextXML state;
    struct Case {
        const char* declarations;
        std::int32_t color;
        bool colorGiven;
    } cases[] = {
        {"color:#0000FF", 0xFF0000, true},
        {" color : '#FF8000' ", 0x0080FF, true},
        {"color:rgb(255, 0, 16)", 0x1000FF, true},
        {"color:red", 0x123456, false},  // not a colour: the inherited one stays
        {"color:", 0x123456, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        CFX_Edit_RichTextStyle style;
        // A recognisable colour is set beforehand, because ParseStyle overwrites only what it can
        // read. If it survives, the declaration was ignored, and the kRTS_Color bit has to be
        // clear too.
        style.dwColor = 0x123456;
        state.ParseStyle(Q(c.declarations), style);
        // Red again ends up in the lowest byte: rgb(255, 0, 16) becomes 0x1000FF, with blue 16 as
        // the highest byte, 0x10.
        EXPECT_EQ(style.dwColor, c.color);
        EXPECT_EQ(bool(style.nGiven & kRTS_Color), c.colorGiven);
    }

    CFX_Edit_RichTextStyle style;
    state.ParseStyle(
        Q("font-family:'Arial', Helvetica;font-size: 9.5pt;text-decoration:underline"), style);
    EXPECT_EQ(style.FontFamilies, QStringList({Q("Arial'"), Q(" Helvetica")}));
    EXPECT_FLOAT_EQ(style.fFontSize, 9.5f);
    // The mask holds exactly the three declarations given, so a caller can tell a stated value
    // from an inherited one.
    EXPECT_EQ(style.nGiven, kRTS_FontFamily | kRTS_FontSize | kRTS_TextDecoration);

    CFX_Edit_RichTextStyle shorthand;
    // The shorthand sets family and size from one declaration: Courier and 10.
    state.ParseStyle(Q("font:Courier 10pt"), shorthand);
    EXPECT_EQ(shorthand.FontFamilies, QStringList({Q("Courier")}));
    EXPECT_FLOAT_EQ(shorthand.fFontSize, 10);
}

TEST(RichTextXml, ReadingEscapesElementsAndPlainText)
{
    HelveticaMap map;
    // Blanks at the ends of a span are character references, inner ones stay; markup is escaped.
    EditPtr edit = richEdit(&map, {{" a<b & 'c' \"d\"> ", props12()}});
    const QString out = xml(*edit);
    EXPECT_TRUE(out.contains(Q(">&#x20;a&lt;b &amp; &apos;c&apos; &quot;d&quot;&gt;&#x20;</span>")))
        << out.toStdString();
    EditPtr back = makeEdit(&map);
    back->SetRichTextXML(out, nullptr, 0, false);
    EXPECT_EQ(back->GetText(), Q(" a<b & 'c' \"d\"> "));

    // Paragraphs are joined by a carriage return. In the third case the line feeds around the text
    // go, but the blanks next to "ab" stay. Input that is not well-formed, such as the body that
    // is never closed, comes back unchanged with its tags.
    struct Case {
        const char* xhtml;
        const char* plain;
    } cases[] = {
        {"<body><p>ab</p><p>cd</p></body>", "ab\rcd"},
        {"<body><p>a<b>b</b><i>c</i></p></body>", "abc"},
        {"<body><p>\n ab \n</p></body>", " ab "},
        {"a < b", "a < b"},  // not XML: one plain run
        {"plain text", "plain text"},
        {"<body><p>a</p>", "<body><p>a</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xhtml);
        QString plain;
        EXPECT_EQ(RichTextToPlainText(plain, Q(c.xhtml)), Q(c.plain));
    }

    // b and i give bold and italic words.
    EditPtr styled = makeEdit(&map);
    styled->SetRichTextXML(Q("<body><p>a<b>b</b><i>c</i></p></body>"), nullptr, 0, false);
    // The styles end with their elements: a stays plain, b is bold, and c is italic without being
    // bold.
    EXPECT_EQ(wordAt(*styled, {0, 0, 0}).nWordStyle, 0);
    EXPECT_EQ(wordAt(*styled, {0, 0, 1}).nWordStyle, kVT_StyleBold);
    EXPECT_EQ(wordAt(*styled, {0, 0, 2}).nWordStyle, kVT_StyleItalic);
}

TEST(RichTextXml, DeepNestingIsReadWithoutRecursingIntoIt)
{
    // 100,000 nested spans: the text below the depth limit is kept in the outer style.
    const int depth = 100000;
    // The x in front checks that ordinary content before the nesting is kept and comes first.
    QString deep = Q("<body><p><b>x</b>");
    for (int i = 0; i < depth; ++i)
        deep += Q("<span>");
    deep += Q("deep");
    // As many closing tags as opening ones are needed. Input that is not well-formed would be
    // taken as one plain run, and the nesting would not be tested at all.
    for (int i = 0; i < depth; ++i)
        deep += Q("</span>");
    deep += Q("</p></body>");
    QString plain;
    EXPECT_EQ(RichTextToPlainText(plain, deep), Q("xdeep"));
    HelveticaMap map;
    EditPtr edit = makeEdit(&map);
    // Loading into an edit is checked as well as the plain-text conversion, since deep input can
    // reach either one.
    edit->SetRichTextXML(deep, nullptr, 0, false);
    EXPECT_EQ(edit->GetText(), Q("xdeep"));
}

TEST(RichTextXml, LoadingLeavesNoUndoStep)
{
    HelveticaMap map;
    EditPtr edit = richEdit(&map, {{"old", props12()}});
    qx::richtext::test::EditReportCounter counter;
    // The counter is attached after "old" has been inserted, so a count of 0 speaks for the
    // loading alone.
    edit->SetOprNotify(&counter);
    edit->EnableOprNotify(true);
    edit->SetRichTextXML(
        Q("<body><p>abc</p><p style=\"text-align:right\">def</p></body>"), nullptr, 0, true);
    EXPECT_EQ(paragraphs(*edit), Q("abc|def"));
    EXPECT_EQ(counter.undoItems, 0);
    EXPECT_FALSE(edit->CanUndo());
    // Undo refuses and leaves the loaded text in place, so the replaced "old" cannot be brought
    // back.
    EXPECT_FALSE(edit->Undo());
    EXPECT_EQ(paragraphs(*edit), Q("abc|def"));

    // The second paragraph's alignment came with its marker.
    IFX_Edit_Iterator* it = edit->GetIterator();
    it->SetAt({1, 0, -1});
    CFVT_SectionData section;
    ASSERT_TRUE(it->GetSection(section));
    // The value 2 stands for text-align:right, and the section start is the place to read it from.
    EXPECT_EQ(section.SecProps.nAlignment, 2);
}

// The fonts of a document open in the program: a bold word read from XHTML takes the family's
// bold font, and writing it again names the same family and weight.
using RichTextXmlProgram = qx::richtext::test::DocumentFontsTest;

TEST_F(RichTextXmlProgram, RoundTripOnTheDocumentsFonts)
{
    EditPtr edit = makeEdit(map);
    const QString in = Q("<body><p><span style=\"font-family:DejaVu Sans;font-size:14pt\">a</span>"
                         "<span style=\"font-family:DejaVu Sans;font-size:14pt;font-weight:bold;"
                         "color:#FF0000\">b</span></p></body>");
    edit->SetRichTextXML(in, nullptr, 0, false);
    const CFVT_WordProps a = wordAt(*edit, {0, 0, 0});
    const CFVT_WordProps b = wordAt(*edit, {0, 0, 1});
    // Checked before use, because a font without a program gives a null pointer here.
    ASSERT_NE(map->GetFontProgram(b.nFontIndex), nullptr);
    EXPECT_TRUE(map->GetFontProgram(b.nFontIndex)->isBold());
    EXPECT_FALSE(map->GetFontProgram(a.nFontIndex)->isBold());
    EXPECT_EQ(b.dwWordColor, 0x0000FF);
    const QString out = xml(*edit);
    // The writer uses its own order of declarations, with the family last although the input names
    // it first, so the expected text follows the writer.
    EXPECT_TRUE(out.contains(Q("font-size:14pt;font-style:normal;font-weight:bold;color:#FF0000;"
                               "font-family:DejaVu Sans\">b</span>")))
        << out.toStdString();
}

}  // namespace

namespace {

// A family the machine lacks is shown in a stand-in; typing into one span writes every span
// back with the family the rich text named, bold and italic ones included.
TEST_F(RichTextXmlProgram, AnEditKeepsTheFamiliesTheRichTextNamed)
{
    EditPtr edit = makeEdit(map);
    const QString in =
        Q("<body><p><span style=\"font-family:Quorix Absent Sans;font-size:12pt\">"
          "ab </span><span style=\"font-family:Quorix Absent Sans;font-size:12pt;"
          "font-weight:bold\">cd </span><span style=\"font-family:Quorix Absent Serif;"
          "font-size:12pt;font-style:italic\">ef</span></p></body>");
    edit->SetRichTextXML(in, nullptr, 0, false);
    edit->SetCaret(1);
    // The typed word borrows the properties of the first word. It then shares that word's style
    // and falls into the same span, which the check for "axb" relies on.
    CFVT_WordProps typed = wordAt(*edit, {0, 0, 0});
    edit->InsertWord(u'x', 1, &typed, false, 1, 0);
    const QString out = xml(*edit);
    EXPECT_TRUE(out.contains(Q("axb")));
    // Two spans name this family, the regular and the bold one. A typed word that had lost the
    // family or started a span of its own would change the count.
    EXPECT_EQ(out.count(Q("font-family:Quorix Absent Sans")), 2) << out.toStdString();
    EXPECT_EQ(out.count(Q("font-family:Quorix Absent Serif")), 1) << out.toStdString();
}

}  // namespace
