// The properties window: tabs per type and selection, placement, locking and its keys.
#include "editing/property_sheet.h"

#include "host/app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A scripted selection source. Tests change its public fields and call ShowType again, so each
// field stands for one thing the sheet can find out about the selection. The default is one
// available, unlocked item of kind "Square".
class FakeSource : public IRP_PropertySource {
public:
    int IsAvailable() override { return available; }
    int GetCount() override { return count; }
    void* GetAt(int) override { return nullptr; }
    int GetKinds(QList<QByteArray>& out) override
    {
        // The list is replaced, not added to, so a caller may reuse it. The result is the number
        // of kinds.
        out = kinds;
        return int(out.size());
    }
    int IsLocked() override { return locked; }
    int IsReadOnly() override { return 0; }
    int CanEditKind(const QByteArray&) override { return 1; }
    void GetCaption(QString& out, const QByteArray& kind) override
    {
        // Counting the calls lets a test show that the sheet did not ask for its title again.
        ++captions;
        // An empty kind asks for the general title, which the sheet uses when two kinds are
        // selected. With one kind the title is the kind itself, such as "Square".
        out = kind.isEmpty() ? QStringLiteral("Properties") : QString::fromLatin1(kind);
    }
    int CanSetDefault() override { return 0; }
    void SetAsDefault(int, int) override {}

    int available = 1;
    int count = 1;
    int locked = 0;
    int captions = 0;
    QList<QByteArray> kinds {"Square"};
};

// A page for one kind with a line edit and a multi-line edit.
class FakePage : public IRP_PropertyPage {
public:
    // The order decides the tab's place, not the moment of adding: the fixture adds Square (2)
    // before Line (1), yet Line's tab comes first.
    FakePage(QString name, QByteArray kind, int order)
        : m_name(std::move(name))
        , m_kind(std::move(kind))
        , m_order(order)
    {}
    // The page owns its window. The pointer stays null if the sheet never asked for a window, and
    // deleting null does nothing.
    ~FakePage() { delete m_window; }
    void SetPropertyBox(IPropertyBox* box) override { this->box = box; }
    void GetTitle(QString& out) override { out = m_name + QStringLiteral(" tab"); }
    void GetName(QString& out) override { out = m_name; }
    int GetOrder() override { return m_order; }
    int AppliesTo(int, IRP_PropertySource* source) override
    {
        // Counts how often the sheet asked, so a test can tell a rebuilt set of tabs from one that
        // was kept.
        ++applies;
        QList<QByteArray> kinds;
        source->GetKinds(kinds);
        // One matching kind is enough, so a selection of Square and Line gets both pages.
        return kinds.contains(m_kind);
    }
    void Refresh() override { ++refreshes; }
    QWidget* GetWindow() override { return m_window; }
    // Both edits are null until this has run, so a test may use them only after the page has been
    // shown.
    void CreatePageWindow(QWidget* parent) override
    {
        m_window = new QWidget(parent);
        m_window->resize(300, 120);
        auto* layout = new QVBoxLayout(m_window);
        line = new QLineEdit(m_window);
        multi = new QPlainTextEdit(m_window);
        layout->addWidget(line);
        layout->addWidget(multi);
    }
    // Setting canLeave to 0 makes the page refuse both a change of tab and the hiding of the box.
    int CanDeactivate() override { return canLeave; }
    void OnUpdateUIText() override {}

    IPropertyBox* box = nullptr;
    int applies = 0;
    int refreshes = 0;
    int canLeave = 1;
    QLineEdit* line = nullptr;
    QPlainTextEdit* multi = nullptr;

private:
    QString m_name;
    QByteArray m_kind;
    int m_order;
    QWidget* m_window = nullptr;
};

