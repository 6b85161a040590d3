// The large dialogs on a 1366 x 768 screen (a laptop's): each opens inside the screen's
// available area with its buttons on screen, and can be made as small as the screen.
#include "program_fixture.h"

#include "export/export_setting_dlgs.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pagedesign/pd_batch_dialogs.h"
#include "pagedesign/pd_bates_dialog.h"
#include "pagedesign/pd_bg_dialog.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_file_list_dialog.h"
#include "pagedesign/pd_hf_dialog.h"
#include "pagedesign/pd_hf_view.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_wm_dialog.h"
#include "pages/dialogs/po_crop_dlg.h"
#include "pages/dialogs/po_insert_dlg.h"
#include "pages/po_delete_dlg.h"
#include "pages/split/po_split_dlg.h"
#include "print/print_dialog.h"
#include "print/printer_mgr.h"
#include "security/protect/protect_dialogs.h"
#include "security/signature/sig_cfg_style_dlg.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_prop_dlg.h"
#include "security/signature/sig_sign_doc_dlg.h"
#include "security/signature/sig_style.h"
#include "shell/blank_page_dlg.h"
#include "shell/combine_files.h"
#include "shell/doc_properties.h"
#include "shell/main_frame.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

using qx::test::ProgramFixture;

// The height a window's title bar takes from the screen.
constexpr int kTitleBar = 32;

// The offscreen screen of this program, set before the application object exists.
const bool kScreenConfigured = [] {
    // The screen can be described only to the offscreen platform. With another one chosen this
    // gives false, and the test then stops at its first assertion.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return false;
    // The user id in the name keeps users of a shared temporary directory from meeting each
    // other's file.
    const QString path =
        QDir::temp().filePath(QStringLiteral("qx-small-screen-%1.json").arg(::getuid()));
    // With 96 dpi and a pixel ratio of 1, a point size gives the same pixel size on each machine:
    // 10 pt is about 13 pixels.
    const QByteArray screen = "{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, "
                              "\"width\": 1366, \"height\": 768, \"logicalDpi\": 96, "
                              "\"logicalBaseDpi\": 96, \"dpr\": 1}]}";
    // A file that already has this content is left alone, so repeated or parallel runs do not keep
    // replacing it.
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != screen) {
        existing.close();
        // QSaveFile writes to a temporary file and renames it on commit, so another process does
        // not read a half-written description.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(screen) != screen.size() ||
            !file.commit())
            return false;
    }
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit().constData(), 1);
    // Reached once the variable is set. Qt reads it when the application object is created, which
    // is why this runs as a static initialiser and not in the test.
    return true;
}();

// A desktop's type, larger than the bare machine's: the dialogs grow with it.
class SmallScreen : public ::testing::TestWithParam<double> {};

