// Content editing as a person does it: the "Edit Text & Images" tool, a click into a paragraph,
// typing, a click beside it and a second click into it; the format window's font box and the
// format toolbar's font and size boxes; text typed at the end of a line of a LibreOffice letter
// in its font; condensed text keeps its scaling through an edit and the find box finds the
// edited words; an image selected with the "Add Image" tool, deleted and
// the file saved with Ctrl+S; every printable key on a selected scan leaves it, Delete and
// Backspace delete it; an added picture stays on the page and a replaced one keeps its aspect;
// lines re-flowed by an edit on pages of several producers keep their words apart, justified
// ones are spread to the margin again and the other lines stay in place; a word changed in a
// title written by Ghostscript leaves the lines around it where they were; text added with
// "Add Text" is written in an embedded font,
// and a PDF/A letter keeps a true claim; a claimed PDF/A with a font not embedded loses it; a
// double-click selects a word of an OCR page's invisible text or of text over a picture.
#include "interop.h"
#include "journey.h"
#include "office.h"
#include "outside_tool.h"
#include "pdf_objects.h"
#include "undo_steps.h"

#include "contentedit/ce_module.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/metadata.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "viewer/text_select.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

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

// The text pdftotext reads of the file, its white space simplified.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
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
    ASSERT_TRUE(person.WaitUntil([&] { return pdfText(path).contains(QStringLiteral("XYBody")); }));
    expectReadElsewhere(path);
}

// The PDF LibreOffice writes of an HTML page (A4) as `name`.pdf in the folder, through the
// export filter given; empty when LibreOffice fails (a failure of the test, saying why).
QString officePdf(const QString& folder, const QString& name, const QString& page,
    const QString& filter = QStringLiteral("pdf:writer_pdf_Export"))
{
    QFile html(folder + QStringLiteral("/") + name + QStringLiteral(".html"));
    if (!html.open(QIODevice::WriteOnly))
        return {};
    html.write(page.toUtf8());
    html.close();
    QString error;
    const QString pdf = qx::test::officeConvert(
        html.fileName(), folder, filter, {QStringLiteral("--infilter=HTML (StarWriter)")}, &error);
    if (pdf.isEmpty())
        ADD_FAILURE() << error.toStdString();
    return pdf;
}

// A one-page A4 letter written by LibreOffice: a paragraph of DejaVu Serif 12 over two lines,
// "Dear reader, this letter has one paragraph" and "that runs over two lines of text." (the
// first line's top 28 points below the page's top edge); empty when LibreOffice is missing.
QString libreOfficeLetter(const QString& folder)
{
    return officePdf(folder, QStringLiteral("letter"),
        QStringLiteral("<html><body><p style=\"font-family:'DejaVu Serif';font-size:12pt\">Dear "
                       "reader, this letter has one paragraph<br>that runs over two lines of "
                       "text.</p></body></html>"));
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
    if (!qx::test::officeInstalled())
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
        text = pdfText(path);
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

// The words pdftotext -bbox finds on the first page, in its reading order (y from the top).
struct BoxWord {
    QString text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<BoxWord> boxWords(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
            QStringLiteral("1"), path, QStringLiteral("-")});
    std::vector<BoxWord> words;
    if (!tool.waitForFinished(30000))
        return words;
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

QStringList textsOf(const std::vector<BoxWord>& words)
{
    QStringList texts;
    for (const BoxWord& w : words)
        texts << w.text;
    return texts;
}

// The words of the re-flowed paragraph, a heading above it and a line below it.
const QString kHeading = QStringLiteral("Heading above");
const QString kBelow = QStringLiteral("Another paragraph below");
const QString kParagraph = QStringLiteral(
    "The library keeps its books for a whole year and should tell the department that the "
    "delay and the fine are waived for as long as the libraries with copies agree to lend them "
    "again next spring when the reading room opens");

// The paragraph's words broken into lines of at most `chars` characters.
std::vector<QStringList> wrapped(int chars)
{
    std::vector<QStringList> lines(1);
    int used = 0;
    for (const QString& w : kParagraph.split(u' ')) {
        if (!lines.back().isEmpty() && used + 1 + w.size() > chars) {
            lines.emplace_back();
            used = 0;
        }
        used += int(lines.back().isEmpty() ? 0 : 1) + int(w.size());
        lines.back() << w;
    }
    return lines;
}

// A Letter page of the content with Courier as F1.
QByteArray courierPage(const std::string& content)
{
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
}

// pdfTeX's way: Courier 10 (every glyph 6 pt wide), the paragraph justified to 300 pt with each
// line one TJ whose word spaces are kerns (no space characters), lines 12 pt apart.
QByteArray texPage()
{
    const std::vector<QStringList> lines = wrapped(50);
    std::string content = "BT /F1 10 Tf 1 0 0 1 72 710 Tm [(Heading)-1000(above)]TJ ET\n";
    for (size_t l = 0; l < lines.size(); ++l) {
        const QStringList& line = lines[l];
        const int chars = int(line.join(QString()).size());
        const double gap = l + 1 < lines.size() ? (300 - chars * 6.0) / double(line.size() - 1) : 6;
        content += "BT /F1 10 Tf 1 0 0 1 72 " + std::to_string(680 - 12 * int(l)) + " Tm [";
        for (int i = 0; i < line.size(); ++i)
            content += (i ? std::to_string(int(std::lround(-gap * 100))) : std::string()) + "(" +
                line[i].toStdString() + ")";
        content += "]TJ ET\n";
    }
    content += "BT /F1 10 Tf 1 0 0 1 72 " + std::to_string(680 - 12 * int(lines.size()) - 24) +
        " Tm [(Another)-600(paragraph)-600(below)]TJ ET\n";
    return courierPage(content);
}

// The files of each producer in `folder`: its path, empty when the producer is missing.
QString producerFile(const QString& producer, const QString& folder)
{
    const QString tex = folder + QStringLiteral("/tex.pdf");
    {
        QFile f(tex);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(texPage());
    }
    if (producer == QStringLiteral("pdfTeX"))
        return tex;
    if (producer == QStringLiteral("Ghostscript")) {
        const QString out = folder + QStringLiteral("/gs.pdf");
        if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty() ||
            QProcess::execute(QStringLiteral("gs"),
                {QStringLiteral("-q"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                    QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                    QStringLiteral("-sOutputFile=") + out, tex}) != 0)
            return {};
        return out;
    }
    if (producer == QStringLiteral("cairo")) {
        // Each line a text element of DejaVu Sans Mono 10 (a glyph 6.02 px wide), lines 12 px
        // apart, justified to 300 px by placing each word.
        QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"612\" "
                                     "height=\"792\" font-family=\"DejaVu Sans Mono\" "
                                     "font-size=\"10\"><text x=\"72\" y=\"82\">%1</text>")
                          .arg(kHeading);
        const std::vector<QStringList> lines = wrapped(50);
        for (size_t l = 0; l < lines.size(); ++l) {
            const QStringList& line = lines[l];
            const double glyph = 10 * 1233 / 2048.0;
            const double gap = l + 1 < lines.size()
                ? (300 - double(line.join(QString()).size()) * glyph) / double(line.size() - 1)
                : glyph;
            svg += QStringLiteral("<text y=\"%1\">").arg(112 + 12 * int(l));
            double x = 72;
            for (const QString& w : line) {
                svg += QStringLiteral("<tspan x=\"%1\">%2</tspan>").arg(x, 0, 'f', 2).arg(w);
                x += double(w.size()) * glyph + gap;
            }
            svg += QStringLiteral("</text>");
        }
        svg += QStringLiteral("<text x=\"72\" y=\"%1\">%2</text></svg>")
                   .arg(112 + 12 * int(lines.size()) + 24)
                   .arg(kBelow);
        const QString in = folder + QStringLiteral("/page.svg");
        const QString out = folder + QStringLiteral("/cairo.pdf");
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(svg.toUtf8());
        f.close();
        if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty() ||
            QProcess::execute(QStringLiteral("rsvg-convert"),
                {QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("-o"), out, in}) != 0)
            return {};
        return out;
    }
    // LibreOffice: the paragraph justified in DejaVu Serif 12 on an A4 page.
    const QString html =
        QStringLiteral("<html><body style=\"font-family:'DejaVu Serif';font-size:12pt\"><p>%1</p>"
                       "<p style=\"text-align:justify\">%2 %2</p><p>%3</p></body></html>")
            .arg(kHeading, kParagraph, kBelow);
    return officePdf(folder, QStringLiteral("office"), html);
}

struct ReflowCase {
    const char* producer;
    bool deleting;  // else a word typed at the first line's end
    double pageHeight;
};

class ContentEditReflowJourney : public ContentEditJourney,
                                 public ::testing::WithParamInterface<ReflowCase> {};

// A word deleted from a paragraph's first line, or one typed at its end, re-flows the lines
// after it: every word keeps a space to the next, lines before the edit and the other
// paragraphs keep their places, the re-flowed words stay on the paragraph's lines and those
// lines are justified again.
TEST_P(ContentEditReflowJourney, KeepsWordsApartAndLeavesOtherLinesWhereTheyWere)
{
    const ReflowCase c = GetParam();
    const QString path = producerFile(QString::fromLatin1(c.producer), program.Folder());
    ASSERT_FALSE(path.isEmpty()) << c.producer << " is missing (scripts/setup.sh)";
    const std::vector<BoxWord> before = boxWords(path);
    const QStringList fontsBefore = fontsOf(path);
    // The paragraph: from its first word to the line below.
    const QStringList texts = textsOf(before);
    const qsizetype first = texts.indexOf(QStringLiteral("The"));
    const qsizetype end = texts.indexOf(QStringLiteral("Another"));
    ASSERT_GT(first, 0) << texts.join(u' ').toStdString();
    ASSERT_GT(end, first);
    std::vector<double> lineY;
    for (qsizetype i = first; i < end; ++i)
        if (lineY.empty() || std::abs(before[size_t(i)].y1 - lineY.back()) > 1)
            lineY.push_back(before[size_t(i)].y1);
    ASSERT_GE(lineY.size(), 3u);
    // The word edited: the second one, or the first line's last one.
    qsizetype at = first + 1;
    if (!c.deleting)
        while (at + 1 < end && std::abs(before[size_t(at + 1)].y1 - lineY[0]) < 1)
            ++at;
    const BoxWord edited = before[size_t(at)];
    QStringList expected = texts;
    if (c.deleting)
        expected.removeAt(at);
    else
        expected.insert(at + 1, QStringLiteral("more"));

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    // Into the word just before its end: the caret goes behind its last letter.
    ASSERT_TRUE(person.ClickPage(
        0, float(edited.x1 - 1), float(c.pageHeight - (edited.y0 + edited.y1) / 2)));
    if (c.deleting)
        for (int i = 0; i <= edited.text.size(); ++i)
            person.Key(Qt::Key_Backspace);
    else
        person.Type(QStringLiteral(" more"));
    ASSERT_TRUE(person.ClickPage(0, 400, float(c.pageHeight - 20)));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));

    const std::vector<BoxWord> after = boxWords(path);
    // The words, in order, none glued to or split from another.
    ASSERT_EQ(textsOf(after).join(u' ').toStdString(), expected.join(u' ').toStdString());
    const qsizetype editEnd = end + (c.deleting ? -1 : 1);
    for (qsizetype i = 0; i < qsizetype(after.size()); ++i) {
        const BoxWord& w = after[size_t(i)];
        // Before the edit nothing moved; after it, the paragraph's words stay on its lines and
        // the words below it stay where they were.
        const bool moved = i >= first && i < editEnd && i > at - (c.deleting ? 1 : 0);
        if (!moved) {
            const BoxWord& old = before[size_t(i < editEnd ? i : i - editEnd + end)];
            EXPECT_NEAR(w.x0, old.x0, 0.1) << w.text.toStdString();
            EXPECT_NEAR(w.y1, old.y1, 0.1) << w.text.toStdString();
        } else {
            bool onLine = false;
            for (const double y : lineY)
                onLine = onLine || std::abs(w.y1 - y) <= 0.1;
            EXPECT_TRUE(onLine) << w.text.toStdString() << " at " << w.y1;
        }
        // A word after another on its line keeps about a space's width from it (a justified
        // line's stretched).
        if (i > first && i < editEnd) {
            const BoxWord& p = after[size_t(i - 1)];
            const double size = w.y1 - w.y0;
            if (std::abs(p.y1 - w.y1) <= 0.1) {
                EXPECT_GT(w.x0 - p.x1, 0.2 * size)
                    << p.text.toStdString() << " " << w.text.toStdString();
                EXPECT_LT(w.x0 - p.x1, 1.6 * size)
                    << p.text.toStdString() << " " << w.text.toStdString();
            }
        }
    }
    // The paragraph is justified: every line but its last ends at the right margin again, the
    // re-flowed ones too, and the last line is not spread.
    const auto lineEnd = [](const std::vector<BoxWord>& words, qsizetype from, qsizetype to,
                             double y) {
        double x1 = 0;
        for (qsizetype i = from; i < to; ++i)
            if (std::abs(words[size_t(i)].y1 - y) <= 0.1)
                x1 = std::max(x1, words[size_t(i)].x1);
        return x1;
    };
    double margin = 0;
    for (size_t l = 0; l + 1 < lineY.size(); ++l)
        margin = std::max(margin, lineEnd(before, first, end, lineY[l]));
    for (size_t l = 0; l + 1 < lineY.size(); ++l)
        ASSERT_NEAR(lineEnd(before, first, end, lineY[l]), margin, 0.5) << "not justified";
    const double lastY = after[size_t(editEnd - 1)].y1;
    for (const double y : lineY) {
        const double x1 = lineEnd(after, first, editEnd, y);
        if (std::abs(y - lastY) <= 0.1)
            EXPECT_LT(x1, margin - 10) << "the last line is spread";
        else if (y < lastY)
            EXPECT_NEAR(x1, margin, 0.5) << "the line at " << y;
    }
    // The text keeps its own fonts: no stand-in font is written.
    for (const QString& font : fontsOf(path))
        EXPECT_TRUE(fontsBefore.contains(font)) << font.toStdString();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

INSTANTIATE_TEST_SUITE_P(Producers, ContentEditReflowJourney,
    ::testing::Values(ReflowCase {"pdfTeX", true, 792}, ReflowCase {"pdfTeX", false, 792},
        ReflowCase {"Ghostscript", true, 792}, ReflowCase {"Ghostscript", false, 792},
        ReflowCase {"cairo", true, 594}, ReflowCase {"cairo", false, 594},
        ReflowCase {"LibreOffice", true, 841.89}, ReflowCase {"LibreOffice", false, 841.89}),
    [](const ::testing::TestParamInfo<ReflowCase>& info) {
        return std::string(info.param.producer) + (info.param.deleting ? "Deleting" : "Typing");
    });

// Where two renders of a page differ (by more than anti-aliasing), in pixels; empty when alike.
QRect changedArea(const QImage& a, const QImage& b)
{
    QRect area;
    if (a.size() != b.size())
        return QRect(QPoint(0, 0), a.size().expandedTo(b.size()));
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40)
                area = area.united(QRect(x, y, 1, 1));
    return area;
}

// Each tool's 72 dpi render of the page now differs from its render before (`rendered`, in
// the tools' order) only within `allowed` (pixels, from the top left).
void expectChangedWithin(const QStringList& tools, const std::vector<QImage>& rendered,
    const QString& path, const QRect& allowed)
{
    for (int t = 0; t < tools.size(); ++t) {
        const QImage now = qx::test::renderWithOther(tools[t], path, 0, 72);
        ASSERT_FALSE(now.isNull() || rendered[size_t(t)].isNull()) << tools[t].toStdString();
        const QRect changed = changedArea(rendered[size_t(t)], now);
        EXPECT_TRUE(allowed.contains(changed))
            << tools[t].toStdString() << ": " << changed.x() << "," << changed.y() << " "
            << changed.width() << "x" << changed.height() << " changed, allowed " << allowed.x()
            << "," << allowed.y() << " " << allowed.width() << "x" << allowed.height();
    }
}