// The box with its pages and source, kept apart from the test base class so that the key test can
// build a new one for each case. The members are constructed before the constructor body runs, so
// the sheet is handed finished objects.
struct BoxFixtureData {
    BoxFixtureData()
    {
        module = static_cast<CRP_Module*>(CreatePropertyBoxModule(nullptr, &app));
        sheet = module->GetSheet();
        sheet->AddPage(&square);
        sheet->AddPage(&line);
        // Only type 0 gets a source. That makes type 7 in the tests a type without a record.
        sheet->RegisterSource(0, 1, &source, nullptr);
    }
    // The release runs in the destructor's body, before any member is destroyed, so the app, the
    // source and the pages still exist while the module lets go of them.
    ~BoxFixtureData() { module->Release(); }
    QStringList tabs() const
    {
        QStringList out;
        for (int i = 0; i < sheet->TabBar()->count(); ++i)
            out << sheet->TabBar()->tabText(i);
        return out;
    }

    IPDE_App app;
    FakeSource source;
    FakePage square {QStringLiteral("Square"), "Square", 2};
    FakePage line {QStringLiteral("Line"), "Line", 1};
    CRP_Module* module = nullptr;
    CRP_PropertySheet* sheet = nullptr;
};

struct BoxFixture : ::testing::Test, BoxFixtureData {};

// Asking for type 7 leaves type 0 current with its tabs, rather than emptying the box.
TEST_F(BoxFixture, ATypeWithoutRecordChangesNothing)
{
    sheet->ShowType(0);
    ASSERT_EQ(sheet->GetCurrentType(), 0);
    const QStringList before = tabs();
    sheet->ShowType(7);
    EXPECT_EQ(sheet->GetCurrentType(), 0);
    EXPECT_EQ(tabs(), before);
    EXPECT_EQ(sheet->GetSourceForType(7), nullptr);
    EXPECT_EQ(sheet->GetSourceForType(0), &source);
}

// Neither page accepts "Ink". The sheet still has a current page then, so callers need not expect
// null, but that page has no window. The title still comes from the source.
TEST_F(BoxFixture, WithoutAnApplicablePageTheInfoTabShowsAlone)
{
    source.kinds = {"Ink"};
    sheet->ShowType(0);
    EXPECT_EQ(tabs(), QStringList {QStringLiteral("Info")});
    ASSERT_NE(sheet->CurrentPage(), nullptr);
    EXPECT_EQ(sheet->CurrentPage()->GetWindow(), nullptr);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Ink"));
}

// The tabs are rebuilt only when the set of kinds changes.
TEST_F(BoxFixture, TabsFollowThePagesOrderAndStayForTheSameKinds)
{
    source.kinds = {"Square", "Line"};
    sheet->ShowType(0);
    EXPECT_EQ(tabs(), (QStringList {QStringLiteral("Line tab"), QStringLiteral("Square tab")}));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Properties"));
    const int applies = square.applies;
    const int captions = source.captions;
    // The same two kinds in reverse order: the unchanged counters show that the order does not
    // matter in the comparison.
    source.kinds = {"Line", "Square"};
    sheet->ShowType(0);
    EXPECT_EQ(square.applies, applies);
    EXPECT_EQ(source.captions, captions);
    source.kinds = {"Square"};
    sheet->ShowType(0);
    EXPECT_EQ(tabs(), QStringList {QStringLiteral("Square tab")});
    EXPECT_EQ(sheet->CurrentPage(), &square);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Square"));
}

// The page is asked before a tab change and before hiding. ShowForType is used because the checks
// need a visible box.
TEST_F(BoxFixture, APageRefusingToBeLeftKeepsItsTabAndTheBox)
{
    source.kinds = {"Square", "Line"};
    sheet->ShowForType(0);
    ASSERT_EQ(sheet->CurrentPage(), &line);
    line.canLeave = 0;
    // The tab bar has already moved to index 1 when the page refuses, so the sheet has to set it
    // back to 0 to keep bar and page in step.
    sheet->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(sheet->CurrentPage(), &line);
    EXPECT_EQ(sheet->TabBar()->currentIndex(), 0);
    EXPECT_EQ(sheet->HideBox(), 0);
    EXPECT_TRUE(sheet->IsBoxVisible());
    line.canLeave = 1;
    sheet->ActivatePage(&square);
    EXPECT_EQ(sheet->CurrentPage(), &square);
    EXPECT_EQ(sheet->TabBar()->currentIndex(), 1);
    EXPECT_TRUE(square.GetWindow()->isVisible());
    EXPECT_FALSE(line.GetWindow()->isVisible());
}

