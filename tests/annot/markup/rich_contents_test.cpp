// Rich contents generated from the plain contents and the text style of "DA" and of the normal
// appearance.
#include "note_fixture.h"

#include "host/registry_manager.h"
#include "pdfcore/object.h"

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;

class RichContentsTest : public NoteTestBase {
protected:
    CPDE_MarkupAnnot* single(const std::string& entries, const std::string& subtype = "Text")
    {
        openActive({pageWithAnnots("<< /Type /Annot /Subtype /" + subtype +
            " /Rect [10 20 110 70] /Contents (Hello) " + entries + " >>")});
        return comment(0);
    }

    // Gives the comment a normal appearance with `content` and fonts F1 (indirect) and F2
    // (direct), both Helvetica.
    void setAppearance(CPDE_MarkupAnnot* a, const QByteArray& content)
    {
        const qx::pdfcore::Document& pdf = *doc()->GetPDFDocument();
        Object font = Object::newDictionary(pdf);
        font.set("Type", Object::name("Font"));
        font.set("Subtype", Object::name("Type1"));
        font.set("BaseFont", Object::name("Helvetica-BoldOblique"));
        Object direct = Object::newDictionary(pdf);
        direct.set("Type", Object::name("Font"));
        direct.set("Subtype", Object::name("Type1"));
        direct.set("BaseFont", Object::name("Courier"));
        Object fonts = Object::newDictionary(pdf);
        fonts.set("F1", Object::addIndirect(pdf, font));
        fonts.set("F2", direct);
        Object resources = Object::newDictionary(pdf);
        resources.set("Font", fonts);
        Object dict = Object::newDictionary(pdf);
        dict.set("Resources", resources);
        const Object stream =
            Object::newStream(pdf, content, qx::pdfcore::StreamEncoding::None, dict);
        Object ap = Object::newDictionary(pdf);
        ap.set("N", stream);
        a->GetAnnotDict().set("AP", ap);
    }

    QString rich(CPDE_MarkupAnnot* a)
    {
        QString out;
        EXPECT_EQ(a->GetRichContents(&out), 1);
        return out;
    }
};

TEST_F(RichContentsTest, GeneratedBodyCarriesNamespacesContentsAndStyle)
{
    CPDE_MarkupAnnot* a = single("");
    ASSERT_NE(a, nullptr);
    const QString text = rich(a);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\"?><body")))
        << text.toStdString();
    for (const char* piece :
        {"xmlns=\"http://www.w3.org/1999/xhtml\"",
            "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"",
            "xfa:APIVersion=\"Acroform:2.7.0.0\"", "xfa:spec=\"2.1\"",
            "<p dir=\"ltr\" style=\"text-align:left\">", ">Hello</span>",
            "style=\"font-style:normal;font-weight:normal;color:#000000;font-family:Helvetica\""}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(piece)) ||
            text.contains(QString::fromLatin1(piece).replace(
                QStringLiteral("<p dir=\"ltr\" style=\"text-align:left\">"),
                QStringLiteral("<p style=\"text-align:left\" dir=\"ltr\">"))))
            << piece << "\n"
            << text.toStdString();
    }
    // A read writes nothing: the comment keeps its keys and the next read follows the
    // contents. UpdateRichContents stores the text, which then stays as it is.
    EXPECT_FALSE(a->GetAnnotDict().contains("RC"));
    a->SetContents(QStringLiteral("Changed"));
    EXPECT_TRUE(rich(a).contains(QStringLiteral(">Changed</span>")));
    a->UpdateRichContents();
    EXPECT_TRUE(a->GetAnnotDict().contains("RC"));
    const QString stored = rich(a);
    a->SetContents(QStringLiteral("Again"));
    EXPECT_EQ(rich(a), stored);
}

TEST_F(RichContentsTest, StyleFromDefaultAppearance)
{
    const struct {
        const char* da;
        const char* style;
    } cases[] = {
        {"/HELV-BOLDITALIC 9 Tf", "font-style:italic;font-weight:bold;"},
        {"/Helv 12 Tf 14 Tl 0 g",
            "line-height:14pt,font-size:12pt;font-style:normal;font-weight:normal;color:#000000;"
            "font-family:Helv"},
        {"/Helv 10.5 Tf 11 Tl 1 0 0 rg", "line-height:11pt,font-size:10.5pt;"},
        {"/Helv 10 Tf 0 0 1 rg", "color:#0000FF;"},
        {"/Times#20Roman 8 Tf", "font-family:Times Roman"},
        // An automatic size (0) is left out, never written as a zero size.
        {"0 g", "<span style=\"font-style:normal;"},
        {"/Helv 0 Tf 12 Tl 0 g", "<span style=\"line-height:12pt;font-style:normal;"},
    };
    for (const auto& c : cases) {
        CPDE_MarkupAnnot* a = single(std::string("/DA (") + c.da + ")");
        ASSERT_NE(a, nullptr);
        const QString text = rich(a);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.style))) << c.da << "\n"
                                                                 << text.toStdString();
        closeDocument();
    }
}

