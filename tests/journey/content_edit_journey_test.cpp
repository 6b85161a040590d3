// Content editing as a person does it: the "Edit Text & Images" tool, a click into a paragraph,
// typing, a click beside it and a second click into it; the format window's font box and the
// format toolbar's font and size boxes; text typed at the end of a line of a LibreOffice letter
// in its font; condensed text keeps its scaling through an edit and the find box finds the
// edited words; an image selected with the "Add Image" tool, deleted and
// the file saved with Ctrl+S; every printable key on a selected scan leaves it, Delete and
// Backspace delete it.
#include "interop.h"
#include "journey.h"
#include "pdf_objects.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QToolBar>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// A 400 x 400 page: three lines of Times-Roman 14 from (40, 340) and two 100 x 80 images, red
// "ImR" at (40, 200) and green "ImG" at (220, 200).
QByteArray contentPdf()
{
    const std::string content = "BT /F1 14 Tf 40 340 Td (Body line one of the text) Tj 0 -16 Td "
                                "(Body line two of the text) Tj 0 -16 Td (Body line three) Tj ET\n"
                                "q 100 0 0 80 40 200 cm /ImR Do Q\n"
                                "q 100 0 0 80 220 200 cm /ImG Do Q\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 4 0 R "
        ">> /XObject << /ImR 6 0 R /ImG 7 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 3 >>\nstream\n\xff\x00\x00\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 3 >>\nstream\n\x00\xc0\x00\nendstream",
    };
    return qx::test::pdfFromObjects(objects);
}

// Dark pixels of a picture.
int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 60;
    return dark;
}

// Columns of a picture with a dark pixel: how wide the text is drawn.
int inkColumns(const QImage& image)
{
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) < 60;
        columns += ink;
    }
    return columns;
}

std::vector<std::string> xobjectNames(const QString& path)
{
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.ok())
        return {};
    return qx::pdfcore::pageDictionary(opened.document, 0).get("Resources").get("XObject").keys();
}

void expectReadElsewhere(const QString& path)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

class ContentEditJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(ContentEditJourney, AParagraphEnteredASecondTimeShowsItsTextAsWritten)
{
    const QString path = person.WriteFile(QStringLiteral("text.pdf"), contentPdf());
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    const int before = darkPixels(person.GrabPage());

    ASSERT_TRUE(person.ClickPage(0, 60, 344));
    person.Key(Qt::Key_Home);
    person.Type(QStringLiteral("XY"));
    ASSERT_TRUE(person.ClickPage(0, 330, 300));
    person.Settle();
    const QImage left = person.GrabPage();
    EXPECT_GT(darkPixels(left), before);

    // In again: the text stays as wide as written, not a squashed blob.
    ASSERT_TRUE(person.ClickPage(0, 60, 344));
    person.Settle();
    const QImage again = person.GrabPage();
    EXPECT_LT(darkPixels(again), darkPixels(left) * 5 / 4 + 100);
    EXPECT_GT(inkColumns(again), inkColumns(left) * 9 / 10);
    EXPECT_LT(qx::test::pictureDifference(left, again), 0.1);

    // The format window names the font's family in full.
    ASSERT_TRUE(person.ChooseMenu(
        {QStringLiteral("View"), QStringLiteral("Edit Tools"), QStringLiteral("Content Editing")}));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 60, 344));
    person.Settle();
    auto* box = person.FindWidget<QComboBox>(QStringLiteral("Times Roman"));
    ASSERT_NE(box, nullptr);
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->currentText()));

    ASSERT_TRUE(person.ClickPage(0, 330, 300));
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("XYBody"));
    }));
    expectReadElsewhere(path);
}