TEST_F(BoxFixture, UnavailableSelectionsDisableTheBox)
{
    sheet->ShowType(0);
    EXPECT_TRUE(sheet->isEnabled());
    // The plus sign turns each lambda into a plain function pointer. Two lambdas have different
    // types, and the list could not be deduced without it.
    for (auto change :
        {+[](FakeSource& s) { s.available = 0; }, +[](FakeSource& s) { s.count = 0; }}) {
        // The whole source is saved and put back, so the second change starts from an available
        // selection and tests the count alone.
        FakeSource saved = source;
        change(source);
        sheet->ShowType(0);
        EXPECT_FALSE(sheet->isEnabled());
        source = saved;
        sheet->ShowType(0);
        EXPECT_TRUE(sheet->isEnabled());
    }
}

// The check box keeps its mark when the box is hidden, while IsLocked also depends on visibility
// and drops to 0. A locked selection disables the page's window as well.
TEST_F(BoxFixture, LockedCountsOnlyWhileTheBoxShows)
{
    source.locked = 1;
    sheet->ShowForType(0);
    EXPECT_TRUE(sheet->LockedBox()->isChecked());
    EXPECT_EQ(sheet->IsLocked(), 1);
    EXPECT_FALSE(square.GetWindow()->isEnabled());
    sheet->hide();
    EXPECT_TRUE(sheet->LockedBox()->isChecked());
    EXPECT_EQ(sheet->IsLocked(), 0);
}

// No value means that the box is centred. Otherwise each coordinate is checked by itself and a bad
// one becomes a third of the screen: "-5,40" gives x = 1200 / 3 = 400 and keeps 40, and "120,5000"
// keeps 120 and gives y = 900 / 3 = 300. The screen's own size, "1200,900", still passes.
TEST(PropertyBoxPlacement, StoredPositionsAreCheckedAgainstTheScreen)
{
    const QSize screen(1200, 900);
    struct Case {
        const char* stored;
        bool centred;
        QPoint at;
    };
    const Case cases[] = {
        {"", true, {}},
        {"0,0", true, {}},
        {"-5,40", false, {400, 40}},
        {"300", false, {300, 300}},
        {"120,5000", false, {120, 300}},
        {"1200,900", false, {1200, 900}},
        {"x,y", false, {400, 300}},
    };
    for (const Case& c : cases) {
        const std::optional<QPoint> at =
            CRP_PropertySheet::PlacementOf(QString::fromLatin1(c.stored), screen);
        EXPECT_EQ(!at.has_value(), c.centred) << c.stored;
        // The check above does not stop the test, so an unexpected empty result must not be read
        // here.
        if (at)
            EXPECT_EQ(*at, c.at) << c.stored;
    }
}

TEST(PropertyBoxKeys, EscapeAndEnterCloseOnlyTheActiveBoxAndNotFromAMultiLineEdit)
{
    struct Case {
        int key;
        bool multiLine;
        bool active;
        bool closes;
    };
    const Case cases[] = {{Qt::Key_Escape, false, true, true}, {Qt::Key_Return, false, true, true},
        {Qt::Key_Return, true, true, false}, {Qt::Key_Escape, false, false, false}};
    for (const Case& c : cases) {
        // A fresh box each time: a window shown again is not made active again here.
        BoxFixtureData box;
        box.sheet->ShowForType(0);
        QWidget other;
        // In the inactive case another window takes the activation, while the key still goes to an
        // edit inside the box.
        QWidget* active = c.active ? static_cast<QWidget*>(box.sheet) : &other;
        active->show();
        active->activateWindow();
        // Activation arrives through the event loop. Without it the key's effect would say
        // nothing, so the test stops here on failure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(active));
        QWidget* edit = c.multiLine ? static_cast<QWidget*>(box.square.multi) : box.square.line;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(c.key));
        // Lets queued events run, so that closing has taken effect before visibility is checked.
        QApplication::processEvents();
        EXPECT_EQ(box.sheet->IsBoxVisible(), c.closes ? 0 : 1)
            << c.key << " " << c.multiLine << " " << c.active;
    }
}

}  // namespace
