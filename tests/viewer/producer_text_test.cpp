// Page text of documents other programs wrote, made at test time: right-to-left lines from
// pango/cairo (glyphs drawn right to left) and LibreOffice (runs in reading order, spaces
// perhaps in a fallback font), with numbers, Latin words and a character outside the BMP,
// read line for line as pdftotext reads them; and reportlab's pages (words in several fonts and
// text objects, drawn out of order, spaced, in columns, right-to-left strings unshaped) read alike
// by copy, find and the text export.
#include <gtest/gtest.h>

#include "export/export_text.h"
#include "office.h"
#include "pdfcore/document.h"
#include "pdfcore/textpage.h"
#include "viewer/text_copy.h"
#include "viewer/text_page.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Lines with the bidirectional marks pdftotext writes taken out, white space simplified and
// blank lines dropped.
QStringList linesOf(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}"
                                                  "\\x{2066}-\\x{2069}\\x{FEFF}\\f]")));
    QStringList out;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
        const QString s = line.simplified();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

QStringList withoutSpaces(QStringList lines)
{
    for (QString& l : lines)
        l.remove(QLatin1Char(' '));
    return lines;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Our page text of every page, as Select All and Copy give it.
QStringList ourLines(const QString& path)
{
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path, {});
    if (!opened)
        return {};
    QString all;
    for (int p = 0; p < opened.document.pageCount(); ++p) {
        IReader_TextPage* text = CreateTextPage(opened.document, p);
        if (!text)
            continue;
        all += text->GetText(0, text->CountChars()) + QLatin1Char('\n');
        text->Release();
    }
    return linesOf(all);
}

// Lines as a message shows them.
std::string shown(const QStringList& lines)
{
    return lines.join(QStringLiteral(" | ")).toStdString();
}

// What a drag across each line gives, from beyond one end of the line to beyond the other
// (`beyond` 3), or from the outer edge of its outermost glyph to the other's (-1).
QStringList draggedLines(IReader_TextPage* text, float beyond = 3)
{
    std::vector<qx::pdfcore::Rect> boxes;
    for (int i = 0, line = 0; i < text->CountChars(); ++i) {
        PDE_CharInfo info;
        text->GetCharInfo(i, info);
        if (info.unicode == U'\n') {
            ++line;
            continue;
        }
        if (info.textObject < 0 || info.box.isEmpty())
            continue;
        if (int(boxes.size()) <= line)
            boxes.resize(std::size_t(line) + 1, info.box);
        boxes[std::size_t(line)] = boxes[std::size_t(line)].united(info.box);
    }
    QStringList out;
    for (const qx::pdfcore::Rect& b : boxes) {
        const float y = (b.y0 + b.y1) / 2;
        CPDE_TextCaret start, end;
        if (!text->GetCaretNearPoint(b.x1 + beyond, y, start) ||
            !text->GetCaretNearPoint(b.x0 - beyond, y, end)) {
            out << QString();
            continue;
        }
        const int from =
            std::min(start.index + (start.leading ? 0 : 1), end.index + (end.leading ? 0 : 1));
        const int to =
            std::max(start.index + (start.leading ? 0 : 1), end.index + (end.leading ? 0 : 1));
        out << text->GetText(from, to - from).trimmed();
    }
    return out;
}

TEST(ProducerText, RightToLeftLinesFromPangoReadAsPdftotextReadsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pango-view")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pango-view or pdftotext is not installed";
    QTemporaryDir dir;
    const struct {
        QString line;
        bool peersAgree;  // pdftotext reads the same characters in the same order
    } lines[] = {
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D9\u05E4\u05D4"),
            true},
        {QStringLiteral(
             "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
            true},
        {QStringLiteral("\u05D2\u05E8\u05E1\u05D4 2027 \u05E9\u05DC PDF \u05D7\u05D3\u05E9\u05D4"),
            true},
        {QStringLiteral("\u05DE\u05D7\u05D9\u05E8 345 \u05E9\u05E7\u05DC"), true},
        // Two letters outside the BMP, one character each (pdftotext turns them round).
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD \U0001D400\U0001D401 \u05E2\u05D5\u05DC\u05DD"),
            false},
        // A letter outside the BMP beside a number: one left-to-right run, read as typed.
        {QStringLiteral(
             "\u05E9\u05DC\u05D5\u05DD \U0001D400\U0001D401 2027 \u05E2\u05D5\u05DC\u05DD"),
            true},
    };
    int n = 0;
    for (const auto& [line, peersAgree] : lines) {
        SCOPED_TRACE(line.toStdString());
        const QString pdf = dir.filePath(QStringLiteral("rtl%1.pdf").arg(++n));
        run(QStringLiteral("pango-view"),
            {QStringLiteral("--rtl"), QStringLiteral("--no-display"),
                QStringLiteral("--font=DejaVu Sans 20"), QStringLiteral("--output=") + pdf,
                QStringLiteral("--text=") + line});
        ASSERT_TRUE(QFile::exists(pdf));
        const QStringList ours = ourLines(pdf);
        EXPECT_EQ(ours, QStringList {line});
        // pdftotext may drop a space beside a number or a Latin word.
        if (peersAgree) {
            EXPECT_EQ(withoutSpaces(ours),
                withoutSpaces(
                    linesOf(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))));
        }
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(pdf, {});
        ASSERT_TRUE(opened);
        EXPECT_EQ(
            qx::pdfcore::TextPage::load(opened.document, 0).charCount(), int(line.toUcs4().size()));
    }
}

