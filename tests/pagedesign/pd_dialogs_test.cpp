// The shared page-design dialogs run through their widgets (page range, password prompt and its
// three tries, position panel and its notices, existing-element question, preset name with its
// tips), and the number edit and link button.
#include "pd_test_support.h"

#include "dialog_script.h"

#include "pagedesign/pd_controls.h"
#include "pagedesign/pd_dialogs.h"
#include "pdfcore/save.h"
#include "platform/messages.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using namespace qx::pagedesign::test;
using qx::test::DialogScript;

// The same text is expected when a subset is refused on being chosen and when OK finds the range
// empty.
const QString kInvalidRange =
    QStringLiteral("The page selection is not valid. Please select a valid page range.");

// The owner dialog: counts the notices it gets and answers them with `answer`.
class OwnerWindow : public qx::platform::MessageWindowOf<QWidget> {
public:
    // For the position notice `w` names the changed item. The two distances arrive as a pointer to
    // float in `l`, the other items as a plain number. Every message gets `answer` back, whichever
    // kind it is.
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam l) override
    {
        if (msg == qx::pagedesign::kMsgPageRangeChanged) {
            ++rangeNotices;
            const auto* range = qx::platform::fromLParam<qx::pagedesign::PDE_PD_PAGERANGE>(l);
            // Stays true only while each notice so far has carried -1 in all four fields; one
            // other value turns it false for good.
            allMinusOne = allMinusOne && range->start == -1 && range->end == -1 &&
                range->even == -1 && range->odd == -1;
        } else if (msg == qx::pagedesign::kMsgPositionChanged) {
            positions.push_back(int(w));
            if (w == qx::pagedesign::kPosVerticalDistance ||
                w == qx::pagedesign::kPosHorizontalDistance)
                floats.push_back(*qx::platform::fromLParam<float>(l));
            else
                values.push_back(int(l));
        }
        return answer;
    }
    int rangeNotices = 0;
    bool allMinusOne = true;
    std::vector<int> positions;
    // Distances and the other items are kept in separate lists, so an index into `positions` fits
    // neither list once both kinds have arrived.
    std::vector<float> floats;
    std::vector<int> values;
    // A 0 here makes the page range dialog stop its notices; see
    // PageRangeOwnerAnsweringZeroGetsNoFurtherNotices.
    int answer = 1;
};

// The application before any widget or event filter of a fixture.
struct AppFirst {
    AppFirst() { qx::test::ensureApp(); }
};

// Fixture for dialogs that run against a fake application. A test queues a step in `script`, calls
// DoModal(), and checks what the step recorded once the dialog has closed.
class PDDialogs : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so this one has to stay first: the
    // application must exist before the members below.
    AppFirst appFirst;
    void SetUp() override
    {
        qx::test::ensureApp();
        // Load() hands the fake application to the module, so the message boxes of the dialogs end
        // up in app.ui, where the tests read text and style.
        module.Load(nullptr, &app);
        ASSERT_TRUE(module.CreateUIMgr());
        // The flag is shared by all dialogs and an owner can switch it off, so it is raised before
        // each test and again in TearDown().
        qx::pagedesign::SetPageRangeNotifyFlag(1);
    }
    void TearDown() override { qx::pagedesign::SetPageRangeNotifyFlag(1); }
    // A reference to the live list: clearing it between the cases of a loop makes the next check
    // count from zero.
    QStringList& messages() { return app.ui.messages; }

    FakeApp app;
    CPDE_PageDesignModule module;
    DialogScript script;
};

// Finds a control by its dialog id. In these dialogs 1 is the OK button and 2 the Cancel button;
// the existing-element question puts its Update and Add buttons on the same two ids.
template <class T> T* byId(QWidget* dialog, int id)
{
    return DialogScript::findById<T>(dialog, id);
}

// Sends real key presses, so the text passes the field's input filters one character at a time as
// it does for a user. The selection makes the new text replace the old.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// ---- page range ----

