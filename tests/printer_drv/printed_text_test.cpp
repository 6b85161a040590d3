// Text printed for real: `lp -d QuorixPDF_Printer text.pdf` on the tests' private print server,
// the job in embedded TrueType, Type 1, CFF and CJK fonts, Greek and Cyrillic and a Type 3 font.
// The printed PDF passes qpdf, gives the same words in pdftotext (the Type 3 glyphs become
// drawings with their characters as invisible text; ligatures keep every letter; a scan's
// recognised words stay invisible text; LibreOffice, groff and Ghostscript files too; the
// replacement texts (/ActualText) of LibreOffice's and cairo's clusters and ligatures stay), places
// every character MuPDF's structured text finds within half a point of the input's, embeds its
// fonts as subsets, and looks like the input in pdftoppm, mutool and Ghostscript. A Word
// document made into a PDF by the program's Create PDF route (LibreOffice, then the virtual
// printer) shows its text.
#include "cups_server.h"
#include "font_pages.h"
#include "interop.h"
#include "office.h"
#include "pdf_objects.h"
#include "printed_job.h"
#include "text_job.h"

#include "../creator/word_document.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/textpage.h"
#include "platform/paths.h"
#include "platform/settings_store.h"
#include "printer_drv/fxc_font.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace qx::fxc::test {
namespace {

using namespace qx::fxc::test::textjob;

using qx::test::CupsServer;

QString tool(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    return runTool(program, arguments, code);
}

QStringList wordsOf(const QString& pdf)
{
    const QString text = tool(QStringLiteral("pdftotext"),
        {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Every simple font of the file has one /Widths entry for each code from /FirstChar to
// /LastChar; the number of such fonts.
int expectSimpleWidthsFit(const QString& pdf)
{
    const QJsonObject objects = QJsonDocument::fromJson(
        tool(QStringLiteral("qpdf"),
            {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), pdf})
            .toUtf8())
                                    .object()
                                    .value(QStringLiteral("qpdf"))
                                    .toArray()
                                    .at(1)
                                    .toObject();
    int fonts = 0;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject value = it.value().toObject().value(QStringLiteral("value")).toObject();
        if (!value.contains(QStringLiteral("/FirstChar")))
            continue;
        ++fonts;
        const int first = value.value(QStringLiteral("/FirstChar")).toInt();
        const int last = value.value(QStringLiteral("/LastChar")).toInt();
        EXPECT_EQ(value.value(QStringLiteral("/Widths")).toArray().size(), last - first + 1)
            << it.key().toStdString();
    }
    return fonts;
}

// The characters of page 1 that are not blanks, in reading order.
std::vector<qx::pdfcore::TextChar> charsOf(const QString& pdf, bool withType3)
{
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(file.readAll());
    if (!opened)
        return {};
    std::vector<qx::pdfcore::TextChar> out;
    const qx::pdfcore::TextPage page = qx::pdfcore::TextPage::load(opened.document, 0);
    for (const auto& c : page.chars())
        if (c.unicode != U' ' && (withType3 || !(c.font && c.font->type3)))
            out.push_back(c);
    return out;
}

class PrintedText : public PrintedJob {
protected:
    // Writes the two-page text job as `input` and prints it; the written PDF.
    QString printTextJob()
    {
        const QByteArray job = textJobPdf(2);
        EXPECT_FALSE(job.isEmpty()) << "DejaVu or URW fonts missing (scripts/setup.sh)";
        input = m_dir.filePath(QStringLiteral("text.pdf"));
        QFile file(input);
        if (job.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(job) != job.size())
            return {};
        file.close();
        return print(input);
    }

    QString input;
};

TEST_F(PrintedText, TextKeepsItsWordsAndPlaces)
{
    const QString printed = printTextJob();
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    int code = 0;
    const QString check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    EXPECT_GT(expectSimpleWidthsFit(printed), 0);

    // The same words. The Type 3 line (poppler reads its codes, "ABBA") is drawn, its glyph
    // names' characters (the squares' "□" and the triangles' "△", the latter in an installed
    // face that has it) kept as invisible text.
    QStringList expected = wordsOf(input);
    expected.removeAll(QStringLiteral("ABBA"));
    ASSERT_FALSE(expected.isEmpty());
    QStringList words = wordsOf(printed);
    const QRegularExpression shapes(QStringLiteral("^[\\x{25A0}-\\x{25FF}]+$"));
    EXPECT_EQ(words.filter(shapes).join(u' ').toStdString(),
        "\u25A1\u25B3\u25B3\u25A1 \u25A1\u25B3\u25B3\u25A1");
    words.removeIf([&](const QString& w) { return shapes.match(w).hasMatch(); });
    EXPECT_EQ(words.join(u' ').toStdString(), expected.join(u' ').toStdString());

    // Every character where the input has it.
    const std::vector<qx::pdfcore::TextChar> want = charsOf(input, false);
    std::vector<qx::pdfcore::TextChar> got = charsOf(printed, true);
    std::erase_if(got, [](const qx::pdfcore::TextChar& c) {
        return c.unicode == U'\u25A1' || c.unicode == U'\u25B3';
    });
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].unicode, want[i].unicode);
        EXPECT_NEAR(got[i].origin.x, want[i].origin.x, 0.5);
        EXPECT_NEAR(got[i].origin.y, want[i].origin.y, 0.5);
    }
}