// A Letter title page written by Ghostscript, its fonts embedded as subsets of the letters
// shown: a title of Helvetica-Bold 24.88, a subtitle of Helvetica 17.28 and an author line of
// Helvetica 12, set from x 72 or centred on x 306; empty when Ghostscript is missing.
QString ghostscriptTitlePage(const QString& folder, bool centred)
{
    const QString in = folder + QStringLiteral("/title.ps");
    const QString out = folder + QStringLiteral("/title.pdf");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QByteArrayLiteral("%!PS\n<< /PageSize [612 792] >> setpagedevice\n/centred ") +
        (centred ? "true" : "false") +
        " def\n/line { /y exch def /size exch def /face exch def /text exch def\n"
        "  face findfont size scalefont setfont\n"
        "  centred { 306 text stringwidth pop 2 div sub } { 72 } ifelse y moveto text show } def\n"
        "(The Library Report) /Helvetica-Bold 24.88 700 line\n"
        "(A subtitle about the year) /Helvetica 17.28 670 line\n"
        "(Jane Doe) /Helvetica 12 640 line\nshowpage\n");
    f.close();
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty() ||
        QProcess::execute(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                QStringLiteral("-dPDFSETTINGS=/prepress"), QStringLiteral("-sOutputFile=") + out,
                in}) != 0)
        return {};
    return out;
}

// Opens `path`, and in Edit Text & Images double-clicks the word at (x, y) of the first page,
// types `text` over it, clicks at (awayX, awayY) and saves with Ctrl+S.
void typeOverWordAndSave(Journey& person, ProgramFixture& program, const QString& path, float x,
    float y, const QString& text, float awayX, float awayY)
{
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, x, y));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
    person.Type(text);
    ASSERT_TRUE(person.ClickPage(0, awayX, awayY));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
}

// The last word of a title replaced by a wider one with letters the title's subset lacks
// ("v", "w"): the title's line keeps its baseline and its left edge or its centre, the
// subtitle and the author line keep their places, and both other renderers see only the
// title's line change.
class ContentEditTitleJourney : public ContentEditJourney,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(ContentEditTitleJourney, AWordChangedInAGhostscriptTitleLeavesTheOtherLinesWhereTheyWere)
{
    const bool centred = GetParam();
    const QString path = ghostscriptTitlePage(program.Folder(), centred);
    ASSERT_FALSE(path.isEmpty()) << "Ghostscript is missing (scripts/setup.sh)";
    const std::vector<BoxWord> before = boxWords(path);
    const QStringList tools {QStringLiteral("pdftoppm"), QStringLiteral("mutool")};
    std::vector<QImage> rendered;
    for (const QString& tool : tools)
        rendered.push_back(qx::test::renderWithOther(tool, path, 0, 72));
    const QStringList texts = textsOf(before);
    const qsizetype at = texts.indexOf(QStringLiteral("Report"));
    ASSERT_EQ(at, 2) << texts.join(u' ').toStdString();
    const BoxWord edited = before[size_t(at)];

    const float x = float(edited.x0 + edited.x1) / 2;
    const float y = 792 - float(edited.y0 + edited.y1) / 2;
    ASSERT_NO_FATAL_FAILURE(
        typeOverWordAndSave(person, program, path, x, y, QStringLiteral("Review"), 500, 772));

    const std::vector<BoxWord> after = boxWords(path);
    QStringList expected = texts;
    expected[at] = QStringLiteral("Review");
    ASSERT_EQ(textsOf(after).join(u' ').toStdString(), expected.join(u' ').toStdString());
    // The title's line grows from its left edge, or from its centre by half its growth.
    const double growth =
        (after[size_t(at)].x1 - after[0].x0) - (before[size_t(at)].x1 - before[0].x0);
    const double moved = centred ? growth / 2 : 0;
    QRectF title;
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].y0, before[i].y0, 0.1) << after[i].text.toStdString();
        EXPECT_NEAR(after[i].y1, before[i].y1, 0.1) << after[i].text.toStdString();
        if (i <= size_t(at)) {
            title = title.united(
                QRectF(QPointF(before[i].x0, before[i].y0), QPointF(before[i].x1, before[i].y1)));
            title = title.united(
                QRectF(QPointF(after[i].x0, after[i].y0), QPointF(after[i].x1, after[i].y1)));
            if (i < size_t(at))
                EXPECT_NEAR(after[i].x0, before[i].x0 - moved, 0.1) << after[i].text.toStdString();
        } else {
            EXPECT_NEAR(after[i].x0, before[i].x0, 0.1) << after[i].text.toStdString();
        }
    }
    if (centred)
        EXPECT_NEAR(after[0].x0 + after[size_t(at)].x1, before[0].x0 + before[size_t(at)].x1, 0.2)
            << "the title is centred where it was";
    // At 72 dpi a pixel is a point: only the title's line (and a pixel of anti-aliasing
    // around it) changes.
    expectChangedWithin(tools, rendered, path, title.toAlignedRect().adjusted(-2, -2, 2, 2));
    expectReadElsewhere(path);
}

INSTANTIATE_TEST_SUITE_P(Titles, ContentEditTitleJourney, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) {
        return std::string(info.param ? "Centred" : "FromTheLeft");
    });

// The page's image objects' boxes (page space).
std::vector<qx::pdfcore::Rect> imageBoxes(IPDE_PEDocument* doc)
{
    std::vector<qx::pdfcore::Rect> boxes;
    const qx::pdfcore::PageObjectList list =
        qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 0);
    for (const auto& o : list.objects())
        if (o->type() == qx::pdfcore::PageObjectType::Image)
            boxes.push_back(o->bounds());
    return boxes;
}

TEST_F(ContentEditJourney, AnAddedImageStaysOnThePageAndAReplacedOneKeepsItsAspect)
{
    const QString path = person.WriteFile(QStringLiteral("images.pdf"), contentPdf());
    // A square picture of 300 x 300 px.
    QImage square(300, 300, QImage::Format_RGB32);
    square.fill(QColor(20, 40, 200));
    const QString picture = program.Folder() + QStringLiteral("/square.png");
    ASSERT_TRUE(square.save(picture));
    ASSERT_TRUE(person.Start({path}));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();

    // Placed by a click near the page's right edge: it is moved in, not cut off.
    program.Prompter().answerOpenFile({picture});
    ASSERT_TRUE(person.Click(QStringLiteral("Add Image")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 380, 390));
    person.Settle();
    std::vector<qx::pdfcore::Rect> boxes = imageBoxes(doc);
    ASSERT_EQ(boxes.size(), 3u);
    const qx::pdfcore::Rect added = boxes.back();
    EXPECT_GE(added.x0, -0.01f);
    EXPECT_GE(added.y0, -0.01f);
    EXPECT_LE(added.x1, 400.01f);
    EXPECT_LE(added.y1, 400.01f);
    EXPECT_NEAR(added.width(), added.height(), 0.1);
    EXPECT_GT(added.width(), 100);

    // The red 100 x 80 picture replaced by the square: 80 x 80, centred in the old frame.
    ASSERT_TRUE(person.ClickPage(0, 50, 210));
    person.Settle();
    program.Prompter().answerOpenFile({picture});
    bool shown = false;
    person.WhenMenuShown([&](QMenu* menu) {
        shown = true;
        EXPECT_TRUE(person.ClickOn(person.FindIn(menu, QStringLiteral("Replace Image"))));
    });
    ASSERT_TRUE(person.ClickPage(0, 50, 210, Qt::RightButton));
    person.Settle();
    ASSERT_TRUE(shown);
    boxes = imageBoxes(doc);
    ASSERT_EQ(boxes.size(), 3u);
    const qx::pdfcore::Rect replaced = boxes.front();
    EXPECT_NEAR(replaced.x0, 50, 0.1);
    EXPECT_NEAR(replaced.x1, 130, 0.1);
    EXPECT_NEAR(replaced.y0, 200, 0.1);
    EXPECT_NEAR(replaced.y1, 280, 0.1);

    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    expectReadElsewhere(path);
}

// pdfTeX's way with ragged lines: Courier 10, each line one TJ set flush right against x 372
// (`right`) or centred on x 222, words 6 pt apart.
QByteArray texAlignedPage(bool right)
{
    const std::vector<QStringList> lines = wrapped(40);
    std::string content = "BT /F1 10 Tf 1 0 0 1 72 710 Tm [(Heading)-1000(above)]TJ ET\n";
    for (size_t l = 0; l < lines.size(); ++l) {
        const double width = double(lines[l].join(u' ').size()) * 6;
        const double x = right ? 372 - width : 222 - width / 2;
        content += "BT /F1 10 Tf 1 0 0 1 " + std::to_string(x) + " " +
            std::to_string(680 - 12 * int(l)) + " Tm [";
        for (int i = 0; i < lines[l].size(); ++i)
            content +=
                (i ? std::string("-600") : std::string()) + "(" + lines[l][i].toStdString() + ")";
        content += "]TJ ET\n";
    }
    return courierPage(content);
}

// A letter typed into a word of a right-aligned or centred paragraph: the line grows from its
// right edge or its centre, the words keep their order and every other line stays.
class ContentEditAlignedJourney : public ContentEditJourney,
                                  public ::testing::WithParamInterface<bool> {};

TEST_P(ContentEditAlignedJourney, TheLineGrowsFromItsEdgeAndTheOthersStay)
{
    const bool right = GetParam();
    {
        const QString path =
            person.WriteFile(right ? QStringLiteral("right.pdf") : QStringLiteral("centred.pdf"),
                texAlignedPage(right));
        const std::vector<BoxWord> before = boxWords(path);
        // The fifth word of the paragraph's first line ("books").
        const qsizetype at = 6;
        ASSERT_EQ(before[size_t(at)].text, QStringLiteral("books"));
        const BoxWord edited = before[size_t(at)];
        ASSERT_TRUE(person.Start({path}));
        ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
        person.Settle();
        ASSERT_TRUE(
            person.ClickPage(0, float(edited.x1 - 1), float(792 - (edited.y0 + edited.y1) / 2)));
        person.Type(QStringLiteral("s"));
        ASSERT_TRUE(person.ClickPage(0, 400, 772));
        person.Settle();
        person.Key(Qt::Key_S, Qt::ControlModifier);
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));

        const std::vector<BoxWord> after = boxWords(path);
        QStringList expected = textsOf(before);
        expected[at] = QStringLiteral("bookss");
        ASSERT_EQ(textsOf(after).join(u' ').toStdString(), expected.join(u' ').toStdString());
        for (size_t i = 0; i < after.size(); ++i) {
            const bool firstLine = std::abs(before[i].y1 - edited.y1) < 0.1;
            // On the edited line: right-aligned, the words up to the edit move one letter to
            // the left; centred, those move half a letter left and the others half right.
            double moved = 0;
            if (firstLine && before[i].text != QStringLiteral("Heading") &&
                before[i].text != QStringLiteral("above"))
                moved = right ? (qsizetype(i) <= at ? -6 : 0) : (qsizetype(i) <= at ? -3 : 3);
            EXPECT_NEAR(after[i].x0, before[i].x0 + moved, 0.1) << after[i].text.toStdString();
            EXPECT_NEAR(after[i].y1, before[i].y1, 0.1) << after[i].text.toStdString();
        }
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ContentEditAlignedJourney, ::testing::Values(true, false),
    [](const ::testing::TestParamInfo<bool>& info) {
        return std::string(info.param ? "RightAligned" : "Centred");
    });

TEST_F(ContentEditJourney, ADoubleClickedWordIsReplacedWithoutItsCommaInTheRunsFont)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString path = libreOfficeLetter(program.Folder());
    ASSERT_FALSE(path.isEmpty()) << "LibreOffice wrote no letter";
    const std::vector<BoxWord> before = boxWords(path);
    ASSERT_GT(before.size(), 2u);
    ASSERT_EQ(before[1].text, QStringLiteral("reader,"));
    const float height = 841.89f;
    const BoxWord& word = before[1];
    const float x = float(word.x0 + word.x1) / 2;
    const float y = height - float(word.y0 + word.y1) / 2;
    ASSERT_NO_FATAL_FAILURE(typeOverWordAndSave(
        person, program, path, x, y, QStringLiteral("friend"), 400, height - 200));
    QStringList texts = textsOf(boxWords(path));
    EXPECT_EQ(texts.join(u' ').toStdString(),
        textsOf(before)
            .join(u' ')
            .replace(QStringLiteral("reader,"), QStringLiteral("friend,"))
            .toStdString());
    for (const QString& font : fontsOf(path))
        EXPECT_TRUE(font.startsWith(QStringLiteral("DejaVuSerif"))) << font.toStdString();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

TEST_F(ContentEditJourney, AWordReplacedInABoldOrItalicRunKeepsTheRunsFamilyAndStyle)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    // Letters the runs do not have ("q", "x", "z"), so that the installed faces serve them.
    const QString path = officePdf(program.Folder(), QStringLiteral("runs"),
        QStringLiteral("<html><body style=\"font-family:'DejaVu Serif';font-size:12pt\"><p>Plain "
                       "words <b>bold words here</b> and <i>italic words here</i> end.</p>"
                       "</body></html>"));
    ASSERT_FALSE(path.isEmpty()) << "LibreOffice wrote no file";
    const QStringList fontsBefore = fontsOf(path);
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    const float height = 841.89f;
    std::vector<BoxWord> words = boxWords(path);
    QStringList expected = textsOf(words);
    // The second "words" (bold), then the third (italic).
    int replaced = 0;
    for (qsizetype i = 2; i < qsizetype(words.size()) && replaced < 2; ++i) {
        if (words[size_t(i)].text != QStringLiteral("words"))
            continue;
        const BoxWord& word = words[size_t(i)];
        const float x = float(word.x0 + word.x1) / 2;
        const float y = height - float(word.y0 + word.y1) / 2;
        ASSERT_TRUE(person.ClickPage(0, x, y));
        ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
        person.Type(QStringLiteral("quiz"));
        ASSERT_TRUE(person.ClickPage(0, 400, height - 300));
        person.Settle();
        expected[i] = QStringLiteral("quiz");
        ++replaced;
    }
    ASSERT_EQ(replaced, 2);
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    EXPECT_EQ(textsOf(boxWords(path)).join(u' ').toStdString(), expected.join(u' ').toStdString());
    // Each run's family and style: DejaVu Serif, its Bold and its Italic, all embedded.
    const QStringList fonts = fontsOf(path);
    for (const QString& font : fonts)
        EXPECT_TRUE(font.startsWith(QStringLiteral("DejaVuSerif"))) << font.toStdString();
    for (const QString& font : fontsBefore)
        EXPECT_TRUE(fonts.contains(font)) << font.toStdString();
    QProcess list;
    list.start(QStringLiteral("pdffonts"), {path});
    list.waitForFinished(30000);
    for (const QString& row : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n').mid(2))
        if (!row.trimmed().isEmpty())
            EXPECT_TRUE(row.contains(QStringLiteral(" yes yes "))) << row.toStdString();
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

// Each font pdffonts lists in the file (name without a subset tag) with its "emb" column.
std::vector<std::pair<QString, bool>> fontEmbedding(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdffonts"), {path});
    if (!tool.waitForFinished(30000))
        return {};
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    if (lines.size() < 2)
        return {};
    // The columns are where the dashes of the second line stand.
    const QString header = lines[0];
    const QString dashes = lines[1];
    const qsizetype embAt = header.indexOf(QStringLiteral("emb"));
    std::vector<std::pair<QString, bool>> fonts;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty() || embAt < 0 || line.size() <= embAt)
            continue;
        const QString name = line.left(dashes.indexOf(u' ')).trimmed().section(u'+', -1);
        fonts.emplace_back(name, line.mid(embAt, 3) == QStringLiteral("yes"));
    }
    return fonts;
}

TEST_F(ContentEditJourney, AddedTextIsWrittenInAnEmbeddedFont)
{
    const QString path = person.WriteFile(QStringLiteral("added.pdf"), contentPdf());
    ASSERT_TRUE(person.Start({path}));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.Click(QStringLiteral("Add Text")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 60, 372));
    person.Settle();
    person.Type(QStringLiteral("Added words here"));
    ASSERT_TRUE(person.ClickPage(0, 330, 300));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));

    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Added words here"))) << text.toStdString();
    // The page's own Times-Roman stays as it was; every font the edit wrote is embedded.
    const auto fonts = fontEmbedding(path);
    int written = 0;
    for (const auto& [name, embedded] : fonts) {
        if (name == QStringLiteral("Times-Roman"))
            continue;
        ++written;
        EXPECT_TRUE(embedded) << name.toStdString();
    }
    EXPECT_GE(written, 1);
    expectReadElsewhere(path);
}

