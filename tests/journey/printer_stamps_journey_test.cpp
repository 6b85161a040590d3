// The virtual printer's watermark and footer as a person sets them: Ctrl+P, the Properties of a
// QuorixPDF queue, the Watermarks tab (a text watermark "DRAFT" turned 45 degrees) and the
// Headers/Footers tab (the page number in the footer's centre column), OK. The printer's
// settings file holds what was set.
#include "journey.h"

#include "cups_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using qx::test::CupsServer;
using qx::test::Journey;
using qx::test::ProgramFixture;

// Gives the test a fresh printer queue and a program to drive. The members are built before SetUp
// runs, but the program is started only in the test body, so the queue is there by then. A failed
// ASSERT in SetUp keeps the body from running.
class PrinterStampsJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.error().toStdString();
        ASSERT_TRUE(server.removeAllQueues());
        ASSERT_TRUE(server.addQueue(
            QStringLiteral("QuorixPDF_Printer"), QStringLiteral("QuorixPDF Printer Driver"), true));
    }
    // The values of the printer's settings files in the program's data folder.
    QString SettingsText() const
    {
        // Joins all matching files and does not cut out a section, so an expected line may stand
        // anywhere in the result. A file that cannot be opened is left out; with none at all the
        // text is empty and every expected line is reported.
        QString all;
        QDir folder(program.Folder() + QStringLiteral("/data/BrevikPDF/BrevikPDF Creator"));
        for (const QString& name : folder.entryList({QStringLiteral("FXCPrivate_*.ini")})) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll().mid(2);
            all += QString::fromUtf16(
                reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        }
        return all;
    }
    CupsServer& server = CupsServer::shared();
    // Declared before `person`, which is built from it and, by the reverse order of destruction,
    // goes first.
    ProgramFixture program;
    Journey person {program};
};

TEST_F(PrinterStampsJourney, AWatermarkAndAPageNumberFooterAreSetOnThePrintersProperties)
{
    ASSERT_TRUE(
        person.Start({person.WriteFile(QStringLiteral("memo.pdf"), ProgramFixture::PdfBytes(3))}));
    bool sheetShown = false;
    person.WhenWindowShown([&](QWidget* print) {
        ASSERT_NE(print, nullptr);
        ASSERT_EQ(print->windowTitle(), QStringLiteral("Print"));
        ASSERT_TRUE(person.FindIn(print, QStringLiteral("QuorixPDF_Printer")));
        person.WhenWindowShown([&](QWidget* sheet) {
            ASSERT_NE(sheet, nullptr);
            sheetShown = true;
            ASSERT_TRUE(person.Click(QStringLiteral("Watermarks")));
            ASSERT_TRUE(person.Click(QStringLiteral(
                "Add watermarks to the document(If \"Support PDF/A-1b standard\" is checked, "
                "this option will be disabled.)")));
            // This choice is what the settings file is expected to show as WatermarkType=0.
            ASSERT_TRUE(person.Click(QStringLiteral("Text Watermarks")));
            ASSERT_TRUE(person.Click(QStringLiteral("Watermark text")));
            person.Type(QStringLiteral("DRAFT"));
            ASSERT_TRUE(
                person.TypeBeside(QStringLiteral("Rotation:"), QStringLiteral("45"), sheet));
            // Typed past the range, the opacity reads 100 again.
            ASSERT_TRUE(
                person.TypeBeside(QStringLiteral("Opacity:"), QStringLiteral("150"), sheet));
            // The field itself has to show the corrected value, before OK; the file is checked for
            // the same 100 as TextOpacity.
            EXPECT_EQ(person.TextOf(QStringLiteral("Opacity")), QStringLiteral("100"));
            ASSERT_TRUE(person.Click(QStringLiteral("Headers/Footers")));
            ASSERT_TRUE(person.Click(QStringLiteral(
                "Add Headers and Footers to the document (If \"Support PDF/A-1b standard\" is "
                "checked, this option will be disabled.)")));
            ASSERT_TRUE(person.Click(QStringLiteral("Edit footers")));
            // The click puts the cursor in the centre column, and the button after it inserts
            // there. The token has to turn up in this field now and as FootCenter in the file
            // later.
            ASSERT_TRUE(person.Click(QStringLiteral("Center Column text")));
            ASSERT_TRUE(person.Click(QStringLiteral("Insert Page Num")));
            EXPECT_EQ(
                person.TextOf(QStringLiteral("Center Column text")), QStringLiteral("<<page 1>>"));
            ASSERT_TRUE(person.Click(QStringLiteral("OK")));
        });
        // The sheet's handler, registered above, plays its part on this click. By the next line
        // the sheet is closed, so Cancel means the Print dialog's own button.
        ASSERT_TRUE(person.Click(QStringLiteral("Properties")));
        // No job is printed, yet the watermark and footer accepted with the sheet's OK have to
        // outlast this Cancel: the file is read only afterwards.
        ASSERT_TRUE(person.Click(QStringLiteral("Cancel")));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(sheetShown);
    const QString settings = SettingsText();
    // Text values stand in brackets, numbers and switches without them.
    const QString expected[] = {
        QStringLiteral("AddWatermark=1"),
        QStringLiteral("WatermarkType=0"),
        QStringLiteral("WatermarkText=[DRAFT]"),
        QStringLiteral("TextRotation=45"),
        QStringLiteral("TextOpacity=100"),
        QStringLiteral("AddHeadfoot=1"),
        QStringLiteral("FootCenter=[<<page 1>>]"),
    };
    // EXPECT rather than ASSERT, so one run names each missing line, with the whole settings text
    // beside it.
    for (const QString& line : expected)
        EXPECT_TRUE(settings.contains(line)) << line.toStdString() << "\n"
                                             << settings.toStdString();
}

}  // namespace