TEST_F(PrintedText, TextFontsAreEmbeddedSubsets)
{
    const QString printed = printTextJob();
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    // One set of fonts for both pages, every one embedded: the job's own and the standard one
    // that carries the Type 3 line's text.
    const QString fonts = tool(QStringLiteral("pdffonts"), {printed});
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    const bool cjk = QFile::exists(QString::fromLatin1(kMicroHei));
    EXPECT_EQ(rows.size(), cjk ? 6 : 5) << fonts.toStdString();
    for (const QString& row : rows) {
        const QStringList cells = row.split(QRegularExpression(QStringLiteral("\\s+")));
        ASSERT_GE(cells.size(), 7) << row.toStdString();
        EXPECT_EQ(cells[cells.size() - 5], QStringLiteral("yes")) << row.toStdString();
    }
    // Subsets: the input embeds the programs whole (the CJK face alone is 4.6 MB).
    EXPECT_LT(QFileInfo(printed).size() * 4, QFileInfo(input).size());
    // The driver's subsets end their names with "+WBGK" (pdffonts's "sub" column looks for a
    // six-letter tag before the name, so it says "no"), and every font maps its codes to
    // Unicode.
    for (const QString& row : rows) {
        const QStringList cells = row.split(QRegularExpression(QStringLiteral("\\s+")));
        EXPECT_TRUE(row.left(36).trimmed().endsWith(QStringLiteral("+WBGK"))) << row.toStdString();
        EXPECT_EQ(cells[cells.size() - 3], QStringLiteral("yes")) << row.toStdString();
    }
}