TEST_F(ContentEditJourney, APdfALetterStaysPdfAWithTheAddedTextsFontEmbedded)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString path = officePdf(program.Folder(), QStringLiteral("pdfa"),
        QStringLiteral("<html><body><p style=\"font-family:'DejaVu Serif';font-size:12pt\">Dear "
                       "reader, this letter is PDF/A.</p></body></html>"),
        QStringLiteral(
            "pdf:writer_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"2\"}}"));
    ASSERT_FALSE(path.isEmpty()) << "LibreOffice wrote no letter";
    auto claim = [&] {
        const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
        const QByteArray xmp = opened.ok() ? qx::pdfcore::xmpMetadata(opened.document) : "";
        return xmp.contains("<pdfaid:part>2</pdfaid:part>") &&
            xmp.contains("<pdfaid:conformance>B</pdfaid:conformance>");
    };
    ASSERT_TRUE(claim());
    ASSERT_TRUE(person.Start({path}));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.Click(QStringLiteral("Add Text")));
    person.Settle();
    const float top = 841.89f;
    ASSERT_TRUE(person.ClickPage(0, 100, top - 120));
    person.Settle();
    person.Type(QStringLiteral("Added later"));
    ASSERT_TRUE(person.ClickPage(0, 400, top - 200));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));

    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Added later"))) << text.toStdString();
    // The claim stays true: every font of the file is embedded and the XMP keeps it.
    const auto fonts = fontEmbedding(path);
    EXPECT_GE(fonts.size(), 2u);
    for (const auto& [name, embedded] : fonts)
        EXPECT_TRUE(embedded) << name.toStdString();
    EXPECT_TRUE(claim());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

TEST_F(ContentEditJourney, AClaimedPdfAWithAFontNotEmbeddedLosesTheClaimAndThePersonIsTold)
{
    // The page of contentPdf() under an XMP packet that claims PDF/A-2B: its Times-Roman has
    // no program.
    const std::string xmp =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
        "xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>2</"
        "pdfaid:part><pdfaid:conformance>B</pdfaid:conformance></rdf:Description><rdf:Description "
        "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>application/pdf"
        "</dc:format></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const std::string content = "BT /F1 14 Tf 40 340 Td (Body line one of the text) Tj ET\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" +
            xmp + "\nendstream",
    };
    const QString path =
        person.WriteFile(QStringLiteral("claimed.pdf"), qx::test::pdfFromObjects(objects));
    auto metadata = [&] {
        const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
        return opened.ok() ? qx::pdfcore::xmpMetadata(opened.document) : QByteArray();
    };
    ASSERT_TRUE(metadata().contains("<pdfaid:part>2</pdfaid:part>"));
    ASSERT_TRUE(person.Start({path}));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    const QString told = QStringLiteral(
        "This document now has fonts that are not embedded, so it no longer conforms to PDF/A; "
        "the PDF/A identification was removed from its metadata.");
    auto toldTimes = [&] {
        int n = 0;
        for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
            n += r.text == told;
        return n;
    };
    // Text added and saved twice: told once.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(person.Click(QStringLiteral("Add Text")));
        person.Settle();
        ASSERT_TRUE(person.ClickPage(0, 60, 375.f - 16 * round));
        person.Settle();
        person.Type(QStringLiteral("More"));
        ASSERT_TRUE(person.ClickPage(0, 330, 300));
        person.Settle();
        person.Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
        EXPECT_EQ(toldTimes(), 1);
    }
    const QByteArray kept = metadata();
    EXPECT_FALSE(kept.contains("pdfaid:part")) << kept.toStdString();
    EXPECT_FALSE(kept.contains("pdfaid:conformance")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("<dc:format>application/pdf</dc:format>")) << kept.toStdString();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

// A page pango-view writes of the text in the font, `width` points wide (pango shapes "ffi",
// "ff", "fi" and "fl" as ligatures, each a glyph of its CID font that ToUnicode maps to its
// letters); empty when pango-view is missing.
QString pangoPage(
    const QString& folder, const QString& name, const QString& font, const QString& text, int width)
{
    const QString out = folder + u'/' + name + QStringLiteral(".pdf");
    if (QStandardPaths::findExecutable(QStringLiteral("pango-view")).isEmpty() ||
        QProcess::execute(QStringLiteral("pango-view"),
            {QStringLiteral("--no-display"), QStringLiteral("--font=") + font,
                QStringLiteral("--width=%1").arg(width), QStringLiteral("--margin=20"),
                QStringLiteral("--text=") + text, QStringLiteral("--output=") + out}) != 0)
        return {};
    return out;
}

// The height of the file's first page.
double pageHeightOf(const QString& path)
{
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.ok())
        return 0;
    const qx::pdfcore::Object box = qx::pdfcore::pageDictionary(opened.document, 0).get("MediaBox");
    return box.at(3).toReal() - box.at(1).toReal();
}

// A word typed into a cairo paragraph whose words have f-ligatures, the edit ended and undone
// step by step: the page reads as it did, its ligatures' letters too.
TEST_F(ContentEditJourney, AnUndoneEditLeavesTheLigaturesTextAsItWas)
{
    const QString path = pangoPage(program.Folder(), QStringLiteral("ligatures"),
        QStringLiteral("DejaVu Serif 12"),
        QStringLiteral("The office staff find it difficult to file the final figures on time.\n\n"
                       "A second paragraph follows."),
        300);
    ASSERT_FALSE(path.isEmpty()) << "pango-view is missing (scripts/setup.sh)";
    const QString original = pdfText(path);
    ASSERT_TRUE(original.contains(QStringLiteral("office staff find it difficult")))
        << original.toStdString();
    const double height = pageHeightOf(path);
    const std::vector<BoxWord> words = boxWords(path);
    const auto staff = std::find_if(words.begin(), words.end(),
        [](const BoxWord& w) { return w.text == QStringLiteral("staff"); });
    ASSERT_NE(staff, words.end());

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(
        person.ClickPage(0, float(staff->x1 - 1), float(height - (staff->y0 + staff->y1) / 2)));
    person.Type(QStringLiteral(" more"));
    ASSERT_TRUE(person.ClickPage(0, 5, float(height - 5)));
    person.Settle();
    ASSERT_GT(qx::test::undoStepCount(program.Host(), doc), 0);
    for (int i = 0; i < 10 && qx::test::undoStepCount(program.Host(), doc) > 0; ++i) {
        person.Key(Qt::Key_Z, Qt::ControlModifier);
        person.Settle();
    }
    EXPECT_EQ(qx::test::undoStepCount(program.Host(), doc), 0);
    const QString copy = program.Folder() + QStringLiteral("/undone.pdf");
    program.Prompter().answerSaveFile(copy);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    person.Settle();
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(pdfText(copy).toStdString(), original.toStdString());
    for (const auto& [font, embedded] : fontEmbedding(copy))
        EXPECT_TRUE(embedded) << font.toStdString();
}

// The text `mutool draw -F txt` reads of the file, its white space simplified.
QString mutoolText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("mutool"),
        {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
            QStringLiteral("-o"), QStringLiteral("-"), path});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Whether the text holds a Latin ligature character (U+FB00 to U+FB06).
bool hasLigatureCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06; });
}

struct LigatureCase {
    const char* name;
    const char* word;   // the word edited
    const char* typed;  // typed after it, or in its place (`replace`); null: Bold
    bool replace;
    const char* expected;  // the paragraph as read after the edit
};

class ContentEditLigatureJourney : public ContentEditJourney,
                                   public ::testing::WithParamInterface<LigatureCase> {};

// An edit in a cairo paragraph whose words have "ff", "fi" and "fl" ligatures: the page
// as saved reads the ligatures as their letters in pdftotext and mutool, the program's find
// finds them, and undo and redo read as before and after.
TEST_P(ContentEditLigatureJourney, AnEditedParagraphsLigaturesReadAsTheirLetters)
{
    const LigatureCase c = GetParam();
    const QString text = QStringLiteral(
        "The office staff find it difficult to file a flat fee and the final figures on time.");
    const QString path =
        pangoPage(program.Folder(), QStringLiteral("ligatures"), QStringLiteral("DejaVu Serif 12"),
            text + QStringLiteral("\n\nA second paragraph follows."), 300);
    ASSERT_FALSE(path.isEmpty()) << "pango-view is missing (scripts/setup.sh)";
    const QString original = pdfText(path);
    ASSERT_TRUE(original.startsWith(text)) << original.toStdString();
    const double height = pageHeightOf(path);
    const std::vector<BoxWord> words = boxWords(path);
    const auto word = std::find_if(words.begin(), words.end(),
        [&](const BoxWord& w) { return w.text == QString::fromLatin1(c.word); });
    ASSERT_NE(word, words.end());
    const float y = float(height - (word->y0 + word->y1) / 2);

    ASSERT_TRUE(person.Start({path}));
    if (c.typed)
        ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    else
        ASSERT_TRUE(person.ChooseMenu({QStringLiteral("View"), QStringLiteral("Edit Tools"),
            QStringLiteral("Content Editing")}));
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    if (c.typed && !c.replace) {
        ASSERT_TRUE(person.ClickPage(0, float(word->x1 - 0.5), y));
    } else {
        const float x = float(word->x0 + word->x1) / 2;
        ASSERT_TRUE(person.ClickPage(0, x, y));
        ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
        person.Settle();
    }
    if (c.typed) {
        person.Type(QString::fromLatin1(c.typed));
    } else {
        ASSERT_TRUE(person.Hover(QStringLiteral("Bold")));
        ASSERT_TRUE(person.Click(QStringLiteral("Bold")));
    }
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 5, float(height - 5)));
    person.Settle();
    ASSERT_TRUE(doc->IsModified()) << "the edit changed nothing";
    const QString edited =
        QString::fromLatin1(c.expected) + QStringLiteral(" A second paragraph follows.");
    const QString copy = program.Folder() + QStringLiteral("/edited.pdf");
    program.Prompter().answerSaveFile(copy);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    person.Settle();
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(pdfText(copy).toStdString(), edited.toStdString());
    if (!c.typed) {
        // Bold in a bold face, or drawn bold in the run's own.
        const qx::pdfcore::OpenResult saved = qx::pdfcore::Document::open(copy);
        ASSERT_TRUE(saved.ok());
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(saved.document, 0);
        EXPECT_TRUE(std::any_of(list.objects().begin(), list.objects().end(), [](const auto& o) {
            if (o->type() != qx::pdfcore::PageObjectType::Text)
                return false;
            const auto& t = static_cast<const qx::pdfcore::TextObject&>(*o);
            return t.text.renderMode == 2 ||
                (t.text.font && t.text.font->baseFont().find("Bold") != std::string::npos);
        })) << "nothing bold";
    }
    EXPECT_FALSE(hasLigatureCharacter(mutoolText(copy))) << mutoolText(copy).toStdString();
    EXPECT_TRUE(mutoolText(copy).contains(QStringLiteral("office staff")))
        << mutoolText(copy).toStdString();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    // Undone, the page reads as it did; redone, as the edit left it.
    for (int i = 0; i < 10 && qx::test::undoStepCount(program.Host(), doc) > 0; ++i) {
        person.Key(Qt::Key_Z, Qt::ControlModifier);
        person.Settle();
    }
    const QString undone = program.Folder() + QStringLiteral("/undone.pdf");
    program.Prompter().answerSaveFile(undone);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    person.Settle();
    EXPECT_EQ(pdfText(undone).toStdString(), original.toStdString());
    for (int i = 0; i < 10; ++i) {
        person.Key(Qt::Key_Y, Qt::ControlModifier);
        person.Settle();
    }
    const QString redone = program.Folder() + QStringLiteral("/redone.pdf");
    program.Prompter().answerSaveFile(redone);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    person.Settle();
    EXPECT_EQ(pdfText(redone).toStdString(), edited.toStdString());

    // The find box finds a word whose "ff" is drawn as one glyph, in the document and in the
    // saved file opened again.
    ASSERT_TRUE(person.Click(QStringLiteral("Hand tool")));
    auto find = [&](IPDE_PEDocument* in, const QString& word) {
        ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(5, 5)));
        person.Key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(person.HasFocus(QStringLiteral("Find")));
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(word);
        person.Key(Qt::Key_Return);
        ASSERT_TRUE(person.WaitUntil([in] { return !in->IsSearchRunning(); }));
        person.Settle();
        IReader_TextSelectTool* tool = in->GetTextSelectTool();
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetSelectedText().trimmed(), word);
    };
    find(doc, QStringLiteral("difficult"));
    const QString again = program.Folder() + QStringLiteral("/again.pdf");
    ASSERT_TRUE(QFile::copy(copy, again));
    program.Prompter().answerOpenFile({again});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    IPDE_PEDocument* reopened = nullptr;
    ASSERT_TRUE(person.WaitUntil([&] {
        reopened = program.Host()->GetActiveDocument();
        return reopened && reopened != doc;
    }));
    person.Settle();
    find(reopened, QStringLiteral("office"));
    for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
        EXPECT_NE(r.text, QStringLiteral("Not Found"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentEditLigatureJourney,
    ::testing::Values(LigatureCase {"AnotherWordTyped", "staff", " more", false,
                          "The office staff more find it difficult to file a flat fee and the "
                          "final figures on time."},
        LigatureCase {"ALigatureWordTyped", "time.", "office", true,
            "The office staff find it difficult to file a flat fee and the final figures on "
            "office."},
        LigatureCase {"BoldOnALigatureWord", "difficult", nullptr, false,
            "The office staff find it difficult to file a flat fee and the final figures on "
            "time."}),
    [](const ::testing::TestParamInfo<LigatureCase>& info) {
        return std::string(info.param.name);
    });

// A page pdfTeX sets of the LaTeX body in Computer Modern 10 on a 7 cm measure (it breaks
// "fig-/ures" with a hyphen), 11 x 10 cm; empty when pdflatex is missing.
QString texNarrowPage(const QString& folder, const QString& body)
{
    const QString tex = folder + QStringLiteral("/narrow.tex");
    QFile f(tex);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QStringLiteral("\\documentclass{article}\n\\pdfpagewidth=11cm \\pdfpageheight=10cm\n"
                           "\\hoffset=-1in \\voffset=-1in \\oddsidemargin=2cm \\topmargin=1cm\n"
                           "\\headheight=0pt \\headsep=0pt \\textwidth=7cm \\textheight=8cm\n"
                           "\\pagestyle{empty}\n\\begin{document}\n%1\n\\end{document}\n")
                .arg(body)
                .toUtf8());
    f.close();
    QProcess latex;
    latex.setWorkingDirectory(folder);
    latex.start(QStringLiteral("pdflatex"),
        {QStringLiteral("-interaction=nonstopmode"), QStringLiteral("narrow.tex")});
    if (!latex.waitForFinished(120000) || latex.exitCode() != 0)
        return {};
    return folder + QStringLiteral("/narrow.pdf");
}

// Each font pdffonts lists (name without a subset tag) with its "uni" column.
std::vector<std::pair<QString, bool>> fontUnicode(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdffonts"), {path});
    if (!tool.waitForFinished(30000))
        return {};
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    if (lines.size() < 2)
        return {};
    const qsizetype uniAt = lines[0].indexOf(QStringLiteral("uni"));
    std::vector<std::pair<QString, bool>> fonts;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty() || uniAt < 0 || line.size() <= uniAt)
            continue;
        fonts.emplace_back(line.section(u' ', 0, 0).section(u'+', -1),
            line.mid(uniAt, 3) == QStringLiteral("yes"));
    }
    return fonts;
}

// The lines of a paragraph read as one text, a hyphen that breaks a word at a line end joined
// and ligatures as their letters.
QString joinedText(const QStringList& words)
{
    return words.join(u' ')
        .replace(QStringLiteral("- "), QString())
        .normalized(QString::NormalizationForm_KC);
}

// No two of the words are drawn on one another (by more than half a point each way).
void expectNoWordsOverlap(const std::vector<BoxWord>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
            const BoxWord& a = words[i];
            const BoxWord& b = words[j];
            const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
            const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            EXPECT_FALSE(w > 0.5 && h > 0.5)
                << a.text.toStdString() << " and " << b.text.toStdString() << " overlap";
        }
}