// cairo writes a cluster whose glyphs name no characters (Devanagari conjuncts and vowel
// signs, Thai SARA AM) as marked content with /ActualText: it is copied and found as typed
// (where a font of the script is installed).
TEST(ProducerText, ClustersFromPangoReadAsTheirActualText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pango-view")).isEmpty())
        GTEST_SKIP() << "pango-view is not installed";
    QTemporaryDir dir;
    const struct {
        const char* lang;
        QString line;
    } lines[] = {
        {"hi",
            QStringLiteral("\u0939\u093F\u0902\u0926\u0940 \u092A\u0902\u0915\u094D\u0924\u093F "
                           "\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F")},
        {"th", QStringLiteral("\u0E04\u0E33 \u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22")},
    };
    int tried = 0;
    for (const auto& [lang, line] : lines) {
        SCOPED_TRACE(lang);
        if (run(QStringLiteral("fc-list"), {QStringLiteral(":lang=") + QLatin1String(lang)})
                .trimmed()
                .isEmpty())
            continue;
        ++tried;
        const QString pdf = dir.filePath(QLatin1String(lang) + QStringLiteral(".pdf"));
        run(QStringLiteral("pango-view"),
            {QStringLiteral("--no-display"), QStringLiteral("--font=Sans 20"),
                QStringLiteral("--output=") + pdf, QStringLiteral("--text=") + line});
        ASSERT_TRUE(QFile::exists(pdf));
        EXPECT_EQ(ourLines(pdf), QStringList {line});
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(pdf, {});
        ASSERT_TRUE(opened);
        const qx::pdfcore::TextPage page = qx::pdfcore::TextPage::load(opened.document, 0);
        for (const QString& word : line.split(QLatin1Char(' ')))
            EXPECT_EQ(page.findAll(word, {}).size(), 1u) << word.toStdString();
    }
    if (!tried)
        GTEST_SKIP() << "no Devanagari or Thai font is installed";
}