TEST_F(PrintedText, TextPagesLookLikeTheInput)
{
    const QString printed = printTextJob();
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    // Each page looks like the input in each renderer, and alike in all of them.
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        for (const QString& renderer :
            {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
            QString error;
            const QImage before = qx::test::renderWithOther(renderer, input, page, 72, &error);
            const QImage after = qx::test::renderWithOther(renderer, printed, page, 72, &error);
            ASSERT_FALSE(before.isNull() || after.isNull())
                << renderer.toStdString() << ": " << error.toStdString();
            EXPECT_LT(qx::test::pictureDifference(before, after), 0.1) << renderer.toStdString();
        }
        for (const qx::test::InteropResult& r :
            qx::test::compareWithOtherRenderers(printed, page, 72)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString();
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }
}

TEST_F(PrintedText, PdfTexTypeOneCidCffAndTrueTypePagesKeepTheirWordsAndLooks)
{
    for (const qx::test::FontPage& page :
        {qx::test::type1Page(), qx::test::cidCffPage(), qx::test::trueTypePage()}) {
        SCOPED_TRACE(page.kind.toStdString());
        ASSERT_FALSE(page.pdf.isEmpty()) << "missing: " << page.missingWhat.toStdString();
        input = m_dir.filePath(QStringLiteral("font-page.pdf"));
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(page.pdf);
        file.close();
        QFile::remove(out + QStringLiteral("/Untitled1.pdf"));
        const QString printed = print(input);
        ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
        const qx::test::FontList fonts = qx::test::pdffonts(printed);
        EXPECT_FALSE(fonts.warnings.contains(QStringLiteral("Mismatch")))
            << fonts.warnings.toStdString();
        if (page.kind == QStringLiteral("Type 1"))
            EXPECT_GT(expectSimpleWidthsFit(printed), 0);
        // The "fi" ligature's glyph reads as U+FB01 in the printed file.
        EXPECT_EQ(
            wordsOf(printed).join(u' ').normalized(QString::NormalizationForm_KC), page.words);
        for (const QString& renderer :
            {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
            QString error;
            const QImage before = qx::test::renderWithOther(renderer, input, 0, 72, &error);
            const QImage after = qx::test::renderWithOther(renderer, printed, 0, 72, &error);
            ASSERT_FALSE(before.isNull() || after.isNull())
                << renderer.toStdString() << ": " << error.toStdString();
            EXPECT_LT(qx::test::pictureDifference(before, after), 0.1) << renderer.toStdString();
        }
    }
}

TEST_F(PrintedText, SlantedTurnedAndStretchedTextKeepsItsShape)
{
    // Text matrices with unequal off-diagonal elements tell a transposed font transform from
    // GDI's own (ddi_font.h): slanted both ways, sheared upwards, turned, stretched. The lines
    // start on whole device pixels (300 dpi from the page's top).
    const std::string content = "BT /F 1 Tf 24 0 9.6 24 60 758 Tm (Slanted forward) Tj "
                                "24 0 -9.6 24 60 698 Tm (Slanted back) Tj "
                                "24 8 0 24 60 620 Tm (Sheared up) Tj "
                                "20.78 12 -12 20.78 324 526 Tm (Turned) Tj "
                                "36 0 0 14 60 422 Tm (Stretched wide) Tj "
                                "12 0 0 30 60 344 Tm (Stretched tall) Tj ET";
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    std::string body = "%PDF-1.4\n";
    std::string xref = "xref\n0 6\n0000000000 65535 f \n";
    for (int i = 0; i < 5; ++i) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", body.size());
        xref += entry;
        body += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t start = body.size();
    body += xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) +
        "\n%%EOF\n";
    input = m_dir.filePath(QStringLiteral("shapes.pdf"));
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body.data(), qint64(body.size()));
    }
    const QString printed = print(input);
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    // Every character where the input has it.
    const std::vector<qx::pdfcore::TextChar> want = charsOf(input, false);
    const std::vector<qx::pdfcore::TextChar> got = charsOf(printed, false);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].unicode, want[i].unicode);
        EXPECT_NEAR(got[i].origin.x, want[i].origin.x, 0.5);
        EXPECT_NEAR(got[i].origin.y, want[i].origin.y, 0.5);
    }
    // At 72 dpi the printed page (594.96 by 841.68 points) gives pictures of the input's size.
    for (const QString& renderer :
        {QStringLiteral("pdftoppm"), QStringLiteral("mutool"), QStringLiteral("gs")}) {
        QString error;
        const QImage before = qx::test::renderWithOther(renderer, input, 0, 72, &error);
        const QImage after = qx::test::renderWithOther(renderer, printed, 0, 72, &error);
        ASSERT_FALSE(before.isNull() || after.isNull())
            << renderer.toStdString() << ": " << error.toStdString();
        const double difference = qx::test::pictureDifference(before, after);
        EXPECT_LT(difference, 0.1) << renderer.toStdString();
    }
}