// An edited page as pdftotext -bbox reads it, judged: the words are the expected ones (a word
// broken at a line end read joined), no two are drawn on one another, a word ending in a hyphen
// ends its line, the words from `keptFrom`
// on (the text below the paragraph) stay within 0.1 pt, and every font the edit added has
// ToUnicode.
void judgeEditedPage(const QString& before, const QString& after, const QStringList& expected,
    const QString& keptFrom)
{
    const std::vector<BoxWord> old = boxWords(before);
    const std::vector<BoxWord> now = boxWords(after);
    // Hyphens joined, ligatures as they are read.
    auto joined = [](const QStringList& words) {
        return words.join(u' ').replace(QStringLiteral("- "), QString()).toStdString();
    };
    ASSERT_EQ(joined(textsOf(now)), joined(expected));
    expectNoWordsOverlap(now);
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i].text.endsWith(u'-') && i + 1 < now.size())
            EXPECT_GT(std::abs(now[i + 1].y1 - now[i].y1), 1)
                << now[i].text.toStdString() << " is followed on its line";
    }
    const qsizetype oldAt = textsOf(old).indexOf(keptFrom);
    const qsizetype nowAt = textsOf(now).indexOf(keptFrom);
    ASSERT_GE(oldAt, 0);
    ASSERT_GE(nowAt, 0);
    for (qsizetype k = 0; oldAt + k < qsizetype(old.size()); ++k) {
        const BoxWord& a = old[size_t(oldAt + k)];
        const BoxWord& b = now[size_t(nowAt + k)];
        EXPECT_NEAR(a.x0, b.x0, 0.1) << b.text.toStdString();
        EXPECT_NEAR(a.y1, b.y1, 0.1) << b.text.toStdString();
    }
    const auto fontsBefore = fontUnicode(before);
    for (const auto& [font, unicode] : fontUnicode(after)) {
        const bool known = std::any_of(
            fontsBefore.begin(), fontsBefore.end(), [&](const auto& f) { return f.first == font; });
        EXPECT_TRUE(known || unicode) << font.toStdString() << " added without ToUnicode";
    }
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), after}), 0);
}

struct TexEditCase {
    const char* word;
    const char* replacement;  // empty: the word is deleted
};

class ContentEditTexJourney : public ContentEditJourney,
                              public ::testing::WithParamInterface<TexEditCase> {};

// On a pdfTeX page of a narrow measure a word replaced by a shorter one, by a longer one (the
// ligature of "office" replaced: its line no longer fits), or deleted from the line that TeX
// ended with a hyphen, re-flows the paragraph in its box, in the lines it had: the hyphenated word
// stays broken where TeX broke it (never "fig- ures" inside a line), nothing is drawn over the
// paragraph below, and no font without ToUnicode is added.
TEST_P(ContentEditTexJourney, AnEditInAHyphenatedParagraphOverprintsNothing)
{
    const TexEditCase c = GetParam();
    const QString path = texNarrowPage(program.Folder(),
        QStringLiteral("The office keeps the libraries with their figures unquestionably and the "
                       "department shall be told that the delay and the fine are waived for as "
                       "long as the libraries with copies agree to lend them again next spring "
                       "when the reading room opens, whatever the responsibilities.\n\n"
                       "A second paragraph follows."));
    ASSERT_FALSE(path.isEmpty()) << "pdflatex is missing (scripts/setup.sh)";
    const QString original = program.Folder() + QStringLiteral("/original.pdf");
    ASSERT_TRUE(QFile::copy(path, original));
    const std::vector<BoxWord> words = boxWords(path);
    const QStringList texts = textsOf(words);
    ASSERT_TRUE(texts.contains(QStringLiteral("fig-"))) << texts.join(u' ').toStdString();
    const qsizetype at = texts.indexOf(QString::fromLatin1(c.word));
    ASSERT_GE(at, 0);
    const double height = pageHeightOf(path);
    const BoxWord& word = words[size_t(at)];
    const float x = float(word.x0 + word.x1) / 2;
    const float y = float(height - (word.y0 + word.y1) / 2);

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, x, y));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
    QStringList expected = texts;
    if (*c.replacement) {
        person.Type(QString::fromLatin1(c.replacement));
        expected[at] = QString::fromLatin1(c.replacement);
    } else {
        person.Key(Qt::Key_Backspace);
        person.Key(Qt::Key_Backspace);
        expected.removeAt(at);
    }
    ASSERT_TRUE(person.ClickPage(0, 5, float(height - 5)));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    judgeEditedPage(original, path, expected, QStringLiteral("A"));
    // The word spaces of the re-flowed lines are TeX's own moves: no font comes for them.
    if (!*c.replacement)
        for (const QString& font : fontsOf(path))
            EXPECT_TRUE(fontsOf(original).contains(font)) << font.toStdString() << " added";
}

INSTANTIATE_TEST_SUITE_P(Edits, ContentEditTexJourney,
    ::testing::Values(TexEditCase {"department", "bureau"}, TexEditCase {"keeps", ""},
        TexEditCase {"office", "bureau"}),
    [](const ::testing::TestParamInfo<TexEditCase>& info) {
        if (!*info.param.replacement)
            return std::string("Deleting");
        return std::string("Replacing") +
            (info.param.word == std::string("office") ? "ALigature" : "");
    });

// Each glyph `mutool trace` lists on the file's first page: its character and the font (without
// its subset tag) it is drawn in.
std::vector<std::pair<QString, QString>> tracedGlyphs(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("mutool"), {QStringLiteral("trace"), path, QStringLiteral("1")});
    if (!tool.waitForFinished(60000))
        return {};
    std::vector<std::pair<QString, QString>> glyphs;
    QString font;
    static const QRegularExpression span(QStringLiteral("<span font=\"([^\"]*)\""));
    static const QRegularExpression glyph(QStringLiteral("<g unicode=\"([^\"]*)\""));
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n')) {
        if (const QRegularExpressionMatch m = span.match(line); m.hasMatch())
            font = m.captured(1).section(u'+', -1);
        else if (const QRegularExpressionMatch g = glyph.match(line); g.hasMatch())
            glyphs.emplace_back(g.captured(1), font);
    }
    return glyphs;
}

// On a justified pdfTeX paragraph whose lines end "unques-/tionably" and "re-/sponsibilities.",
// a word made longer re-flows the paragraph: a word the re-flow moves off a line end is written
// joined ("unquestionably" read whole), a word that comes to a line end breaks only where TeX
// broke it, with its hyphen, and never inside a line; each line but the last reaches the
// margin; no two words are drawn on one another. The page's Computer Modern subset lacks "v":
// the typed "administrative office" is set in CMR10 but for the "v", which comes from Latin
// Modern (the Computer Modern face; a serif where Latin Modern is not installed), embedded with
// ToUnicode; the letters after it go back to CMR10.
TEST_F(ContentEditJourney, AReflowedTexParagraphJoinsTheWordsItMovesOffALineEnd)
{
    const QString path = texNarrowPage(program.Folder(),
        QStringLiteral("The office staff found it difficult to file the final figures of the "
                       "libraries with the unquestionably strict auditors and their many "
                       "responsibilities.\n\nA second paragraph follows here."));
    ASSERT_FALSE(path.isEmpty()) << "pdflatex is missing (scripts/setup.sh)";
    for (const auto& [ch, font] : tracedGlyphs(path))
        ASSERT_NE(ch, QStringLiteral("v")) << "the page's subset must lack the letter v";
    const std::vector<BoxWord> words = boxWords(path);
    const QStringList texts = textsOf(words);
    ASSERT_TRUE(texts.contains(QStringLiteral("unques-"))) << texts.join(u' ').toStdString();
    const qsizetype at = texts.indexOf(QStringLiteral("office"));
    const qsizetype below = texts.indexOf(QStringLiteral("A"));
    ASSERT_GE(at, 0);
    ASSERT_GT(below, at);
    double margin = 0;
    for (qsizetype i = 0; i < below; ++i)
        margin = std::max(margin, words[size_t(i)].x1);
    const double height = pageHeightOf(path);
    const BoxWord& word = words[size_t(at)];
    const float x = float(word.x0 + word.x1) / 2;
    const float y = float(height - (word.y0 + word.y1) / 2);

    ASSERT_NO_FATAL_FAILURE(typeOverWordAndSave(person, program, path, x, y,
        QStringLiteral("administrative office"), 5, float(height - 5)));

    const std::vector<BoxWord> now = boxWords(path);
    const QStringList nowTexts = textsOf(now);
    const qsizetype nowBelow = nowTexts.indexOf(QStringLiteral("A"));
    ASSERT_GT(nowBelow, 0) << nowTexts.join(u' ').toStdString();
    QStringList expected = texts.mid(0, below);
    expected[at] = QStringLiteral("administrative office");
    EXPECT_EQ(
        joinedText(nowTexts.mid(0, nowBelow)).toStdString(), joinedText(expected).toStdString());
    // The paragraph's lines: the last word of each, by line.
    std::vector<size_t> lineEnds;
    for (size_t i = 0; i < size_t(nowBelow); ++i) {
        const bool last = i + 1 == size_t(nowBelow) || std::abs(now[i + 1].y1 - now[i].y1) > 1;
        if (last)
            lineEnds.push_back(i);
        else
            EXPECT_FALSE(now[i].text.endsWith(u'-'))
                << now[i].text.toStdString() << " is followed on its line";
    }
    ASSERT_GE(lineEnds.size(), 2u);
    if (!nowTexts.contains(QStringLiteral("unques-")))
        EXPECT_TRUE(nowTexts.contains(QStringLiteral("unquestionably")))
            << nowTexts.join(u' ').toStdString();
    for (size_t l = 0; l + 1 < lineEnds.size(); ++l)
        EXPECT_NEAR(now[lineEnds[l]].x1, margin, 0.5)
            << now[lineEnds[l]].text.toStdString() << " in " << nowTexts.join(u' ').toStdString();
    EXPECT_LT(now[lineEnds.back()].x1, margin - 5) << "the last line is spread";
    for (size_t i = 0; i < now.size(); ++i) {
        for (size_t j = i + 1; j < now.size(); ++j) {
            const double w = std::min(now[i].x1, now[j].x1) - std::max(now[i].x0, now[j].x0);
            const double h = std::min(now[i].y1, now[j].y1) - std::max(now[i].y0, now[j].y0);
            EXPECT_FALSE(w > 0.5 && h > 0.5)
                << now[i].text.toStdString() << " and " << now[j].text.toStdString() << " overlap";
        }
    }
    // One font is added, for the "v": a Latin Modern or serif face with ToUnicode.
    QProcess pdffonts;
    pdffonts.start(QStringLiteral("pdffonts"), {path});
    ASSERT_TRUE(pdffonts.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(pdffonts.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 2);
    // The name may hold blanks ("Latin Modern Roman 10 Regular"): it ends where "type" begins.
    const qsizetype typeAt = lines[0].indexOf(QStringLiteral("type"));
    const qsizetype uniAt = lines[0].indexOf(QStringLiteral("uni"));
    std::vector<std::pair<QString, bool>> fonts;
    for (qsizetype i = 2; i < lines.size(); ++i)
        if (lines[i].size() > uniAt)
            fonts.emplace_back(lines[i].left(typeAt).trimmed().section(u'+', -1),
                lines[i].mid(uniAt, 3) == QStringLiteral("yes"));
    QStringList added;
    for (const auto& [font, unicode] : fonts) {
        if (font == QStringLiteral("CMR10"))
            continue;
        added << font;
        EXPECT_TRUE(unicode) << font.toStdString() << " added without ToUnicode";
        EXPECT_TRUE(font.contains(QStringLiteral("LMRoman")) ||
            font.contains(QStringLiteral("Latin Modern Roman")) ||
            font.contains(QStringLiteral("Serif")))
            << font.toStdString() << " is not of the page's serif family";
    }
    EXPECT_EQ(added.size(), 1) << added.join(u' ').toStdString();
    // Only the "v" is drawn in it; every other letter, typed or not, stays in CMR10.
    QString standIn;
    for (const auto& [ch, font] : tracedGlyphs(path))
        if (font != QStringLiteral("CMR10"))
            standIn += ch;
    EXPECT_EQ(standIn.toStdString(), "v");
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

// The boxes of the first page's pictures (y from the top of a page that high, as pdftotext
// gives them).
std::vector<QRectF> pictureBoxes(const qx::pdfcore::Document& document, double height)
{
    std::vector<QRectF> boxes;
    const qx::pdfcore::PageObjectList objects = qx::pdfcore::readPageObjects(document, 0);
    for (int i = 0; i < objects.count(); ++i) {
        const qx::pdfcore::PageObject* o = objects.at(i);
        if (o && o->type() == qx::pdfcore::PageObjectType::Image) {
            const qx::pdfcore::Rect b = o->bounds();
            boxes.emplace_back(QPointF(b.x0, height - b.y1), QPointF(b.x1, height - b.y0));
        }
    }
    return boxes;
}

std::vector<QRectF> pictureBoxes(const QString& path)
{
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    return opened.ok() ? pictureBoxes(opened.document, pageHeightOf(path)) : std::vector<QRectF>();
}

// A link (to a web address) and a highlight over the word (pdftotext's box, y from the top of
// a page `height` high), each with its /QuadPoints, added to the file's first page.
bool annotateWord(const QString& path, const BoxWord& w, double height)
{
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.ok())
        return false;
    const qx::pdfcore::Document& doc = opened.document;
    qx::pdfcore::Object page = qx::pdfcore::pageDictionary(doc, 0);
    const double x0 = w.x0, x1 = w.x1, y0 = height - w.y1, y1 = height - w.y0;
    qx::pdfcore::Object annots = qx::pdfcore::Object::newArray(doc, 2);
    for (const char* subtype : {"Link", "Highlight"}) {
        qx::pdfcore::Object a = qx::pdfcore::Object::newDictionary(doc, 6);
        a.set("Type", qx::pdfcore::Object::name("Annot"));
        a.set("Subtype", qx::pdfcore::Object::name(subtype));
        a.set("Rect", qx::pdfcore::Object::realArray(doc, {x0, y0, x1, y1}));
        a.set("QuadPoints", qx::pdfcore::Object::realArray(doc, {x0, y1, x1, y1, x0, y0, x1, y0}));
        if (std::string_view(subtype) == "Link") {
            a.set("Border", qx::pdfcore::Object::realArray(doc, {0, 0, 0}));
            qx::pdfcore::Object action = qx::pdfcore::Object::newDictionary(doc, 2);
            action.set("S", qx::pdfcore::Object::name("URI"));
            action.set("URI", qx::pdfcore::Object::string("https://example.org/"));
            a.set("A", action);
        } else {
            // An appearance of its own (a line under the word), which every renderer draws.
            a.set("C", qx::pdfcore::Object::realArray(doc, {1, 1, 0}));
            qx::pdfcore::Object form = qx::pdfcore::Object::newStream(doc,
                QByteArrayLiteral("1 0 0 RG 0.5 w 0 0.5 m ") + QByteArray::number(x1 - x0) +
                    " 0.5 l S");
            form.set("Type", qx::pdfcore::Object::name("XObject"));
            form.set("Subtype", qx::pdfcore::Object::name("Form"));
            form.set("BBox", qx::pdfcore::Object::realArray(doc, {0, 0, x1 - x0, y1 - y0}));
            qx::pdfcore::Object ap = qx::pdfcore::Object::newDictionary(doc, 1);
            ap.set("N", form);
            a.set("AP", ap);
        }
        annots.append(qx::pdfcore::Object::addIndirect(doc, a));
    }
    page.set("Annots", annots);
    const QString annotated = path + QStringLiteral(".annotated.pdf");
    try {
        qx::pdfcore::saveToFile(doc, annotated);
    } catch (const qx::pdfcore::PdfError&) {
        return false;
    }
    return QFile::remove(path) && QFile::rename(annotated, path);
}

// The /Rect and /QuadPoints of each annotation of the file's first page, in /Annots order.
std::vector<std::vector<double>> annotPlaces(const QString& path)
{
    std::vector<std::vector<double>> places;
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.ok())
        return places;
    const qx::pdfcore::Object annots =
        qx::pdfcore::pageDictionary(opened.document, 0).get("Annots");
    for (int i = 0; i < annots.size(); ++i) {
        std::vector<double> numbers;
        for (const char* key : {"Rect", "QuadPoints"}) {
            const qx::pdfcore::Object values = annots.at(i).get(key);
            for (int k = 0; k < values.size(); ++k)
                numbers.push_back(values.at(k).toReal());
        }
        places.push_back(numbers);
    }
    return places;
}

