// Words of every script as other programs write them: each word made at test time by
// LibreOffice and by cairo (pango-view), double-clicked with the Select Text tool, copied and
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

struct ProducerCase {
    const char* name;
    Producer make;
};

class WordsJourney : public ::testing::TestWithParam<ProducerCase> {};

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
    QString why;
    const QString path = GetParam().make(program.Folder(), lines, &why);
    if (path.isEmpty() && !why.endsWith(QLatin1String("not installed")))
        FAIL() << why.toStdString();
    if (path.isEmpty())
        GTEST_SKIP() << why.toStdString();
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
        person.Key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(person.HasFocus(QStringLiteral("Find")));
        person.Type(w.text);
        person.Key(Qt::Key_Return);
        ASSERT_TRUE(person.WaitUntil([doc] { return !doc->IsSearchRunning(); }));
        person.Settle();
        IReader_TextSelectTool* tool = doc->GetTextSelectTool();
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(nfc(tool->GetSelectedText().trimmed()).toStdString(), nfc(w.text).toStdString());
        ASSERT_TRUE(person.ClickAt(person.PageWindow(), QPoint(3, 3)));
    }
    for (const auto& r : program.Prompter().records(qx::platform::PromptKind::MessageBox))
        EXPECT_NE(r.text, QStringLiteral("Not Found"));
}

INSTANTIATE_TEST_SUITE_P(Producers, WordsJourney,
    ::testing::Values(ProducerCase {"LibreOffice", byLibreOffice}, ProducerCase {"cairo", byCairo}),
    [](const ::testing::TestParamInfo<ProducerCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