// A one-page A4 letter written by LibreOffice: a paragraph of DejaVu Serif 12 over two lines,
// "Dear reader, this letter has one paragraph" and "that runs over two lines of text." (the
// first line's top 28 points below the page's top edge); empty when LibreOffice is missing.
QString libreOfficeLetter(const QString& folder)
{
    QFile html(folder + QStringLiteral("/letter.html"));
    if (!html.open(QIODevice::WriteOnly))
        return {};
    html.write("<html><body><p style=\"font-family:'DejaVu Serif';font-size:12pt\">Dear reader, "
               "this letter has one paragraph<br>that runs over two lines of text.</p></body>"
               "</html>");
    html.close();
    QProcess office;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    office.setProcessEnvironment(environment);
    office.start(QStringLiteral("soffice"),
        {QStringLiteral("--headless"), QStringLiteral("--infilter=HTML (StarWriter)"),
            QStringLiteral("--convert-to"), QStringLiteral("pdf:writer_pdf_Export"),
            html.fileName(), QStringLiteral("--outdir"), folder});
    if (!office.waitForFinished(120000) || office.exitCode() != 0)
        return {};
    const QString pdf = folder + QStringLiteral("/letter.pdf");
    return QFileInfo::exists(pdf) ? pdf : QString();
}

// The fonts pdffonts lists in the file, by name without a subset tag.
QStringList fontsOf(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdffonts"), {path});
    if (!tool.waitForFinished(30000))
        return {};
    QStringList names;
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    for (int i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(u' ', 0, 0);
        if (!name.isEmpty())
            names << name.section(u'+', -1);
    }
    return names;
}

TEST_F(ContentEditJourney, TextTypedAtALineEndKeepsTheParagraphsFont)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString path = libreOfficeLetter(program.Folder());
    ASSERT_FALSE(path.isEmpty()) << "LibreOffice wrote no letter";
    ASSERT_EQ(fontsOf(path), QStringList {QStringLiteral("DejaVuSerif")});
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    // At the end of the first line and at the paragraph's end.
    const float top = 841.89f;
    struct Place {
        float x, y;
        const char* typed;
    } places[] = {{100, top - 36, "here "}, {100, top - 52, " Bye"}};
    for (const Place& place : places) {
        ASSERT_TRUE(person.ClickPage(0, place.x, place.y));
        person.Key(Qt::Key_End);
        person.Type(QString::fromLatin1(place.typed));
        ASSERT_TRUE(person.ClickPage(0, 400, top - 200));
        person.Settle();
    }
    person.Key(Qt::Key_S, Qt::ControlModifier);
    QString text;
    ASSERT_TRUE(person.WaitUntil([&] {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        p.waitForFinished();
        text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
        return text.contains(QStringLiteral("text. Bye"));
    })) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("paragraph here that"))) << text.toStdString();
    for (const QString& font : fontsOf(path))
        EXPECT_TRUE(font.startsWith(QStringLiteral("DejaVuSerif"))) << font.toStdString();
    // (The renderers' comparison is left out: they draw LibreOffice's own file apart already.)
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

