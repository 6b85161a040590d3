// A page edited with "Edit Text & Images", saved and reopened again and again, as a person comes
// back to a document: each session replaces one word of a line of a cairo page (pango-view, its
// text set with TJ kernings and a space glyph of its own font between the words). What the person
// did not touch keeps its numbers: the TJ adjustments of the page are the same after the fifth
// session as after the first (and the third), the words stay where they were, and the spaces of
// the line stay space characters of its font, however often the line was written by an edit.
#include "journey.h"
#include "outside_tool.h"

#include "host/app_impl.h"
#include "host/pe_document.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <vector>

namespace repeated_edit_journey {
namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

using qx::test::toolInstalled;

QByteArray output(const QString& tool, const QStringList& arguments)
{
    return qx::test::toolOutput(tool, arguments);
}

struct Word {
    QString text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<Word> pageWords(const QString& path)
{
    std::vector<Word> found;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QString xml = QString::fromUtf8(output(QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), path,
            QStringLiteral("-")}));
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        found.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return found;
}

QString textOf(const std::vector<Word>& list)
{
    QStringList texts;
    for (const Word& w : list)
        texts << w.text;
    return texts.join(u' ');
}

// The numbers of the page's TJ arrays in content order, as written (strings skipped).
QStringList kernings(const QString& path)
{
    const QByteArray qdf = output(QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path,
            QStringLiteral("-")});
    QStringList numbers;
    for (qsizetype at = qdf.indexOf('['); at >= 0; at = qdf.indexOf('[', at + 1)) {
        QStringList inArray;
        qsizetype i = at + 1;
        for (; i < qdf.size() && qdf[i] != ']'; ++i) {
            const char c = qdf[i];
            if (c == '(') {
                for (int depth = 1; ++i < qdf.size() && depth > 0;) {
                    if (qdf[i] == '\\')
                        ++i;
                    else if (qdf[i] == '(')
                        ++depth;
                    else if (qdf[i] == ')' && --depth == 0)
                        break;
                }
            } else if (c == '<') {
                i = qdf.indexOf('>', i);
                if (i < 0)
                    break;
            } else if (c == '-' || c == '.' || (c >= '0' && c <= '9')) {
                qsizetype end = i;
                while (end < qdf.size() &&
                    (qdf[end] == '-' || qdf[end] == '.' || (qdf[end] >= '0' && qdf[end] <= '9')))
                    ++end;
                inArray << QString::fromLatin1(qdf.mid(i, end - i));
                i = end - 1;
            }
        }
        if (i < 0 || i >= qdf.size())
            break;
        if (qdf.mid(i + 1, 8).trimmed().startsWith("TJ"))
            numbers << inArray;
        at = i;
    }
    return numbers;
}

// How many space characters of the page MuPDF reads as drawn glyphs.
int spaceGlyphs(const QString& path)
{
    return int(output(QStringLiteral("mutool"), {QStringLiteral("trace"), path})
                   .count("<g unicode=\" \""));
}

class RepeatedEditJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

