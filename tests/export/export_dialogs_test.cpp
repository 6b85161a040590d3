// The export's dialogs on the program's own host and settings store: the page range dialog, the
// five settings dialogs with what they store and what the engine reads back, the save dialog's
// "Settings..." button, and the confirmation dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "dialog_watcher.h"
#include "export/export_dialogs.h"
#include "export/export_images.h"
#include "export/export_setting_dlgs.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/registry_manager.h"
#include "program_fixture.h"

namespace {

using namespace qx::exporting;
using qx::exporting::test::byId;
using qx::exporting::test::DialogWatcher;
using qx::test::ProgramFixture;

// One running program serves the whole suite, so its settings store outlives the single test. What
// a test stores would reach the next one without the cleanup in SetUp.
class ExportDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new ProgramFixture; }
    static void TearDownTestSuite()
    {
        delete program;
        program = nullptr;
    }
    void SetUp() override
    {
        // The program is started by the first test that needs it; later tests find it running.
        if (!program->IsRunning()) {
            ASSERT_TRUE(program->Start());
        }
        // Puts the dialogs back in their first-use state. Without it, a custom resolution stored
        // by one test would show up in another.
        registry()->DeleteSection(QString::fromLatin1(kSettingsSection));
    }
    static IPDE_App* app() { return program->Host(); }
    static IReader_RegistryManager* registry() { return program->Host()->GetRegistryManager(); }
    // The default -99 marks a missing key. It can't be -1, since that is itself stored as the
    // position of a typed resolution.
    static int stored(const char* name, int def = -99)
    {
        return registry()->GetProfileInt(
            QString::fromLatin1(kSettingsSection), QString::fromLatin1(name), def);
    }
    // Returns "-" for a missing key, so that it differs from an empty text that was stored.
    static QString storedText(const char* name)
    {
        return registry()->GetProfileString(
            QString::fromLatin1(kSettingsSection), QString::fromLatin1(name), QStringLiteral("-"));
    }
    // Reads the settings through the engine's own reader, which checks that the dialogs and the
    // engine agree on key names and on what the stored positions mean.
    static ExportJob engineJob(int format)
    {
        ExportJob job;
        job.format = format;
        readFormatSettings(registry(), job);
        return job;
    }
    static QStringList items(QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    // Null outside the suite's lifetime; the static helpers dereference it unchecked, so they may
    // be called only from within a test.
    static ProgramFixture* program;
};

ProgramFixture* ExportDialogs::program = nullptr;