TEST_F(ContentEditJourney, CondensedTextKeepsItsScalingAndFindSeesTheEditedText)
{
    // One line of Times-Roman 14 drawn at 80 % of its width.
    const std::string content = "BT /F1 14 Tf 80 Tz 40 340 Td (Condensed line of text) Tj ET\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    const QString path =
        person.WriteFile(QStringLiteral("condensed.pdf"), qx::test::pdfFromObjects(objects));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 60, 344));
    person.Key(Qt::Key_Home);
    person.Type(QStringLiteral("Neat "));
    ASSERT_TRUE(person.ClickPage(0, 330, 200));
    person.Settle();

    // Written back: every text object of the page drawn at 80 % of its width (by its
    // horizontal scaling and its text matrix together).
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    auto expectCondensed = [](const qx::pdfcore::PageObjectList& list, const char* where) {
        int texts = 0;
        for (const auto& o : list.objects())
            if (o->type() == qx::pdfcore::PageObjectType::Text) {
                ++texts;
                const auto& t = static_cast<const qx::pdfcore::TextObject&>(*o);
                const double width = std::hypot(t.textMatrix.a, t.textMatrix.b);
                const double height = std::hypot(t.textMatrix.c, t.textMatrix.d);
                EXPECT_NEAR(t.text.horizontalScale * width / height, 80, 0.5)
                    << where << ": Tz " << t.text.horizontalScale << ", Tm " << t.textMatrix.a
                    << " " << t.textMatrix.d;
            }
        EXPECT_GT(texts, 0) << where;
    };
    expectCondensed(qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 0), "edited");

    // The find box finds the typed words with the old ones.
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
    person.Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(person.HasFocus(QStringLiteral("Find")));
    person.Type(QStringLiteral("Neat Condensed"));
    person.Key(Qt::Key_Return);
    ASSERT_TRUE(person.WaitUntil([doc] { return !doc->IsSearchRunning(); }));
    person.Settle();
    IReader_TextSelectTool* tool = doc->GetTextSelectTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetSelectedText().trimmed(), QStringLiteral("Neat Condensed"));
    for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
        EXPECT_NE(r.text, QStringLiteral("Not Found"));

    // Saved, the scaling is in the file.
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    const qx::pdfcore::OpenResult saved = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(saved.ok());
    expectCondensed(qx::pdfcore::readPageObjects(saved.document, 0), "saved");
}

TEST_F(ContentEditJourney, ADeletedImageLeavesTheSavedPagesResources)
{
    const QString path = person.WriteFile(QStringLiteral("images.pdf"), contentPdf());
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Add Image")));
    person.Settle();
    const QImage before = person.GrabPage();
    ASSERT_TRUE(person.ClickPage(0, 270, 240));
    person.Key(Qt::Key_Delete);
    person.Settle();
    // The green image is gone from the view.
    EXPECT_GT(qx::test::pictureDifference(before, person.GrabPage()), 0.001);
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] {
        return xobjectNames(path) == std::vector<std::string> {"ImR"};
    })) << xobjectNames(path).size();
    expectReadElsewhere(path);
    for (const char* tool : {"pdftoppm", "gs", "mutool"}) {
        const QImage image = qx::test::renderWithOther(QString::fromLatin1(tool), path, 0, 72);
        ASSERT_FALSE(image.isNull()) << tool;
        const QRgb green = image.pixel(270, 400 - 240);
        const QRgb red = image.pixel(90, 400 - 240);
        EXPECT_GT(qGray(green), 200) << tool;
        EXPECT_GT(qRed(red), 200) << tool;
        EXPECT_LT(qGreen(red), 60) << tool;
    }
}

// The images drawn on the first page of the document.
int pageImages(IPDE_PEDocument* doc)
{
    int images = 0;
    const qx::pdfcore::PageObjectList list =
        qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 0);
    for (const auto& o : list.objects())
        images += o->type() == qx::pdfcore::PageObjectType::Image;
    return images;
}

// A page scan as img2pdf makes it: a 300 x 400 px grey JPEG with dark bars for lines of text,
// the whole 216 x 288 pt page; empty when img2pdf is missing.
QString scannedPage(const QString& folder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("img2pdf")).isEmpty())
        return {};
    QImage scan(300, 400, QImage::Format_RGB32);
    scan.fill(QColor(235, 235, 230));
    QPainter painter(&scan);
    for (int line = 0; line < 12; ++line)
        painter.fillRect(30, 40 + line * 26, 240 - (line % 3) * 40, 10, QColor(30, 30, 30));
    painter.end();
    const QString jpeg = folder + QStringLiteral("/scan.jpg");
    const QString pdf = folder + QStringLiteral("/scan.pdf");
    if (!scan.save(jpeg, "JPEG", 85))
        return {};
    if (QProcess::execute(QStringLiteral("img2pdf"),
            {QStringLiteral("--pagesize"), QStringLiteral("216ptx288pt"), jpeg,
                QStringLiteral("-o"), pdf}) != 0)
        return {};
    return pdf;
}