// Five sessions, each replacing the line's second word by the other of two words ("busy", of
// letters the page's subset lacks, comes in another font: the space after it is the next word's),
// saved and reopened: sessions 1, 3 and 5 write the same page.
TEST_F(RepeatedEditJourney, UntouchedWordsKeepTheirKerningsPlacesAndSpacesOverFiveSessions)
{
    if (!toolInstalled("pango-view") || !toolInstalled("mutool"))
        GTEST_SKIP() << "pango-view or mutool is not installed (scripts/setup.sh)";
    const QString path = program.Folder() + QStringLiteral("/sessions.pdf");
    ASSERT_EQ(QProcess::execute(QStringLiteral("pango-view"),
                  {QStringLiteral("--no-display"), QStringLiteral("--font=DejaVu Serif 12"),
                      QStringLiteral("--width=400"), QStringLiteral("--margin=20"),
                      QStringLiteral("--text=The quiet clerks keep the records in order.\n\n"
                                     "A second paragraph follows."),
                      QStringLiteral("--output=") + path}),
        0);
    const std::vector<Word> original = pageWords(path);
    ASSERT_EQ(textOf(original).toStdString(),
        "The quiet clerks keep the records in order. A second paragraph follows.");
    const QStringList stated = kernings(path);
    const int spaces = spaceGlyphs(path);
    ASSERT_GE(spaces, 9) << "pango-view wrote its spaces as moves";
    const qsizetype below = 8;  // "A": the paragraph below the edited line
    const double height = QString::fromUtf8(output(QStringLiteral("pdfinfo"), {path}))
                              .section(QStringLiteral("Page size:"), 1)
                              .section(u'x', 1)
                              .trimmed()
                              .section(u' ', 0, 0)
                              .toDouble();
    ASSERT_GT(height, 0);

    std::vector<QStringList> written;
    std::vector<std::vector<Word>> placed;
    for (int session = 1; session <= 5; ++session) {
        SCOPED_TRACE(session);
        const QString typed = session % 2 ? QStringLiteral("busy") : QStringLiteral("quiet");
        const std::vector<Word> before = pageWords(path);
        ASSERT_GT(before.size(), size_t(1));
        const Word& word = before[1];
        const float x = float(word.x0 + word.x1) / 2;
        const float y = float(height - (word.y0 + word.y1) / 2);
        if (program.IsRunning())
            program.Stop();
        ASSERT_TRUE(person.Start({path}));
        ASSERT_TRUE(person.Click(QStringLiteral("Edit Text & Images")));
        person.Settle();
        ASSERT_TRUE(person.ClickPage(0, x, y));
        ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, x, y)));
        person.Type(typed);
        ASSERT_TRUE(person.ClickPage(0, 5, float(height - 5)));
        person.Settle();
        person.Key(Qt::Key_S, Qt::ControlModifier);
        IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
        ASSERT_TRUE(person.WaitUntil([&] { return doc && !doc->IsModified(); }));

        const std::vector<Word> now = pageWords(path);
        ASSERT_EQ(textOf(now).toStdString(),
            "The " + typed.toStdString() +
                " clerks keep the records in order. A second paragraph follows.");
        // The first word and the paragraph below stay where the producer put them.
        for (qsizetype i : {qsizetype(0), below, below + 1, below + 2, below + 3}) {
            EXPECT_NEAR(now[size_t(i)].x0, original[size_t(i)].x0, 0.01) << i;
            EXPECT_NEAR(now[size_t(i)].x1, original[size_t(i)].x1, 0.01) << i;
            EXPECT_NEAR(now[size_t(i)].y1, original[size_t(i)].y1, 0.01) << i;
        }
        // The line's spaces are still drawn as characters of its font.
        EXPECT_EQ(spaceGlyphs(path), spaces);
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        written.push_back(kernings(path));
        placed.push_back(now);
    }
    program.Stop();
    ASSERT_FALSE(written.front().isEmpty()) << "no TJ kernings written";
    // The first session writes the numbers the producer wrote, but the replaced word's.
    size_t same = 0, sameAtEnd = 0;
    const auto& first = written.front();
    while (
        same < size_t(first.size()) && same < size_t(stated.size()) && first[same] == stated[same])
        ++same;
    while (sameAtEnd < size_t(first.size()) - same && sameAtEnd < size_t(stated.size()) - same &&
        first[first.size() - 1 - sameAtEnd] == stated[stated.size() - 1 - sameAtEnd])
        ++sameAtEnd;
    EXPECT_EQ(same + sameAtEnd, size_t(first.size()))
        << "stated: " << stated.join(u' ').toStdString()
        << "\nwritten: " << first.join(u' ').toStdString();
    EXPECT_LE(stated.size() - first.size(), 6);
    // The same text gives the same numbers and places, however many sessions came between.
    for (size_t later : {size_t(2), size_t(4)}) {
        SCOPED_TRACE(later + 1);
        EXPECT_EQ(written[later].join(u' ').toStdString(), written[0].join(u' ').toStdString());
        ASSERT_EQ(placed[later].size(), placed[0].size());
        for (size_t i = 0; i < placed[0].size(); ++i) {
            EXPECT_NEAR(placed[later][i].x0, placed[0][i].x0, 0.01)
                << placed[0][i].text.toStdString();
            EXPECT_NEAR(placed[later][i].x1, placed[0][i].x1, 0.01)
                << placed[0][i].text.toStdString();
        }
    }
    EXPECT_EQ(written[3].join(u' ').toStdString(), written[1].join(u' ').toStdString());
}

}  // namespace
}  // namespace repeated_edit_journey