// LibreOffice writes a right-to-left line's runs in reading order, numbers and Latin words as
// runs of their own; a space here is set in another font than its words.
TEST(ProducerText, RightToLeftLinesFromLibreOfficeReadAsPdftotextReadsThem)
{
    if (!qx::test::officeInstalled() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) or pdftotext is not installed";
    QTemporaryDir dir;
    const QString lines[] = {
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                       "\u0627\u0644\u062C\u0645\u064A\u0644"),
        QStringLiteral("\u0641\u064A \u0639\u0627\u0645 2027 \u0643\u062A\u0628 PDF "
                       "\u062C\u062F\u064A\u062F"),
        QStringLiteral("\u05D4\u05DE\u05D7\u05D9\u05E8 345 \u05E9\u05E7\u05DC Latin "
                       "\u05D5\u05E2\u05D5\u05D3"),
    };
    QByteArray html = "<html><head><meta charset=\"utf-8\"></head><body>";
    for (const QString& line : lines) {
        // The first space of each line in a font of its own.
        QString marked = line;
        marked.replace(marked.indexOf(QLatin1Char(' ')), 1,
            QStringLiteral("<span style=\"font-family:DejaVu Serif\"> </span>"));
        html += "<p dir=\"rtl\" style=\"font-size:18pt\">" + marked.toUtf8() + "</p>";
    }
    html += "</body></html>";
    QFile source(dir.filePath(QStringLiteral("rtl.html")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(html);
    source.close();
    QString error;
    const QString pdf = qx::test::officeConvert(source.fileName(), dir.path(),
        QStringLiteral("pdf:writer_pdf_Export"), {QStringLiteral("--infilter=HTML (StarWriter)")},
        &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    const QStringList ours = ourLines(pdf);
    EXPECT_EQ(ours, QStringList(std::begin(lines), std::end(lines)));

    // A drag from each line's start (its right end) to its end (the left) selects the whole
    // line in reading order, its number and Latin word included.
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(pdf, {});
    ASSERT_TRUE(opened);
    IReader_TextPage* text = CreateTextPage(opened.document, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(shown(draggedLines(text)), shown(QStringList(std::begin(lines), std::end(lines))));
    EXPECT_EQ(
        shown(draggedLines(text, -1)), shown(QStringList(std::begin(lines), std::end(lines))));
    text->Release();
    EXPECT_EQ(withoutSpaces(ours),
        withoutSpaces(linesOf(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))));
}

// LibreOffice's Hindi, its conjuncts and vowel signs read as typed (where a Devanagari font is
// installed).
TEST(ProducerText, HindiFromLibreOfficeReadsAsTyped)
{
    if (!qx::test::officeInstalled() ||
        run(QStringLiteral("fc-list"), {QStringLiteral(":lang=hi")}).trimmed().isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) or a Devanagari font is not installed";
    QTemporaryDir dir;
    const QString line = QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928"
                                        "\u093F\u092F\u093E \u0939\u093F\u0902\u0926\u0940");
    QFile source(dir.filePath(QStringLiteral("hindi.html")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("<html><head><meta charset=\"utf-8\"></head><body><p style=\"font-size:20pt\">" +
        line.toUtf8() + "</p></body></html>");
    source.close();
    QString error;
    const QString pdf = qx::test::officeConvert(source.fileName(), dir.path(),
        QStringLiteral("pdf:writer_pdf_Export"), {QStringLiteral("--infilter=HTML (StarWriter)")},
        &error);
    ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
    EXPECT_EQ(ourLines(pdf), QStringList {line});
}

// Draws one page per case; the Latin pages are fixed, then one page per right-to-left string
// given, drawn with the TrueType font given (reportlab embeds a subset, no shaping, characters
// left to right in the string's order).
const char kReportlabPages[] = R"py(
import sys
from reportlab.pdfgen import canvas
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
out, font = sys.argv[1], sys.argv[2]
pdfmetrics.registerFont(TTFont('U', font))
c = canvas.Canvas(out, pagesize=(595, 842))
def w(s, f='Helvetica'): return c.stringWidth(s, f, 14)
c.setFont('Helvetica', 14); c.drawString(40, 800, 'Several')
x = 40 + w('Several')
c.setFont('Times-Roman', 14); c.drawString(x, 800, ' '); x += w(' ', 'Times-Roman')
c.setFont('Courier', 14); c.drawString(x, 800, 'fonts'); x += w('fonts', 'Courier')
t = c.beginText(x, 800); t.setFont('U', 14); t.textOut(' one line'); c.drawText(t)
c.showPage()
c.setFont('Helvetica', 14)
c.drawString(40 + w('Drawn right'), 800, ' half first'); c.drawString(40, 800, 'Drawn right')
c.showPage()
t = c.beginText(40, 800); t.setFont('Helvetica', 14); t.setCharSpace(3)
t.textOut('Spaced letters here'); c.drawText(t)
c.showPage()
t = c.beginText(40, 800); t.setFont('Helvetica', 14); t.setWordSpace(12)
t.textOut('Wide word gaps'); c.drawText(t)
c.showPage()
c.setFont('Helvetica', 12)
for i, (a, b) in enumerate([('Left column one', 'Right column one'),
                            ('Left column two', 'Right column two')]):
    c.drawString(40, 800 - 16 * i, a); c.drawString(320, 800 - 16 * i, b)
c.showPage()
for s in sys.argv[3:]:
    c.setFont('U', 14); c.drawString(40, 800, s); c.showPage()
c.save()
)py";

QStringList wordsOf(const QStringList& lines)
{
    return lines.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Select All and Copy, Find of each word as typed, and Export to Text read each of reportlab's
// pages as pdftotext reads it.
TEST(ProducerText, PagesFromReportlabReadAsPdftotextReadsThem)
{
    const QString font = run(QStringLiteral("fc-match"),
        {QStringLiteral("-f"), QStringLiteral("%{file}"),
            QStringLiteral("DejaVu Sans:style=Book")});
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        !font.endsWith(QStringLiteral(".ttf")))
        GTEST_SKIP() << "pdftotext or DejaVu Sans is not installed";
    const struct {
        QString drawn;  // a right-to-left page's string, as given to drawString
        QStringList read;
        // How pdftotext reads the page alike: 2 line for line; 1 word for word (it sets words
        // far apart on lines of their own, as columns); 0 line for line without spaces (it may
        // drop the space after a number in a right-to-left line).
        int peers;
    } pages[] = {
        {{}, {QStringLiteral("Several fonts one line")}, 2},
        {{}, {QStringLiteral("Drawn right half first")}, 2},
        {{}, {QStringLiteral("Spaced letters here")}, 2},
        {{}, {QStringLiteral("Wide word gaps")}, 1},
        {{},
            {QStringLiteral("Left column one"), QStringLiteral("Left column two"),
                QStringLiteral("Right column one"), QStringLiteral("Right column two")},
            2},
        // Drawn in logical order from left to right, the letters stand mirrored on the page: read
        // from the right as the page shows them.
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"),
            {QStringLiteral("\u05DD\u05DC\u05D5\u05E2 \u05DD\u05D5\u05DC\u05E9")}, 2},
        {QStringLiteral("\u05DE\u05D7\u05D9\u05E8 345 \u05E9\u05E7\u05DC"),
            {QStringLiteral("\u05DC\u05E7\u05E9 345 \u05E8\u05D9\u05D7\u05DE")}, 0},
        {QStringLiteral("\u0645\u0631\u062D\u0628\u0627 "
                        "\u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
            {QStringLiteral("\u0645\u0644\u0627\u0639\u0644\u0627\u0628 "
                            "\u0627\u0628\u062D\u0631\u0645")},
            2},
        // Turned round before drawing (the number kept), as a page that shows Hebrew right is made.
        {QStringLiteral("\u05DC\u05E7\u05E9 345 \u05E8\u05D9\u05D7\u05DE 2027"),
            {QStringLiteral("2027 \u05DE\u05D7\u05D9\u05E8 345 \u05E9\u05E7\u05DC")}, 0},
    };
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("pages.py")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kReportlabPages);
    script.close();
    const QString pdf = dir.filePath(QStringLiteral("reportlab.pdf"));
    QStringList args {script.fileName(), pdf, font};
    for (const auto& page : pages)
        if (!page.drawn.isEmpty())
            args << page.drawn;
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), args) != 0 || !QFile::exists(pdf))
        GTEST_SKIP() << "reportlab (python3-reportlab) is not installed";

    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(pdf, {});
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened.document.pageCount(), int(std::size(pages)));
    for (int p = 0; p < int(std::size(pages)); ++p) {
        const auto& [drawn, read, peers] = pages[p];
        SCOPED_TRACE(p + 1);
        IReader_TextPage* text = CreateTextPage(opened.document, p);
        ASSERT_NE(text, nullptr);
        PDE_RICHTEXT_EXPORT state;
        PDE_TEXTCOPY_DATA copied;
        CollectPageRuns(text, {{0, text->CountChars() - 1}}, state, copied);
        EXPECT_EQ(shown(linesOf(copied.text)), shown(read));
        // A drag over a line selects it whole, from beyond its ends or from its outermost glyphs.
        EXPECT_EQ(shown(draggedLines(text)), shown(read));
        EXPECT_EQ(shown(draggedLines(text, -1)), shown(read));
        for (const QString& word : wordsOf(read)) {
            int found = text->FindFirst(0, word, 0, 0) ? 1 : 0;
            while (found && found < 5 && text->FindNext())
                ++found;
            EXPECT_EQ(found, int(wordsOf(read).count(word))) << word.toStdString();
        }
        text->EndFind();
        text->Release();
        QStringList exported = linesOf(qx::exporting::PageText(opened.document, p));
        exported.removeFirst();  // the page's banner
        EXPECT_EQ(shown(exported), shown(read));
        const QStringList theirs = linesOf(run(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(p + 1), QStringLiteral("-l"),
                QString::number(p + 1), pdf, QStringLiteral("-")}));
        if (peers == 2)
            EXPECT_EQ(shown(read), shown(theirs));
        else if (peers == 1)
            EXPECT_EQ(shown(wordsOf(read)), shown(wordsOf(theirs)));
        else
            EXPECT_EQ(shown(withoutSpaces(read)), shown(withoutSpaces(theirs)));
    }
}

}  // namespace