TEST_F(ContentEditJourney, PrintableKeysLeaveASelectedScanAndDeleteOrBackspaceRemoveIt)
{
    const QString path = scannedPage(program.Folder());
    if (path.isEmpty())
        GTEST_SKIP() << "img2pdf is missing (scripts/setup.sh)";
    ASSERT_TRUE(person.Start({path}));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_EQ(pageImages(doc), 1);
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    const QImage before = person.GrabPage();

    // Every printable key, "." (Qt's code of the edit's Delete) among them.
    ASSERT_TRUE(person.ClickPage(0, 108, 262));
    person.Settle();
    const QImage selected = person.GrabPage();
    for (char16_t c = 0x20; c <= 0x7E; ++c) {
        person.Type(QString(QChar(c)));
        ASSERT_EQ(pageImages(doc), 1) << "after " << char(c);
    }
    person.Settle();
    EXPECT_LT(qx::test::pictureDifference(selected, person.GrabPage()), 0.001);
    EXPECT_FALSE(doc->IsModified());

    // Delete and Backspace remove it; Ctrl+Z brings it back.
    for (const int key : {int(Qt::Key_Delete), int(Qt::Key_Backspace)}) {
        ASSERT_TRUE(person.ClickPage(0, 108, 262));
        person.Key(key);
        person.Settle();
        EXPECT_EQ(pageImages(doc), 0) << key;
        EXPECT_GT(qx::test::pictureDifference(before, person.GrabPage()), 0.01) << key;
        person.Key(Qt::Key_Z, Qt::ControlModifier);
        person.Settle();
        ASSERT_EQ(pageImages(doc), 1) << key;
    }

    // Deleted and saved: the file has no image left and reads elsewhere.
    ASSERT_TRUE(person.ClickPage(0, 108, 262));
    person.Key(Qt::Key_Delete);
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    EXPECT_TRUE(xobjectNames(path).empty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

TEST_F(ContentEditJourney, TheFormatToolbarShowsTheFontAndSizeOfTheTextClickedInto)
{
    const QString path = person.WriteFile(QStringLiteral("text.pdf"), contentPdf());
    ASSERT_TRUE(person.Start({path}));
    // A typewriter comment typed first brings up the format toolbar.
    ASSERT_TRUE(person.Click(QStringLiteral("Comment")));
    for (int i = 0; i < 8 && !person.IsShown(QStringLiteral("Typewriter")); ++i)
        ASSERT_TRUE(person.Click(QStringLiteral("More tools to the right")));
    ASSERT_TRUE(person.Click(QStringLiteral("Typewriter")));
    ASSERT_TRUE(person.ClickPage(0, 250, 380));
    person.Type(QStringLiteral("Hi"));
    person.Key(Qt::Key_Escape);
    person.Idle();
    const QString fontTip = QStringLiteral("Change font of selected text");
    const QString sizeTip = QStringLiteral("Change font size of selected text");
    ASSERT_NE(person.FindWidget<QComboBox>(fontTip), nullptr) << "the format toolbar is shown";

    ASSERT_TRUE(
        person.ChooseMenu({QStringLiteral("Edit"), QStringLiteral("Edit Text and Images")}));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 60, 344));
    person.Idle();
    auto* font = person.FindWidget<QComboBox>(fontTip);
    auto* size = person.FindWidget<QComboBox>(sizeTip);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(size, nullptr);
    EXPECT_NE(qobject_cast<QToolBar*>(font->parentWidget()), nullptr);
    EXPECT_TRUE(font->isEnabled());
    // The PDF's Times-Roman by the name the font lists give it, shown from its first letter.
    EXPECT_EQ(font->currentText(), QStringLiteral("Times Roman"));
    ASSERT_NE(font->lineEdit(), nullptr);
    EXPECT_EQ(font->lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(size->currentText(), QStringLiteral("14"));

    // Into the typewriter's text: its Helvetica 9 is shown.
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, 254, 377)));
    person.Idle();
    EXPECT_EQ(font->currentText(), QStringLiteral("Helvetica"));
}

}  // namespace