// Each annotation's numbers are the `before` ones, their y (odd places) `dy` lower.
void expectAnnotsMoved(const std::vector<std::vector<double>>& now,
    const std::vector<std::vector<double>>& before, double dy, const char* when)
{
    ASSERT_EQ(now.size(), before.size()) << when;
    for (size_t i = 0; i < now.size(); ++i) {
        ASSERT_EQ(now[i].size(), before[i].size()) << when;
        for (size_t k = 0; k < now[i].size(); ++k)
            EXPECT_NEAR(now[i][k], before[i][k] - (k % 2 ? dy : 0), 0.1)
                << when << ": annotation " << i << ", number " << k;
    }
}

struct GrowCase {
    const char* name;
    bool pango;        // a cairo page of pango-view, else pdfTeX's of the LaTeX body
    const char* body;  // the LaTeX body or pango's text
    const char* word;  // the word replaced; null: the last of the first line, typed after
    const char* typed;
    const char* othersFrom;  // the other blocks' words: from this one on in reading order...
    double othersRightOf;    // ... or those right of this x
    bool othersMove;         // they go down as one block
    bool picture;            // a picture below the paragraph goes down
};

class ContentEditGrowJourney : public ContentEditJourney,
                               public ::testing::WithParamInterface<GrowCase> {};

// An edit too long for the paragraph's lines makes it a line taller: the blocks below it in its
// column go down by that height as one block (a picture too), a column beside it and the rest
// stay to a tenth of a point, no two words are drawn on one another, the file reads alike
// everywhere, and one undo puts every word back where it was, one redo where the edit put it.
TEST_P(ContentEditGrowJourney, AnEditThatNeedsALineMovesTheBlocksBelowAndOverprintsNothing)
{
    const GrowCase c = GetParam();
    const QString folder = program.Folder();
    QString path;
    if (c.pango) {
        path = pangoPage(folder, QStringLiteral("grow"), QStringLiteral("DejaVu Serif 12"),
            QString::fromUtf8(c.body), 300);
        ASSERT_FALSE(path.isEmpty()) << "pango-view is missing (scripts/setup.sh)";
    } else {
        QImage picture(120, 40, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 160));
        ASSERT_TRUE(picture.save(folder + QStringLiteral("/pic.png")));
        path = texNarrowPage(folder, QString::fromUtf8(c.body));
        ASSERT_FALSE(path.isEmpty()) << "pdflatex is missing (scripts/setup.sh)";
    }
    // The other blocks' words, by their indexes.
    auto others = [&](const std::vector<BoxWord>& words) {
        std::vector<size_t> at;
        const qsizetype from = *c.othersFrom ? textsOf(words).indexOf(c.othersFrom) : -1;
        for (size_t i = 0; i < words.size(); ++i)
            if ((from >= 0 && qsizetype(i) >= from) ||
                (c.othersRightOf > 0 && words[i].x0 >= c.othersRightOf))
                at.push_back(i);
        return at;
    };
    // A link and a highlight over the first word of the other blocks go where it goes.
    {
        const std::vector<BoxWord> words = boxWords(path);
        const std::vector<size_t> at = others(words);
        if (!at.empty())
            ASSERT_TRUE(annotateWord(path, words[at.front()], pageHeightOf(path)));
    }
    const std::vector<std::vector<double>> annotsBefore = annotPlaces(path);
    const QString original = folder + QStringLiteral("/original.pdf");
    ASSERT_TRUE(QFile::copy(path, original));
    const std::vector<BoxWord> old = boxWords(original);
    ASSERT_FALSE(old.empty());
    auto paragraph = [&](const std::vector<BoxWord>& words) {
        const std::vector<size_t> skip = others(words);
        QStringList texts;
        for (size_t i = 0; i < words.size(); ++i)
            if (std::find(skip.begin(), skip.end(), i) == skip.end())
                texts << words[i].text;
        return texts;
    };
    // The word edited: the one named, or the first line's last.
    size_t at = 0;
    if (c.word) {
        at = size_t(textsOf(old).indexOf(QString::fromLatin1(c.word)));
    } else {
        while (at + 1 < old.size() && std::abs(old[at + 1].y1 - old[0].y1) < 1)
            ++at;
    }
    ASSERT_LT(at, old.size());
    QStringList expected = paragraph(old);
    const QString typed = QString::fromUtf8(c.typed);
    const qsizetype inParagraph = expected.indexOf(old[at].text);
    ASSERT_GE(inParagraph, 0);
    expected[inParagraph] = c.word ? typed : old[at].text + typed;
    const std::vector<QRectF> picturesBefore = pictureBoxes(original);
    ASSERT_EQ(picturesBefore.size(), c.picture ? 1u : 0u);

    const double height = pageHeightOf(path);
    const BoxWord& word = old[at];
    const float y = float(height - (word.y0 + word.y1) / 2);
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    if (c.word) {
        const float x = float(word.x0 + word.x1) / 2;
        ASSERT_TRUE(person.ClickPage(0, x, y));
        ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
    } else {
        ASSERT_TRUE(person.ClickPage(0, float(word.x1 - 1), y));
    }
    person.Type(typed);
    person.Settle();
    if (c.picture) {
        // The picture goes down as the paragraph grows, before the edit is ended.
        const std::vector<QRectF> shown = pictureBoxes(*doc->GetPDFDocument(), height);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_GT(shown[0].top(), picturesBefore[0].top() + 5) << "the picture stayed";
    }
    ASSERT_TRUE(person.ClickPage(0, 5, float(height - 5)));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));

    const std::vector<BoxWord> now = boxWords(path);
    EXPECT_EQ(joinedText(paragraph(now)).toStdString(), joinedText(expected).toStdString());
    std::vector<QRectF> boxes;
    for (const BoxWord& w : now)
        boxes.emplace_back(QPointF(w.x0, w.y0), QPointF(w.x1, w.y1));
    const std::vector<QRectF> pictures = pictureBoxes(path);
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const QRectF shared = boxes[i].intersected(boxes[j]);
            EXPECT_FALSE(shared.width() > 0.5 && shared.height() > 0.5)
                << now[i].text.toStdString() << " and " << now[j].text.toStdString() << " overlap";
        }
        for (const QRectF& p : pictures) {
            const QRectF shared = boxes[i].intersected(p);
            EXPECT_FALSE(shared.width() > 0.5 && shared.height() > 0.5)
                << now[i].text.toStdString() << " is drawn over the picture";
        }
    }
    // The paragraph needed a line.
    const std::vector<size_t> oldOthers = others(old);
    const std::vector<size_t> nowOthers = others(now);
    ASSERT_EQ(oldOthers.size(), nowOthers.size());
    double lowest = 0, lowestBefore = 0;
    for (const BoxWord& w : now)
        lowest = std::max(lowest, w.y1);
    for (const BoxWord& w : old)
        lowestBefore = std::max(lowestBefore, w.y1);
    EXPECT_GT(lowest, lowestBefore + 5) << "the edit did not need a line";
    // It was laid again within its width.
    double right = 0;
    for (size_t i = 0; i < old.size(); ++i)
        if (std::find(oldOthers.begin(), oldOthers.end(), i) == oldOthers.end())
            right = std::max(right, old[i].x1);
    for (size_t i = 0; i < now.size(); ++i)
        if (std::find(nowOthers.begin(), nowOthers.end(), i) == nowOthers.end())
            EXPECT_LE(now[i].x1, right + 0.5) << now[i].text.toStdString() << " past the margin";
    double dy = 0;
    for (size_t k = 0; k < oldOthers.size(); ++k) {
        const BoxWord& a = old[oldOthers[k]];
        const BoxWord& b = now[nowOthers[k]];
        EXPECT_EQ(a.text.toStdString(), b.text.toStdString());
        EXPECT_NEAR(a.x0, b.x0, 0.1) << b.text.toStdString();
        if (k == 0)
            dy = b.y1 - a.y1;
        EXPECT_NEAR(b.y1 - a.y1, dy, 0.1) << b.text.toStdString();
    }
    if (!oldOthers.empty()) {
        if (c.othersMove)
            EXPECT_GT(dy, 5) << "the block below stayed";
        else
            EXPECT_NEAR(dy, 0, 0.1) << "the column beside moved";
        EXPECT_EQ(annotsBefore.size(), 2u);
    }
    expectAnnotsMoved(annotPlaces(path), annotsBefore, dy, "edited");
    if (c.picture) {
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_NEAR(pictures[0].left(), picturesBefore[0].left(), 0.1);
        EXPECT_NEAR(pictures[0].height(), picturesBefore[0].height(), 0.1);
        EXPECT_GT(pictures[0].top(), picturesBefore[0].top() + 5) << "the picture stayed";
    }
    // Each renderer that draws the original as we do draws the edited page so too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    const std::vector<qx::test::InteropResult> before =
        qx::test::compareWithOtherRenderers(original, 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0)) {
        const bool alikeBefore = std::any_of(before.begin(), before.end(),
            [&](const qx::test::InteropResult& b) { return b.tool == r.tool && b.passed; });
        EXPECT_TRUE(r.passed || !alikeBefore)
            << r.tool.toStdString() << ": " << r.message.toStdString();
    }

    // One undo step takes it all back, one redo puts it again.
    auto saveCopy = [&](const QString& name) {
        const QString copy = folder + u'/' + name;
        program.Prompter().answerSaveFile(copy);
        EXPECT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
        person.Settle();
        EXPECT_TRUE(QFile::exists(copy));
        return copy;
    };
    auto expectSameWords = [](const std::vector<BoxWord>& a, const std::vector<BoxWord>& b) {
        ASSERT_EQ(textsOf(a).join(u' ').toStdString(), textsOf(b).join(u' ').toStdString());
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_NEAR(a[k].x0, b[k].x0, 0.1) << a[k].text.toStdString();
            EXPECT_NEAR(a[k].y1, b[k].y1, 0.1) << a[k].text.toStdString();
        }
    };
    ASSERT_EQ(qx::test::undoStepCount(program.Host(), doc), 1);
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    person.Settle();
    EXPECT_EQ(qx::test::undoStepCount(program.Host(), doc), 0);
    const QString undone = saveCopy(QStringLiteral("undone.pdf"));
    expectSameWords(boxWords(undone), old);
    expectAnnotsMoved(annotPlaces(undone), annotsBefore, 0, "undone");
    if (c.picture) {
        const std::vector<QRectF> back = pictureBoxes(undone);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_NEAR(back[0].top(), picturesBefore[0].top(), 0.1);
    }
    person.Key(Qt::Key_Y, Qt::ControlModifier);
    person.Settle();
    const QString redone = saveCopy(QStringLiteral("redone.pdf"));
    expectSameWords(boxWords(redone), now);
    expectAnnotsMoved(annotPlaces(redone), annotsBefore, dy, "redone");
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), redone}), 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, ContentEditGrowJourney,
    ::testing::Values(
        GrowCase {"TexParagraphAbove", false,
            "The office keeps the libraries with their figures unquestionably and the department "
            "shall be told that the delay and the fine are waived for as long as the libraries "
            "with copies agree to lend them again next spring when the reading room opens, "
            "whatever the responsibilities.\n\nA second paragraph follows.",
            "office", "administrative office", "A", 0, true, false},
        GrowCase {"TexLastParagraph", false,
            "The office keeps the libraries with their figures unquestionably and the department "
            "shall be told that the delay and the fine are waived for as long as the libraries "
            "with copies agree to lend them again next spring when the reading room opens, "
            "whatever the responsibilities.",
            "office", "administrative office", "", 0, false, false},
        GrowCase {"TexBesideAColumn", false,
            "\\noindent\\begin{minipage}[t]{3cm}\\sloppy The office keeps the libraries with "
            "their figures and the department shall be told that the delay is waived."
            "\\end{minipage}\\hfill\\begin{minipage}[t]{3cm}\\sloppy A column beside it stays "
            "where it is while the other one grows.\\end{minipage}",
            "office", "administrative office", "", 150, false, false},
        GrowCase {"TexAbovePicture", false,
            "The office keeps the libraries with their figures unquestionably and the department "
            "shall be told that the delay and the fine are waived for as long as the libraries "
            "with copies agree to lend them again next spring when the reading room opens, "
            "whatever the responsibilities.\n\n\\noindent\\pdfximage width 3cm {pic.png}"
            "\\pdfrefximage\\pdflastximage",
            "office", "administrative office", "", 0, false, true},
        GrowCase {"CairoParagraphAbove", true,
            "The office staff find it difficult to file the final figures on time.\n\n"
            "A second paragraph follows.",
            nullptr, " and the others who keep the accounts of the department agree", "A", 0, true,
            false}),
    [](const ::testing::TestParamInfo<GrowCase>& info) { return std::string(info.param.name); });

struct CellEditCase {
    const char* cell;
    const char* replacement;
};

class ContentEditTableJourney : public ContentEditJourney,
                                public ::testing::WithParamInterface<CellEditCase> {};

// A cell of a LibreOffice table edited, shorter or longer: every other cell stays where it was
// (within 0.1 pt), no two words overlap, the row's other numbers keep their columns.
TEST_P(ContentEditTableJourney, AnEditInOneCellMovesNoOtherCell)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const CellEditCase c = GetParam();
    const QString path = officePdf(program.Folder(), QStringLiteral("table"),
        QStringLiteral("<html><body style=\"font-family:'DejaVu Serif';font-size:12pt\">"
                       "<p>Sales by month</p><table border=\"1\" width=\"100%\">"
                       "<tr><td>Month</td><td>Sales</td><td>Costs</td></tr>"
                       "<tr><td>January</td><td>1200</td><td>830</td></tr>"
                       "<tr><td>March</td><td>940</td><td>615</td></tr></table>"
                       "<p>A paragraph below the table.</p></body></html>"));
    ASSERT_FALSE(path.isEmpty()) << "LibreOffice wrote no table";
    const QString original = program.Folder() + QStringLiteral("/original.pdf");
    ASSERT_TRUE(QFile::copy(path, original));
    const std::vector<BoxWord> words = boxWords(path);
    const QStringList texts = textsOf(words);
    const qsizetype at = texts.indexOf(QString::fromLatin1(c.cell));
    ASSERT_GE(at, 0) << texts.join(u' ').toStdString();
    const double height = pageHeightOf(path);
    const BoxWord& word = words[size_t(at)];
    const float x = float(word.x0 + word.x1) / 2;
    const float y = float(height - (word.y0 + word.y1) / 2);

    ASSERT_NO_FATAL_FAILURE(typeOverWordAndSave(
        person, program, path, x, y, QString::fromLatin1(c.replacement), 5, float(height - 5)));
    QStringList expected = texts;
    expected[at] = QString::fromLatin1(c.replacement);
    const std::vector<BoxWord> now = boxWords(path);
    // Hyphens joined, ligatures as they are read.
    auto joined = [](const QStringList& words) {
        return words.join(u' ').replace(QStringLiteral("- "), QString()).toStdString();
    };
    ASSERT_EQ(joined(textsOf(now)), joined(expected));
    for (size_t i = 0; i < now.size(); ++i) {
        if (qsizetype(i) == at)
            continue;
        EXPECT_NEAR(now[i].x0, words[i].x0, 0.1) << now[i].text.toStdString();
        EXPECT_NEAR(now[i].y1, words[i].y1, 0.1) << now[i].text.toStdString();
    }
    judgeEditedPage(original, path, expected, QStringLiteral("A"));
}

INSTANTIATE_TEST_SUITE_P(Cells, ContentEditTableJourney,
    ::testing::Values(CellEditCase {"1200", "99"}, CellEditCase {"January", "Februaryy"}),
    [](const ::testing::TestParamInfo<CellEditCase>& info) {
        return std::string(info.param.cell);
    });