// Runs once for each font size. Every entry of the table is built, shown, measured and closed in
// turn, so a failure in one dialog's checks is reported under its name and the loop goes on.
TEST_P(SmallScreen, EveryLargeDialogOpensInsideA1366x768Screen)
{
    ASSERT_TRUE(kScreenConfigured);
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Proves that the described screen is in use; on a screen of another size the checks below
    // would mean nothing.
    ASSERT_EQ(screen->geometry().size(), QSize(1366, 768));
    const QRect available = screen->availableGeometry();
    // The larger type is set before any of the listed dialogs is built, so their layouts are
    // computed with it.
    QFont font = QApplication::font();
    font.setPointSizeF(GetParam());
    QApplication::setFont(font);
    CMainFrame* frame = program.MainFrame();
    IPDE_PEDocument* document = program.Host()->GetActiveDocument();
    ASSERT_NE(document, nullptr);
    // The cast gives null both for a missing module and for one of another type, and the assertion
    // below catches either.
    auto* pageDesign =
        dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
    ASSERT_NE(pageDesign, nullptr);
    qx::pdfcore::Document* pdf = program.ActiveView()->GetDocFacade()->GetPDFDocument();
    ASSERT_NE(pdf, nullptr);
    // Kept outside the table because the Print dialog is bound to its parts. It is given back
    // through Release at the end and not deleted.
    auto* printer = static_cast<CPDE_PrinterMgrImpl*>(
        CreatePrinterMgrForDocument(QStringLiteral("three.pdf"), pdf, nullptr));
    ASSERT_NE(printer, nullptr);

    CSG_Module* signatures = GetSignatureModule(program.Host());
    ASSERT_NE(signatures, nullptr);
    // The signature dialogs receive the addresses of these two objects, so both are locals that
    // outlive the loop.
    tagSG_SIGNDOCINFO signing;
    CSG_SigStyleData styles(signatures);

    // The table holds functions and not dialogs, so one dialog exists at a time and none is built
    // before its turn. They capture by reference and must run while the locals above are alive.
    // Each returns a QDialog pointer, which lets unrelated classes share one loop.
    const struct {
        const char* what;
        std::function<std::unique_ptr<QDialog>()> make;
        // The least number expected, normally OK or its equivalent and Cancel. An entry that
        // leaves it out gets 2.
        int endings = 2;  // the buttons that close it
    } dialogs[] = {
        {"Print",
            [&] {
                auto dialog = std::make_unique<CPDE_PrinterDlg>(frame);
                // Bound before it is returned, so the dialog has its settings, processor, store
                // and provider by the time the loop shows it.
                dialog->Bind(printer->Settings(), &printer->Processor(), &printer->Store(),
                    printer->Provider());
                return std::unique_ptr<QDialog>(std::move(dialog));
            }},
        {"Add Watermark",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_PDWatermarkSettingsDlg>(document, pageDesign, 0, frame));
            }},
        {"Add Background",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_PDBackgroundSettingsDlg>(document, 0, pageDesign, frame));
            }},
        {"Add Header and Footer",
            [&] {
                return std::unique_ptr<QDialog>(std::make_unique<CPDE_PDHeaderFooterSettingsDlg>(
                    document, pageDesign->GetUIMgr(), 0, frame));
            }},
        {"Add Bates Numbering (batch)",
            [&] {
                // The same class as the entry before, built through the constructor without the
                // number; this is the batch form and is measured separately.
                return std::unique_ptr<QDialog>(std::make_unique<CPDE_PDHeaderFooterSettingsDlg>(
                    document, pageDesign->GetUIMgr(), frame));
            }},
        {"Header and Footer Appearance Options",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_HF_AppOptDlg>(pageDesign, frame));
            }},
        {"Watermark Appearance Options",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_PDWatermarkAppOptDlg>(pageDesign, frame));
            }},
        {"Document Properties",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CReader_DlgDocumentProperties>(program.ActiveView(), frame));
            }},
        {"Bates Numbering Options",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_PDBatesNumberingOptDlg>(pageDesign->GetUIMgr(), frame));
            }},
        {"Output Options",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_PDOutputDlg>(pageDesign->GetUIMgr(), frame));
            }},
        {"Add Files",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_AddFilesDlg>(pageDesign, frame));
            }},
        {"Insert Pages",
            [&] {
                // Opened with fixed numbers and without the frame as parent, so its placement is
                // checked without a parent window given here.
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_POInsertDlg>(program.Host(), 0, 2));
            }},
        {"Password Security",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_ProtectorPasswordEncryptDlg>(program.Host(), frame));
            }},
        {"Export Image Settings",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CExportBMPSetting>(program.Host(), frame));
            }},
        {"Extract Pages",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_POExtractDlg>(program.Host(), nullptr));
            }},
        {"Crop Pages",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPDE_POCropDlg>(program.Host(), nullptr));
            }},
        {"Split Document",
            [&] {
                return std::unique_ptr<QDialog>(std::make_unique<CPDE_POSplitDlg>(program.Host()));
            }},
        {"Configure Signature Appearance",
            [&] {
                // Uses the style data declared above, which was built on the same signature
                // module.
                return std::unique_ptr<QDialog>(
                    std::make_unique<CSG_CfgStyleDlg>(&styles, signatures, frame));
            }},
        {"Combine Files",
            [&] {
                return std::unique_ptr<QDialog>(
                    std::make_unique<CPE_AddMergeFilesDlg>(program.Host(), frame));
            }},
        {"Create Blank PDF",
            [&] {
                return std::unique_ptr<QDialog>(std::make_unique<CPE_BlankPageSettingDlg>(frame));
            }},
        {"Sign Document",
            [&] {
                return std::unique_ptr<QDialog>(std::make_unique<CSG_SignDocDlg>(
                    &signing, kSignDocModeSign, signatures, frame));
            }},
        {"Signature Properties",
            [&] {
                // Opened without a signature, so the layout is measured with no signature data.
                // One ending button is enough for this dialog.
                return std::unique_ptr<QDialog>(
                    std::make_unique<CSG_SigPropDlg>(nullptr, signatures, frame));
            },
            1},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.what);
        // Destroyed at the end of each pass, so a dialog cannot influence the placement of the
        // next.
        std::unique_ptr<QDialog> dialog = d.make();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Exposure alone does not settle the layout. Events still queued may resize or move the
        // window, so they run before the geometry is read.
        ProgramFixture::ProcessEvents();
        const QRect placed = dialog->frameGeometry();
        // Checks position as well as size: a dialog small enough for the screen still fails if it
        // hangs over an edge.
        EXPECT_TRUE(available.contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        // Also with a title bar, which this screen does not draw.
        EXPECT_LE(placed.height() + kTitleBar, available.height())
            << placed.height() << " " << QApplication::font().pointSizeF();
        // A window can shrink no further than the larger of its layout's minimum and its explicit
        // minimum, taken separately for width and height. With all 768 pixels available, the title
        // bar leaves 736 for the height.
        const QSize least = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
        EXPECT_LE(least.height() + kTitleBar, available.height()) << least.height();
        EXPECT_LE(least.width(), available.width()) << least.width();
        // The buttons that end it are on screen.
        int ending = 0;
        // The search covers nested widgets too, since the buttons may sit in a button box or a
        // panel.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            // The mnemonic mark is removed from a copy of the text, so "&Print" is compared as
            // "Print".
            const QString text = button->text().remove(u'&').trimmed();
            // Hidden buttons do not count, because they cannot be used to leave the dialog.
            if (!button->isVisible() ||
                (text != QLatin1String("OK") && text != QLatin1String("Cancel") &&
                    text != QLatin1String("Print") && text != QLatin1String("Sign") &&
                    text != QLatin1String("Close")))
                continue;
            ++ending;
            // Put into screen coordinates, because a button's own geometry is relative to its
            // parent and cannot be compared with the available area.
            const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(available.contains(global)) << text.toStdString();
        }
        // Without this count a dialog with no recognised button would pass, as the loop above
        // would have checked nothing.
        EXPECT_GE(ending, d.endings);
        // A lowered preview still shows the page.
        if (auto* hf = dynamic_cast<CPDE_PDHeaderFooterSettingsDlg*>(dialog.get())) {
            EXPECT_TRUE(hf->Preview()->isVisible());
            // Visible is not enough: on a low screen the layout could squeeze the preview to a
            // strip, so at least 120 pixels must remain.
            EXPECT_GE(hf->Preview()->height(), 120);
        }
        // Closes the dialog the way Cancel does, while it is still a complete object, before the
        // pointer deletes it.
        dialog->reject();
    }
    // Comes after the loop, when the Print dialog that was bound to it is gone.
    printer->Release();
}

// 10 pt and 11 pt: the type of common desktops.
INSTANTIATE_TEST_SUITE_P(DesktopType, SmallScreen, ::testing::Values(10.0, 11.0),
    [](const ::testing::TestParamInfo<double>& info) {
        // Gives "10pt" and "11pt". Googletest accepts only letters, digits and underscores in
        // these names, so a size such as 10.5 would need another spelling because of its dot.
        return QString::number(info.param).toStdString() + "pt";
    });

}  // namespace
