// Progress objects: percentage and title, cancel and finish, Esc while pumping, the disabled owner
// re-enabled exactly, label padding and placement near the owner.
#include "ui_test_env.h"

#include "ui/progress.h"
#include "ui/visual_manager.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QToolButton>

#include <cmath>

using namespace qx::ui::test;

namespace {

// Adds a shown 800 by 600 owner for the progress windows. A test hands each progress object it
// makes back to DestroyProgress.
class ProgressTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ownerWindow = std::make_unique<QWidget>();
        ownerWindow->setGeometry(100, 100, 800, 600);
        ownerWindow->show();
    }
    void TearDown() override
    {
        // The owner window outlives the base fixture's teardown, so nothing released there is left
        // with a deleted owner.
        UiFixture::TearDown();
        ownerWindow.reset();
    }
    // CreateProgress returns the interface; the unchecked cast to the concrete class gives the
    // tests access to Window().
    CReader_UIProgressEx* create(int showCancel = 1)
    {
        return static_cast<CReader_UIProgressEx*>(
            mgr->CreateProgress(ownerWindow.get(), showCancel));
    }
    std::unique_ptr<QWidget> ownerWindow;
};

}  // namespace

TEST_F(ProgressTest, PercentageGoesIntoTheTitle)
{
    struct Case {
        int min, max, pos;
        QString title;
    };
    // The position counts from min, and the percentage is rounded, not cut. 15 in 10..20 is 5 of
    // 10, so 50%; 2 of 3 is 66.7, so 67%; 1 of 200 is 0.5, so 1%.
    const Case cases[] = {
        {0, 100, 25, "Progress [25%]"},
        {0, 3, 1, "Progress [33%]"},
        {0, 3, 2, "Progress [67%]"},
        {10, 20, 15, "Progress [50%]"},
        {0, 200, 1, "Progress [1%]"},
        {0, 100, 100, "Progress [100%]"},
        {0, 200, 0, "Progress"},  // 0 % is the percentage shown at first
        {5, 5, 5, "Progress"},    // max <= min: the title never changes
        {9, 2, 100, "Progress"},
    };
    for (const Case& c : cases) {
        // Each case needs a new object: the title changes only when the percentage does, so a
        // reused one would carry over the case before.
        IReader_UIProgress* p = mgr->CreateProgress(ownerWindow.get(), 1);
        auto* window = static_cast<CReader_UIProgressEx*>(p)->Window();
        EXPECT_EQ(window->windowTitle(), "Progress");
        p->SetRange(c.min, c.max);
        p->SetPos(c.pos);
        EXPECT_EQ(window->windowTitle(), c.title) << c.min << ".." << c.max << " at " << c.pos;
        mgr->DestroyProgress(p);
    }
}

TEST_F(ProgressTest, SamePercentageChangesTheTitleOnceAndTheBarStillMoves)
{
    CReader_UIProgressEx* p = create();
    int titles = 0;
    QObject::connect(p->Window(), &QWidget::windowTitleChanged, [&titles] { ++titles; });
    p->SetRange(0, 1000);
    p->SetPos(500);
    p->SetPos(501);
    // 500 of 1000 is 50%, and 501 is 50.1, which rounds to 50 again. The title is therefore set
    // once, while GetPos follows both calls.
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(p->GetPos(), 501);

    // An empty range counts as 0%. As 50% was showing, this is a change and the 0 is written out;
    // a new object already stands at 0% and keeps the plain "Progress".
    p->SetRange(7, 7);
    p->SetPos(7);
    EXPECT_EQ(p->GetPos(), 7);
    EXPECT_EQ(titles, 2);  // back to 0 % ("Progress [0%]")
    EXPECT_EQ(p->Window()->windowTitle(), "Progress [0%]");
    mgr->DestroyProgress(p);
}

TEST_F(ProgressTest, FinishStopsWithOrWithoutHidingTheWindow)
{
    CReader_UIProgressEx* p = create();
    EXPECT_TRUE(p->Window()->isVisible());
    EXPECT_EQ(p->IsCancelled(), 0);
    EXPECT_EQ(p->Finish(0), 1);
    // IsCancelled also answers 1 after Finish, so it cannot tell a finished run from a cancelled
    // one. The argument of Finish only decides whether the window is hidden.
    EXPECT_EQ(p->IsCancelled(), 1);
    EXPECT_TRUE(p->Window()->isVisible());
    mgr->DestroyProgress(p);

    p = create();
    EXPECT_EQ(p->Finish(1), 1);
    EXPECT_EQ(p->IsCancelled(), 1);
    EXPECT_FALSE(p->Window()->isVisible());
    mgr->DestroyProgress(p);
}