TEST_F(PDDialogs, PageRangeRefusesSelectionsWithoutPages)
{
    // A choice is refused when the range holds no page of the wanted kind: 4 to 4 has no odd page,
    // and a single page document has no even one. 3 to 4 holds one of each, so both subsets are
    // accepted.
    struct Case {
        const char* name;
        int pages;
        int from;  // 0: All Pages
        int to;
        Qt::Key subsetKey;  // Down: even pages only, End: odd pages only
        bool accepted;
    } cases[] = {
        {"one page, all, even", 1, 0, 0, Qt::Key_Down, false},
        {"one page, all, odd", 1, 0, 0, Qt::Key_End, true},
        {"4 to 4 odd", 5, 4, 4, Qt::Key_End, false},
        {"4 to 4 even", 5, 4, 4, Qt::Key_Down, true},
        {"3 to 3 odd", 5, 3, 3, Qt::Key_End, true},
        {"3 to 4 even", 5, 3, 4, Qt::Key_Down, true},
        {"3 to 4 odd", 5, 3, 4, Qt::Key_End, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        CPDE_PDPageRangeDlg dialog(&module, nullptr);
        dialog.pageCount = c.pages;
        // -1 for both ends stands for all pages; the two zeros ask for neither even nor odd pages.
        dialog.SetRange(-1, -1, 0, 0);
        bool stayedOpen = false;
        int subsetAfterChoice = -1;
        script.steps.push_back([&](QDialog* d) {
            if (c.from) {
                QTest::mouseClick(byId<QRadioButton>(d, 2420), Qt::LeftButton);
                // To is typed while From is still 1, so the range stays in order after each of the
                // two edits.
                typeInto(byId<QLineEdit>(d, 2424), QString::number(c.to));
                typeInto(byId<QLineEdit>(d, 2421), QString::number(c.from));
            }
            auto* subset = byId<QComboBox>(d, 2427);
            subset->setFocus();
            QTest::keyClick(subset, c.subsetKey);
            // Read before OK is pressed, to show that a refused subset falls back to entry 0 at
            // once and not when the dialog closes.
            subsetAfterChoice = subset->currentIndex();
            QTest::mouseClick(byId<QPushButton>(d, 1), Qt::LeftButton);
            stayedOpen = d->isVisible();
            // If OK did not close the dialog, DoModal() would not return and the test would hang;
            // the flag reports it further down.
            if (stayedOpen)
                d->reject();
        });
        const int result = dialog.DoModal();
        if (c.accepted) {
            EXPECT_EQ(result, qx::platform::IDOK);
            EXPECT_TRUE(messages().isEmpty());
            // The subset values are 0 for all pages, 1 for even and 2 for odd pages.
            EXPECT_EQ(dialog.subset, c.subsetKey == Qt::Key_End ? 2 : 1);
            EXPECT_EQ(dialog.allPages, c.from ? 0 : 1);
            if (c.from) {
                EXPECT_EQ(dialog.fromPage, c.from);
                EXPECT_EQ(dialog.toPage, c.to);
            }
        } else {
            // Refused as soon as it is chosen: back to all pages in range, which OK takes.
            EXPECT_EQ(messages(), QStringList {kInvalidRange});
            // The mask 0xf0 picks the icon bits out of the message box style, so the buttons do
            // not matter here.
            EXPECT_EQ(app.ui.styles.back() & 0xf0u, qx::platform::MB_ICONINFORMATION);
            EXPECT_EQ(subsetAfterChoice, 0);
            EXPECT_EQ(result, qx::platform::IDOK);
            EXPECT_EQ(dialog.subset, 0);
        }
        EXPECT_FALSE(stayedOpen);
    }
}

TEST_F(PDDialogs, PageRangeOkWithAnInvalidRangeStaysOpen)
{
    CPDE_PDPageRangeDlg dialog(&module, nullptr);
    dialog.pageCount = 5;
    dialog.SetRange(2, 3, 0, 1);  // pages 3 to 4, odd pages only
    bool stayedOpen = false;
    QString subsetShown;
    script.steps.push_back([&](QDialog* d) {
        // Narrowed to page 4 alone behind the subset's back; OK finds it.
        byId<QLineEdit>(d, 2421)->setText(QStringLiteral("4"));
        QTest::mouseClick(byId<QPushButton>(d, 1), Qt::LeftButton);
        // Recorded before reject(), which hides the dialog in any case.
        stayedOpen = d->isVisible();
        subsetShown = byId<QComboBox>(d, 2427)->currentText();
        // The refused OK has left the dialog running, so the step must close it itself.
        d->reject();
    });
    EXPECT_EQ(dialog.DoModal(), qx::platform::IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    // Pages 4 to 4 with odd pages only select nothing. OK gives the message once, resets the
    // subset to all pages in range and leaves the dialog open.
    EXPECT_EQ(messages(), QStringList {kInvalidRange});
    EXPECT_EQ(subsetShown, QStringLiteral("All pages in range"));
    // Cancel gives back what was handed in.
    EXPECT_EQ(dialog.allPages, 0);
    // Neither the 4 put into the field nor the reset subset may show in the results after Cancel:
    // From is 3 again and the subset 2.
    EXPECT_EQ(dialog.fromPage, 3);
    EXPECT_EQ(dialog.toPage, 4);
    EXPECT_EQ(dialog.subset, 2);
}

TEST_F(PDDialogs, PageRangeSetRangeClampsToTheDocument)
{
    // `start` and `end` count from 0, the dialog's own fields from 1. With 7 pages, 1..20 becomes
    // 2 to 7, and 9..3, which starts past the last page, becomes 1 to 4. An even flag of -1 counts
    // as set, and both flags together mean all pages.
    struct Case {
        int start, end, even, odd;
        int all, from, to, subset;
    } cases[] = {
        {-1, -1, 0, 0, 1, 1, 7, 0},
        {1, 20, 0, 0, 0, 2, 7, 0},
        {9, 3, -1, 0, 0, 1, 4, 1},
        {2, 4, 1, 1, 0, 3, 5, 0},
        {2, 4, 0, 1, 0, 3, 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        CPDE_PDPageRangeDlg dialog(&module, nullptr);
        dialog.pageCount = 7;
        dialog.SetRange(c.start, c.end, c.even, c.odd);
        EXPECT_EQ(dialog.allPages, c.all);
        EXPECT_EQ(dialog.fromPage, c.from);
        EXPECT_EQ(dialog.toPage, c.to);
        EXPECT_EQ(dialog.subset, c.subset);
    }
}

TEST_F(PDDialogs, PageRangeControlsShowTheValuesAndSpinsKeepTheRangeValid)
{
    OwnerWindow owner;
    CPDE_PDPageRangeDlg dialog(&module, &owner);
    dialog.pageCount = 6;
    dialog.SetRange(1, 2, 0, 0);
    QString count, from, to;
    bool editsEnabled = false, editsDisabledForAll = true;
    int noticesBefore = 0;
    QString toAfterSpins, fromAfterSpin;
    script.steps.push_back([&](QDialog* d) {
        count = byId<QLabel>(d, 2429)->text();
        from = byId<QLineEdit>(d, 2421)->text();
        to = byId<QLineEdit>(d, 2424)->text();
        editsEnabled = byId<QLineEdit>(d, 2421)->isEnabled();
        // Taken after the dialog has opened, so that notices sent before the first click do not
        // enter the count.
        noticesBefore = owner.rangeNotices;
        auto* toSpin = byId<CPDE_PDSpinButtons>(d, 2425);
        // Six clicks where three are possible: To goes 3, 4, 5, 6 and the rest must neither change
        // it nor send a notice.
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(toSpin->UpButton(), Qt::LeftButton);
        toAfterSpins = byId<QLineEdit>(d, 2424)->text();
        auto* fromSpin = byId<CPDE_PDSpinButtons>(d, 2422);
        // From is 2, so the first click takes it to 1 and the second has no effect.
        QTest::mouseClick(fromSpin->DownButton(), Qt::LeftButton);
        QTest::mouseClick(fromSpin->DownButton(), Qt::LeftButton);
        fromAfterSpin = byId<QLineEdit>(d, 2421)->text();
        auto* all = byId<QRadioButton>(d, 2419);
        // A radio button reacts on its circle and text, not on the empty space beside them, so the
        // click goes to the left end instead of the middle of the widget.
        QTest::mouseClick(all, Qt::LeftButton, Qt::NoModifier, QPoint(6, all->height() / 2));
        // Choosing all pages must lock the page fields at once, so this is read while the dialog
        // is still open.
        editsDisabledForAll = !byId<QLineEdit>(d, 2421)->isEnabled();
        QTest::mouseClick(byId<QPushButton>(d, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), qx::platform::IDOK);
    EXPECT_EQ(count, QStringLiteral("6"));
    EXPECT_EQ(from, QStringLiteral("2"));
    EXPECT_EQ(to, QStringLiteral("3"));
    EXPECT_TRUE(editsEnabled);
    EXPECT_TRUE(editsDisabledForAll);
    // To stops at the page count, From at 1.
    EXPECT_EQ(toAfterSpins, QStringLiteral("6"));
    EXPECT_EQ(fromAfterSpin, QStringLiteral("1"));
    EXPECT_EQ(dialog.allPages, 1);
    // Three To steps, one From step and the radio button were told; each notice carries -1s.
    EXPECT_EQ(owner.rangeNotices - noticesBefore, 5);
    EXPECT_TRUE(owner.allMinusOne);
}

TEST_F(PDDialogs, PageRangeOwnerAnsweringZeroGetsNoFurtherNotices)
{
    OwnerWindow owner;
    // The first notice is answered with 0, which lowers the shared flag. The clicks that follow
    // change the range again but must stay silent, so the count ends at 1.
    owner.answer = 0;
    CPDE_PDPageRangeDlg dialog(&module, &owner);
    dialog.pageCount = 4;
    dialog.SetRange(-1, -1, 0, 0);
    script.steps.push_back([&](QDialog* d) {
        QTest::mouseClick(byId<QRadioButton>(d, 2420), Qt::LeftButton);
        auto* all = byId<QRadioButton>(d, 2419);
        QTest::mouseClick(all, Qt::LeftButton, Qt::NoModifier, QPoint(6, all->height() / 2));
        QTest::mouseClick(byId<QPushButton>(d, 1), Qt::LeftButton);
    });
    dialog.DoModal();
    EXPECT_EQ(owner.rangeNotices, 1);
    EXPECT_EQ(qx::pagedesign::PageRangeNotifyFlag(), 0);

    // The next dialog's owner is told again.
    OwnerWindow next;
    CPDE_PDPageRangeDlg second(&module, &next);
    second.pageCount = 4;
    second.SetRange(-1, -1, 0, 0);
    script.steps.push_back([&](QDialog* d) {
        QTest::mouseClick(byId<QRadioButton>(d, 2420), Qt::LeftButton);
        QTest::mouseClick(byId<QPushButton>(d, 1), Qt::LeftButton);
    });
    second.DoModal();
    // One notice alone would also fit a flag that went down again; two show that it was raised for
    // this dialog and stayed up.
    EXPECT_GE(next.rangeNotices, 2);
}

// ---- password ----

TEST_F(PDDialogs, PasswordPromptShortensLongFileNames)
{
    // 30 characters are cut to the first 20 and three dots, giving 23; a name of 25 is still shown
    // whole.
    struct Case {
        QString name;
        QString shown;
    } cases[] = {
        {QString(30, u'a'), QString(20, u'a') + QStringLiteral("...")},
        {QString(25, u'b'), QString(25, u'b')},
    };
    for (const Case& c : cases) {
        CPDE_PDPasswordDlg dialog(&module, nullptr, c.name);
        QString text;
        script.steps.push_back([&](QDialog* d) {
            text = byId<QLabel>(d, 2435)->text();
            typeInto(byId<QLineEdit>(d, 2437), QStringLiteral("pw"));
            QTest::mouseClick(byId<QPushButton>(d, 1), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(), qx::platform::IDOK);
        EXPECT_EQ(text,
            QStringLiteral("'%1' is protected. A password is needed to open this file.")
                .arg(c.shown));
        // The password stays readable from the dialog object after DoModal() has returned.
        EXPECT_EQ(dialog.GetPassword(), QByteArray("pw"));
    }
}

TEST_F(PDDialogs, PromptPasswordAndOpenGivesThreeTries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.pdf"));
    {
        qx::pdfcore::SaveOptions options;
        options.encryption = qx::pdfcore::Encryption::Aes128;
        options.userPassword = QStringLiteral("right");
        // The file object lives in this inner block, so the data is flushed and the file closed
        // before a case opens it by path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(makePdf(1), options));
    }
    struct Case {
        const char* name;
        QStringList typed;  // "" cancels
        // True: the parser already holds the file, opened without a password and still locked.
        // False: it is an empty document, and the function has to open the path itself.
        bool lockedParser;
        int result;
        int errors;
    } cases[] = {
        {"right at once", {"right"}, true, 1, 0},
        {"right at the third try", {"no", "nope", "right"}, true, 1, 2},
        {"three wrong", {"a", "b", "c", "right"}, true, 0, 3},
        {"cancelled", {""}, true, 0, 0},
        {"opened from the path", {"no", "right"}, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        // The "three wrong" case leaves its fourth step unused, because no fourth prompt appears.
        // It must not be taken by the next case's dialog.
        script.steps.clear();
        qx::pdfcore::Document parser;
        if (c.lockedParser)
            parser = qx::pdfcore::Document::open(path).document;
        int shown = 0;
        for (const QString& typed : c.typed)
            script.steps.push_back([&shown, typed](QDialog* d) {
                ++shown;
                if (typed.isEmpty()) {
                    // An empty entry stands for the Cancel button: no password is tried and no
                    // error is shown.
                    QTest::mouseClick(byId<QPushButton>(d, 2), Qt::LeftButton);
                    return;
                }
                typeInto(byId<QLineEdit>(d, 2437), typed);
                // Confirms with Enter in the password field, so the way through the default button
                // is tested here and not a click on OK.
                QTest::keyClick(byId<QLineEdit>(d, 2437), Qt::Key_Return);
            });
        EXPECT_EQ(PromptPasswordAndOpen(&parser, &module, nullptr, path), c.result);
        // There are as many prompts as there are entries, but no more than 3: four entries in
        // "three wrong" still give 3.
        EXPECT_EQ(shown, std::min<int>(int(c.typed.size()), 3));
        // Each wrong password gives one message, the third and last included.
        EXPECT_EQ(messages().size(), c.errors);
        for (const QString& m : messages())
            EXPECT_EQ(m, QStringLiteral("Invalid password. Please input again."));
        // The caller's parser must be open and unlocked exactly when 1 is returned. After three
        // wrong tries or a cancel it is still locked.
        EXPECT_EQ(parser.isOpen() && !parser.needsPassword(), c.result == 1);
    }
}

// ---- position panel ----

class PositionPanel : public PDDialogs {
protected:
    // The base SetUp() goes first because the panel needs the loaded module. Position and
    // alignment are set before CreatePanel(), and the controls must then come up showing them.
    void SetUp() override
    {
        PDDialogs::SetUp();
        owner.resize(600, 200);
        panel = new CPDE_PDPositionAndRangeDlg(&module, &owner);
        // The horizontal distance comes first, the vertical one second, then the unit: 1.5 across,
        // 12 down, in inches.
        panel->SetPosition(1.5f, 12.0f, 1);
        // Horizontal first again: 2 is Right in the one combo, 0 is Top in the other.
        panel->SetAlignment(2, 0);
        ASSERT_TRUE(panel->CreatePanel(&owner, QRect(0, 0, 600, 150)));
        owner.show();
        // A child widget counts as visible only when its window is shown, so this check has to
        // follow owner.show().
        ASSERT_TRUE(panel->isVisible());
    }
    OwnerWindow owner;
    CPDE_PDPositionAndRangeDlg* panel = nullptr;
};

TEST_F(PositionPanel, ShowsItsValuesAndUnitCombosFollowEachOther)
{
    EXPECT_EQ(byId<QLineEdit>(panel, 2495)->text(), QStringLiteral("12"));
    EXPECT_EQ(byId<QLineEdit>(panel, 2501)->text(), QStringLiteral("1.5"));
    EXPECT_EQ(byId<QComboBox>(panel, 2499)->currentText(), QStringLiteral("Top"));
    EXPECT_EQ(byId<QComboBox>(panel, 2505)->currentText(), QStringLiteral("Right"));
    EXPECT_EQ(byId<QComboBox>(panel, 2497)->currentText(), QStringLiteral("Inches"));
    // Each distance has its own unit combo, though the panel keeps a single unit. Both combos are
    // changed in turn, and the other one has to follow.
    for (int changed : {2497, 2503}) {
        SCOPED_TRACE(changed);
        // Back to inches, so that one Down leads to Percent again; the records are cleared after
        // this call and hold just what the key causes.
        panel->SetPosition(1.5f, 12.0f, 1);
        owner.positions.clear();
        owner.values.clear();
        const int other = changed == 2497 ? 2503 : 2497;
        auto* combo = byId<QComboBox>(panel, changed);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);  // Inches -> Percent
        EXPECT_EQ(byId<QComboBox>(panel, other)->currentText(), QStringLiteral("Percent"));
        // Exactly one notice, although two combos change: the one that follows must not report the
        // unit a second time.
        EXPECT_EQ(owner.positions, std::vector<int> {qx::pagedesign::kPosUnit});
        // 10 is the value of the unit Percent, not its place in the combo, which is the entry
        // after Inches.
        EXPECT_EQ(owner.values, std::vector<int> {10});
        EXPECT_EQ(panel->GetUnit(), 10);
    }
}

TEST_F(PositionPanel, DistancesFromTypingAndSpinsAreLimitedAndNotified)
{
    auto* vertical = byId<CPDE_PDNumberEdit>(panel, 2495);
    auto* spin = byId<CPDE_PDSpinButtons>(panel, 2496);
    // A click moves the distance by 0.1 and sends one notice with the new value: 12 goes to 12.1,
    // then 12, then 11.9.
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(vertical->text(), QStringLiteral("12.1"));
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(vertical->text(), QStringLiteral("11.9"));
    ASSERT_EQ(owner.floats.size(), 3u);
    EXPECT_FLOAT_EQ(owner.floats[0], 12.1f);
    EXPECT_FLOAT_EQ(owner.floats[2], 11.9f);
    EXPECT_EQ(owner.positions, std::vector<int>(3, qx::pagedesign::kPosVerticalDistance));

    owner.positions.clear();
    owner.floats.clear();
    auto* horizontal = byId<CPDE_PDNumberEdit>(panel, 2501);
    typeInto(horizontal, QStringLiteral("250000"));
    // The limit of 100000 applies while typing: the last digit would make 250000, and the field is
    // corrected without losing focus. The negative side has the same limit.
    EXPECT_EQ(horizontal->text(), QStringLiteral("100000"));
    float h = 0, v = 0;
    panel->GetDistances(h, v);
    EXPECT_FLOAT_EQ(h, 100000.0f);
    // Typing a horizontal distance must leave the vertical one at the 11.9 reached with the spin
    // buttons.
    EXPECT_FLOAT_EQ(v, 11.9f);
    typeInto(horizontal, QStringLiteral("-300000"));
    EXPECT_EQ(horizontal->text(), QStringLiteral("-100000"));
    ASSERT_FALSE(owner.positions.empty());
    // How many notices the keys cause is left open; the last one must carry the limited value and
    // not the typed one.
    EXPECT_EQ(owner.positions.back(), qx::pagedesign::kPosHorizontalDistance);
    EXPECT_FLOAT_EQ(owner.floats.back(), -100000.0f);

    owner.positions.clear();
    owner.values.clear();
    auto* from = byId<QComboBox>(panel, 2505);
    from->setFocus();
    // Home goes to entry 0. The panel was set up with 2, so this is a real change and sends one
    // notice.
    QTest::keyClick(from, Qt::Key_Home);
    EXPECT_EQ(owner.positions, std::vector<int> {qx::pagedesign::kPosHorizontalFrom});
    EXPECT_EQ(owner.values, std::vector<int> {0});
    EXPECT_EQ(panel->GetHorizontalFrom(), 0);
}

TEST_F(PDDialogs, PositionPanelHandsEscAndEnterToItsOwner)
{
    struct Case {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Escape, QDialog::Rejected}, {Qt::Key_Return, QDialog::Accepted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QDialog owner;
        auto* ok = new QPushButton(QStringLiteral("OK"), &owner);
        // Enter typed in the panel reaches the owner's default button, which accepts the dialog;
        // Esc rejects it.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &owner, &QDialog::accept);
        ok->move(0, 160);
        auto* panel = new CPDE_PDPositionAndRangeDlg(&module, &owner);
        ASSERT_TRUE(panel->CreatePanel(&owner, QRect(0, 0, 560, 150)));
        // Neither Rejected, which is 0, nor Accepted, which is 1, so an owner that did not finish
        // fails both cases.
        int finished = -1;
        QObject::connect(&owner, &QDialog::finished, [&](int r) { finished = r; });
        owner.show();
        panel->FocusVerticalDistance();
        auto* edit = byId<QLineEdit>(panel, 2495);
        // FocusVerticalDistance() also selects the whole text, so a user can type over the value
        // at once.
        EXPECT_EQ(edit->selectedText(), edit->text());
        QTest::keyClick(edit, c.key);
        // The owner is closed by now, so isVisible() would be false for any child. isHidden()
        // below tells whether the panel itself was hidden.
        EXPECT_EQ(finished, c.result);
        // The panel itself stays.
        EXPECT_FALSE(panel->isHidden());
    }
}

// ---- existing element, preset name ----

TEST_F(PDDialogs, ExistingElementAsksByKind)
{
    // The question is chosen by kind and is empty for a kind it does not know, such as "Stamp".
    // The note is built from the name as handed in, so "Header&&Footer" keeps its doubled
    // ampersand there while the question says "Header/Footer".
    struct Case {
        QString kind;
        QString question;
        Qt::Key key;
        int result;
    } cases[] = {
        {QStringLiteral("Header&&Footer"),
            QStringLiteral("This file already contains a Header/Footer. Would you like to update "
                           "the existing Header/Footer with the one you are adding?"),
            Qt::Key_Escape, qx::platform::IDCANCEL},
        {QStringLiteral("Watermark"),
            QStringLiteral("This file already contains a Watermark. Would you like to update the "
                           "existing Watermark with the one you are adding?"),
            Qt::Key_Return, qx::platform::IDOK},
        {QStringLiteral("Background"),
            QStringLiteral("This file already contains a Background. Would you like to update "
                           "the existing Background with the one you are adding?"),
            Qt::Key_Return, qx::platform::IDOK},
        {QStringLiteral("Stamp"), QString(), Qt::Key_Escape, qx::platform::IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        CPDE_PDExistElementDlg dialog(&module, nullptr);
        dialog.SetKindName(c.kind);
        QString question, note, caption, update, add;
        script.steps.push_back([&](QDialog* d) {
            question = byId<QLabel>(d, 2452)->text();
            note = byId<QLabel>(d, 2453)->text();
            caption = d->windowTitle();
            update = byId<QPushButton>(d, 1)->text();
            add = byId<QPushButton>(d, 2)->text();
            // Enter stands for Update Existing and gives IDOK. Esc gives IDCANCEL, whose value is
            // the id of the Add New button.
            QTest::keyClick(d, c.key);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(question, c.question);
        EXPECT_EQ(note,
            QStringLiteral("Note: If you choose to add another %1, it might overlap the existing "
                           "one.")
                .arg(c.kind));
        EXPECT_EQ(caption, QStringLiteral("QuorixPDF"));
        EXPECT_EQ(update, QStringLiteral("Update Existing"));
        EXPECT_EQ(add, QStringLiteral("Add New"));
    }
}

TEST_F(PDDialogs, PresetNameRefusesLongNamesAndForbiddenCharacters)
{
    const QString forbiddenTip =
        QStringLiteral("File names can't contain the following characters:\n\\ / : * ? \" < > |");
    CPDE_PDGetNameOfSetDlg dialog(nullptr, &module);
    // The flags start with the opposite of what is expected, so a step that does not run makes the
    // test fail.
    bool okAtStart = true, okAfterTyping = false, colonTimer = false;
    QString afterColon, colonTip, tipAfterPlainKey, afterLong, longTip, longTipAfterBackspace;
    script.steps.push_back([&](QDialog* d) {
        auto* edit = byId<QLineEdit>(d, 2724);
        auto* ok = byId<QPushButton>(d, 1);
        okAtStart = ok->isEnabled();
        edit->setFocus();
        // The colon is refused and the field stays at "ab". The name is valid even so, and OK must
        // be enabled.
        QTest::keyClicks(edit, QStringLiteral("ab:"));
        afterColon = edit->text();
        colonTip = dialog.GetTipText();
        // Tip and timer are read right after the key, since the tip is shown for a limited time.
        colonTimer = dialog.IsTipTimerActive();
        okAfterTyping = ok->isEnabled();
        // An accepted character takes the forbidden-character tip away at once, without waiting
        // for the timer.
        QTest::keyClick(edit, Qt::Key_C);
        tipAfterPlainKey = dialog.GetTipText();
        edit->selectAll();
        // 100 characters are the most the field takes; the y that follows is refused and brings up
        // the other tip.
        QTest::keyClicks(edit, QString(100, u'x'));
        QTest::keyClick(edit, Qt::Key_Y);
        afterLong = edit->text();
        longTip = dialog.GetTipText();
        // A too-long tip stays while its timer runs.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Two characters go, so the accepted name is 98 long while the tip is still showing.
        QTest::keyClick(edit, Qt::Key_Backspace);
        longTipAfterBackspace = dialog.GetTipText();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), qx::platform::IDOK);
    EXPECT_FALSE(okAtStart);
    EXPECT_TRUE(okAfterTyping);
    EXPECT_EQ(afterColon, QStringLiteral("ab"));
    EXPECT_EQ(colonTip, forbiddenTip);
    EXPECT_TRUE(colonTimer);
    EXPECT_EQ(tipAfterPlainKey, QString());
    EXPECT_EQ(afterLong, QString(100, u'x'));
    EXPECT_EQ(longTip, QStringLiteral("Too long name"));
    EXPECT_EQ(longTipAfterBackspace, QStringLiteral("Too long name"));
    EXPECT_EQ(dialog.name, QString(98, u'x'));
    EXPECT_EQ(CPDE_PDGetNameOfSetDlg::kTipMilliseconds, 1800);
}

// OK follows the text both ways: one letter enables it, and deleting that letter disables it
// again.
TEST_F(PDDialogs, PresetNameEmptiedDisablesOk)
{
    CPDE_PDGetNameOfSetDlg dialog(nullptr, &module);
    bool okWithName = false, okEmpty = true;
    script.steps.push_back([&](QDialog* d) {
        auto* edit = byId<QLineEdit>(d, 2724);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A);
        okWithName = byId<QPushButton>(d, 1)->isEnabled();
        QTest::keyClick(edit, Qt::Key_Backspace);
        okEmpty = byId<QPushButton>(d, 1)->isEnabled();
        d->reject();
    });
    EXPECT_EQ(dialog.DoModal(), qx::platform::IDCANCEL);
    EXPECT_TRUE(okWithName);
    EXPECT_FALSE(okEmpty);
}

// ---- number edit, link button ----

// A decimal-comma language: the host's separator exchange.
class CommaApp : public FakeApp {
public:
    // Sets `out` and returns the same reference. The id changes together with `comma`, so language
    // and separator agree for the code that asks.
    int& QueryLanguageId(int& out) override { return out = comma ? 13 : 0; }
    // Works in place. With `toPointOnly` commas become points and points stay, so "1,5" gives
    // "1.5" for parsing. Otherwise the two are exchanged: "1,234.5" becomes "1.234,5". A null text
    // or a decimal-point language changes nothing.
    void LocalizeDecimalSeparator(QString* text, BOOL toPointOnly) override
    {
        if (!comma || !text)
            return;
        for (QChar& c : *text) {
            if (c == u',')
                c = u'.';
            else if (c == u'.' && !toPointOnly)
                c = u',';
        }
    }
    // Looked up on each call, so a test sets it before it creates the edit and may change it from
    // case to case.
    bool comma = false;
};

// Fixture for the number edit alone. No dialog is run, so it needs no script; messages from the
// edit are collected in app.ui.
class NumberEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::test::ensureApp();
        module.Load(nullptr, &app);
        ASSERT_TRUE(module.CreateUIMgr());
    }
    // The edits are not shown and so hold no real focus. The event is sent to them directly, which
    // sets off the rounding, limiting and range check done on leaving.
    void leave(CPDE_PDNumberEdit& edit)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &out);
    }
    CommaApp app;
    CPDE_PageDesignModule module;
};

// Text is cut at the first character that does not fit: "12a5" keeps "12" and drops the 5 as well.
// If nothing is left, "0" is shown. Integer mode also strips leading zeros, so "0012.5" becomes
// 12, while decimal mode leaves "007" as it is.
TEST_F(NumberEdit, TextFilterKeepsTheAcceptedStart)
{
    struct Case {
        int mode;
        QChar suffix;
        QString entered;
        QString shown;
    } cases[] = {
        {CPDE_PDNumberEdit::kDecimal, u'%', QStringLiteral("12a5"), QStringLiteral("12%")},
        {CPDE_PDNumberEdit::kDecimal, QChar(), QStringLiteral("1.2.3"), QStringLiteral("1.2")},
        {CPDE_PDNumberEdit::kDecimal, QChar(), QStringLiteral("-5-3"), QStringLiteral("-5")},
        {CPDE_PDNumberEdit::kDecimal, QChar(), QStringLiteral("007"), QStringLiteral("007")},
        {CPDE_PDNumberEdit::kDecimal, QChar(), QStringLiteral("0.5"), QStringLiteral("0.5")},
        {CPDE_PDNumberEdit::kDecimal, QChar(), QStringLiteral("x"), QStringLiteral("0")},
        {CPDE_PDNumberEdit::kInteger, u'%', QStringLiteral("0012.5"), QStringLiteral("12%")},
        {CPDE_PDNumberEdit::kInteger, QChar(), QStringLiteral("45"), QStringLiteral("45")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered.toStdString());
        CPDE_PDNumberEdit edit(&module);
        edit.SetMode(c.mode);
        edit.SetSuffix(c.suffix);
        int notices = 0;
        QObject::connect(&edit, &CPDE_PDNumberEdit::numberChanged, [&] { ++notices; });
        // insert() brings in the text in one go, as a paste does, so the filter for whole texts is
        // tested here and not the one for single keys.
        edit.insert(c.entered);
        EXPECT_EQ(edit.text(), c.shown);
        // A correction made by the filter itself is not passed on.
        EXPECT_EQ(notices, c.shown == c.entered ? 1 : 0);
    }
}

// Single keys that cannot belong to a number are dropped and typing goes on after them, unlike the
// cut made for a whole text. The comma counts only where it is the decimal separator: "-1a2,5"
// gives -12.5 there and -125 elsewhere.
TEST_F(NumberEdit, CharacterFilterDropsWhatIsNoNumber)
{
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma);
        app.comma = comma;
        CPDE_PDNumberEdit edit(&module);
        edit.SetMode(CPDE_PDNumberEdit::kDecimal);
        QTest::keyClicks(&edit, QStringLiteral("-1a2,5"));
        EXPECT_EQ(edit.text(), comma ? QStringLiteral("-12,5") : QStringLiteral("-125"));
        leave(edit);
        EXPECT_DOUBLE_EQ(edit.GetDecimalValue(), comma ? -12.5 : -125);
    }
}

// Values outside the range are moved to its nearer end and the rest is rounded to two decimals, so
// with 1 to 100 a 250 becomes 100, -3 becomes 1 and 12.345 becomes 12.35.
TEST_F(NumberEdit, LeavingRoundsAndLimitsDecimals)
{
    struct Case {
        QString typed;
        bool comma;
        QString shown;
        double value;
    } cases[] = {
        {QStringLiteral("250"), false, QStringLiteral("100"), 100},
        {QStringLiteral("-3"), false, QStringLiteral("1"), 1},
        {QStringLiteral("12.345"), false, QStringLiteral("12.35"), 12.35},
        {QStringLiteral("12.5"), false, QStringLiteral("12.5"), 12.5},
        {QStringLiteral("1,5"), true, QStringLiteral("1,5"), 1.5},
        // A point typed on a decimal-comma language counts as the separator too.
        {QStringLiteral("1.5"), true, QStringLiteral("1,5"), 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        app.comma = c.comma;
        CPDE_PDNumberEdit edit(&module);
        edit.SetMode(CPDE_PDNumberEdit::kDecimal);
        edit.SetRange(1, 100);
        edit.setText(c.typed);
        // The correction happens here; the text and value checked below are those after leaving
        // the field.
        leave(edit);
        EXPECT_EQ(edit.text(), c.shown);
        EXPECT_DOUBLE_EQ(edit.GetDecimalValue(), c.value);
    }
}

// 0.125 is exact in binary and so a true half: it must give 0.13, where rounding to even would
// give 0.12. -12.345 goes to -12.35, away from zero. Trailing zeros are dropped, so 12 has no
// decimals.
TEST_F(NumberEdit, SetDecimalValueRoundsHalfAwayFromZeroAndTrims)
{
    struct Case {
        double value;
        QChar suffix;
        bool comma;
        QString shown;
    } cases[] = {
        {12.5, QChar(), false, QStringLiteral("12.5")},
        {12, QChar(), false, QStringLiteral("12")},
        {12.345, QChar(), false, QStringLiteral("12.35")},
        {-12.345, QChar(), false, QStringLiteral("-12.35")},
        {0.125, u'%', false, QStringLiteral("0.13%")},
        {1.5, QChar(), true, QStringLiteral("1,5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        app.comma = c.comma;
        CPDE_PDNumberEdit edit(&module);
        edit.SetMode(CPDE_PDNumberEdit::kDecimal);
        edit.SetSuffix(c.suffix);
        EXPECT_TRUE(edit.SetDecimalValue(c.value));
        EXPECT_EQ(edit.text(), c.shown);
    }
    CPDE_PDNumberEdit limited(&module);
    limited.SetMode(CPDE_PDNumberEdit::kDecimal);
    limited.SetRange(0, 10);
    // Set from code, a value over the limit is refused and not moved to the limit as on leaving
    // the field.
    EXPECT_FALSE(limited.SetDecimalValue(10.5));
    // An excess of 0.0000005 is accepted, so small floating point errors at the limit do no harm.
    EXPECT_TRUE(limited.SetDecimalValue(10.0000005));
}

TEST_F(NumberEdit, IntegerOutsideItsRangeIsRefusedWithTheMessage)
{
    CPDE_PDNumberEdit edit(&module);
    edit.SetIntRange(1, 10);
    EXPECT_TRUE(edit.SetIntValue(5));
    // Refused by the return value alone; the single message expected below comes from leaving the
    // field.
    EXPECT_FALSE(edit.SetIntValue(11));
    // setText() gets past the check in SetIntValue(), so the 11 stands in the field until it is
    // left.
    edit.setText(QStringLiteral("11"));
    leave(edit);
    EXPECT_EQ(app.ui.messages, QStringList {QStringLiteral("The value must be between 1 and 10.")});
    EXPECT_EQ(app.ui.styles.back() & 0xf0u, qx::platform::MB_ICONSTOP);
    // The field goes back to the last accepted value, 5, and is not set to the nearer limit, 10,
    // as a decimal field would be.
    EXPECT_EQ(edit.text(), QStringLiteral("5"));
    EXPECT_EQ(edit.GetIntValue(), 5);
    edit.setText(QStringLiteral("7"));
    leave(edit);
    EXPECT_EQ(edit.GetIntValue(), 7);
    // Still the one message from before: leaving with a valid 7 gives none.
    EXPECT_EQ(app.ui.messages.size(), 1);
}

// Without SetIntRange() there are no hidden default limits: negative numbers and zero are taken
// without a message.
TEST_F(NumberEdit, IntegerWithoutARangeTakesEveryValue)
{
    CPDE_PDNumberEdit edit(&module);
    for (const char* typed : {"42", "-7", "0"}) {
        edit.setText(QString::fromLatin1(typed));
        leave(edit);
        EXPECT_EQ(edit.GetIntValue(), QByteArray(typed).toInt());
    }
    EXPECT_TRUE(app.ui.messages.isEmpty());
}

// The button starts in blue and changes colour with its first click. Losing the focus afterwards
// must not bring the blue back.
TEST(LinkButton, TurnsVisitedOnTheFirstPressForGood)
{
    qx::test::ensureApp();
    QWidget parent;
    auto* link = new CPDE_PD_HpperLinkCtrl(QStringLiteral("Appearance Options..."), &parent);
    int clicks = 0;
    QObject::connect(link, &QPushButton::clicked, [&] { ++clicks; });
    // There is no layout to give the button a size, so it takes its own preferred one, which
    // leaves room for the text to be painted.
    link->resize(link->sizeHint());
    parent.show();
    EXPECT_EQ(link->GetTextColor(), QColor(0, 0, 255));
    QImage before = link->grab().toImage();
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(link->GetTextColor(), QColor(205, 50, 153));
    link->setFocus();
    link->clearFocus();
    EXPECT_EQ(link->GetTextColor(), QColor(205, 50, 153));
    // The state is a set of bits, so the visited bit is tested by itself and others may be set
    // beside it.
    EXPECT_TRUE(link->GetState() & CPDE_PD_HpperLinkCtrl::kVisited);
    // Painted in the visited colour, underlined text.
    const QImage after = link->grab().toImage();
    bool visitedPixel = false;
    // Searches the picture until one pixel fits; where the text is painted depends on font and
    // style, so no fixed place is checked.
    for (int y = 0; y < after.height() && !visitedPixel; ++y)
        for (int x = 0; x < after.width() && !visitedPixel; ++x) {
            const QColor p = after.pixelColor(x, y);
            // Wide bounds around (205, 50, 153), because smoothed letter edges blend with the
            // background. The unvisited blue (0, 0, 255) fails on red and on blue.
            visitedPixel = p.red() > 150 && p.green() < 120 && p.blue() > 100 && p.blue() < 200;
        }
    EXPECT_TRUE(visitedPixel);
}

}  // namespace