// A table of three rows and three columns, a left-aligned port, a centred "open" and a
// right-aligned number of ships, in DejaVu Sans 12 with a border around each cell, written by
// LibreOffice (HTML import) or by Chromium (print to PDF); empty when the producer is missing.
QString cellTablePage(const QString& folder, bool chromium)
{
    const QString cell = chromium
        ? QStringLiteral(
              "<td style=\"border:1px solid #000;padding:2px 8px;text-align:%1\">%2</td>")
        : QStringLiteral("<td align=\"%1\">%2</td>");
    QString rows;
    const char* const table[3][3] = {
        {"Port", "Open", "Ships"}, {"North", "Yes", "124"}, {"South", "No", "51200"}};
    for (const auto& row : table)
        rows += QStringLiteral("<tr>") + cell.arg(QStringLiteral("left"), QLatin1String(row[0])) +
            cell.arg(QStringLiteral("center"), QLatin1String(row[1])) +
            cell.arg(QStringLiteral("right"), QLatin1String(row[2])) + QStringLiteral("</tr>");
    const QString page = QStringLiteral("<html><body style=\"font-family:'DejaVu Sans';"
                                        "font-size:12pt\"><p>Harbour traffic</p>") +
        (chromium ? QStringLiteral("<table style=\"border-collapse:collapse\">")
                  : QStringLiteral("<table border=\"1\" cellpadding=\"4\" width=\"240\">")) +
        rows + QStringLiteral("</table><p>A paragraph below the table.</p></body></html>");
    if (!chromium)
        return officePdf(folder, QStringLiteral("cells"), page);
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        return {};
    QFile html(folder + QStringLiteral("/cells.html"));
    if (!html.open(QIODevice::WriteOnly))
        return {};
    html.write(page.toUtf8());
    html.close();
    const QString out = folder + QStringLiteral("/cells.pdf");
    QStringList arguments {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--no-pdf-header-footer"),
        QStringLiteral("--user-data-dir=") + folder + QStringLiteral("/chromium"),
        QStringLiteral("--print-to-pdf=") + out, QUrl::fromLocalFile(html.fileName()).toString()};
    if (::geteuid() == 0)
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(browser, arguments);
    if (!run.waitForFinished(120000) || !QFile::exists(out))
        ADD_FAILURE() << "chromium wrote no page: " << run.readAll().toStdString();
    return QFile::exists(out) ? out : QString();
}

// One cell edit: the producer, the word double-clicked, what is typed over it, and the edge
// the new text keeps (0 left, 1 centre, 2 right).
struct CellFitCase {
    const char* name;
    bool chromium;
    const char* word;
    const char* typed;
    int edge;
};

void PrintTo(const CellFitCase& c, std::ostream* out)
{
    *out << c.name;
}

class ContentEditCellFitJourney : public ContentEditJourney,
                                  public ::testing::WithParamInterface<CellFitCase> {};

// A word typed into a table's cell, fitting or longer than the cell: the new words keep the
// cell's edge and its line, overlap no other word, every other word stays, and the three other
// renderers see nothing change outside the cell (between the words beside it on its line).
TEST_P(ContentEditCellFitJourney, ANewWordStaysInItsCellAndKeepsItsEdge)
{
    const CellFitCase& c = GetParam();
    if (!c.chromium && !qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    if (c.chromium && QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup.sh)";
    const QString path = cellTablePage(program.Folder(), c.chromium);
    ASSERT_FALSE(path.isEmpty());
    const std::vector<BoxWord> before = boxWords(path);
    const auto word = std::find_if(before.begin(), before.end(),
        [&](const BoxWord& w) { return w.text == QLatin1String(c.word); });
    ASSERT_NE(word, before.end()) << textsOf(before).join(u' ').toStdString();
    const BoxWord old = *word;
    // The room between the words beside it on its line (its own edges where none is).
    // A word of another font (a letter the page's subset lacks) has boxes of another height.
    auto onLine = [&](const BoxWord& w) {
        return std::min(w.y1, old.y1) - std::max(w.y0, old.y0) >
            0.5 * std::min(w.y1 - w.y0, old.y1 - old.y0);
    };
    double left = old.x0 - 1, right = old.x1 + 1;
    double nearestLeft = -1, nearestRight = 1e9;
    for (const BoxWord& w : before) {
        if (!onLine(w) || w.text == old.text)
            continue;
        if (w.x1 <= old.x0)
            nearestLeft = std::max(nearestLeft, w.x1);
        else if (w.x0 >= old.x1)
            nearestRight = std::min(nearestRight, w.x0);
    }
    if (nearestLeft >= 0)
        left = nearestLeft;
    if (nearestRight < 1e9)
        right = nearestRight;
    // Chromium scales by ".23999999", which reads as the same float as ".24": the page written
    // again scales by 0.75 where the original's product is 0.74999997, and Poppler rounds the
    // borders' edges, now on half pixels, a pixel outwards. Those pages are judged by the others.
    QStringList tools {QStringLiteral("mutool"), QStringLiteral("gs")};
    if (!c.chromium)
        tools.prepend(QStringLiteral("pdftoppm"));
    std::vector<QImage> rendered;
    for (const QString& tool : tools)
        rendered.push_back(qx::test::renderWithOther(tool, path, 0, 72));
    const double height = pageHeightOf(path);

    ASSERT_NO_FATAL_FAILURE(typeOverWordAndSave(person, program, path, float(old.x0 + old.x1) / 2,
        float(height - (old.y0 + old.y1) / 2), QString::fromLatin1(c.typed), 5, float(height - 5)));

    const std::vector<BoxWord> after = boxWords(path);
    QStringList expected = textsOf(before);
    expected.removeOne(old.text);
    const QStringList typedWords = QString::fromLatin1(c.typed).split(u' ');
    expected += typedWords;
    QStringList found = textsOf(after);
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found.join(u' ').toStdString(), expected.join(u' ').toStdString());
    QRectF typed;
    for (const BoxWord& w : after) {
        const bool isNew = typedWords.contains(w.text) && onLine(w) &&
            std::none_of(before.begin(), before.end(), [&](const BoxWord& b) {
                return b.text == w.text && std::abs(b.x0 - w.x0) < 0.1 && onLine(b);
            });
        if (isNew) {
            typed = typed.united(QRectF(QPointF(w.x0, w.y0), QPointF(w.x1, w.y1)));
            continue;
        }
        // Every other word where it was.
        EXPECT_TRUE(std::any_of(before.begin(), before.end(),
            [&](const BoxWord& b) {
                return b.text == w.text && std::abs(b.x0 - w.x0) < 0.1 &&
                    std::abs(b.y1 - w.y1) < 0.1;
            }))
            << w.text.toStdString() << " moved";
    }
    ASSERT_FALSE(typed.isEmpty());
    expectNoWordsOverlap(after);
    EXPECT_GE(typed.left(), left - 0.1);
    EXPECT_LE(typed.right(), right + 0.1);
    EXPECT_TRUE(onLine({QString(), typed.left(), typed.top(), typed.right(), typed.bottom()}))
        << "the text stays on its line";
    if (c.edge == 0)
        EXPECT_NEAR(typed.left(), old.x0, 0.6) << "the left edge is kept";
    else if (c.edge == 2)
        EXPECT_NEAR(typed.right(), old.x1, 0.6) << "the right edge is kept";
    else
        EXPECT_NEAR(typed.center().x(), (old.x0 + old.x1) / 2, 0.8) << "the centre is kept";
    // At 72 dpi a pixel is a point: nothing changes outside the cell's line.
    const QRect allowed = QRectF(QPointF(left, std::min(old.y0, typed.top())),
        QPointF(right, std::max(old.y1, typed.bottom())))
                              .toAlignedRect()
                              .adjusted(-1, -2, 1, 2);
    expectChangedWithin(tools, rendered, path, allowed);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

INSTANTIATE_TEST_SUITE_P(Cells, ContentEditCellFitJourney,
    ::testing::Values(CellFitCase {"OfficeLeftLonger", false, "North", "Northwesterly", 0},
        CellFitCase {"OfficeCentredLonger", false, "Yes", "Yes, at noon daily", 1},
        CellFitCase {"OfficeRightFits", false, "124", "1240", 2},
        CellFitCase {"OfficeRightTheColumnsWidth", false, "124", "51200", 2},
        CellFitCase {"OfficeRightLonger", false, "124", "1,240 ships in all", 2},
        CellFitCase {"ChromiumLeftLonger", true, "North", "Northwesterly", 0},
        CellFitCase {"ChromiumCentredLonger", true, "Yes", "Yes, at noon", 1},
        CellFitCase {"ChromiumRightFits", true, "124", "1240", 2},
        CellFitCase {"ChromiumRightLonger", true, "124", "1,240 ships in all", 2}),
    [](const ::testing::TestParamInfo<CellFitCase>& info) { return std::string(info.param.name); });

// An enscript listing of a C file in Courier 10 (comments in Courier-Oblique, keywords in
// Courier-Bold) through ps2pdf; empty when enscript or ps2pdf is missing.
QString enscriptListing(const QString& folder)
{
    QFile source(folder + QStringLiteral("/list.c"));
    if (!source.open(QIODevice::WriteOnly))
        return {};
    source.write("/* Copy the file */\nint copy_file(const char *name)\n{\n"
                 "    return open(name, 0) + 1;\n}\n");
    source.close();
    const QString ps = folder + QStringLiteral("/list.ps");
    const QString pdf = folder + QStringLiteral("/list.pdf");
    if (QProcess::execute(QStringLiteral("enscript"),
            {QStringLiteral("-q"), QStringLiteral("-B"), QStringLiteral("--highlight=c"),
                QStringLiteral("--color=0"), QStringLiteral("-fCourier10"), QStringLiteral("-o"),
                ps, source.fileName()}) != 0 ||
        QProcess::execute(QStringLiteral("ps2pdf"), {ps, pdf}) != 0)
        return {};
    return pdf;
}

// An enscript listing, a copy of it as it was, its words and the place of the word "file".
struct Listing {
    QString path, original;
    std::vector<BoxWord> words;
    QStringList texts;
    qsizetype at = -1;
    double height = 0;
    float x = 0, y = 0;

    static Listing Make(const QString& folder)
    {
        Listing l;
        l.path = enscriptListing(folder);
        if (l.path.isEmpty())
            return l;
        l.original = folder + QStringLiteral("/original.pdf");
        if (!QFile::copy(l.path, l.original))
            return {};
        l.words = boxWords(l.path);
        l.texts = textsOf(l.words);
        l.at = l.texts.indexOf(QStringLiteral("file"));
        l.height = pageHeightOf(l.path);
        if (l.at >= 0) {
            const BoxWord& word = l.words[size_t(l.at)];
            l.x = float(word.x0 + word.x1) / 2;
            l.y = float(l.height - (word.y0 + word.y1) / 2);
        }
        return l;
    }

    // Every font the saved file has beyond the original's has ToUnicode and is Courier-like;
    // answers their names.
    QStringList ExpectNewFontsCourierLike() const
    {
        const auto before = fontUnicode(original);
        QStringList added;
        for (const auto& [font, unicode] : fontUnicode(path)) {
            if (std::any_of(
                    before.begin(), before.end(), [&](const auto& f) { return f.first == font; }))
                continue;
            EXPECT_TRUE(unicode) << font.toStdString() << " added without ToUnicode";
            EXPECT_TRUE(
                font.contains(QStringLiteral("Mono")) || font.contains(QStringLiteral("Courier")))
                << font.toStdString() << " is not Courier-like";
            added << font;
        }
        return added;
    }
};

// A word typed into a Courier run whose embedded subset lacks its letters is set in an
// installed Courier-like face with ToUnicode, on the run's grid: the words after it on its line
// move by whole characters and the other lines stay.
TEST_F(ContentEditJourney, AWordTypedIntoAListingKeepsTheMonospacedGridAndFamily)
{
    const Listing listing = Listing::Make(program.Folder());
    ASSERT_FALSE(listing.path.isEmpty()) << "enscript or ps2pdf is missing (scripts/setup.sh)";
    ASSERT_GE(listing.at, 0) << listing.texts.join(u' ').toStdString();
    const QString& path = listing.path;
    const std::vector<BoxWord>& words = listing.words;
    const QStringList& texts = listing.texts;
    const qsizetype at = listing.at;
    const double height = listing.height;
    const BoxWord& word = words[size_t(at)];
    const float x = listing.x, y = listing.y;

    ASSERT_NO_FATAL_FAILURE(typeOverWordAndSave(
        person, program, path, x, y, QStringLiteral("bureau"), 500, float(height - 5)));
    QStringList expected = texts;
    expected[at] = QStringLiteral("bureau");
    const std::vector<BoxWord> now = boxWords(path);
    ASSERT_EQ(textsOf(now).join(u' ').toStdString(), expected.join(u' ').toStdString());
    const double left = words.front().x0;
    for (size_t i = 0; i < now.size(); ++i) {
        const double column = (now[i].x0 - left) / 6;
        EXPECT_NEAR(column, std::round(column), 0.02) << now[i].text.toStdString() << " off grid";
        if (qsizetype(i) != at)
            EXPECT_NEAR(now[i].y1, words[i].y1, 0.1) << now[i].text.toStdString();
        if (std::abs(words[i].y1 - word.y1) > 1)
            EXPECT_NEAR(now[i].x0, words[i].x0, 0.1) << now[i].text.toStdString();
    }
    listing.ExpectNewFontsCourierLike();
}

// Bold is reached as a person finds it: the format window of "Content Editing" names its
// button "Bold". A word of a Courier listing made bold is set in a bold Courier-like face with
// ToUnicode, on the run's grid, and no line moves.
TEST_F(ContentEditJourney, BoldFromTheFormatWindowKeepsAListingsGridAndLines)
{
    const Listing listing = Listing::Make(program.Folder());
    ASSERT_FALSE(listing.path.isEmpty()) << "enscript or ps2pdf is missing (scripts/setup.sh)";
    ASSERT_GE(listing.at, 0) << listing.texts.join(u' ').toStdString();
    const QString& path = listing.path;
    const std::vector<BoxWord>& words = listing.words;
    const QStringList& texts = listing.texts;
    const qsizetype at = listing.at;
    const double height = listing.height;
    const float x = listing.x, y = listing.y;

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.ChooseMenu(
        {QStringLiteral("View"), QStringLiteral("Edit Tools"), QStringLiteral("Content Editing")}));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, x, y));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
    person.Settle();
    ASSERT_TRUE(person.Hover(QStringLiteral("Bold")));
    ASSERT_TRUE(person.Click(QStringLiteral("Bold")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 500, float(height - 5)));
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(doc->IsModified()) << "Bold changed nothing";
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));

    const std::vector<BoxWord> now = boxWords(path);
    ASSERT_EQ(textsOf(now).join(u' ').toStdString(), texts.join(u' ').toStdString());
    for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_NEAR(now[i].x0, words[i].x0, 0.1) << now[i].text.toStdString() << " moved";
        EXPECT_NEAR(now[i].x1, words[i].x1, 0.1) << now[i].text.toStdString() << " off grid";
        // The bold word's box is the new face's ascent and descent; the words beside it hold
        // its line.
        if (qsizetype(i) != at)
            EXPECT_NEAR(now[i].y1, words[i].y1, 0.1) << now[i].text.toStdString() << " moved";
    }
    const QStringList added = listing.ExpectNewFontsCourierLike();
    EXPECT_TRUE(std::any_of(added.begin(), added.end(), [](const QString& font) {
        return font.contains(QStringLiteral("Bold"));
    })) << "no bold face added";
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);

    // Undone and saved: the word is in its own font and place again.
    person.Key(Qt::Key_Z, Qt::ControlModifier);
    person.Settle();
    ASSERT_TRUE(doc->IsModified());
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    const std::vector<BoxWord> undone = boxWords(path);
    ASSERT_EQ(undone.size(), words.size());
    for (size_t i = 0; i < undone.size(); ++i) {
        EXPECT_EQ(undone[i].text, words[i].text);
        EXPECT_NEAR(undone[i].x0, words[i].x0, 0.1) << undone[i].text.toStdString();
        EXPECT_NEAR(undone[i].y1, words[i].y1, 0.1) << undone[i].text.toStdString();
    }
}

// The paragraph boxes "Edit Text & Images" has found on the active document's first page.
std::vector<qx::pdfcore::Rect> paragraphBoxes(qx::test::ProgramFixture& program)
{
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    std::vector<qx::pdfcore::Rect> rects;
    if (!doc || !module || !module->m_paraStore)
        return rects;
    if (CPDE_CE_ParaList* list = module->m_paraStore->FindPageParagraphs(doc, doc->GetPage(0)))
        for (const CPDE_CE_ParaRecord& record : *list)
            rects.push_back(record.rect);
    return rects;
}