// A flat OpenDocument text in DejaVu Serif, whose ligatures LibreOffice uses.
const char kLigatureText[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
    "<office:font-face-decls><style:font-face style:name=\"DejaVu Serif\" "
    "svg:font-family=\"'DejaVu Serif'\"/></office:font-face-decls>"
    "<office:automatic-styles><style:style style:name=\"P1\" style:family=\"paragraph\">"
    "<style:text-properties style:font-name=\"DejaVu Serif\" fo:font-size=\"14pt\"/>"
    "</style:style></office:automatic-styles><office:body><office:text>"
    "<text:p text:style-name=\"P1\">office affine fluffy fish flow efficient</text:p>"
    "<text:p text:style-name=\"P1\">\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a</text:p>"
    "</office:text></office:body></office:document>\n";

TEST_F(PrintedText, LigaturesType3TextOcrLayersAndOtherScriptsKeepTheirWords)
{
    for (const char* program : {"soffice", "groff", "rsvg-convert", "tesseract", "convert"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            GTEST_SKIP() << program << " missing (scripts/setup.sh)";
    // LibreOffice's ligatures of DejaVu Serif with an Arabic line; groff's "fi" of Times; a
    // Type 3 font from ps2pdf, whose drawn glyphs keep their text; cairo's ligatures and Arabic.
    const QString fodt = m_dir.filePath(QStringLiteral("ligatures.fodt"));
    {
        QFile file(fodt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kLigatureText);
    }
    QString error;
    ASSERT_FALSE(
        qx::test::officeConvert(fodt, m_dir.path(), QStringLiteral("pdf"), {}, &error).isEmpty())
        << error.toStdString();
    int code = 0;
    const QString groffPdf = m_dir.filePath(QStringLiteral("groff.pdf"));
    QProcess roff;
    roff.setStandardOutputFile(groffPdf);
    roff.start(QStringLiteral("groff"), {QStringLiteral("-Tpdf")});
    roff.write("The fictional office of an affine fish.\n");
    roff.closeWriteChannel();
    ASSERT_TRUE(roff.waitForFinished(60000));
    // Ghostscript's Type 3 font of drawn boxes under standard glyph names.
    const QString ps = m_dir.filePath(QStringLiteral("boxes.ps"));
    {
        QFile file(ps);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%!PS\n/T3 8 dict dup begin /FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] "
                   "def /FontBBox [0 0 600 700] def /Encoding StandardEncoding def /BuildChar { "
                   "600 0 0 0 500 700 setcachedevice pop 50 0 moveto 450 0 lineto 450 700 lineto "
                   "50 700 lineto closepath fill } def end definefont pop\n/T3 findfont 20 "
                   "scalefont setfont 72 700 moveto (Boxes spell words) show 72 660 moveto (in a "
                   "Type three font) show showpage\n");
    }
    const QString type3Pdf = m_dir.filePath(QStringLiteral("boxes.pdf"));
    tool(QStringLiteral("ps2pdf"), {ps, type3Pdf}, &code);
    ASSERT_EQ(code, 0);
    // cairo (through librsvg) writes its ligatures as U+FB03 and friends.
    const QString svg = m_dir.filePath(QStringLiteral("cairo.svg"));
    {
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"120\"><text "
            "x=\"20\" y=\"40\" font-family=\"DejaVu Sans\" font-size=\"20\">office affine "
            "fluffy</text><text x=\"20\" y=\"90\" font-family=\"DejaVu Sans\" "
            "font-size=\"24\">\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a</text></svg>");
    }
    const QString cairoPdf = m_dir.filePath(QStringLiteral("cairo.pdf"));
    tool(QStringLiteral("rsvg-convert"),
        {QStringLiteral("-f"), QStringLiteral("pdf"), QStringLiteral("-o"), cairoPdf, svg}, &code);
    ASSERT_EQ(code, 0);
    // A scan whose words Tesseract recognised: an image under invisible text.
    const QString scan = m_dir.filePath(QStringLiteral("scan.png"));
    tool(QStringLiteral("convert"),
        {QStringLiteral("-size"), QStringLiteral("1275x400"), QStringLiteral("xc:white"),
            QStringLiteral("-font"), QStringLiteral("DejaVu-Sans"), QStringLiteral("-pointsize"),
            QStringLiteral("40"), QStringLiteral("-annotate"), QStringLiteral("+80+150"),
            QStringLiteral("Scanned invoice number 4711"), QStringLiteral("-annotate"),
            QStringLiteral("+80+250"), QStringLiteral("Total amount due today"),
            QStringLiteral("-units"), QStringLiteral("PixelsPerInch"), QStringLiteral("-density"),
            QStringLiteral("150"), scan},
        &code);
    ASSERT_EQ(code, 0);
    tool(QStringLiteral("tesseract"),
        {scan, m_dir.filePath(QStringLiteral("scan")), QStringLiteral("-l"), QStringLiteral("eng"),
            QStringLiteral("pdf")},
        &code);
    ASSERT_EQ(code, 0);
    const QString scanPdf = m_dir.filePath(QStringLiteral("scan.pdf"));
    const QString recognised = wordsOf(scanPdf).join(u' ');
    ASSERT_FALSE(recognised.isEmpty());
    const QString arabic = QString::fromUtf8("\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a");
    const struct {
        QString input;
        QString words;  // what pdftotext reads in the printed file (direction marks left out)
    } cases[] = {
        {m_dir.filePath(QStringLiteral("ligatures.pdf")),
            QStringLiteral("office affine fluffy fish flow efficient ") + arabic},
        {groffPdf, QStringLiteral("The fictional office of an affine fish.")},
        {type3Pdf, QStringLiteral("Boxes spell words in a Type three font")},
        {cairoPdf, QStringLiteral("office affine fluffy ") + arabic},
        {scanPdf, recognised},
    };
    const auto readWords = [](const QString& pdf) {
        return wordsOf(pdf).join(u' ').remove(QChar(0x202B)).remove(QChar(0x202C));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const QString printed = print(c.input);
        ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
        // Every letter of each ligature, the words in their order, the Arabic word whole.
        EXPECT_EQ(readWords(printed).toStdString(), c.words.toStdString());
        int checked = 0;
        tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &checked);
        EXPECT_EQ(checked, 0);
    }
}

