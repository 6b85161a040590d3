// Exporting as a person does: Convert, To PNG (or To TIFF), All Pages, a file name typed in the save dialog
// gives one picture per page named after the typed name and the page number; File > Save As with
// the TXT type chosen writes the document's text, page by page, and opens the file.
#include "journey.h"

#include "platform/prompts.h"
#include "platform/web_address.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QUrl>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

class ExportJourney : public ::testing::Test {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_F(ExportJourney, ToPngAndTiffWriteEveryPageUnderTheTypedName)
{
    const QString pdf = person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(3));
    ASSERT_TRUE(person.Start({pdf}));
    // Pictures are one file a page; a TIFF holds every page in one file.
    const struct {
        const char* command;
        const char* typed;
        QStringList files;
    } cases[] = {
        {"To PNG", "report.png",
            {"reportpng_Page1.png", "reportpng_Page2.png", "reportpng_Page3.png"}},
        {"To TIFF", "report.tiff", {"reporttiff.tiff"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString out = program.Folder() + QStringLiteral("/pictures-") + c.typed;
        ASSERT_TRUE(QDir().mkpath(out));
        // The save dialog: the folder and name typed over the proposed one, then Enter.
        const QString typed = out + u'/' + QString::fromLatin1(c.typed);
        const auto saveStep = [this, typed](QWidget*) {
            person.Key(Qt::Key_A, Qt::ControlModifier);
            person.Type(typed);
            person.Key(Qt::Key_Return);
        };
        // The range dialog: All Pages, OK.
        const auto rangeStep = [this, saveStep](QWidget*) {
            ASSERT_TRUE(person.Click(QStringLiteral("All Pages")));
            person.WhenWindowShown(saveStep);
            ASSERT_TRUE(person.Click(QStringLiteral("OK")));
        };
        const QString command = QString::fromLatin1(c.command);
        person.WhenMenuShown([this, rangeStep, command](QMenu* menu) {
            ASSERT_NE(menu, nullptr);
            person.WhenWindowShown(rangeStep);
            ASSERT_TRUE(person.ClickOn(person.FindIn(menu, command)));
        });
        ASSERT_TRUE(person.Click(QStringLiteral("Convert")));
        const QStringList& expected = c.files;
        ASSERT_TRUE(person.WaitUntil([&] {
            return QDir(out).entryList(QDir::Files, QDir::Name) == expected;
        })) << QDir(out).entryList(QDir::Files).join(u'|').toStdString();
        for (const QString& name : expected) {
            QFile file(out + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray head = file.read(8);
            if (name.endsWith(QStringLiteral(".tiff"))) {
                // A little-endian TIFF of some size (the toolkit here reads no TIFF).
                EXPECT_TRUE(head.startsWith(QByteArray("II*\0", 4))) << name.toStdString();
                EXPECT_GT(file.size(), 3000) << name.toStdString();
                continue;
            }
            // Each picture is its page: "Page 2" is drawn on the second.
            const QImage image(out + u'/' + name);
            ASSERT_FALSE(image.isNull()) << name.toStdString();
            EXPECT_GT(image.width(), 100);
            int dark = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    dark += qGray(image.pixel(x, y)) < 80;
            EXPECT_GT(dark, 20) << name.toStdString();
        }
    }
}

TEST_F(ExportJourney, SaveAsTextWritesEachPagesTextUnderItsBannerAndOpensTheFile)
{
    QList<QByteArray> contents;
    for (const char* line : {"first page words", "second page words", "third page words"})
        contents.append(QByteArray("BT /F1 14 Tf 40 300 Td (") + line + ") Tj ET\n");
    const QString pdf =
        person.WriteFile(QStringLiteral("notes.pdf"), ProgramFixture::PdfBytesOf(contents));
    const QString out = program.Folder() + QStringLiteral("/notes.txt");
    QList<QUrl> opened;
    const qx::platform::ScopedUrlOpener opener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    ASSERT_TRUE(person.Start({pdf}));

    // A first look at the Save As dialog's types, then cancelled.
    program.Prompter().answerCancel(qx::platform::PromptKind::SaveFile);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    person.Settle();
    const QList<qx::platform::PromptRecord> asked =
        program.Prompter().records(qx::platform::PromptKind::SaveFile);
    ASSERT_EQ(asked.size(), 1);
    const QStringList types = asked.front().filter.split(QStringLiteral(";;"));
    int txt = -1;
    for (int i = 0; i < types.size(); ++i)
        if (types.at(i).startsWith(QStringLiteral("TXT")) && types.at(i).contains(u"*.txt"))
            txt = i;
    ASSERT_GE(txt, 0) << asked.front().filter.toStdString();

    // Again, with the TXT type chosen and a name typed.
    program.Prompter().answerSaveFile(out, txt);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    ASSERT_TRUE(person.WaitUntil([&] { return QFile::exists(out); }));
    person.Settle();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QByteArray stars(35, '*');
    QByteArray expected = "\xEF\xBB\xBF";
    const char* lines[] = {"first page words", "second page words", "third page words"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            expected += "\r\n";
        expected += stars + " Page " + QByteArray::number(i + 1) + stars + "\r\n\r\n";
        expected += QByteArray(lines[i]) + "\r\n";
    }
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(opened, QList<QUrl> {QUrl::fromLocalFile(out)});
    // The document stays a PDF on its own file.
    EXPECT_TRUE(person.MainWindow()->windowTitle().startsWith(QStringLiteral("notes.pdf")))
        << person.MainWindow()->windowTitle().toStdString();
}

}  // namespace