// The edit tool frames each paragraph by its words: the frame of the line whose words' tops
// (pdftotext's boxes, top-down) are at `top` holds that line alone.
void expectEditedLineFramed(
    qx::test::ProgramFixture& program, const QString& path, double top, float height)
{
    std::vector<BoxWord> lineWords;
    for (const BoxWord& w : boxWords(path))
        if (std::abs(w.y0 - top) < 2)
            lineWords.push_back(w);
    ASSERT_FALSE(lineWords.empty());
    const std::vector<qx::pdfcore::Rect> frames = paragraphBoxes(program);
    const float lineTop = height - float(lineWords.front().y0);
    const float lineBottom = height - float(lineWords.front().y1);
    const auto edited = std::find_if(frames.begin(), frames.end(),
        [&](const qx::pdfcore::Rect& f) { return f.y0 <= lineTop - 2 && f.y1 >= lineTop - 2; });
    ASSERT_NE(edited, frames.end());
    // Fonts' boxes run higher than pdftotext's line: half a line of slack.
    const float slack = (lineTop - lineBottom) / 2;
    EXPECT_NEAR(edited->x0, lineWords.front().x0, slack);
    EXPECT_NEAR(edited->x1, lineWords.back().x1, slack);
    EXPECT_NEAR(edited->y0, lineBottom, slack);
    EXPECT_NEAR(edited->y1, lineTop, slack);
}

TEST_F(ContentEditJourney, AGreetingAndTheParagraphBelowAreFoundAsTwoParagraphsAgainAfterSaving)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString path = officePdf(program.Folder(), QStringLiteral("greeting"),
        QStringLiteral("<html><body style=\"font-family:'DejaVu Serif';font-size:12pt\"><p>Dear Ms "
                       "Smith,</p><p><br></p><p align=\"justify\">"
                       "Thank you "
                       "for <b>your letter</b> <i>of last</i> week. We have looked into the matter "
                       "you raised and "
                       "for your letter of last week. We have looked into the matter you raised "
                       "and are glad to say that the order will reach you before the end of the "
                       "month, together with the papers you asked for and a note from our "
                       "office about the delay.</p></body></html>"));
    ASSERT_FALSE(path.isEmpty()) << "LibreOffice wrote no letter";
    const std::vector<BoxWord> words = boxWords(path);
    const auto thank = std::find_if(words.begin(), words.end(),
        [](const BoxWord& w) { return w.text == QStringLiteral("Thank"); });
    ASSERT_NE(thank, words.end());
    const float height = 841.89f;
    const float x = float(thank->x0) + 1, y = height - float(thank->y0 + thank->y1) / 2;
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, x, y));
    const std::vector<qx::pdfcore::Rect> before = paragraphBoxes(program);
    ASSERT_EQ(before.size(), 2u);
    person.Key(Qt::Key_Home);
    person.Type(QStringLiteral("Many "));
    ASSERT_TRUE(person.ClickPage(0, 400, height - 200));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    ASSERT_TRUE(textsOf(boxWords(path)).join(u' ').contains(QStringLiteral("Many Thank")));
    // Closed and opened again.
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Close")}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 0; }));
    program.Prompter().answerOpenFile({path});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 1; }));
    person.Settle();
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, x, y));
    const std::vector<qx::pdfcore::Rect> after = paragraphBoxes(program);
    ASSERT_EQ(after.size(), before.size());
    // The greeting stays where it was; the paragraph keeps its top and grew by a line.
    EXPECT_NEAR(after[0].y0, before[0].y0, 0.5);
    EXPECT_NEAR(after[0].y1, before[0].y1, 0.5);
    EXPECT_NEAR(after[1].y1, before[1].y1, 0.5);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

// An OCR page as tesseract writes it: the scanned picture with an invisible text layer over it.
QString tesseractPage(const QString& folder)
{
    const QString image = folder + QStringLiteral("/scan.png");
    if (QProcess::execute(QStringLiteral("convert"),
            {QStringLiteral("-size"), QStringLiteral("1200x400"), QStringLiteral("xc:white"),
                QStringLiteral("-pointsize"), QStringLiteral("48"), QStringLiteral("-annotate"),
                QStringLiteral("+50+150"), QStringLiteral("Hello brave world"), image}) != 0)
        return {};
    const QString base = folder + QStringLiteral("/scan");
    if (QProcess::execute(QStringLiteral("tesseract"),
            {image, base, QStringLiteral("-l"), QStringLiteral("eng"), QStringLiteral("pdf")}) != 0)
        return {};
    const QString path = base + QStringLiteral(".pdf");
    return QFileInfo::exists(path) ? path : QString();
}

// The height of the first page as pdfinfo gives it.
double pageHeight(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    static const QRegularExpression size(QStringLiteral("Page size:\\s+[\\d.]+ x ([\\d.]+)"));
    return size.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toDouble();
}

TEST_F(ContentEditJourney, ADoubleClickSelectsAWordOfAnOcrPagesInvisibleTextAndTypingReplacesIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty())
        GTEST_SKIP() << "tesseract or ImageMagick is not installed";
    const QString path = tesseractPage(program.Folder());
    ASSERT_FALSE(path.isEmpty()) << "tesseract wrote no page";
    const std::vector<BoxWord> before = boxWords(path);
    ASSERT_EQ(textsOf(before).join(u' '), QStringLiteral("Hello brave world"));
    const float height = float(pageHeight(path));
    ASSERT_GT(height, 0.f);
    const QImage original = qx::test::renderWithOther(QStringLiteral("pdftoppm"), path, 0, 72);
    ASSERT_FALSE(original.isNull());
    const BoxWord& word = before[1];
    const float x = float(word.x0 + word.x1) / 2;
    const float y = height - float(word.y0 + word.y1) / 2;
    ASSERT_NO_FATAL_FAILURE(
        typeOverWordAndSave(person, program, path, x, y, QStringLiteral("quiet"), x, height - 5));
    EXPECT_EQ(textsOf(boxWords(path)).join(u' ').toStdString(), "Hello quiet world");
    ASSERT_NO_FATAL_FAILURE(expectEditedLineFramed(program, path, word.y0, height));
    // The typed word stays invisible as the run was: the page still shows the scan alone.
    const QImage edited = qx::test::renderWithOther(QStringLiteral("pdftoppm"), path, 0, 72);
    ASSERT_FALSE(edited.isNull());
    EXPECT_EQ(darkPixels(edited), darkPixels(original));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

// Runs a program quietly; true when it ends well within two minutes.
bool ran(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A 200-dpi scan of two lines of words, made a PDF by img2pdf and given its text layer by
// ocrmypdf: a form over the page drawing the words invisibly. Made once per test program
// (ocrmypdf takes seconds); empty when a tool is missing.
QString ocrmypdfScan()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString png = dir.filePath(QStringLiteral("scan.png"));
        const QString scan = dir.filePath(QStringLiteral("scan.pdf"));
        const QString out = dir.filePath(QStringLiteral("ocr.pdf"));
        if (!dir.isValid() ||
            !ran(QStringLiteral("convert"),
                {QStringLiteral("-size"), QStringLiteral("1700x800"), QStringLiteral("xc:white"),
                    QStringLiteral("-pointsize"), QStringLiteral("64"), QStringLiteral("-annotate"),
                    QStringLiteral("+100+300"), QStringLiteral("Hello brave world"),
                    QStringLiteral("-annotate"), QStringLiteral("+100+500"),
                    QStringLiteral("Quiet harbour lights"), QStringLiteral("-units"),
                    QStringLiteral("PixelsPerInch"), QStringLiteral("-density"),
                    QStringLiteral("200"), png}) ||
            !ran(QStringLiteral("img2pdf"), {png, QStringLiteral("-o"), scan}) ||
            !ran(QStringLiteral("ocrmypdf"),
                {QStringLiteral("-q"), QStringLiteral("--output-type"), QStringLiteral("pdf"), scan,
                    out}))
            return QString();
        return out;
    }();
    return path;
}

// Pages whose words a form draws: ocrmypdf's text layer, that layer shared by two pages (qpdf
// repeating the page), and a stamp Ghostscript wrote laid over a page by qpdf --overlay.
struct FormTextCase {
    const char* name;
    const char* word;    // the word double-clicked
    const char* typed;   // typed over it
    const char* before;  // the file's words (pdftotext), before and after the edit
    const char* after;
    bool visible;  // the words show; otherwise nothing on the page may change
};

const FormTextCase kFormTextCases[] = {
    {"OcrLayer", "brave", "quiet", "Hello brave world Quiet harbour lights",
        "Hello quiet world Quiet harbour lights", false},
    {"OcrLayerSharedByTwoPages", "brave", "quiet",
        "Hello brave world Quiet harbour lights Hello brave world Quiet harbour lights",
        "Hello quiet world Quiet harbour lights Hello brave world Quiet harbour lights", false},
    {"StampOfAnotherProducer", "quality", "safety",
        "The report below was checked twice. Approved by quality",
        "The report below was checked twice. Approved by safety", true},
};

// The case's file in `folder`; empty when a tool is missing.
QString formTextFile(const FormTextCase& c, const QString& folder)
{
    const QString out =
        folder + QStringLiteral("/") + QString::fromLatin1(c.name) + QStringLiteral(".pdf");
    const std::string name = c.name;
    if (name.starts_with("OcrLayer")) {
        const QString ocr = ocrmypdfScan();
        if (ocr.isEmpty())
            return {};
        if (name == "OcrLayer")
            return QFile::copy(ocr, out) ? out : QString();
        return ran(QStringLiteral("qpdf"),
                   {ocr, QStringLiteral("--pages"), ocr, QStringLiteral("1,1"),
                       QStringLiteral("--"), out})
            ? out
            : QString();
    }
    auto ps = [&](const QString& file, const char* program) {
        return ran(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
                QStringLiteral("-g6120x7920"), QStringLiteral("-sOutputFile=") + file,
                QStringLiteral("-c"), QString::fromLatin1(program)});
    };
    const QString base = folder + QStringLiteral("/base.pdf");
    const QString stamp = folder + QStringLiteral("/stamp.pdf");
    if (!ps(base,
            "/Times-Roman findfont 14 scalefont setfont 72 700 moveto "
            "(The report below was checked twice.) show showpage") ||
        !ps(stamp,
            "/Helvetica findfont 24 scalefont setfont 0.8 0 0 setrgbcolor 72 600 moveto "
            "(Approved by quality) show showpage") ||
        !ran(QStringLiteral("qpdf"),
            {base, QStringLiteral("--overlay"), stamp, QStringLiteral("--"), out}))
        return {};
    return out;
}

class ContentEditFormTextJourney : public ContentEditJourney,
                                   public ::testing::WithParamInterface<FormTextCase> {};

TEST_P(ContentEditFormTextJourney, AWordAFormDrawsIsTypedOverAndGoesBackIntoTheForm)
{
    const FormTextCase& c = GetParam();
    for (const char* tool : {"convert", "img2pdf", "ocrmypdf", "tesseract", "gs", "qpdf"})
        if (!qx::test::toolInstalled(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/setup.sh)";
    const QString path = formTextFile(c, program.Folder());
    ASSERT_FALSE(path.isEmpty()) << "the page could not be made";
    ASSERT_EQ(pdfText(path).toStdString(), c.before);
    const std::vector<BoxWord> words = boxWords(path);
    const auto at = std::find_if(words.begin(), words.end(),
        [&](const BoxWord& w) { return w.text == QLatin1String(c.word); });
    ASSERT_NE(at, words.end());
    const float height = float(pageHeight(path));
    ASSERT_GT(height, 0.f);
    const QStringList tools {
        QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")};
    std::vector<QImage> rendered;
    for (const QString& tool : tools)
        rendered.push_back(qx::test::renderWithOther(tool, path, 0, 72));

    // How far each other renderer is from ours on the untouched page.
    std::map<QString, double> untouched;
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 72, 1))
        untouched[r.tool] = r.difference;
    const float x = float(at->x0 + at->x1) / 2;
    const float y = height - float(at->y0 + at->y1) / 2;
    ASSERT_NO_FATAL_FAILURE(typeOverWordAndSave(
        person, program, path, x, y, QString::fromLatin1(c.typed), 10, height - 5));

    EXPECT_EQ(pdfText(path).toStdString(), c.after);
    ASSERT_NO_FATAL_FAILURE(expectEditedLineFramed(program, path, at->y0, height));
    // Invisible words leave the scan as it was; visible ones change their line alone.
    const QRect line = QRectF(QPointF(at->x0, at->y0), QPointF(at->x1 + 40, at->y1))
                           .toAlignedRect()
                           .adjusted(-40, -3, 3, 3);
    for (int t = 0; t < tools.size(); ++t) {
        const QImage now = qx::test::renderWithOther(tools[t], path, 0, 72);
        ASSERT_FALSE(now.isNull() || rendered[size_t(t)].isNull()) << tools[t].toStdString();
        const QRect changed = changedArea(rendered[size_t(t)], now);
        if (c.visible)
            EXPECT_TRUE(line.contains(changed) && !changed.isEmpty()) << tools[t].toStdString();
        else
            EXPECT_TRUE(changed.isEmpty()) << tools[t].toStdString();
    }
    // The words are still drawn by a form.
    const QByteArray qdf = qx::test::toolOutput(QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path,
            QStringLiteral("-")});
    EXPECT_TRUE(qdf.contains("/Subtype /Form"));
    if (c.visible)
        expectReadElsewhere(path);
    else
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // Each other renderer stays as near ours as on the untouched page, and within the usual 0.15
    // where that page was. pdftoppm shrinks the 200-dpi scan to a page of white 254 (as on
    // img2pdf's file alone): 0.39 on the untouched scan, the tolerance its rows need.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0, 72, 1)) {
        EXPECT_TRUE(r.ran && untouched.count(r.tool)) << r.tool.toStdString();
        EXPECT_LE(r.difference, std::max(0.15, untouched[r.tool] + 0.01))
            << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Producers, ContentEditFormTextJourney, ::testing::ValuesIn(kFormTextCases),
    [](const ::testing::TestParamInfo<FormTextCase>& info) { return info.param.name; });

// A 400 points wide page of the given height and content, with Helvetica as /F1 and a picture
// of one pixel of the given colour (three bytes) as /Bg.
QByteArray textAndPicturePage(const std::string& content, int height, const char* rgb)
{
    return qx::test::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 " + std::to_string(height) +
            "] /Resources << /Font << /F1 4 0 R >> /XObject << /Bg 6 0 R >> >> /Contents 5 0 R "
            ">>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 3 >>\nstream\n" +
            std::string(rgb, 3) + "\nendstream",
    });
}

// Words a tiling pattern draws over a page-sized picture cannot be written back: a press on them
// says so before any typing, the picture is not picked in their place, and the file stays.
TEST_F(ContentEditJourney, WordsAPatternDrawsAreRefusedWithAMessageBeforeTyping)
{
    const std::string cell = "BT /F1 20 Tf 10 12 Td (Pattern words here) Tj ET";
    const std::string content = "q 400 0 0 200 0 0 cm /Bg Do Q /Pattern cs /P1 scn 0 100 400 40 "
                                "re f";
    const QString path = person.WriteFile(QStringLiteral("pattern.pdf"),
        qx::test::pdfFromObjects({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Resources << /XObject << /Bg "
            "6 0 R >> /Pattern << /P1 7 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                "\nendstream",
            "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
            "/BitsPerComponent 8 /Length 3 >>\nstream\n\xf0\xf0\xf0\nendstream",
            "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 400 40] /XStep 400 /YStep "
            "40 /Matrix [1 0 0 1 0 100] /Resources << /Font << /F1 4 0 R >> >> /Length " +
                std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream",
        }));
    const auto words = [&] {
        return QString::fromUtf8(qx::test::toolOutput(QStringLiteral("mutool"),
                                     {QStringLiteral("draw"), QStringLiteral("-q"),
                                         QStringLiteral("-F"), QStringLiteral("txt"), path}))
            .simplified();
    };
    // MuPDF's reader finds the words (poppler's leaves a pattern's text out); "words" runs from
    // x 80 to 133 on the baseline at y 112.
    ASSERT_EQ(words(), QStringLiteral("Pattern words here"));
    const float x = 105;
    const float y = 118;
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, x, y));
    const auto told = [&] {
        int n = 0;
        for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
            n += r.text.contains(QStringLiteral("cannot be edited"));
        return n;
    };
    EXPECT_EQ(told(), 1) << "the press on the words says nothing";
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
    person.Type(QStringLiteral("xyz"));
    // Delete takes a selected picture away: none is selected.
    person.Key(Qt::Key_Delete);
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    EXPECT_FALSE(doc->IsModified()) << "the typing changed the page";
    EXPECT_EQ(imageBoxes(doc).size(), 1u) << "the picture was picked in the words' place";
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    EXPECT_EQ(words(), QStringLiteral("Pattern words here"));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

