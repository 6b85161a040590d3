// Words of every script as other programs write them: each word made at test time by
// LibreOffice, by cairo (pango-view) and by pandoc (through .docx and LibreOffice), double-clicked with the Select Text tool, copied and
// found with the find box in the program, and judged against pdftotext's word of the same
// file. A word whose letters no installed font has is left out, and said (the desktop-fonts run
// has them all).
#include "journey.h"
#include "office.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/prompts.h"
#include "viewer/text_select.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include <gtest/gtest.h>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

struct Word {
    const char* form;
    QString text;
};

// The forms of words a reader of any language double-clicks, one a line.
const std::vector<Word>& words()
{
    static const std::vector<Word> table = {
        {"Latin with marks", QStringLiteral("\u0141\u00f3d\u017a")},
        {"decomposed marks", QStringLiteral("re\u0301sume\u0301")},
        {"Vietnamese", QStringLiteral("Ti\u1ebfng")},
        {"Turkish dotted I", QStringLiteral("\u0130stanbul")},
        {"Devanagari", QStringLiteral("\u0939\u093f\u0928\u094d\u0926\u0940")},
        {"Tamil", QStringLiteral("\u0ba4\u0bae\u0bbf\u0bb4\u0bcd")},
        {"Bengali", QStringLiteral("\u09ac\u09be\u0982\u09b2\u09be")},
        {"Thai", QStringLiteral("\u0e20\u0e32\u0e29\u0e32")},
        {"Hebrew", QStringLiteral("\u05e9\u05dc\u05d5\u05dd")},
        {"Arabic", QStringLiteral("\u0645\u0631\u062d\u0628\u0627")},
        {"CJK", QStringLiteral("\u5b57")},
        {"emoji with modifier", QStringLiteral("\U0001F44D\U0001F3FD")},
        {"Greek", QStringLiteral("\u03ba\u03cc\u03c3\u03bc\u03bf\u03c2")},
        {"number", QStringLiteral("1,250.75")},
    };
    return table;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Whether an installed font has every character of the text (fontconfig's answer).
bool fontsFor(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80 || c == 0x200D)
            continue;
        if (run(QStringLiteral("fc-list"),
                {QStringLiteral(":charset=%1").arg(uint(c), 0, 16), QStringLiteral("family")})
                .trimmed()
                .isEmpty())
            return false;
    }
    return true;
}

QString nfc(const QString& s)
{
    return s.normalized(QString::NormalizationForm_C);
}

// What the find box selects for `needle` on the active document (empty when it finds nothing).
QString foundByFindBox(Journey& person, IPDE_PEDocument* doc, const QString& needle)
{
    person.Key(Qt::Key_F, Qt::ControlModifier);
    if (!person.HasFocus(QStringLiteral("Find")))
        return QStringLiteral("(no find box)");
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Type(needle);
    person.Key(Qt::Key_Return);
    if (!person.WaitUntil([doc] { return !doc->IsSearchRunning(); }))
        return QStringLiteral("(search still running)");
    person.Settle();
    IReader_TextSelectTool* tool = doc->GetTextSelectTool();
    return tool ? tool->GetSelectedText() : QStringLiteral("(no text tool)");
}

struct BoxWord {
    QString text;
    double x0, y0, x1, y1;  // pdftotext's box: points from the page's top left
};

// pdftotext's words of page 1, one a line, top to bottom: its text as pdftotext reads it, its
// box united from the boxes pdftotext gives (right-to-left words come in letters); and the
// page's height.
std::vector<BoxWord> pdftotextWords(const QString& path, double& pageHeight)
{
    const QStringList pages {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
        QStringLiteral("1"), path, QStringLiteral("-")};
    const QString xml =
        run(QStringLiteral("pdftotext"), QStringList {QStringLiteral("-bbox")} + pages);
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    pageHeight = page.match(xml).captured(2).toDouble();
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">"));
    std::vector<BoxWord> out;
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        const BoxWord w {{}, m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble()};
        auto line = std::find_if(out.begin(), out.end(), [&](const BoxWord& l) {
            return std::abs((l.y0 + l.y1) - (w.y0 + w.y1)) < (w.y1 - w.y0) * 0.5;
        });
        if (line == out.end()) {
            out.push_back(w);
            continue;
        }
        line->x0 = std::min(line->x0, w.x0);
        line->y0 = std::min(line->y0, w.y0);
        line->x1 = std::max(line->x1, w.x1);
        line->y1 = std::max(line->y1, w.y1);
    }
    std::stable_sort(out.begin(), out.end(),
        [](const BoxWord& a, const BoxWord& b) { return a.y0 + a.y1 < b.y0 + b.y1; });
    QString text = run(QStringLiteral("pdftotext"), pages);
    text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}\\f]")));
    QStringList lines;
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    if (lines.size() != qsizetype(out.size()))
        return {};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].text = lines[qsizetype(i)];
    return out;
}