TEST(PrintedLigatures, PresentationFormsAndLigatureNamesStandForTheirLetters)
{
    const struct {
        char16_t u;
        const char16_t* letters;
    } cases[] = {{0xFB00, u"ff"}, {0xFB01, u"fi"}, {0xFB02, u"fl"}, {0xFB03, u"ffi"},
        {0xFB04, u"ffl"}, {0xFB06, u"st"}, {u'f', u""}, {0xFB07, u""}, {0, u""}};
    for (const auto& c : cases)
        EXPECT_EQ(LigatureText(c.u), std::u16string(c.letters)) << int(c.u);
    const struct {
        const char* name;
        const char16_t* letters;
    } names[] = {{"fi", u"fi"}, {"ffl", u"ffl"}, {"f_f_i", u"ffi"}, {"f_j.alt", u"fj"},
        {"T_h", u"Th"}, {"fi.sc", u"fi"}, {"f", u""}, {"uniFB01", u""}, {"a_", u""}, {"_a", u""},
        {"ab_c", u""}, {"glyph12", u""}, {"", u""}};
    for (const auto& c : names)
        EXPECT_EQ(LigatureOfGlyphName(c.name), std::u16string(c.letters)) << c.name;
}

// The creation library, loaded as the program loads it for Create PDF ▸ From File….
struct CreationLibrary {
    void* handle = dlopen(QX_CORBELLE, RTLD_NOW | RTLD_LOCAL);
    ~CreationLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    int convert(const QString& source, const QString& output)
    {
        auto create = reinterpret_cast<void* (*)()>(dlsym(handle, "CreateCreator"));
        auto setFileInfo =
            reinterpret_cast<void (*)(void*, const char16_t*, const char16_t*, int, int, int)>(
                dlsym(handle, "SetFileInfo"));
        auto setPrinter =
            reinterpret_cast<void (*)(void*, const char16_t*)>(dlsym(handle, "SetPrinterName"));
        auto run = reinterpret_cast<int (*)(void*)>(dlsym(handle, "Create"));
        auto destroy = reinterpret_cast<void (*)(void*)>(dlsym(handle, "DestroyCreator"));
        if (!create || !setFileInfo || !setPrinter || !run || !destroy)
            return 1000;
        void* creator = create();
        setFileInfo(creator, reinterpret_cast<const char16_t*>(source.utf16()),
            reinterpret_cast<const char16_t*>(output.utf16()), 1, 1, 1);
        setPrinter(creator, u"QuorixPDF Printer");
        const int result = run(creator);
        destroy(creator);
        return result;
    }
};

// fontconfig's answer for the pattern ("Arial", "sans-serif:charset=4e2d").
QString fontconfigFamily(const QString& pattern)
{
    return tool(
        QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), pattern})
        .trimmed();
}

