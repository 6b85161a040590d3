// The Configure Signature Style dialog in the running program, driven as the user drives it: the
// title check and the "Created" title, the graphic choices and their pictures, the opacity kept in
// step between slider, edit and arrows, and what OK writes into the style record.
#include "program_fixture.h"

#include "editing/cmdlg_edits.h"
#include "host/app_impl.h"
#include "platform/prompts.h"
#include "security/signature/sig_cfg_style_dlg.h"
#include "security/signature/sig_ctrl.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qx::platform::PromptKind;
using qx::test::ProgramFixture;
using Dlg = CSG_CfgStyleDlg;

// The dialog's controls carry their decimal id as object name, so id 20208 is looked up as
// "20208". W must be the control's class or a base of it, otherwise findChild gives null; the
// helpers below use the result unchecked, so an id must exist with a matching class.
template <class W> W* child(Dlg& d, int id)
{
    return d.findChild<W*>(QString::number(id));
}

// Runs the dialog modally; `act` runs once it shows. A dialog still open afterwards is
// cancelled, so a test never hangs. The dialog's result.
int runModal(Dlg& d, const std::function<void(Dlg&)>& act)
{
    // Set before `act` runs. If `act` opens a nested event loop, the timer can fire again while
    // the dialog is still visible, and the flag keeps `act` from starting a second time.
    bool done = false;
    QTimer watcher;
    // A zero interval fires as soon as the event loop has nothing else to do. The timer has to be
    // started before exec(), which blocks until the dialog closes and whose loop delivers the
    // ticks.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!d.isVisible() || done)
            return;
        done = true;
        act(d);
        // An accepted OK has hidden the dialog by now, so its result stands. When OK was refused
        // the dialog is still visible and is rejected here, which is why a refused OK shows up as
        // Rejected in the tests.
        if (d.isVisible())
            d.reject();
    });
    watcher.start();
    return d.exec();
}

// Id 1 is the OK button. click() on a disabled button does nothing, so a test that depends on a
// button being active has to check isEnabled() itself.
void ok(Dlg& d)
{
    child<QPushButton>(d, 1)->click();
}

// Goes through QAbstractButton, so the same helper serves push buttons, radio buttons and check
// boxes.
void click(Dlg& d, int id)
{
    child<QAbstractButton>(d, id)->click();
}

// Sends real key events rather than calling setText, so the edit reacts as to a user. The Delete
// key is needed for an empty title: keyClicks then sends nothing, and the old text would otherwise
// stay.
void typeTitle(Dlg& d, const QString& title)
{
    auto* edit = child<QLineEdit>(d, 20208);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, title);
}

class StyleDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use m_module
        // and m_styles without checking them.
        ASSERT_TRUE(m_program.Start());
        m_module = dynamic_cast<CSG_Module*>(m_program.Host()->GetModuleByName("Signature"));
        ASSERT_NE(m_module, nullptr);
        m_styles = std::make_unique<CSG_SigStyleData>(m_module);
    }

    // A stored style of that title.
    void addStored(const QString& title) { m_styles->AddNewStyle()->sTitle = title; }

    // The 8 by 6 size is what the tests look for later to tell that this file was read. Pixels are
    // not compared, since JPEG keeps neither the alpha nor the exact colour. A failed save is
    // reported but the path is still returned.
    QString writeImage(const QString& name, const QByteArray& format)
    {
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(QColor(200, 20, 20, 128));
        const QString path = m_program.Folder() + u'/' + name;
        EXPECT_TRUE(image.save(path, format.constData()));
        return path;
    }

    // The tests expect exact counts, so one that runs several dialogs clears the prompter before
    // the next counted one.
    QList<qx::platform::PromptRecord> messages() const
    {
        return m_program.Prompter().records(PromptKind::MessageBox);
    }

    // Members are destroyed in reverse order: the styles, which were built on the module, go first
    // and the program that provides the module goes last. Keep m_program at the top.
    ProgramFixture m_program;
    CSG_Module* m_module = nullptr;
    std::unique_ptr<CSG_SigStyleData> m_styles;
};