// The words, one a line, written by a producer; empty with `why` when it could not.
using Producer = QString (*)(const QString& folder, const QStringList& lines, QString* why);

QString byLibreOffice(const QString& folder, const QStringList& lines, QString* why)
{
    if (!qx::test::officeInstalled()) {
        *why = QStringLiteral("soffice (LibreOffice) is not installed");
        return {};
    }
    QFile html(folder + QStringLiteral("/words.html"));
    if (!html.open(QIODevice::WriteOnly))
        return {};
    QByteArray body;
    for (const QString& line : lines)
        body += "<p style=\"font-size:20pt\">" + line.toUtf8() + "</p>";
    html.write("<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>");
    html.close();
    return qx::test::officeConvert(html.fileName(), folder, QStringLiteral("pdf:writer_pdf_Export"),
        {QStringLiteral("--infilter=HTML (StarWriter)")}, why);
}

QString byCairo(const QString& folder, const QStringList& lines, QString* why)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pango-view")).isEmpty()) {
        *why = QStringLiteral("pango-view is not installed");
        return {};
    }
    const QString path = folder + QStringLiteral("/words-cairo.pdf");
    QProcess p;
    p.start(QStringLiteral("pango-view"),
        {QStringLiteral("-q"), QStringLiteral("--font=Sans 20"), QStringLiteral("--margin=20"),
            QStringLiteral("--output=") + path, QStringLiteral("--text=") + lines.join('\n')});
    if (!p.waitForFinished(120000) || p.exitCode() != 0 || !QFile::exists(path)) {
        *why = QStringLiteral("pango-view failed: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return path;
}

// Markdown through pandoc to .docx, then LibreOffice to PDF with pandoc's own styles: on a
// desktop with GNU FreeFont, FreeSerif sets the Devanagari and another font the spaces.
QString byPandoc(const QString& folder, const QStringList& lines, QString* why)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pandoc")).isEmpty()) {
        *why = QStringLiteral("pandoc is not installed");
        return {};
    }
    if (!qx::test::officeInstalled()) {
        *why = QStringLiteral("soffice (LibreOffice) is not installed");
        return {};
    }
    if (run(QStringLiteral("fc-list"), {QStringLiteral("FreeSerif"), QStringLiteral("family")})
            .trimmed()
            .isEmpty()) {
        *why = QStringLiteral("FreeSerif (scripts/desktop-fonts.sh unpacks it) is not installed");
        return {};
    }
    QFile md(folder + QStringLiteral("/words.md"));
    if (!md.open(QIODevice::WriteOnly))
        return {};
    for (const QString& line : lines)
        md.write(line.toUtf8() + "\n\n");
    md.close();
    const QString docx = folder + QStringLiteral("/words.docx");
    QProcess p;
    p.start(QStringLiteral("pandoc"), {md.fileName(), QStringLiteral("-o"), docx});
    if (!p.waitForFinished(120000) || p.exitCode() != 0 || !QFile::exists(docx)) {
        *why = QStringLiteral("pandoc failed: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return qx::test::officeConvert(docx, folder, QStringLiteral("pdf:writer_pdf_Export"), {}, why);
}

struct ProducerCase {
    const char* name;
    Producer make;
};

class ProducerJourney : public ::testing::TestWithParam<ProducerCase> {
protected:
    // The producer's page of `lines` into `path`; left empty when the producer is not installed
    // (the test skipped) or failed (the test failed).
    void makePage(ProgramFixture& program, const QStringList& lines, QString& path)
    {
        QString why;
        path = GetParam().make(program.Folder(), lines, &why);
        if (path.isEmpty() && !why.endsWith(QLatin1String("not installed")))
            FAIL() << why.toStdString();
        if (path.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
};

class WordsJourney : public ProducerJourney {};

TEST_P(WordsJourney, DoubleClickCopyAndFindTakeWhatPdftotextReadsAsTheWord)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QStringList lines;
    QStringList left;
    for (const Word& w : words()) {
        if (fontsFor(w.text))
            lines << w.text;
        else
            left << QString::fromLatin1(w.form);
    }
    if (!left.isEmpty())
        std::cout << "no installed font for: " << left.join(QStringLiteral(", ")).toStdString()
                  << std::endl;
    ProgramFixture program;
    Journey person {program};
    QString path;
    makePage(program, lines, path);
    if (path.isEmpty())
        return;
    double pageHeight = 0;
    const std::vector<BoxWord> read = pdftotextWords(path, pageHeight);
    ASSERT_FALSE(read.empty()) << "pdftotext reads no words";
    // Every word pdftotext reads was typed; a typed word it does not read the producer wrote as
    // no text (cairo draws colour emoji as pictures).
    QStringList typed;
    for (const QString& l : lines)
        typed << nfc(l);
    QStringList notText = typed;
    for (const BoxWord& w : read) {
        EXPECT_TRUE(typed.contains(nfc(w.text))) << "pdftotext reads " << w.text.toStdString();
        notText.removeAll(nfc(w.text));
    }
    if (!notText.isEmpty())
        std::cout << "written as no text: " << notText.join(QStringLiteral(", ")).toStdString()
                  << std::endl;

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Page")));
    ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    for (std::size_t i = 0; i < read.size(); ++i) {
        const BoxWord& w = read[i];
        SCOPED_TRACE(w.text.toStdString());
        // A double-click in the middle of the word selects it whole; Copy gives it.
        QGuiApplication::clipboard()->clear();
        const QPoint at =
            program.ClientPoint(0, float((w.x0 + w.x1) / 2), float(pageHeight - (w.y0 + w.y1) / 2));
        ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), at));
        person.Settle();
        person.Key(Qt::Key_C, Qt::ControlModifier);
        person.Settle();
        EXPECT_EQ(
            nfc(QGuiApplication::clipboard()->text()).toStdString(), nfc(w.text).toStdString());

        // The find box finds what was copied.
        EXPECT_EQ(nfc(foundByFindBox(person, doc, w.text).trimmed()).toStdString(),
            nfc(w.text).toStdString());
        ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(3, 3)));
    }
    for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
        EXPECT_NE(r.text, QStringLiteral("Not Found"));
}