TEST_F(PrintedText, FontsWithoutTheirProgramsArePrintedInInstalledFaces)
{
    const QByteArray job = missingProgramsJobPdf();
    input = writeFile(QStringLiteral("missing.pdf"), job);
    ASSERT_FALSE(input.isEmpty());
    const QString printed = print(input);
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    int code = 0;
    const QString check = tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();

    // Every font embedded: Arial in fontconfig's face for it, DejaVu Sans in itself.
    const QString fonts = tool(QStringLiteral("pdffonts"), {printed});
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_GE(rows.size(), 3) << fonts.toStdString();
    for (const QString& row : rows) {
        const QStringList cells = row.split(QRegularExpression(QStringLiteral("\\s+")));
        ASSERT_GE(cells.size(), 7) << row.toStdString();
        EXPECT_EQ(cells[cells.size() - 5], QStringLiteral("yes")) << row.toStdString();
    }
    auto listed = [&](const QString& family) {
        QString bare = family;
        bare.remove(u' ');
        return fonts.contains(family) || fonts.contains(bare);
    };
    const QString arial = fontconfigFamily(QStringLiteral("Arial"));
    ASSERT_FALSE(arial.isEmpty());
    EXPECT_TRUE(listed(arial)) << arial.toStdString() << "\n" << fonts.toStdString();
    EXPECT_TRUE(listed(QStringLiteral("DejaVu Sans"))) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains(QStringLiteral("QxNowhereSans"))) << fonts.toStdString();

    // The same words, every character where the input has it and drawn there.
    EXPECT_EQ(wordsOf(printed).join(u' ').toStdString(), kMissingProgramsWords);
    const std::vector<qx::pdfcore::TextChar> want = charsOf(input, false);
    const std::vector<qx::pdfcore::TextChar> got = charsOf(printed, false);
    ASSERT_EQ(got.size(), want.size());
    QString error;
    const QImage picture =
        qx::test::renderWithOther(QStringLiteral("pdftoppm"), printed, 0, 72, &error);
    ASSERT_FALSE(picture.isNull()) << error.toStdString();
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].unicode, want[i].unicode);
        EXPECT_NEAR(got[i].origin.x, want[i].origin.x, 0.5);
        EXPECT_NEAR(got[i].origin.y, want[i].origin.y, 0.5);
        // Some ink over the character's advance, from its baseline up half its size.
        int ink = 0;
        const double size = got[i].fontSize;
        for (int y = int(842 - got[i].origin.y - size / 2); y < int(842 - got[i].origin.y); ++y)
            for (int x = int(got[i].origin.x); x < int(got[i].origin.x + size / 2); ++x)
                if (x >= 0 && y >= 0 && x < picture.width() && y < picture.height() &&
                    qGray(picture.pixel(x, y)) < 128)
                    ++ink;
        EXPECT_GT(ink, 0) << "U+" << std::hex << unsigned(got[i].unicode);
    }
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(printed, 0, 72)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST_F(PrintedText, AConvertedWordDocumentShowsItsText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    CreationLibrary library;
    ASSERT_TRUE(library.handle) << dlerror();
    const QString source = m_dir.filePath(QStringLiteral("letter.docx"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qx::creator::test::wordDocument(
            {QStringLiteral("Dear customer"), QStringLiteral("Your order ships on Monday")}));
    }
    const QString output = qx::platform::privateResultName(QStringLiteral(".pdf"));
    // What the program does before it calls the library: the output path for the driver.
    auto& store = qx::platform::SettingsStore::instance();
    const QString key = QStringLiteral("Software\\Quorixsoft\\PDFCreator");
    store.createKey(qx::platform::HKEY_CURRENT_USER, key);
    store.setString(qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("FileName"), output);
    ASSERT_EQ(library.convert(source, output), 0) << server().errorLog().toStdString();
    store.deleteTree(qx::platform::HKEY_CURRENT_USER, key);
    ASSERT_TRUE(QFile::exists(output)) << server().errorLog().toStdString();
    EXPECT_EQ(wordsOf(output).join(u' ').toStdString(), "Dear customer Your order ships on Monday");
    const QString fonts = tool(QStringLiteral("pdffonts"), {output});
    EXPECT_TRUE(fonts.contains(QStringLiteral(" yes "))) << fonts.toStdString();
}