TEST_F(RichContentsTest, DirectionFollowsTheEditingSettings)
{
    IReader_RegistryManager* store = app->GetRegistryManager();
    const QString section = QStringLiteral("ContentEditor\\Editing");
    store->WriteProfileInt(section, QStringLiteral("MPDirectionEnabled"), 1);
    store->WriteProfileInt(section, QStringLiteral("MPDirection"), 1);
    CPDE_MarkupAnnot* a = single("");
    const QString text = rich(a);
    EXPECT_TRUE(text.contains(QStringLiteral("text-align:right"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("dir=\"rtl\""))) << text.toStdString();
    // Disabled: the language's direction (left to right here) whatever MPDirection says.
    store->WriteProfileInt(section, QStringLiteral("MPDirectionEnabled"), 0);
    a->GetAnnotDict().remove("RC");
    EXPECT_TRUE(rich(a).contains(QStringLiteral("dir=\"ltr\"")));
    store->DeleteSection(section);
}

TEST_F(RichContentsTest, FontSizeAndColourFromTheAppearance)
{
    const struct {
        const char* content;
        float size;
        COLORREF color;
    } cases[] = {
        {"BT /F1 9 Tf 1 0 0 rg 0 0 Td (x) Tj ET\n", 9, MakeColorRef(255, 0, 0)},
        {"q BT\n0 0 1 rg /F1 11.5 Tf ET Q\n", 11.5f, MakeColorRef(0, 0, 255)},
        // A size of 0 gives the font up; the direct F2 is never looked at.
        {"BT /F1 0 Tf /F2 7 Tf ET\n", 0, 0},
        {"/F1 6 Tf /F1 8 Tf\n", 6, 0},        // the first occurrence with a size decides
        {"/F1x 6 Tf\n", 0, 0},                // no white space after the name
        {"0 1 0 rg 0 0 10 10 re f\n", 0, 0},  // no text object: the colour of "DA"
    };
    for (const auto& c : cases) {
        CPDE_MarkupAnnot* a = single("");
        setAppearance(a, c.content);
        EXPECT_EQ(a->GetTextFontSize(), c.size) << c.content;
        EXPECT_EQ(a->GetTextColor(), c.color) << c.content;
        closeDocument();
    }
    // "DA" names a font: its size wins over the appearance.
    CPDE_MarkupAnnot* a = single("/DA (/Helv 5 Tf 0 1 0 rg)");
    setAppearance(a, "BT /F1 9 Tf ET\n");
    EXPECT_EQ(a->GetTextFontSize(), 5.0f);
    EXPECT_EQ(a->GetTextColor(), MakeColorRef(0, 255, 0)) << "no colour in the text object";
}

TEST_F(RichContentsTest, SubstitutedAppearanceFontGivesFamilyAndStyle)
{
    CPDE_MarkupAnnot* a = single("/DA (/F1 9 Tf)");
    setAppearance(a, "BT /F1 9 Tf ET\n");
    QByteArray name("F1");
    BOOL bold = 0, italic = 0;
    EXPECT_EQ(a->GetAppearanceFontStyle(&name, &bold, &italic), 1);
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(italic, 1);
    EXPECT_NE(name, QByteArray("F1"));
    EXPECT_FALSE(name.isEmpty());
    // A key that is not in the resources leaves everything unchanged.
    QByteArray other("F9");
    bold = italic = 0;
    EXPECT_EQ(a->GetAppearanceFontStyle(&other, &bold, &italic), 0);
    EXPECT_EQ(other, QByteArray("F9"));
    EXPECT_EQ(bold, 0);
    // The rich contents show the substitute's family in bold italic.
    const QString text = rich(a);
    EXPECT_TRUE(text.contains(QStringLiteral("font-style:italic;font-weight:bold;")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("font-family:") + QString::fromLatin1(name)))
        << text.toStdString();
}

}  // namespace