// A page of vertical Japanese as Chromium prints `writing-mode: vertical-rl` (upright glyphs one
// under the other, the columns from the right), made at test time; empty with `why`.
QString byChromium(const QString& folder, const QStringList& lines, QString* why)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        *why = QStringLiteral("chromium is not installed");
        return {};
    }
    QFile html(folder + QStringLiteral("/vertical.html"));
    if (!html.open(QIODevice::WriteOnly))
        return {};
    html.write("<html lang=\"ja\"><head><meta charset=\"utf-8\"><style>body{margin:40px}"
               "p{writing-mode:vertical-rl;font-size:24pt;height:6em;margin:0}</style></head>"
               "<body><p>" +
        lines.join(QString()).toUtf8() + "</p></body></html>");
    html.close();
    const QString path = folder + QStringLiteral("/vertical.pdf");
    QStringList args {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--no-pdf-header-footer"),
        QStringLiteral("--user-data-dir=") + folder + QStringLiteral("/chromium"),
        QStringLiteral("--print-to-pdf=") + path, QUrl::fromLocalFile(html.fileName()).toString()};
    if (::geteuid() == 0)
        args.prepend(QStringLiteral("--no-sandbox"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(chromium, args);
    if (!p.waitForFinished(120000) || !QFile::exists(path)) {
        *why = QStringLiteral("chromium failed: ") + QString::fromUtf8(p.readAll());
        return {};
    }
    return path;
}

// The same as LibreOffice sets a page whose writing mode is top to bottom, right to left (each
// column a text object of upright glyphs).
QString byLibreOfficeVertical(const QString& folder, const QStringList& lines, QString* why)
{
    if (!qx::test::officeInstalled()) {
        *why = QStringLiteral("soffice (LibreOffice) is not installed");
        return {};
    }
    QFile fodt(folder + QStringLiteral("/vertical.fodt"));
    if (!fodt.open(QIODevice::WriteOnly))
        return {};
    fodt.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
               "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
               "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
               "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
               "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
               "<office:automatic-styles><style:page-layout style:name=\"pm1\">"
               "<style:page-layout-properties fo:page-width=\"10cm\" fo:page-height=\"8cm\" "
               "style:writing-mode=\"tb-rl\" fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" "
               "fo:margin-left=\"1cm\" fo:margin-right=\"1cm\"/></style:page-layout>"
               "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties "
               "fo:font-size=\"24pt\" style:font-size-asian=\"24pt\"/></style:style>"
               "</office:automatic-styles><office:master-styles><style:master-page "
               "style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles>"
               "<office:body><office:text><text:p text:style-name=\"P1\">" +
        lines.join(QString()).toUtf8() + "</text:p></office:text></office:body></office:document>");
    fodt.close();
    return qx::test::officeConvert(
        fodt.fileName(), folder, QStringLiteral("pdf:writer_pdf_Export"), {}, why);
}

