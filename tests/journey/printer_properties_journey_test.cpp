// The QuorixPDF printer's property pages as a person uses them: Print, the QuorixPDF printer,
// Properties; PDF/A-1b on the General tab embeds every font; a password on the Security tab
// goes into the job's settings file on OK, and leaves it when the Print dialog is cancelled.
#include "journey.h"

#include "cups_server.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>

namespace {

using qx::test::CupsServer;
using qx::test::Journey;
using qx::test::ProgramFixture;

// The "Security" section of the job's settings file, as text.
QString securitySection(const ProgramFixture& program)
{
    QDir folder(program.Folder() + QStringLiteral("/data/BrevikPDF/BrevikPDF Creator"));
    const QStringList files = folder.entryList({QStringLiteral("FXCPrivate_*.ini")}, QDir::Files);
    // A marker instead of an empty string, so that a failed check on the text tells a missing file
    // from a missing section.
    if (files.isEmpty())
        return QStringLiteral("<no settings file>");
    QFile file(folder.filePath(files.first()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The first two bytes are dropped and the rest is read as 16-bit units in the machine's byte
    // order, hence the halved size: a file of 42 bytes gives 40 bytes of text, 20 units.
    const QByteArray bytes = file.readAll().mid(2);
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    const qsizetype at = text.indexOf(QStringLiteral("[Security]"));
    if (at < 0)
        return {};
    // The line break is part of the search because values hold brackets too, as in
    // "UserPassword=[...]". In "[Security]\r\nEncryptType=1\r\n[Fonts]" the next section is found
    // at 25, so the first 25 characters are returned; for the last section -1 takes everything to
    // the end.
    const qsizetype next = text.indexOf(QStringLiteral("\r\n["), at);
    return text.mid(at, next < 0 ? -1 : next - at);
}

TEST(PrinterPropertiesJourney, PdfAAndAPasswordOnTheQuorixPdfPrintersTabs)
{
    CupsServer& server = CupsServer::shared();
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    ASSERT_TRUE(server.removeAllQueues());
    ASSERT_TRUE(server.addQueue(
        QStringLiteral("QuorixPDF_Printer"), QStringLiteral("QuorixPDF Printer Driver"), true));
    ProgramFixture program;
    Journey person(program);
    ASSERT_TRUE(person.Start(
        {person.WriteFile(QStringLiteral("report.pdf"), ProgramFixture::PdfBytes(2))}));
    // Nearly all checks sit in handlers that run only if their window opens. These flags, tested
    // at the end, keep the test from passing when a window never came.
    bool sheetShown = false;
    bool mismatchShown = false;
    QString afterOk;
    person.WhenWindowShown([&](QWidget* print) {
        ASSERT_EQ(print->windowTitle(), QStringLiteral("Print"));
        ASSERT_TRUE(person.FindIn(print, QStringLiteral("QuorixPDF_Printer")));
        // Registered before Properties is clicked further down, since the sheet's whole visit is
        // played from inside this handler.
        person.WhenWindowShown([&](QWidget* sheet) {
            sheetShown = true;
            for (const char* tab :
                {"General", "Layout", "Fonts", "DocumentInfo", "Security", "About"})
                EXPECT_TRUE(person.FindIn(sheet, QString::fromUtf8(tab))) << tab;
            // PDF/A-1b: every font embedded, no encryption to choose.
            ASSERT_TRUE(person.Click(QStringLiteral(
                "Support PDF/A-1b standard (If this option is checked, the \"Watermark\", "
                "\"Header/Footer\", and \"Security\" page will be disabled.)")));
            ASSERT_TRUE(person.Click(QStringLiteral("Fonts")));
            auto* embedAll = person.FindWidget<QAbstractButton>(QStringLiteral("Embed all fonts"));
            ASSERT_NE(embedAll, nullptr);
            // Nobody ticked this box: the PDF/A-1b choice made on the General tab has to have set
            // it.
            EXPECT_TRUE(embedAll->isChecked());
            ASSERT_TRUE(person.Click(QStringLiteral("Security")));
            auto* types = person.FindWidget<QComboBox>(QStringLiteral("Encryption"));
            ASSERT_NE(types, nullptr);
            EXPECT_FALSE(types->isEnabled());
            ASSERT_TRUE(person.Click(QStringLiteral("General")));
            // A second click on the same box turns PDF/A-1b off again. Without it the encryption
            // list would stay disabled and no password could be set.
            ASSERT_TRUE(person.Click(QStringLiteral(
                "Support PDF/A-1b standard (If this option is checked, the \"Watermark\", "
                "\"Header/Footer\", and \"Security\" page will be disabled.)")));
            // A document open password.
            ASSERT_TRUE(person.Click(QStringLiteral("Security")));
            EXPECT_TRUE(types->isEnabled());
            ASSERT_TRUE(person.Click(QStringLiteral("Encryption")));
            // One step down from the current entry, then Return to take it. The check on the
            // list's text below catches a change in the order of the entries.
            person.Key(Qt::Key_Down);
            person.Key(Qt::Key_Return);
            person.Settle();
            EXPECT_EQ(types->currentText(), QStringLiteral("Password Encryption"));
            ASSERT_TRUE(person.Click(QStringLiteral("Require the password to open the document")));
            ASSERT_TRUE(person.Click(QStringLiteral("Document Open Password")));
            person.Type(QStringLiteral("u1"));
            // A repeat that differs: the sheet says so and stays.
            ASSERT_TRUE(person.Click(QStringLiteral("Confirm Open Password")));
            person.Type(QStringLiteral("u2"));
            // The driver's own message box, answered as a person does.
            person.WhenWindowShown([&](QWidget* box) {
                mismatchShown =
                    bool(person.FindIn(box, QStringLiteral("Passwords entered does not match.")));
                // The sheet behind the box has an OK as well, so the button is looked up inside
                // the box rather than by its text alone.
                ASSERT_TRUE(person.ClickOn(person.FindIn(box, QStringLiteral("OK"))));
            });
            // The box's handler has to be in place before this click, which is the one that brings
            // up the mismatch message.
            ASSERT_TRUE(person.ClickOn(person.FindIn(sheet, QStringLiteral("OK"))));
            person.Settle();
            EXPECT_TRUE(sheet->isVisible());
            // Only the repeat is typed again; the first field still holds "u1", so the next OK
            // finds the two equal.
            ASSERT_TRUE(person.Click(QStringLiteral("Confirm Open Password")));
            person.Type(QStringLiteral("u1"));
            ASSERT_TRUE(person.ClickOn(person.FindIn(sheet, QStringLiteral("OK"))));
        });
        ASSERT_TRUE(person.Click(QStringLiteral("Properties")));
        person.Settle();
        // Read between the sheet's OK and the Print dialog's Cancel, the only moment when the
        // password is in the file.
        afterOk = securitySection(program);
        ASSERT_TRUE(person.ClickOn(person.FindIn(print, QStringLiteral("Cancel"))));
    });
    person.Key(Qt::Key_P, Qt::ControlModifier);
    person.Settle();
    EXPECT_TRUE(sheetShown);
    EXPECT_TRUE(mismatchShown);
    EXPECT_TRUE(afterOk.contains(QStringLiteral("EncryptType=1"))) << afterOk.toStdString();
    // The password rests sealed, never in the clear.
    EXPECT_TRUE(afterOk.contains(QStringLiteral("UserPassword=[sealed:"))) << afterOk.toStdString();
    EXPECT_FALSE(afterOk.contains(QStringLiteral("UserPassword=[u1]"))) << afterOk.toStdString();
    const QString afterCancel = securitySection(program);
    EXPECT_TRUE(afterCancel.contains(QStringLiteral("EncryptType=0"))) << afterCancel.toStdString();
    // Even the key has to be gone, so neither a sealed nor a plain value can remain. The
    // EncryptType=0 check before it proves that a section was really read, as an empty text would
    // pass here.
    EXPECT_FALSE(afterCancel.contains(QStringLiteral("UserPassword"))) << "no password kept";
}

}  // namespace