TEST_F(StyleDialogTest, TitlesOnOk)
{
    struct Row {
        const char* stored;
        const char* typed;
        bool accepted;
        const char* message;  // the message shown, if any
    };
    // The rows show that titles compare with case: "Mine" is refused next to a stored "Mine",
    // while "mine" passes. The empty title is not refused but replaced by a generated one.
    const Row rows[] = {
        {"Mine", "Mine", false, "Signature style Mine already exists. "},
        {"Mine", "mine", true, nullptr},
        {"Mine", "Other", true, nullptr},
        {"Created", "", true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        m_program.Prompter().clear();
        // A fresh style set for each row keeps titles accepted in earlier rows from colliding with
        // the next. The previous row's dialog, which points at the old set, is already gone, as it
        // is local to the loop body.
        m_styles = std::make_unique<CSG_SigStyleData>(m_module);
        addStored(QString::fromUtf8(row.stored));
        tagSG_SIGSTYLE* edited = m_styles->AddNewStyle();
        Dlg d(m_styles.get(), m_module, nullptr);
        d.SetStyle(edited);
        const int result = runModal(d, [&](Dlg& dlg) {
            typeTitle(dlg, QString::fromUtf8(row.typed));
            ok(dlg);
        });
        // In the refused row the dialog is still open after OK, so runModal cancels it and the
        // result is not Accepted.
        EXPECT_EQ(result == QDialog::Accepted, row.accepted);
        if (row.message) {
            ASSERT_EQ(messages().size(), 1);
            EXPECT_EQ(messages().first().text, QString::fromUtf8(row.message));
            // The flags hold more than the icon, so the mask leaves just the icon bits for the
            // comparison.
            EXPECT_EQ(messages().first().flags & qx::platform::MB_ICONMASK,
                qx::platform::MB_ICONINFORMATION);
            EXPECT_TRUE(edited->sTitle.isEmpty()) << "the record is written only by OK";
        } else {
            EXPECT_TRUE(messages().isEmpty());
        }
        if (row.accepted && !*row.typed) {
            // "Created" and the host's date and time, even though a style is titled "Created".
            QString when;
            // The time is formatted again after the dialog has closed, so the clock may have moved
            // since OK. For that reason only the first four characters of the text are compared
            // below: 8 for "Created " plus 4.
            m_program.Host()->FormatDateTime(when, QDateTime::currentDateTime());
            EXPECT_TRUE(edited->sTitle.startsWith(QStringLiteral("Created ")))
                << edited->sTitle.toStdString();
            EXPECT_GT(edited->sTitle.size(), 8);
            EXPECT_EQ(edited->sTitle.left(8 + 4), QStringLiteral("Created ") + when.left(4));
        } else if (row.accepted) {
            EXPECT_EQ(edited->sTitle, QString::fromUtf8(row.typed));
        }
    }
}

TEST_F(StyleDialogTest, ShowsTheStyleAndWritesTheChoicesOnOk)
{
    // The flags are mixed on and off, and the opacity and direction are given set values, so that
    // a control tied to the wrong field gives a wrong reading below.
    tagSG_SIGSTYLE* style = m_styles->AddNewStyle();
    style->sTitle = QStringLiteral("Plain");
    style->nIconType = kSigIconTypeNone;
    style->bShowName = 1;
    style->bShowDN = 0;
    style->bShowDate = 1;
    style->bShowLabels = 0;
    style->bShowLocation = 0;
    style->bShowLogo = 1;
    style->bShowReason = 0;
    style->nOpacity = 40;
    style->nTextDirection = kSigTextDirRightToLeft;
    Dlg d(m_styles.get(), m_module, nullptr);
    d.SetStyle(style);
    const int result = runModal(d, [&](Dlg& dlg) {
        EXPECT_EQ(child<QLineEdit>(dlg, 20208)->text(), QStringLiteral("Plain"));
        EXPECT_TRUE(child<QRadioButton>(dlg, 20209)->isChecked());
        EXPECT_FALSE(child<QRadioButton>(dlg, 20210)->isChecked());
        EXPECT_FALSE(child<QPushButton>(dlg, 20212)->isEnabled()) << "Browse off without image";
        EXPECT_FALSE(child<QSlider>(dlg, 20259)->isEnabled());
        EXPECT_EQ(child<QLineEdit>(dlg, 20325)->text(), QStringLiteral("40%"));
        EXPECT_EQ(child<QSlider>(dlg, 20259)->value(), 40);
        auto* direction = child<QComboBox>(dlg, 20221);
        ASSERT_EQ(direction->count(), 3);
        EXPECT_EQ(direction->itemText(0), QStringLiteral("Auto"));
        EXPECT_EQ(direction->itemText(2), QStringLiteral("Right to left"));
        // The list runs Auto, left to right, right to left, so index 2 stands for the record's
        // kSigTextDirRightToLeft.
        EXPECT_EQ(direction->currentIndex(), 2);
        // Pairs of check box id and expected state. Three flags of the record are on (name, logo
        // and date), matching the three boxes 20214, 20217 and 20218; the other four are off.
        const std::pair<int, int> boxes[] = {
            {20214, 1}, {20215, 0}, {20216, 0}, {20217, 1}, {20218, 1}, {20219, 0}, {20220, 0}};
        for (const auto& [id, on] : boxes)
            EXPECT_EQ(child<QCheckBox>(dlg, id)->isChecked(), on == 1) << id;
        CSG_SignaturePreview* preview = dlg.GetPreviewCtrl()->GetPreview();
        EXPECT_EQ(preview->GetSettings().bShowDN, 0);

        // Each box is told to the preview at once.
        click(dlg, 20216);
        click(dlg, 20218);
        EXPECT_EQ(preview->GetSettings().bShowDN, 1);
        EXPECT_EQ(preview->GetSettings().bShowDate, 0);
        // The radio buttons exclude each other, so choosing the name graphic also clears the
        // "none" button that the record had set.
        click(dlg, 20211);
        EXPECT_TRUE(child<QRadioButton>(dlg, 20211)->isChecked());
        EXPECT_FALSE(child<QRadioButton>(dlg, 20209)->isChecked());
        EXPECT_EQ(preview->GetSettings().nIconType, kSigIconTypeName);
        // Up moves the selection one entry back, from index 2 to index 1, which OK stores as
        // kSigTextDirLeftToRight.
        direction->setFocus();
        QTest::keyClick(direction, Qt::Key_Up);
        ok(dlg);
    });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(style->nIconType, kSigIconTypeName);
    EXPECT_EQ(style->bShowDN, 1);
    EXPECT_EQ(style->bShowDate, 0);
    // Name, logo, opacity and title were not touched in the dialog. They must come back as loaded,
    // or OK would be overwriting fields the user left alone.
    EXPECT_EQ(style->bShowName, 1);
    EXPECT_EQ(style->bShowLogo, 1);
    EXPECT_EQ(style->nTextDirection, kSigTextDirLeftToRight);
    EXPECT_EQ(style->nOpacity, 40);
    EXPECT_EQ(style->sTitle, QStringLiteral("Plain"));
}

TEST_F(StyleDialogTest, OpacityStaysInStepAndInRange)
{
    tagSG_SIGSTYLE* style = m_styles->AddNewStyle();
    style->sTitle = QStringLiteral("Faded");
    // The slider is disabled for a style without graphic, as the previous test shows, and OK
    // refuses the imported graphic without a picture. The style therefore needs both this type and
    // an image before opacity can be tried.
    style->nIconType = kSigIconTypeImage;
    style->pImage = std::make_unique<qx::pdfcore::Bitmap>(4, 4);
    struct Row {
        int start;
        const char* action;  // "up", "down", "type:<text>", "slide:<n>"
        int expected;
    };
    // The first two rows hold the ends of the range: down from 0 stays 0 and up from 100 stays
    // 100. A typed 150 is brought back to 100.
    const Row rows[] = {
        {0, "down", 0},
        {100, "up", 100},
        {50, "up", 51},
        {50, "down", 49},
        {20, "type:150", 100},
        {20, "type:35", 35},
        {20, "slide:70", 70},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        SCOPED_TRACE(row.start);
        // All rows share one style and OK writes the new opacity into it, so the start value has
        // to be set again before the dialog loads it.
        style->nOpacity = row.start;
        Dlg d(m_styles.get(), m_module, nullptr);
        d.SetStyle(style);
        const QString action = QString::fromUtf8(row.action);
        const int result = runModal(d, [&](Dlg& dlg) {
            auto* edit = child<CPDE_CMDlg_NumberEdit>(dlg, 20325);
            auto* slider = child<QSlider>(dlg, 20259);
            auto* upDown = dlg.findChild<CSG_OpacityUpDown*>(QStringLiteral("20326"));
            // A fatal assertion inside the lambda leaves only the lambda. runModal then cancels
            // the dialog, and the Accepted check after it stops the test.
            ASSERT_NE(upDown, nullptr);
            if (action == u"up") {
                upDown->GetUpButton()->click();
            } else if (action == u"down") {
                upDown->GetDownButton()->click();
            } else if (action.startsWith(u"type:")) {
                edit->setFocus();
                edit->selectAll();
                // With everything selected, one Backspace also removes the percent sign, so the
                // digits are typed into an empty field. mid(5) drops "type:", which turns
                // "type:150" into "150".
                QTest::keyClick(edit, Qt::Key_Backspace);
                QTest::keyClicks(edit, action.mid(5));
                // Leaving the edit moves the slider.
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                // The event is sent straight to the edit, so the step does not depend on the test
                // window being active or on focus really moving.
                QApplication::sendEvent(edit, &out);
            } else {
                slider->setFocus();
                slider->setValue(action.mid(6).toInt());
                EXPECT_EQ(edit->text(), QString::number(row.expected) + u'%');
            }
            EXPECT_EQ(edit->GetIntValue(), row.expected);
            EXPECT_EQ(slider->value(), row.expected);
            // The preview takes opacity on a scale of 0 to 255, rounded down by integer division:
            // 51 gives 13005 / 100 = 130, 35 gives 89 and 100 gives 255.
            EXPECT_EQ(dlg.GetPreviewCtrl()->GetPreview()->GetSettings().nOpacityLevel,
                row.expected * 255 / 100);
            ok(dlg);
        });
        ASSERT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(style->nOpacity, row.expected);
    }
}

TEST_F(StyleDialogTest, PicturesOfTheImportedGraphic)
{
    const QString png = writeImage(QStringLiteral("logo.png"), "PNG");
    const QString bmp = writeImage(QStringLiteral("logo.bmp"), "BMP");
    const QString jpeg = writeImage(QStringLiteral("logo.jpg"), "JPEG");
    const QString metafile = m_program.Folder() + QStringLiteral("/logo.wmf");
    {
        // The block closes the file at its end, so the bytes are written out before a dialog tries
        // to read them.
        QFile file(metafile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the data contains zero bytes; without it the array would end
        // at the first of them.
        file.write(QByteArray("\xd7\xcd\xc6\x9a\0\0\0\0", 8));
    }

    // A readable picture becomes the style's image on OK; the filter lists the image kinds.
    for (const QString& path : {png, bmp, jpeg}) {
        SCOPED_TRACE(path.toStdString());
        m_program.Prompter().clear();
        tagSG_SIGSTYLE* style = m_styles->AddNewStyle();
        // The path serves as a title that differs in each pass, so OK is not refused for a
        // duplicate title.
        style->sTitle = path;
        style->nIconType = kSigIconTypeName;
        Dlg d(m_styles.get(), m_module, nullptr);
        d.SetStyle(style);
        // The answer is queued before the dialog runs, because the file prompt opens inside the
        // Browse click and has to find it there.
        m_program.Prompter().answerOpenFile({path});
        const int result = runModal(d, [&](Dlg& dlg) {
            // Browse is disabled while another graphic is chosen, so the imported graphic has to
            // be selected first or the next click would do nothing.
            click(dlg, 20210);
            EXPECT_TRUE(child<QPushButton>(dlg, 20212)->isEnabled());
            click(dlg, 20212);
            ASSERT_NE(dlg.GetBrowsedImage(), nullptr);
            EXPECT_EQ(dlg.GetBrowsedImage()->width(), 8);
            // Compares pointers: the preview draws the very bitmap the dialog holds as browsed.
            EXPECT_EQ(
                dlg.GetPreviewCtrl()->GetPreview()->GetSettings().pImage, dlg.GetBrowsedImage());
            ok(dlg);
        });
        ASSERT_EQ(result, QDialog::Accepted);
        const auto files = m_program.Prompter().records(PromptKind::OpenFile);
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files.first().filter.startsWith(QStringLiteral("All Image Files (")))
            << files.first().filter.toStdString();
        EXPECT_TRUE(files.first().filter.contains(QStringLiteral("*.wmf")));
        EXPECT_EQ(style->nIconType, kSigIconTypeImage);
        ASSERT_NE(style->pImage, nullptr);
        EXPECT_EQ(style->pImage->height(), 6);
    }

    // Imported graphic without any picture: the dialog stays open with the message.
    {
        m_program.Prompter().clear();
        tagSG_SIGSTYLE* style = m_styles->AddNewStyle();
        style->sTitle = QStringLiteral("No picture");
        style->nIconType = kSigIconTypeName;
        Dlg d(m_styles.get(), m_module, nullptr);
        d.SetStyle(style);
        // Visibility is noted inside the action, because runModal cancels a dialog that is still
        // open before it returns.
        bool stayed = false;
        runModal(d, [&](Dlg& dlg) {
            click(dlg, 20210);
            ok(dlg);
            stayed = dlg.isVisible();
        });
        EXPECT_TRUE(stayed);
        ASSERT_EQ(messages().size(), 1);
        EXPECT_EQ(messages().first().text, QStringLiteral("Please select a picture as the icon."));
        EXPECT_EQ(style->nIconType, kSigIconTypeName);
    }

    // A picture that cannot be read: the message, the previous image kept, the style as it was.
    {
        m_program.Prompter().clear();
        tagSG_SIGSTYLE* style = m_styles->AddNewStyle();
        style->sTitle = QStringLiteral("Unreadable");
        style->nIconType = kSigIconTypeImage;
        style->pImage = std::make_unique<qx::pdfcore::Bitmap>(3, 3);
        // Kept for identity only, the style owns the bitmap. The same pointer after the failed
        // Browse and the cancel shows that the image was not replaced by an equal one.
        const qx::pdfcore::Bitmap* before = style->pImage.get();
        Dlg d(m_styles.get(), m_module, nullptr);
        d.SetStyle(style);
        m_program.Prompter().answerOpenFile({metafile});
        const int result = runModal(d, [&](Dlg& dlg) {
            const auto* shown = dlg.GetPreviewCtrl()->GetPreview()->GetSettings().pImage;
            click(dlg, 20212);
            EXPECT_EQ(dlg.GetBrowsedImage(), nullptr);
            EXPECT_EQ(dlg.GetPreviewCtrl()->GetPreview()->GetSettings().pImage, shown);
            ASSERT_EQ(messages().size(), 1);
            EXPECT_TRUE(messages().first().text.startsWith(QStringLiteral("The picture cannot")));
            dlg.reject();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(style->pImage.get(), before);
        EXPECT_EQ(style->nIconType, kSigIconTypeImage);
    }

    // Imported graphic, then Name, then OK: the style's image goes.
    {
        tagSG_SIGSTYLE* style = m_styles->AddNewStyle();
        style->sTitle = QStringLiteral("Was imported");
        style->nIconType = kSigIconTypeImage;
        style->pImage = std::make_unique<qx::pdfcore::Bitmap>(3, 3);
        Dlg d(m_styles.get(), m_module, nullptr);
        d.SetStyle(style);
        m_program.Prompter().answerOpenFile({png});
        const int result = runModal(d, [&](Dlg& dlg) {
            // The picture is browsed first and Name chosen afterwards, so OK has both a stored
            // image and a browsed one to drop.
            click(dlg, 20212);
            click(dlg, 20211);
            EXPECT_FALSE(child<QPushButton>(dlg, 20212)->isEnabled());
            ok(dlg);
        });
        ASSERT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(style->nIconType, kSigIconTypeName);
        EXPECT_EQ(style->pImage, nullptr);
        EXPECT_EQ(d.GetBrowsedImage(), nullptr);
    }
}

TEST_F(StyleDialogTest, CancelLeavesTheRecord)
{
    tagSG_SIGSTYLE* style = m_styles->AddNewStyle();
    style->sTitle = QStringLiteral("Kept");
    Dlg d(m_styles.get(), m_module, nullptr);
    d.SetStyle(style);
    const int result = runModal(d, [&](Dlg& dlg) {
        typeTitle(dlg, QStringLiteral("Changed"));
        // A title, a check box and a graphic are changed before Cancel, id 2. The last two
        // expectations rest on what AddNewStyle sets up, since this test gives the style nothing
        // but a title.
        click(dlg, 20214);
        click(dlg, 20209);
        click(dlg, 2);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(style->sTitle, QStringLiteral("Kept"));
    EXPECT_EQ(style->bShowName, 1);
    EXPECT_EQ(style->nIconType, kSigIconTypeName);
}

}  // namespace