QString withoutSpace(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Vertical Japanese: a drag from a glyph of one column to a glyph of another selects the
// glyphs between in reading order (top to bottom, the columns right to left), whichever way
// the drag goes, and Copy gives what `pdftotext -raw` reads for that stretch; the find box finds
// a word broken at a column's end.
class VerticalWritingJourney : public ProducerJourney {};

TEST_P(VerticalWritingJourney, DragAcrossColumnsCopiesAndFindsInReadingOrder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString text = QStringLiteral("日本語の縦書きテストです。文字を選択します。");
    if (!fontsFor(text))
        GTEST_SKIP() << "no installed font has Japanese";
    ProgramFixture program;
    Journey person {program};
    QString path;
    makePage(program, {text}, path);
    if (path.isEmpty())
        return;
    // pdftotext's glyphs in reading order, each with its box (points from the top left).
    const QString xml = run(QStringLiteral("pdftotext"),
        {QStringLiteral("-raw"), QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const double pageHeight =
        QRegularExpression(QStringLiteral("<page width=\"[\\d.]+\" height=\"([\\d.]+)\""))
            .match(xml)
            .captured(1)
            .toDouble();
    std::vector<BoxWord> glyphs;
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        glyphs.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    QString read;
    for (const BoxWord& g : glyphs)
        read += g.text;
    ASSERT_EQ(read.toStdString(), text.toStdString()) << "pdftotext -raw reads another text";
    // The columns: a glyph left of the last one starts a new column.
    std::vector<int> column;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        column.push_back(
            i && glyphs[i].x1 <= glyphs[i - 1].x0 ? column.back() + 1 : (i ? column.back() : 0));
    ASSERT_GE(column.back(), 2) << "Chromium set the text in fewer than three columns";

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Page")));
    ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // A point a quarter of the way into a glyph from its top or bottom.
    const auto at = [&](int i, bool top) {
        const BoxWord& g = glyphs[std::size_t(i)];
        const double y = top ? g.y0 + (g.y1 - g.y0) / 4 : g.y1 - (g.y1 - g.y0) / 4;
        return program.ClientPoint(0, float((g.x0 + g.x1) / 2), float(pageHeight - y));
    };
    const auto last = [&](int c) {
        int k = -1;
        for (std::size_t i = 0; i < column.size(); ++i)
            k = column[i] == c ? int(i) : k;
        return k;
    };
    // Drags end on letters: a full stop's box overlaps the glyph above it.
    const auto isPunct = [&](int k) { return glyphs[std::size_t(k)].text.front().isPunct(); };
    const auto lastLetter = [&](int c) {
        int k = last(c);
        while (k > 0 && isPunct(k))
            --k;
        return k;
    };
    const auto letterFrom = [&](int k) {
        while (k + 1 < int(glyphs.size()) && isPunct(k))
            ++k;
        return k;
    };
    const int first1 = int(std::find(column.begin(), column.end(), 1) - column.begin());
    const struct {
        const char* what;
        int from, to;  // glyphs: the drag starts before the first and ends after the last
    } drags[] = {
        {"within a column", 1, 3},
        {"into the next column", 2, first1 + 1},
        {"across a whole column", 1, letterFrom(last(1) + 2)},
        {"from the column's last letter", lastLetter(0), first1},
        {"backward, from a later column", lastLetter(2), 2},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        const bool backward = d.from > d.to;
        const int lo = std::min(d.from, d.to), hi = std::max(d.from, d.to);
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(person.DragAt(person.PageWindow(), at(d.from, !backward), at(d.to, backward)));
        person.Settle();
        person.Key(Qt::Key_C, Qt::ControlModifier);
        person.Settle();
        EXPECT_EQ(withoutSpace(QGuiApplication::clipboard()->text()).toStdString(),
            read.mid(lo, hi - lo + 1).toStdString());
        ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(3, 3)));
    }

    // Words broken at a column's end are found whole.
    for (int c = 0; c < column.back(); ++c) {
        const int end = last(c);
        const QString needle = read.mid(end - 1, 3);
        SCOPED_TRACE(needle.toStdString());
        EXPECT_EQ(
            withoutSpace(foundByFindBox(person, doc, needle)).toStdString(), needle.toStdString());
        ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(3, 3)));
    }
    for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
        EXPECT_NE(r.text, QStringLiteral("Not Found"));
}

