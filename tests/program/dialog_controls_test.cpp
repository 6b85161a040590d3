// The owner-drawn dialog controls in a dialog over the running program's main frame: the combo
// box's headings and separators, the tooltip for children without mouse events, the colour
// button's keys and drawing, and the slider's background.
#include "program_fixture.h"

#include "editing/dialog_controls.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDialog>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

using qx::test::ProgramFixture;

// Gives each test a started program and a visible dialog over its main frame. The controls that
// the tests create with `new` belong to the dialog or to a child of it and are deleted with it.
class DialogControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use `dialog`
        // without a check.
        ASSERT_TRUE(program.Start());
        dialog = std::make_unique<QDialog>(program.MainFrame());
        dialog->resize(400, 300);
        dialog->show();
    }

    ProgramFixture program;
    // Declared after `program` so that it is destroyed first. The main frame is its Qt parent and
    // would delete it too, so in the other order the dialog would be deleted twice.
    std::unique_ptr<QDialog> dialog;
};

// Helvetica, Times, separator, Arial, heading "System fonts", Courier.
CPDE_ComboBox* fontCombo(QWidget* parent)
{
    auto* combo = new CPDE_ComboBox(parent);
    for (const char* name : {"Helvetica", "Times", "", "Arial", "System fonts", "Courier"})
        combo->AddItem(QString::fromLatin1(name));
    // Separator and heading carry the same item data. They differ only in their text, which is
    // empty for the separator in row 2.
    combo->SetItemData(2, CPDE_ComboBox::kHeadingData);
    combo->SetItemData(4, CPDE_ComboBox::kHeadingData);
    combo->setGeometry(10, 10, 200, 24);
    combo->show();
    return combo;
}

TEST_F(DialogControlsTest, ComboSkipsNothingButNeverSelectsAHeadingOrSeparator)
{
    CPDE_ComboBox* combo = fontCombo(dialog.get());
    EXPECT_EQ(combo->GetItemData(0), 0);
    EXPECT_TRUE(combo->IsHeading(2));
    EXPECT_FALSE(combo->IsHeading(3));
    // Two signals are watched: the control's own SelChange and Qt's currentIndexChanged. A refused
    // row must raise neither of them.
    QSignalSpy chosen(combo, &CPDE_ComboBox::SelChange);
    QSignalSpy changed(combo, &QComboBox::currentIndexChanged);

    combo->setFocus();
    // The first item added to an empty combo box becomes current, so Down goes from row 0 to row
    // 1.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 1);
    ASSERT_EQ(chosen.count(), 1);
    // takeFirst() also empties the spy, so the counts below start again from zero.
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 1);
    changed.clear();

    // Down onto the separator keeps Times, and neither signal tells the owner of a change.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->GetLastValidSelection(), 1);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClick(combo, Qt::Key_End);
    EXPECT_EQ(combo->currentIndex(), 5);
    // Up from Courier in row 5 meets the heading in row 4 and falls back to row 5. The single
    // SelChange counted below comes from the End key.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), 5);
    EXPECT_EQ(chosen.count(), 1);

    // A click on the separator in the list chooses nothing; a click on Arial does.
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    chosen.clear();
    changed.clear();
    // visualRect() answers in the coordinates of the list's viewport, so the click is sent to the
    // viewport and not to the view.
    const QPoint separator = list->visualRect(combo->model()->index(2, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, separator);
    EXPECT_EQ(combo->currentIndex(), 5);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    // The click on the separator may or may not close the list; both are accepted, and it is
    // opened again if needed.
    if (!list->isVisible())
        combo->showPopup();
    const QPoint arial = list->visualRect(combo->model()->index(3, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, arial);
    EXPECT_EQ(combo->currentIndex(), 3);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 3);
    combo->hidePopup();
}