// LibreOffice's Hindi (where a Devanagari font is installed) printed: a glyph the job gives no
// character (a vowel sign drawn apart) keeps none, and the words of the others read as typed.
TEST_F(PrintedText, HindiFromLibreOfficeKeepsItsWords)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
        tool(QStringLiteral("fc-list"), {QStringLiteral(":lang=hi")}).trimmed().isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) or a Devanagari font is not installed";
    const QString line = QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928"
                                        "\u093F\u092F\u093E \u0939\u093F\u0902\u0926\u0940");
    const QString source = writeFile(QStringLiteral("hindi.html"),
        "<html><head><meta charset=\"utf-8\"></head><body><p style=\"font-size:20pt\">" +
            line.toUtf8() + "</p></body></html>");
    ASSERT_FALSE(source.isEmpty());
    QString error;
    const QString pdf =
        qx::test::officeConvert(source, m_dir.path(), QStringLiteral("pdf:writer_pdf_Export"),
            {QStringLiteral("--infilter=HTML (StarWriter)")}, &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    const QString printed = print(pdf);
    ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
    const QString text = tool(QStringLiteral("pdftotext"),
        {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), printed,
            QStringLiteral("-")});
    const QStringList words =
        text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ASSERT_FALSE(words.isEmpty()) << text.toStdString();
    EXPECT_EQ(words.front(), line.section(QLatin1Char(' '), 0, 0)) << text.toStdString();
    EXPECT_TRUE(words.join(QString()).endsWith(line.section(QLatin1Char(' '), 2, 2)))
        << text.toStdString();
    // No glyph is read as a control character (its glyph number taken for its character).
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{1}-\\x{8}\\x{E}-\\x{1F}]"))))
        << text.toStdString();
    // The cluster LibreOffice sets in two glyphs and names by its /ActualText ("\u0928\u093F")
    // reads once: every word as typed.
    EXPECT_EQ(words.join(u' ').toStdString(), line.toStdString()) << text.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("\u0926\u0941\u0928\u093F\u092F\u093E")))
        << text.toStdString();
    int checked = 0;
    tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &checked);
    EXPECT_EQ(checked, 0);
}

// How many marked-content sequences with /ActualText the file's pages hold.
int actualTextSpans(const QString& pdf)
{
    const QString flat = pdf + QStringLiteral(".qdf");
    tool(QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, flat});
    QFile file(flat);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().count("/ActualText"));
}