INSTANTIATE_TEST_SUITE_P(Producers, VerticalWritingJourney,
    ::testing::Values(
        ProducerCase {"Chromium", byChromium}, ProducerCase {"LibreOffice", byLibreOfficeVertical}),
    [](const ::testing::TestParamInfo<ProducerCase>& info) {
        return std::string(info.param.name);
    });

// Lines of two words whose glyphs' marks the producer may write without usable Unicode: Copy of
// the whole page gives pdftotext's lines (each printed line one line, its letters on it, its last
// word whole) and the find box finds each word pdftotext reads.
TEST_P(WordsJourney, LinesOfWordsCopyAndAreFoundAsPdftotextReadsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QStringList lines {QStringLiteral("सुंदर है"), QStringLiteral("हिन्दी भाषा")};
    if (!fontsFor(lines.join(QString())))
        GTEST_SKIP() << "no installed font has Devanagari";
    ProgramFixture program;
    Journey person {program};
    QString path;
    makePage(program, lines, path);
    if (path.isEmpty())
        return;
    const auto linesOf = [](const QString& text) {
        QStringList out;
        for (const QString& l : text.split(QRegularExpression(QStringLiteral("[\r\n\f]+"))))
            if (!l.trimmed().isEmpty())
                out << nfc(l.trimmed());
        return out;
    };
    // In content order (its layout mode moves a Devanagari mark LibreOffice draws late).
    QString read =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    read.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]")));
    const QStringList peer = linesOf(read);
    ASSERT_EQ(peer.size(), lines.size()) << "pdftotext reads " << read.toStdString();
    // A line's letters, in code point order, and its last word.
    const auto letters = [](const QString& line) {
        std::u32string out = withoutSpace(line).toStdU32String();
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto lastWord = [](const QString& line) {
        return line.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(-1).toStdString();
    };

    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.Click(QStringLiteral("Fit Page")));
    ASSERT_TRUE(person.Click(QStringLiteral("Select text")));
    person.Settle();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    QGuiApplication::clipboard()->clear();
    person.Key(Qt::Key_A, Qt::ControlModifier);
    person.Settle();
    person.Key(Qt::Key_C, Qt::ControlModifier);
    person.Settle();
    const QStringList copied = linesOf(QGuiApplication::clipboard()->text());
    ASSERT_EQ(copied.size(), peer.size()) << copied.join(u'|').toStdString();
    for (qsizetype i = 0; i < peer.size(); ++i) {
        SCOPED_TRACE(copied[i].toStdString());
        EXPECT_TRUE(letters(copied[i]) == letters(peer[i])) << peer[i].toStdString();
        EXPECT_EQ(lastWord(copied[i]), lastWord(peer[i]));
    }
    ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(3, 3)));
    // Each word pdftotext reads is found: as typed where pdftotext has its letters in another
    // order (a mark before or after its letter), else as pdftotext reads it.
    const QStringList typed = lines.join(QLatin1Char(' ')).split(QLatin1Char(' '));
    for (const QString& read : peer.join(QLatin1Char(' ')).split(QLatin1Char(' '))) {
        auto same = std::find_if(typed.begin(), typed.end(),
            [&](const QString& t) { return letters(nfc(t)) == letters(read); });
        const QString word = same == typed.end() ? read : *same;
        SCOPED_TRACE(word.toStdString());
        EXPECT_EQ(nfc(foundByFindBox(person, doc, word).trimmed()).toStdString(),
            nfc(word).toStdString());
        ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(3, 3)));
    }
    for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
        EXPECT_NE(r.text, QStringLiteral("Not Found"));
}

INSTANTIATE_TEST_SUITE_P(Producers, WordsJourney,
    ::testing::Values(ProducerCase {"LibreOffice", byLibreOffice}, ProducerCase {"cairo", byCairo},
        ProducerCase {"pandoc", byPandoc}),
    [](const ::testing::TestParamInfo<ProducerCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