TEST_F(DialogControlsTest, AHeadingChosenBeforeAnyValidSelectionSelectsTheFirstItem)
{
    CPDE_ComboBox* combo = fontCombo(dialog.get());
    // Set by the program, not chosen by the user: nothing valid is known yet.
    combo->setCurrentIndex(5);
    ASSERT_EQ(combo->GetLastValidSelection(), -1);
    QSignalSpy chosen(combo, &CPDE_ComboBox::SelChange);
    combo->setFocus();
    // Up lands on the heading in row 4. There is no valid selection to return to, so the first
    // item is taken rather than row 5, where the step began.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->GetLastValidSelection(), 0);
    // The current row did move, from 5 to 0, and row 0 now counts as valid, yet SelChange stays
    // silent because the user did not choose that row.
    EXPECT_EQ(chosen.count(), 0);
    // The wheel steps the same way.
    QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &wheel);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(DialogControlsTest, TooltipServesDisabledAndMouseTransparentChildren)
{
    auto* disabled = new QPushButton(QStringLiteral("Off"), dialog.get());
    disabled->setGeometry(10, 10, 80, 30);
    disabled->setEnabled(false);
    auto* transparent = new QWidget(dialog.get());
    transparent->setGeometry(10, 60, 80, 30);
    transparent->setAttribute(Qt::WA_TransparentForMouseEvents);
    disabled->show();
    transparent->show();

    CPDE_ToolTipCtrl tips;
    QMouseEvent early(QEvent::MouseMove, QPointF(20, 20),
        QPointF(dialog->mapToGlobal(QPoint(20, 20))), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Before Create() there is no parent to look in, so the relay finds no target.
    EXPECT_EQ(tips.RelayEvent(dialog.get(), &early), nullptr);
    ASSERT_TRUE(tips.Create(dialog.get()));
    tips.AddTool(disabled, QStringLiteral("first"));
    tips.AddTool(transparent, QStringLiteral("Strip"));
    // The button is registered a second time, which replaces its text. Three calls therefore leave
    // two tools.
    tips.AddTool(disabled, QStringLiteral("Not available here"));
    EXPECT_EQ(tips.GetToolCount(), 2);
    EXPECT_EQ(tips.GetToolText(disabled), QStringLiteral("Not available here"));

    // What the program sends once the mouse rests on the disabled button.
    QHelpEvent onDisabled(QEvent::ToolTip, QPoint(5, 5), disabled->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(disabled, &onDisabled);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Not available here"));

    // The transparent strip never gets the event; its parent does and passes it on.
    const QPoint overStrip(30, 70);
    // The strip covers x from 10 to 89 and y from 60 to 89 in the dialog, so (30, 70) lies on it.
    EXPECT_EQ(tips.ToolAt(overStrip), transparent);
    QHelpEvent onParent(QEvent::ToolTip, overStrip, dialog->mapToGlobal(overStrip));
    QApplication::sendEvent(dialog.get(), &onParent);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Strip"));

    // A relayed move is addressed to the child under the point, in its coordinates.
    QMouseEvent move(QEvent::MouseMove, QPointF(overStrip), QPointF(dialog->mapToGlobal(overStrip)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QPoint mapped;
    EXPECT_EQ(tips.RelayEvent(dialog.get(), &move, &mapped), transparent);
    // The point less the strip's corner: (30 - 10, 70 - 60) = (20, 10).
    EXPECT_EQ(mapped, QPoint(20, 10));
    const QPoint empty(300, 200);
    QMouseEvent away(QEvent::MouseMove, QPointF(empty), QPointF(dialog->mapToGlobal(empty)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // No child lies at (300, 200), so the relay names the dialog itself, while ToolAt() finds no
    // tool there.
    EXPECT_EQ(tips.RelayEvent(dialog.get(), &away), dialog.get());
    EXPECT_EQ(tips.ToolAt(empty), nullptr);
    // Qt shows one tooltip for the whole application, so it is put away before the next test.
    QToolTip::hideText();
}

TEST_F(DialogControlsTest, ColourButtonClicksOnEnterAndDrawsItsFrames)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog.get());
    // As the default button, OK would normally take the Return key and accept the dialog. The
    // colour button has to keep the key for itself.
    ok->setDefault(true);
    ok->setGeometry(200, 200, 80, 30);
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    auto* button = new CPDE_ColorButton(dialog.get());
    button->setGeometry(20, 20, 40, 24);
    // The red part sits in the lowest byte, the reverse of the usual RRGGBB order.
    button->SetColor(0x0000FF);  // red
    ok->show();
    button->show();
    dialog->activateWindow();
    // A widget has the keyboard focus only in the active window, so the activation must have
    // arrived before setFocus() is checked.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return dialog->isActiveWindow(); }));
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());

    QSignalSpy clicks(button, &QPushButton::clicked);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(dialog->isVisible());
    // A result of 0 means that accept() was not called.
    EXPECT_EQ(dialog->result(), 0);

    // The button is 40 by 24 pixels. The points are its middle, a spot two pixels in from the left
    // side and one in the third row from the bottom, where the inner frame is drawn.
    const QPoint centre(20, 12);
    const QPoint leftEdge(2, 12);
    const QPoint bottomEdge(20, 21);
    QImage image = button->grab().toImage();
    EXPECT_EQ(image.pixelColor(centre), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(QPoint(20, 0)), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(leftEdge), QColor(153, 198, 252));
    EXPECT_EQ(image.pixelColor(bottomEdge), QColor(162, 201, 255));
    EXPECT_TRUE(button->GetState() & CPDE_ColorButton::kFocus);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(button->mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(button, &enter);
    image = button->grab().toImage();
    // The button still has the focus here, so this also shows that the hover frame goes before the
    // focus frame.
    EXPECT_EQ(image.pixelColor(leftEdge), QColor(250, 196, 88));
    EXPECT_EQ(image.pixelColor(bottomEdge), QColor(229, 151, 0));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    // Leaving ends only the hover state. The focus has to move away as well before the fill colour
    // reaches the edge.
    ok->setFocus();
    image = button->grab().toImage();
    EXPECT_EQ(image.pixelColor(leftEdge), QColor(255, 0, 0));
    EXPECT_EQ(button->GetState() & (CPDE_ColorButton::kHover | CPDE_ColorButton::kFocus), 0u);
}

TEST_F(DialogControlsTest, SliderShowsTheParentThroughItsBackground)
{
    auto* panel = new QWidget(dialog.get());
    panel->setGeometry(0, 0, 300, 100);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 160));
    panel->setPalette(palette);
    // Without this a plain child widget does not paint its Window colour, and there would be
    // nothing to show through.
    panel->setAutoFillBackground(true);
    auto* slider = new CPDE_SliderCtrl(panel);
    slider->setGeometry(10, 10, 200, 60);
    slider->setRange(0, 100);
    panel->show();
    slider->show();
    // Grabbing the panel draws its children too. The slider covers x from 10 to 209 and y from 10
    // to 69, so the two points lie just inside opposite corners of it, away from groove and
    // handle.
    const QImage image = panel->grab().toImage();
    EXPECT_EQ(image.pixelColor(QPoint(12, 12)), QColor(200, 30, 160));
    EXPECT_EQ(image.pixelColor(QPoint(205, 66)), QColor(200, 30, 160));
}

}  // namespace