// Marked content with replacement text (/ActualText) printed: cairo's spans for ligatures, for
// Devanagari and Thai clusters and Arabic lam-alef, LibreOffice's for Thai clusters (where such
// fonts are installed), and a job's
// own nested, empty, path-only and cross-object spans read in the printed file as in the job (by
// pdftotext, and by the program, for which an outer span's text stands for all it holds); the
// file passes qpdf and looks alike in every renderer.
TEST_F(PrintedText, ActualTextSpansReadAsInTheJob)
{
    const std::string content =
        "BT /F 24 Tf 72 758 Td /Span <</ActualText (Hello)>> BDC (Hxllo) Tj EMC ( ) Tj "
        "/Span <</ActualText (World)>> BDC (W) Tj /Span <</ActualText (q)>> BDC (z) Tj EMC "
        "(rld) Tj EMC ET "
        "/Span <</ActualText (nothing)>> BDC EMC "
        "/Span <</ActualText (drawn)>> BDC 72 728 m 300 728 l S EMC "
        "/Span <</ActualText (Across)>> BDC BT /F 24 Tf 72 680 Td (Ac) Tj ET "
        "1 0 0 rg 104 680 4 4 re f 0 g BT /F 24 Tf 114 680 Td (rxss) Tj ET EMC "
        "BT /F 24 Tf 72 620 Td /Span <</ActualText ()>> BDC (gone) Tj EMC (plain words) Tj ET";
    const QString made = writeFile(QStringLiteral("spans.pdf"),
        qx::test::pdfFromObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F 4 "
                "0 R >> >> /Contents 5 0 R >>",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                    "\nendstream"}));
    ASSERT_FALSE(made.isEmpty());
    struct Case {
        QString input;
        QString viewerText;  // what the program reads in the printed file; empty: not checked
    };
    std::vector<Case> cases = {{made, QStringLiteral("Hello World Across plain words")}};
    // cairo (pango-view) names a ligature's glyph by its letters, and clusters of complex
    // scripts by theirs, in /ActualText.
    const struct {
        const char* lang;
        const char* font;
        QString text;
    } scripts[] = {
        {nullptr, "DejaVu Sans 40", QStringLiteral("office affine")},
        {"hi", "Noto Sans 40",
            QStringLiteral("\u0939\u093F\u0902\u0926\u0940 \u092A\u0902\u0915\u094D\u0924"
                           "\u093F \u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F")},
        {"th", "Noto Sans 40",
            QStringLiteral("\u0E04\u0E33 \u0E19\u0E49\u0E33 \u0E17\u0E35\u0E48")},
        {"ar", "Noto Sans 40", QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0644\u0627")},
    };
    if (!QStandardPaths::findExecutable(QStringLiteral("pango-view")).isEmpty()) {
        int n = 0;
        for (const auto& script : scripts) {
            if (script.lang &&
                tool(QStringLiteral("fc-list"),
                    {QStringLiteral(":lang=") + QLatin1String(script.lang)})
                    .trimmed()
                    .isEmpty())
                continue;
            const QString pdf = m_dir.filePath(QStringLiteral("cairo%1.pdf").arg(++n));
            int code = 0;
            tool(QStringLiteral("pango-view"),
                {QStringLiteral("--no-display"), QStringLiteral("--font"),
                    QLatin1String(script.font), QStringLiteral("--text"), script.text,
                    QStringLiteral("-o"), pdf},
                &code);
            ASSERT_EQ(code, 0) << script.font;
            EXPECT_GT(actualTextSpans(pdf), 0) << script.font;
            cases.push_back({pdf, {}});
        }
    }
    // LibreOffice names Thai clusters with SARA AM by theirs.
    if (!QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() &&
        !tool(QStringLiteral("fc-list"), {QStringLiteral(":lang=th")}).trimmed().isEmpty()) {
        const QString source = writeFile(QStringLiteral("thai.html"),
            "<html><head><meta charset=\"utf-8\"></head><body><p style=\"font-size:40pt\">" +
                QStringLiteral("\u0E04\u0E33 \u0E19\u0E49\u0E33 \u0E17\u0E35\u0E48").toUtf8() +
                "</p></body></html>");
        QString error;
        const QString pdf =
            qx::test::officeConvert(source, m_dir.path(), QStringLiteral("pdf:writer_pdf_Export"),
                {QStringLiteral("--infilter=HTML (StarWriter)")}, &error);
        ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
        EXPECT_GT(actualTextSpans(pdf), 0);
        cases.push_back({pdf, {}});
    }
    const auto readWords = [](const QString& pdf) { return wordsOf(pdf).join(u' '); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const QString job = readWords(c.input);
        const QString printed = print(c.input);
        ASSERT_FALSE(printed.isEmpty()) << server().errorLog().toStdString();
        EXPECT_EQ(readWords(printed).toStdString(), job.toStdString());
        EXPECT_GT(actualTextSpans(printed), 0);
        int checked = 0;
        const QString check =
            tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), printed}, &checked);
        EXPECT_EQ(checked, 0) << check.toStdString();
        if (!c.viewerText.isEmpty()) {
            QFile file(printed);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(file.readAll());
            ASSERT_TRUE(opened);
            const QString text = qx::pdfcore::TextPage::load(opened.document, 0).text();
            EXPECT_EQ(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                          .join(u' ')
                          .toStdString(),
                c.viewerText.toStdString());
        }
        for (const qx::test::InteropResult& result :
            qx::test::compareWithOtherRenderers(printed, 0, 300, 0.15))
            EXPECT_TRUE(result.passed || !result.ran)
                << result.tool.toStdString() << ": " << result.message.toStdString();
    }
}

}  // namespace
}  // namespace qx::fxc::test