TEST_F(ExportDialogs, PageRangeOpensOnAllPagesAndCorrectsTheRange)
{
    CPageSelectDlg dialog(app(), nullptr);
    // Counts from zero: 4 is shown as page "5" further down. Both values must be set before
    // OnInitDialog, which fills the lists from them.
    dialog.m_currentPage = 4;
    dialog.m_pageCount = 12;
    dialog.OnInitDialog();
    EXPECT_TRUE(byId<QRadioButton>(&dialog, 2914)->isChecked());
    EXPECT_EQ(dialog.FromBox()->currentText(), QStringLiteral("1"));
    EXPECT_EQ(dialog.ToBox()->currentText(), QStringLiteral("12"));
    EXPECT_FALSE(dialog.FromBox()->isEnabled());
    EXPECT_FALSE(dialog.ToBox()->isEnabled());
    EXPECT_EQ(byId<QLabel>(&dialog, 2918)->text(), QStringLiteral("of (12)"));
    EXPECT_EQ(dialog.FromBox()->count(), 12);

    // Choice 0 is the current page, so both ends become 5. Choice 2 is the typed range, the one
    // that opens the boxes for editing.
    dialog.OnChoice(0);
    EXPECT_EQ(dialog.FromBox()->currentText(), QStringLiteral("5"));
    EXPECT_EQ(dialog.ToBox()->currentText(), QStringLiteral("5"));
    dialog.OnChoice(2);
    EXPECT_TRUE(dialog.FromBox()->isEnabled());

    struct Case {
        const char* from;
        const char* to;
        const char* first;
        const char* last;
    };
    // A reversed pair is swapped, 0 rises to 1 and 99 drops to the last page, 12. The negative
    // number ends up as the last page, not the first, so -3 and 5 give 5 to 12. Text that isn't a
    // number counts as page 1.
    for (const Case& c : {Case {"9", "4", "4", "9"}, Case {"0", "3", "1", "3"},
             Case {"2", "99", "2", "12"}, Case {"-3", "5", "5", "12"}, Case {"", "x", "1", "1"}}) {
        dialog.FromBox()->setEditText(QString::fromLatin1(c.from));
        dialog.ToBox()->setEditText(QString::fromLatin1(c.to));
        dialog.OnOK();
        EXPECT_EQ(dialog.m_from, QString::fromLatin1(c.first)) << c.from << " " << c.to;
        EXPECT_EQ(dialog.m_to, QString::fromLatin1(c.last)) << c.from << " " << c.to;
        // The corrected range is also written back into the box, so the dialog shows what it will
        // use.
        EXPECT_EQ(dialog.FromBox()->currentText(), dialog.m_from);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

TEST_F(ExportDialogs, FirstUseStoresTheAutomaticChoices)
{
    CExportBMPSetting bmp(app(), nullptr);
    bmp.OnInitDialog();
    EXPECT_EQ(bmp.ColorSpaceList()->currentText(), QStringLiteral("Determine Automatically"));
    EXPECT_EQ(bmp.ResolutionBox()->currentText(), QStringLiteral("Determine Automatically"));
    // value() gives an empty string if the list is shorter, so a missing entry fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(items(bmp.ResolutionBox()).value(7), QStringLiteral("2400 pixels/inch"));
    bmp.OnOK();
    EXPECT_EQ(stored("Bmp_Colorspace"), 0);
    EXPECT_EQ(stored("Bmp_Resolution"), 0);
    EXPECT_EQ(storedText(kUserResolution), QStringLiteral("Determine Automatically"));
    // The automatic choice sits at position 0, and the engine reads it as resolution 0, meaning
    // that no fixed number is set.
    EXPECT_EQ(engineJob(kFormatBmp).resolution, 0);

    // A listed resolution is stored by its position.
    CExportPNGSettingDlg png(app(), nullptr);
    png.OnInitDialog();
    png.ResolutionBox()->setCurrentIndex(4);
    png.InterlaceList()->setCurrentIndex(1);
    png.ColorSpaceList()->setCurrentIndex(1);
    png.OnOK();
    // What is stored is the position, 4, not the 300 it stands for. Reordering the list would
    // therefore change the meaning of settings that users have already saved.
    EXPECT_EQ(stored("Png_Resolution"), 4);
    EXPECT_EQ(stored("Png_Interlace"), 1);
    EXPECT_EQ(stored("Png_ColorSpace"), 1);
    const ExportJob job = engineJob(kFormatPng);
    EXPECT_EQ(job.resolution, 300);
    EXPECT_EQ(job.pngInterlace, 1);
    EXPECT_EQ(job.colorSpace, 1);
    EXPECT_EQ(png.GetResolution(4), 300);
}

TEST_F(ExportDialogs, TypedResolutionsAreNormalisedAndShared)
{
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Zero, negatives and text become 72, and values above 2400 are cut to it. The automatic entry
    // is matched with its exact case: in lower case it counts as text and gives 72.
    for (const Case& c : {Case {"0", "72 pixels/inch"}, Case {"-20", "72 pixels/inch"},
             Case {"abc", "72 pixels/inch"}, Case {"9999", "2400 pixels/inch"},
             Case {"determine automatically", "72 pixels/inch"},
             Case {"Determine Automatically", "Determine Automatically"},
             Case {"350", "350 pixels/inch"}}) {
        // Each round opens a new dialog on what the previous one stored, so a value left over from
        // an earlier case would show.
        CExportBMPSetting dialog(app(), nullptr);
        dialog.OnInitDialog();
        dialog.ResolutionBox()->setEditText(QString::fromLatin1(c.typed));
        dialog.OnOK();
        EXPECT_EQ(storedText(kUserResolution), QString::fromLatin1(c.stored)) << c.typed;
        // A typed value is stored as position -1, even when its text equals the automatic entry,
        // which gives 0 when it is left selected.
        EXPECT_EQ(stored("Bmp_Resolution"), -1) << c.typed;
        EXPECT_EQ(dialog.ResolutionBox()->currentText(), QString::fromLatin1(c.stored));
    }
    // The last one, 350, is the custom value of every format whose position is -1.
    EXPECT_EQ(engineJob(kFormatBmp).resolution, 350);
    CExportBMPSetting again(app(), nullptr);
    again.OnInitDialog();
    EXPECT_EQ(again.ResolutionBox()->currentText(), QStringLiteral("350 pixels/inch"));

    CExportJPEGSettingDlg jpeg(app(), nullptr);
    jpeg.OnInitDialog();
    jpeg.ResolutionBox()->setEditText(QStringLiteral("200"));
    jpeg.OnOK();
    EXPECT_EQ(engineJob(kFormatJpeg).resolution, 200);
    // There is one custom text for all formats. BMP still has position -1, so typing 200 in the
    // JPEG dialog moves BMP from 350 to 200 too.
    EXPECT_EQ(engineJob(kFormatBmp).resolution, 200);
    EXPECT_EQ(jpeg.GetResolution(-1), 200);
}

TEST_F(ExportDialogs, QualityListsAndTheirNumbers)
{
    CExportJPEGSettingDlg jpeg(app(), nullptr);
    jpeg.OnInitDialog();
    EXPECT_EQ(items(jpeg.ColorList()),
        QStringList({"JPEG(Quality: Minimum)", "JPEG(Quality: Low)", "JPEG(Quality: Medium)",
            "JPEG(Quality: High)", "JPEG(Quality: Maxium)"}));
    EXPECT_EQ(items(jpeg.GrayList()), items(jpeg.ColorList()));
    // With nothing stored, both lists open on the middle entry.
    EXPECT_EQ(jpeg.ColorList()->currentIndex(), 2);
    EXPECT_EQ(jpeg.GrayList()->currentIndex(), 2);
    jpeg.ColorList()->setCurrentIndex(4);
    jpeg.ColorSpaceList()->setCurrentIndex(1);
    jpeg.OnOK();
    EXPECT_EQ(stored("Jpeg_Quality_Color"), 4);
    EXPECT_EQ(stored("Jpeg_Quality_GRAY"), 2);
    ExportJob job = engineJob(kFormatJpeg);
    // Position 4 becomes 97 and the untouched position 2 becomes 55: the engine gets the quality
    // number, not the position.
    EXPECT_EQ(job.jpegQualityColor, 97);
    EXPECT_EQ(job.jpegQualityGray, 55);
    EXPECT_EQ(job.colorSpace, 1);
    // The last entry is at 4, so 5 is out of range and answers -1.
    EXPECT_EQ(CExportJPEGSettingDlg::GetJpegQuality(5, 0), -1);

    CExportJPXSettingDlg jpx(app(), nullptr);
    jpx.OnInitDialog();
    // One entry more than JPEG, because lossless comes first.
    EXPECT_EQ(jpx.ColorList()->count(), 6);
    EXPECT_EQ(jpx.ColorList()->itemText(0), QStringLiteral("JPEG2000(Quality: Lossless)"));
    EXPECT_EQ(jpx.ColorList()->currentIndex(), 3);
    EXPECT_EQ(jpx.TileField()->text(), QStringLiteral("256"));
    jpx.GrayList()->setCurrentIndex(5);
    jpx.OnOK();
    job = engineJob(kFormatJpx);
    // Colour was left at position 3, which gives 1.3, and grey was set to 5, which gives 8.
    EXPECT_DOUBLE_EQ(job.jpxRateColor, 1.3);
    EXPECT_DOUBLE_EQ(job.jpxRateGray, 8);
    EXPECT_EQ(job.jpxTileSize, 256);
    // A position past the end gives -1, which stays distinct from 0, the valid rate of the
    // lossless entry.
    EXPECT_EQ(CExportJPXSettingDlg::GetJpxRate(6, 1), -1);
    EXPECT_EQ(CExportJPXSettingDlg::GetJpxRate(0, 0), 0);
}

TEST_F(ExportDialogs, TileSizeFieldAndSpinArrows)
{
    CExportJPXSettingDlg jpx(app(), nullptr);
    jpx.OnInitDialog();
    struct Left {
        const char* typed;
        const char* shown;
    };
    // Too large is cut to 2048, but too small or empty falls back to 256, not to 128, the low end
    // that the arrows reach. A value in between such as 700 is kept as typed.
    for (const Left& c :
        {Left {"5000", "2048"}, Left {"100", "256"}, Left {"", "256"}, Left {"700", "700"}}) {
        jpx.TileField()->setText(QString::fromLatin1(c.typed));
        jpx.OnTileFieldLeft();
        EXPECT_EQ(jpx.TileField()->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    struct Spin {
        const char* from;
        int step;
        const char* shown;
    };
    // The arrows move by one and wrap at the ends: up from 2048 gives 128, and down from 128 gives
    // 2048.
    for (const Spin& c :
        {Spin {"2048", 1, "128"}, Spin {"128", -1, "2048"}, Spin {"300", 1, "301"}}) {
        jpx.TileField()->setText(QString::fromLatin1(c.from));
        jpx.OnSpin(c.step);
        EXPECT_EQ(jpx.TileField()->text(), QString::fromLatin1(c.shown)) << c.from;
    }
    // OK without leaving the field still stores a size the engine can use.
    jpx.TileField()->setText(QStringLiteral("9000"));
    jpx.OnOK();
    EXPECT_EQ(stored("Jpx_TileSize"), 2048);
}

TEST_F(ExportDialogs, TiffDialogPreselectsMultipleFilesWhileTheEngineReadsSingle)
{
    // While the key is missing, the engine takes 0, a single file, yet the dialog below preselects
    // 1, multiple files. The two defaults are separate; changing one doesn't change the other.
    EXPECT_EQ(engineJob(kFormatTiff).tiffDestination, 0);
    CExportTIFFSettingDlg tiff(app(), nullptr);
    tiff.OnInitDialog();
    EXPECT_EQ(items(tiff.TypeList()), QStringList({"Single File", "Multiple Files"}));
    EXPECT_EQ(tiff.TypeList()->currentIndex(), 1);
    tiff.TypeList()->setCurrentIndex(0);
    tiff.OnOK();
    EXPECT_EQ(stored("Tiff_DestType"), 0);
    CExportTIFFSettingDlg again(app(), nullptr);
    again.OnInitDialog();
    // A stored 0 has to win over the preselected 1, so the dialog must tell a stored zero from a
    // missing key.
    EXPECT_EQ(again.TypeList()->currentIndex(), 0);
}

TEST_F(ExportDialogs, CancelWritesNothingAndNoStoreSelectsNothing)
{
    CExportPNGSettingDlg png(app(), nullptr);
    // Queued before DoModal and run by its event loop; called directly after DoModal it would come
    // too late, since that call blocks until the dialog closes.
    QTimer::singleShot(0, &png, [&png] {
        png.ResolutionBox()->setEditText(QStringLiteral("500"));
        png.reject();
    });
    // DoModal answers 2 for a cancelled dialog and 1 for an accepted one.
    EXPECT_EQ(png.DoModal(), 2);
    EXPECT_EQ(stored("Png_Resolution"), -99);
    EXPECT_EQ(storedText(kUserResolution), QStringLiteral("-"));

    // Without a host there is no store to read, so the lists stay unselected and the tile field
    // shows the raw -1 in place of its usual 256.
    CExportJPXSettingDlg bare(nullptr, nullptr);
    bare.OnInitDialog();
    EXPECT_EQ(bare.ColorSpaceList()->currentIndex(), -1);
    EXPECT_EQ(bare.ColorList()->currentIndex(), -1);
    EXPECT_EQ(bare.TileField()->text(), QStringLiteral("-1"));
    EXPECT_EQ(bare.ResolutionBox()->currentText(), QString());
}

TEST_F(ExportDialogs, SettingsButtonOpensTheChosenTypesDialog)
{
    struct Case {
        int initial;
        QList<QByteArray> opened;  // positions 1 to 5
    };
    const QByteArray png = "CExportPNGSettingDlg", jpeg = "CExportJPEGSettingDlg",
                     tiff = "CExportTIFFSettingDlg", bmp = "CExportBMPSetting",
                     jpx = "CExportJPXSettingDlg";
    // The initial type trades places with the first one in the order PNG, JPEG, TIFF, BMP, JPX.
    // For 5, JPX moves to the front and PNG to the last place; for 1 nothing moves. The button
    // must follow that exchanged order, not the plain format numbers.
    for (const Case& c : {Case {2, {jpeg, png, tiff, bmp, jpx}},
             Case {1, {png, jpeg, tiff, bmp, jpx}}, Case {5, {jpx, jpeg, tiff, bmp, png}}}) {
        CSaveAsSettingDlg dialog(app(), 0, QStringLiteral("jpg"), QStringLiteral("report"), 4,
            formatFilter(c.initial), nullptr, c.initial, 1);
        ASSERT_EQ(dialog.nameFilters().size(), 5);
        ASSERT_NE(byId<QPushButton>(&dialog, 2012), nullptr);
        EXPECT_EQ(byId<QPushButton>(&dialog, 2012)->text(), QStringLiteral("Settings..."));
        // Has to exist before the clicks: each opens a modal dialog, which would block the loop if
        // nothing closed it.
        DialogWatcher watcher;
        for (int position = 1; position <= 5; ++position) {
            dialog.selectNameFilter(dialog.nameFilters().at(position - 1));
            dialog.SettingsButton()->click();
            ProgramFixture::ProcessEvents();
        }
        EXPECT_EQ(watcher.shown, c.opened) << c.initial;
    }
    // Outside image mode the button opens nothing and the page list means all pages.
    CSaveAsSettingDlg plain(
        app(), 0, QStringLiteral("doc"), QString(), 4, formatFilter(1), nullptr, 1, 0);
    DialogWatcher watcher;
    plain.OnSettings();
    EXPECT_TRUE(watcher.shown.isEmpty());
    // Filled beforehand to show that the call empties the list, since an empty one stands for all
    // pages.
    std::vector<int> pages {3, 4};
    plain.GetSelectedPages(pages);
    EXPECT_TRUE(pages.empty());
    CSaveAsSettingDlg image(
        app(), 0, QStringLiteral("jpg"), QString(), 4, formatFilter(1), nullptr, 1, 1);
    // Filled again because the call above emptied it. In image mode with no range chosen, the list
    // comes back unchanged.
    pages = {3, 4};
    image.GetSelectedPages(pages);
    EXPECT_EQ(pages, (std::vector<int> {3, 4}));
    EXPECT_EQ(image.GetOptionsText(), QString());

    struct Ext {
        const char* extension;
        int format;
    };
    // Alternative spellings lead to the same format, such as "jpe" to 2 and "dib" to 4. The match
    // depends on case, so "JPG" is as unknown as "gif" and gives -1.
    for (const Ext& e : {Ext {"jp2", 5}, Ext {"dib", 4}, Ext {"JPG", -1}, Ext {"gif", -1},
             Ext {"tif", 3}, Ext {"jpe", 2}}) {
        EXPECT_EQ(
            CSaveAsSettingDlg::GetFormatFromExtension(QString::fromLatin1(e.extension)), e.format)
            << e.extension;
    }
}

TEST_F(ExportDialogs, ConfirmationDialogShowsTheMessageAndRemembers)
{
    CErrorDlg dialog(app(), nullptr);
    EXPECT_EQ(dialog.m_code, -1);
    EXPECT_EQ(dialog.m_remember, 0);
    dialog.m_texts[1] = QStringLiteral("Large");
    // The mode picks which of the texts is shown, here the one at index 1.
    dialog.m_mode = 1;
    DialogWatcher watcher;
    // Scripted before DoModal, which doesn't return until this step has pressed the button. The
    // cast holds because the confirmation is the only dialog opened here.
    watcher.steps.push_back([](QDialog* d) {
        auto* error = static_cast<CErrorDlg*>(d);
        EXPECT_EQ(error->MessageLabel()->text(), QStringLiteral("Large"));
        error->RememberBox()->setChecked(true);
        byId<QPushButton>(d, 1)->click();
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.m_remember, 1);
    CErrorDlg declined(app(), nullptr);
    // No step is left for this one, so the watcher just closes it, which counts as declining.
    EXPECT_EQ(declined.DoModal(), 2);
    EXPECT_EQ(declined.m_remember, 0);
}

}  // namespace