// A page as HTML converters write it: a page-sized white picture drawn first, the text over it.
TEST_F(ContentEditJourney, ADoubleClickSelectsAWordDrawnOverAPageSizedPicture)
{
    const QString path = person.WriteFile(QStringLiteral("over.pdf"),
        textAndPicturePage("q 400 0 0 200 0 0 cm /Bg Do Q\n"
                           "BT /F1 20 Tf 40 120 Td (Hello brave world) Tj ET\n",
            200, "\xff\xff\xff"));
    const std::vector<BoxWord> before = boxWords(path);
    ASSERT_EQ(textsOf(before).join(u' '), QStringLiteral("Hello brave world"));
    const BoxWord& word = before[1];
    const float x = float(word.x0 + word.x1) / 2;
    const float y = 200 - float(word.y0 + word.y1) / 2;
    ASSERT_NO_FATAL_FAILURE(
        typeOverWordAndSave(person, program, path, x, y, QStringLiteral("quiet"), x, 195));
    EXPECT_EQ(textsOf(boxWords(path)).join(u' ').toStdString(), "Hello quiet world");
    EXPECT_EQ(xobjectNames(path), std::vector<std::string> {"Bg"});
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

// A tagged (PDF/UA) page LibreOffice writes, or an untagged one: a heading, a paragraph with a
// raised "1", a table of two rows and a last paragraph.
QString taggedOfficePage(const QString& folder, bool tagged = true)
{
    return officePdf(folder, QStringLiteral("tagged"),
        QStringLiteral("<html><body><h1>Harbour Operations</h1><p>The harbour handled cargo "
                       "twice.<sup>1</sup> Ships came in the morning and left at night.</p>"
                       "<table border=\"1\"><tr><td>North</td><td>124</td></tr><tr><td>South"
                       "</td><td>51200</td></tr></table><p>Last paragraph of the page.</p>"
                       "</body></html>"),
        tagged ? QStringLiteral("pdf:writer_pdf_Export:{\"PDFUACompliance\":{\"type\":"
                                "\"boolean\",\"value\":\"true\"}}")
               : QStringLiteral("pdf:writer_pdf_Export"));
}

// What pdfinfo reads through the structure tree: the elements and the text under each (their
// attributes left out: their order is the writer's).
QString structureText(const QString& path)
{
    QStringList lines = QString::fromUtf8(
        qx::test::toolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-struct-text"), path}))
                            .split(u'\n');
    lines.removeIf([](const QString& line) { return line.trimmed().startsWith(u'/'); });
    return lines.join(u'\n');
}

// The MCIDs the first page's content draws (-1 for text of none outside an artifact), and
// those the structure tree's elements reach on that page.
std::pair<std::set<long long>, std::set<long long>> pageMcids(const QString& path)
{
    std::set<long long> drawn, reached;
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.ok())
        return {};
    const qx::pdfcore::Object page = qx::pdfcore::pageDictionary(opened.document, 0);
    const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(opened.document, 0);
    for (const auto& object : list.objects()) {
        bool tagged = false;
        for (const qx::pdfcore::ContentMark& mark : object->marks) {
            const qx::pdfcore::Object properties = mark.properties.isName()
                ? page.get("Resources").get("Properties").get(mark.properties.toName())
                : mark.properties;
            if (properties.get("MCID").isInteger())
                drawn.insert(properties.get("MCID").toInt());
            tagged = tagged || properties.get("MCID").isInteger() || mark.tag == "Artifact";
        }
        if (!tagged && object->type() == qx::pdfcore::PageObjectType::Text)
            drawn.insert(-1);
    }
    auto onPage = [&](const qx::pdfcore::Object& pg) {
        return pg.isIndirect() && pg.objectNumber() == page.objectNumber();
    };
    std::function<void(const qx::pdfcore::Object&, bool, int)> walk;
    walk = [&](const qx::pdfcore::Object& kid, bool own, int depth) {
        if (depth > 64)
            return;
        if (kid.isInteger()) {
            if (own)
                reached.insert(kid.toInt());
        } else if (kid.isArray()) {
            for (int i = 0; i < kid.size(); ++i)
                walk(kid.at(i), own, depth + 1);
        } else if (kid.get("Type").isName("MCR")) {
            if (kid.contains("Pg") ? onPage(kid.get("Pg")) : own)
                reached.insert(kid.get("MCID").toInt());
        } else if (kid.isDictionary() && !kid.get("Type").isName("OBJR")) {
            walk(kid.get("K"), kid.contains("Pg") ? onPage(kid.get("Pg")) : own, depth + 1);
        }
    };
    walk(qx::pdfcore::catalog(opened.document).get("StructTreeRoot").get("K"), false, 0);
    return {drawn, reached};
}

// One edit of the tagged page: the word double-clicked and what is typed over it (empty: the
// whole paragraph is selected and deleted), and the text pdfinfo reads through the tags after
// it, from what it read before. Every other word of the page (of the other lines, for a
// deletion) keeps its height and baseline: a raised mark after the word keeps its size and rise.
struct TaggedEdit {
    const char* name;
    QString word;
    QString typed;
    std::function<QString(QString)> expected;
    bool added = false;  // `typed` added with "Add Text" below the word instead
};

void PrintTo(const TaggedEdit& edit, std::ostream* out)
{
    *out << edit.name;
}

class ContentEditTaggedJourney : public ContentEditJourney,
                                 public ::testing::WithParamInterface<TaggedEdit> {};

TEST_P(ContentEditTaggedJourney, AnEditKeepsEveryElementOfTheStructureTreeAndItsWords)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const TaggedEdit& edit = GetParam();
    const QString path = taggedOfficePage(program.Folder());
    ASSERT_FALSE(path.isEmpty());
    const QString before = structureText(path);
    ASSERT_TRUE(before.contains(QStringLiteral("H1 (block):"))) << before.toStdString();
    const auto [drawnBefore, reachedBefore] = pageMcids(path);
    ASSERT_EQ(drawnBefore, reachedBefore);
    const std::vector<BoxWord> words = boxWords(path);
    const auto word = std::find_if(
        words.begin(), words.end(), [&](const BoxWord& w) { return w.text == edit.word; });
    ASSERT_NE(word, words.end()) << edit.word.toStdString();
    const float x = float(word->x0 + word->x1) / 2;
    const float y = 841.89f - float(word->y0 + word->y1) / 2;
    if (edit.added) {
        ASSERT_TRUE(person.Start({path}));
        ASSERT_TRUE(person.Click(QStringLiteral("Add Text")));
        person.Settle();
        ASSERT_TRUE(person.ClickPage(0, x, y - 60));
        person.Settle();
        person.Type(edit.typed);
        ASSERT_TRUE(person.ClickPage(0, 540, 830));
        person.Settle();
        person.Key(Qt::Key_S, Qt::ControlModifier);
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
        EXPECT_TRUE(pdfText(path).contains(edit.typed)) << pdfText(path).toStdString();
    } else if (!edit.typed.isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(
            typeOverWordAndSave(person, program, path, x, y, edit.typed, 540, 830));
    } else {
        ASSERT_TRUE(person.Start({path}));
        ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
        person.Settle();
        ASSERT_TRUE(person.ClickPage(0, x, y));
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Key(Qt::Key_Delete);
        ASSERT_TRUE(person.ClickPage(0, 540, 830));
        person.Settle();
        person.Key(Qt::Key_S, Qt::ControlModifier);
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    }

    EXPECT_EQ(structureText(path).toStdString(), edit.expected(before).toStdString());
    const std::vector<BoxWord> after = boxWords(path);
    for (const BoxWord& w : words) {
        if (w.text == edit.word ||
            (edit.typed.isEmpty() && std::fabs(w.y1 - word->y1) < 1 + 0.5 * (w.y1 - w.y0)))
            continue;
        EXPECT_TRUE(std::any_of(after.begin(), after.end(),
            [&](const BoxWord& a) {
                return a.text == w.text && std::fabs(a.y0 - w.y0) < 0.1 &&
                    std::fabs(a.y1 - w.y1) < 0.1;
            }))
            << w.text.toStdString() << " at " << w.y0 << "-" << w.y1;
    }
    // Every MCID the page draws is reached through the tree, and no element names one the
    // page no longer draws.
    const auto [drawn, reached] = pageMcids(path);
    EXPECT_EQ(drawn, reached);
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(qx::pdfcore::xmpMetadata(opened.document).contains("pdfuaid:part"));
    EXPECT_TRUE(qx::pdfcore::catalog(opened.document).get("MarkInfo").get("Marked").toBool());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
}

QString replaced(QString text, const QString& from, const QString& to)
{
    return text.replace(from, to);
}

INSTANTIATE_TEST_SUITE_P(Edits, ContentEditTaggedJourney,
    ::testing::Values(
        TaggedEdit {"Heading", QStringLiteral("Operations"), QStringLiteral("Logistics"),
            [](QString t) {
                return replaced(t, QStringLiteral("\"Harbour Operations\""),
                    QStringLiteral("\"Harbour Logistics\""));
            }},
        TaggedEdit {"ParagraphWithARaisedMark", QStringLiteral("morning"),
            QStringLiteral("evening"),
            [](QString t) {
                return replaced(
                    t, QStringLiteral("in the morning"), QStringLiteral("in the evening"));
            }},
        TaggedEdit {"WordBeforeARaisedMark", QStringLiteral("twice."), QStringLiteral("again"),
            [](QString t) {
                return replaced(t, QStringLiteral("cargo twice."), QStringLiteral("cargo again."));
            }},
        TaggedEdit {"Cell", QStringLiteral("124"), QStringLiteral("125"),
            [](QString t) {
                return replaced(t, QStringLiteral("\"124\""), QStringLiteral("\"125\""));
            }},
        TaggedEdit {"AddedText", QStringLiteral("Last"), QStringLiteral("Added note"),
            [](QString t) { return t; }, true},
        TaggedEdit {"DeletedParagraph", QStringLiteral("Last"), QString(),
            [](QString t) {
                static const QRegularExpression last(
                    QStringLiteral("  P \\(block\\):\\n    \"Last paragraph of the page.\"\\n"));
                return t.remove(last);
            }}),
    [](const ::testing::TestParamInfo<TaggedEdit>& info) { return std::string(info.param.name); });

// Undoing the deletion of a tagged paragraph puts its marked content back into the structure
// tree and the page's ParentTree entry; redoing takes it out again. Each state saved as a copy.
TEST_F(ContentEditJourney, UndoAndRedoOfADeletedTaggedParagraphPutTheStructureTreeBackAndAgain)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString path = taggedOfficePage(program.Folder());
    ASSERT_FALSE(path.isEmpty());
    const QString before = structureText(path);
    const auto mcidsBefore = pageMcids(path);
    ASSERT_FALSE(mcidsBefore.first.empty());
    const std::vector<BoxWord> words = boxWords(path);
    const auto last = std::find_if(words.begin(), words.end(),
        [](const BoxWord& w) { return w.text == QStringLiteral("Last"); });
    ASSERT_NE(last, words.end());

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(
        0, float(last->x0 + last->x1) / 2, 841.89f - float(last->y0 + last->y1) / 2));
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Key(Qt::Key_Delete);
    ASSERT_TRUE(person.ClickPage(0, 540, 830));
    person.Settle();
    auto saveCopy = [&](const char* name) {
        const QString copy = program.Folder() + u'/' + QLatin1String(name) + QStringLiteral(".pdf");
        program.Prompter().answerSaveFile(copy);
        EXPECT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
        person.Settle();
        EXPECT_TRUE(QFile::exists(copy)) << name;
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
        return copy;
    };
    const QString deleted = saveCopy("deleted");
    const QString deletedTree = structureText(deleted);
    const auto mcidsDeleted = pageMcids(deleted);
    ASSERT_NE(deletedTree, before);
    ASSERT_EQ(mcidsDeleted.first, mcidsDeleted.second);
    ASSERT_LT(mcidsDeleted.first.size(), mcidsBefore.first.size());

    person.Key(Qt::Key_Z, Qt::ControlModifier);
    person.Settle();
    const QString undone = saveCopy("undone");
    EXPECT_TRUE(pdfText(undone).contains(QStringLiteral("Last paragraph of the page.")));
    EXPECT_EQ(structureText(undone).toStdString(), before.toStdString());
    EXPECT_EQ(pageMcids(undone), mcidsBefore);

    person.Key(Qt::Key_Y, Qt::ControlModifier);
    person.Settle();
    const QString redone = saveCopy("redone");
    EXPECT_FALSE(pdfText(redone).contains(QStringLiteral("Last paragraph")));
    EXPECT_EQ(structureText(redone).toStdString(), deletedTree.toStdString());
    EXPECT_EQ(pageMcids(redone), mcidsDeleted);
}

// On an untagged page the raised mark is told from the word by its size and baseline alone.
TEST_F(ContentEditJourney, AWordTypedOverBeforeAnUntaggedRaisedMarkKeepsTheFullStopAndTheMark)
{
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    const QString path = taggedOfficePage(program.Folder(), false);
    ASSERT_FALSE(path.isEmpty());
    const std::vector<BoxWord> words = boxWords(path);
    const auto twice = std::find_if(words.begin(), words.end(),
        [](const BoxWord& w) { return w.text == QStringLiteral("twice."); });
    ASSERT_NE(twice, words.end());
    ASSERT_NE(twice + 1, words.end());
    const BoxWord mark = *(twice + 1);
    ASSERT_EQ(mark.text, QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(
        typeOverWordAndSave(person, program, path, float(twice->x0 + twice->x1) / 2,
            841.89f - float(twice->y0 + twice->y1) / 2, QStringLiteral("again"), 540, 830));
    const std::vector<BoxWord> after = boxWords(path);
    const auto again = std::find_if(after.begin(), after.end(),
        [](const BoxWord& w) { return w.text == QStringLiteral("again."); });
    ASSERT_NE(again, after.end()) << textsOf(after).join(u' ').toStdString();
    EXPECT_NEAR(again->y1 - again->y0, twice->y1 - twice->y0, 0.1);
    ASSERT_NE(again + 1, after.end());
    EXPECT_EQ((again + 1)->text, QStringLiteral("1"));
    EXPECT_NEAR((again + 1)->y0, mark.y0, 0.1);
    EXPECT_NEAR((again + 1)->y1, mark.y1, 0.1);
}

// After typing into a line, a press on a picture beside it and a drag move the picture, as
// they do before any edit: the open edit's box does not take the press. (A 400 x 400 page: a
// line of Helvetica 14 at (40, 300), a red picture 80 x 80 at (300, 270) beside it.)
TEST_F(ContentEditJourney, APictureDraggedAfterTypingMovesAndTheTextKeepsTheTyping)
{
    const QString path = person.WriteFile(QStringLiteral("typed.pdf"),
        textAndPicturePage("BT /F1 14 Tf 40 300 Td (Caption beside) Tj ET\n"
                           "q 80 0 0 80 300 270 cm /Bg Do Q\n",
            400, "\xff\x00\x00"));
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
    person.Settle();
    ASSERT_TRUE(person.ClickPage(0, 60, 304));
    person.Key(Qt::Key_End);
    person.Type(QStringLiteral(" it"));
    ASSERT_TRUE(person.DragPage(0, 340, 310, 340, 250));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_TRUE(person.WaitUntil([&] { return !doc->IsModified(); }));
    EXPECT_EQ(pdfText(path).toStdString(), "Caption beside it");
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    ASSERT_TRUE(opened.ok());
    const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(opened.document, 0);
    std::vector<std::pair<int, int>> places;
    for (const auto& o : list.objects())
        if (o->type() == qx::pdfcore::PageObjectType::Image)
            places.emplace_back(int(std::lround(o->ctm.e)), int(std::lround(o->ctm.f)));
    EXPECT_EQ(places, (std::vector<std::pair<int, int>> {{300, 210}}));
}

}  // namespace