TEST_F(ProgressTest, EscapeWhilePumpingCancelsAlsoWithoutACancelButton)
{
    for (int showCancel : {1, 0}) {
        CReader_UIProgressEx* p = create(showCancel);
        EXPECT_EQ(p->Window()->CancelButton()->isVisibleTo(p->Window()), showCancel != 0);
        // Pumping with no key waiting must not cancel; this shows that the later cancel comes from
        // Esc.
        p->PumpMessages();
        EXPECT_EQ(p->IsCancelled(), 0);
        // Posted, not sent, so the key waits in the queue until PumpMessages takes it out. Qt
        // deletes a posted event itself, which is why it is made with new.
        QCoreApplication::postEvent(
            p->Window(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        p->PumpMessages();
        EXPECT_EQ(p->IsCancelled(), 1) << showCancel;
        EXPECT_FALSE(p->Window()->isVisible());
        mgr->DestroyProgress(p);
    }
}

TEST_F(ProgressTest, CancelButtonClickCancels)
{
    CReader_UIProgressEx* p = create();
    // click() runs the connected slots before it returns, so no pumping is needed here.
    p->Window()->CancelButton()->click();
    EXPECT_EQ(p->IsCancelled(), 1);
    mgr->DestroyProgress(p);
}

TEST_F(ProgressTest, DestroyingReEnablesExactlyTheWindowItDisabled)
{
    // The whole enabled owner chain up to the top is disabled at its top.
    auto* dialog = new QWidget(ownerWindow.get(), Qt::Dialog);
    dialog->show();
    IReader_UIProgress* p = mgr->CreateProgress(dialog, 1);
    auto* window = static_cast<CReader_UIProgressEx*>(p)->Window();
    EXPECT_EQ(window->DisabledWindow(), ownerWindow.get());
    EXPECT_FALSE(ownerWindow->isEnabled());
    // The progress window must stay enabled while its owner is not, or its cancel button would
    // take no clicks.
    EXPECT_TRUE(window->isEnabled());
    mgr->DestroyProgress(p);
    EXPECT_TRUE(ownerWindow->isEnabled());
    EXPECT_TRUE(dialog->isEnabled());

    // An owner that someone else disabled stays disabled.
    QWidget other;
    other.show();
    auto* otherDialog = new QWidget(&other, Qt::Dialog);
    otherDialog->show();
    other.setEnabled(false);
    p = mgr->CreateProgress(otherDialog, 1);
    mgr->DestroyProgress(p);
    EXPECT_FALSE(other.isEnabled());
}

TEST_F(ProgressTest, DestroyingRestoresTheEarlierFocus)
{
    auto* edit = new QWidget(ownerWindow.get());
    edit->setFocusPolicy(Qt::StrongFocus);
    ownerWindow->activateWindow();
    edit->setFocus();
    // Asked of Qt instead of taken to be edit: where the platform does not activate the window
    // this can be null, and null must then come back.
    QWidget* before = QApplication::focusWidget();
    CReader_UIProgressEx* p = create();
    mgr->DestroyProgress(p);
    EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST_F(ProgressTest, ShorterTextIsPaddedOverTheOldOne)
{
    CReader_UIProgressEx* p = create();
    p->SetText("Loading page 10");
    EXPECT_EQ(p->Window()->Label()->text(), "Loading page 10");
    p->SetText("Saving");  // 9 characters shorter
    // 15 characters followed by 6 makes 9 fewer, so 2 * (9 + 21) = 60 spaces are added.
    EXPECT_EQ(p->Window()->Label()->text(), "Saving" + QString(2 * (9 + 21), ' '));
    p->SetText("Saving more");
    // The length is compared with the last text without its padding: 11 characters are more than
    // the 6 of "Saving", so no spaces follow, although the label held 66.
    EXPECT_EQ(p->Window()->Label()->text(), "Saving more");
    p->SetText(QString(600, 'x'));
    // Longer texts are cut, here from 600 characters to 511.
    EXPECT_EQ(p->Window()->Label()->text().size(), 511);
    mgr->DestroyProgress(p);
}

TEST_F(ProgressTest, WindowSitsNearTheOwnersLowerCorner)
{
    for (BOOL rtl : {0, 1}) {
        // Set before create(), as the window is placed when it is made.
        app.rtl = rtl;
        CReader_UIProgressEx* p = create();
        CPE_ProgressCtrl* w = p->Window();
        EXPECT_EQ(w->width(), 292);
        const QRect a = ownerWindow->frameGeometry();
        // The gap is 40 to the owner's right edge, or 65 from its left edge when right to left.
        // With a frame of 800 at x 100 that gives 100 + 800 - 292 - 40 = 568, or 165. left() +
        // width() is used because QRect::right() is one less.
        const int x = rtl ? a.left() + 65 : a.left() + a.width() - w->width() - 40;
        EXPECT_EQ(w->pos(), QPoint(x, a.top() + a.height() - w->height() - 45)) << rtl;
        mgr->DestroyProgress(p);
    }
}

TEST_F(ProgressTest, ProgressWindowGoneWithItsOwnerLeavesASafeObject)
{
    auto gone = std::make_unique<QWidget>();
    gone->show();
    IReader_UIProgress* p = mgr->CreateProgress(gone.get(), 1);
    // The progress window goes with its owner, but the object p points to stays and still has to
    // be handed to DestroyProgress.
    gone.reset();
    p->SetPos(5);
    EXPECT_EQ(p->GetPos(), 0);
    // Answering 1 lets a loop that polls IsCancelled come to an end.
    EXPECT_EQ(p->IsCancelled(), 1);
    mgr->DestroyProgress(p);
}

// The theme's progress text is dark on a dark grey: the label's text stands out of its
// background all the same ("Saving File..." must be readable).
TEST_F(ProgressTest, TheLabelsTextReadsOnTheWindowsBackground)
{
    CReader_UIProgressEx* p = create();
    p->SetText(QStringLiteral("Saving File..."));
    const QWidget* label = p->Window()->Label();
    // Weighted brightness from 0 for black to 1 for white; the weights add up to 1, with green
    // counting most.
    const auto luma = [](const QColor& c) {
        return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    };
    const QColor text = label->palette().color(QPalette::WindowText);
    const QColor background = qx::ui::themeProgressColors().background;
    // The absolute difference lets either colour be the lighter one: 0.95 on 0.4 passes with 0.55,
    // 0.2 on 0.4 fails.
    EXPECT_GE(std::abs(luma(text) - luma(background)), 0.45)
        << text.name().toStdString() << " on " << background.name().toStdString();
    mgr->DestroyProgress(p);
}
