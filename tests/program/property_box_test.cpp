// The properties window of the running program, filled the way the annotation framework will.
#include "program_fixture.h"

#include "annot/markup/markup_module.h"
#include "editing/property_sheet.h"
#include "host/app_impl.h"
#include "host/registry_manager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

using qx::test::ProgramFixture;

// Drives the program's real properties window with a stub source, lock observer and page, and
// checks what the window hands back to them. Both tests open a one-page document, add the page and
// register the source under type 0 before ShowForType(0), because the page's AppliesTo() accepts
// no other type. Clicks on the sheet's own controls then reach the stubs, which record them in
// plain members for the test to read. The stubs are locals declared after the fixture, so they go
// out of scope before the program does.
class Source : public IRP_PropertySource {
public:
    int IsAvailable() override { return 1; }
    int GetCount() override { return 1; }
    void* GetAt(int) override { return nullptr; }
    int GetKinds(QList<QByteArray>& out) override
    {
        out = {"TestKind"};
        return 1;
    }
    int IsLocked() override { return 0; }
    int IsReadOnly() override { return 0; }
    int CanEditKind(const QByteArray&) override { return 1; }
    void GetCaption(QString& out, const QByteArray&) override
    {
        out = QStringLiteral("Annotation Properties");
    }
    int CanSetDefault() override { return 1; }
    // Sums the arguments rather than counting calls, so the 2 expected in the first test is a
    // total of what the box passed.
    void SetAsDefault(int a, int b) override { defaults += a + b; }
    int defaults = 0;
};

class Notify : public IRP_PropertyNotify {
public:
    // Keeps the values in order, so lock followed by unlock reads {1, 0} and a repeated or missing
    // call shows up.
    void OnLockChanged(int locked) override { changes.push_back(locked); }
    std::vector<int> changes;
};

class Page : public IRP_PropertyPage {
public:
    // Deleting a child widget also takes it out of its Qt parent, so the parent does not delete it
    // a second time.
    ~Page() { delete m_window; }
    void SetPropertyBox(IPropertyBox*) override {}
    void GetTitle(QString& out) override { out = QStringLiteral("Appearance"); }
    void GetName(QString& out) override { out = QStringLiteral("Appearance"); }
    int GetOrder() override { return 1; }
    int AppliesTo(int type, IRP_PropertySource*) override { return type == 0; }
    void Refresh() override { ++refreshes; }
    QWidget* GetWindow() override { return m_window; }
    // m_window stays null until the box calls this with its own parent widget, so a non-null
    // GetWindow() shows that the box has built the page.
    void CreatePageWindow(QWidget* parent) override
    {
        m_window = new QWidget(parent);
        m_window->resize(320, 140);
        new QLineEdit(m_window);
    }
    int CanDeactivate() override { return canLeave; }
    void OnUpdateUIText() override {}
    int canLeave = 1;
    int refreshes = 0;

private:
    QWidget* m_window = nullptr;
};

// A null widget fails here and returns from this helper alone; the calling test carries on with
// its next line.
void click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    ProgramFixture::ProcessEvents();
}

TEST(ProgramPropertyBox, ARegisteredPageShowsAndTheBoxClosesOnlyWhenThePageAllows)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPropertyBox* box = GetPropertyBox(program.Host());
    ASSERT_NE(box, nullptr);
    Source source;
    Notify notify;
    Page page;
    box->AddPage(&page);
    box->RegisterSource(0, 1, &source, &notify);
    box->ShowForType(0);
    ProgramFixture::ProcessEvents();
    auto* sheet = dynamic_cast<CRP_PropertySheet*>(box->GetBoxWindow());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(box->IsBoxVisible());
    EXPECT_EQ(sheet->parentWidget(), program.Host()->GetMainWindowHandle());
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Annotation Properties"));
    ASSERT_EQ(sheet->TabBar()->count(), 1);
    EXPECT_EQ(sheet->TabBar()->tabText(0), QStringLiteral("Appearance"));
    ASSERT_NE(page.GetWindow(), nullptr);
    EXPECT_TRUE(page.GetWindow()->isVisible());

    click(sheet->LockedBox());
    EXPECT_EQ(notify.changes, std::vector<int> {1});
    EXPECT_EQ(box->IsLocked(), 1);
    EXPECT_FALSE(page.GetWindow()->isEnabled());
    click(sheet->LockedBox());
    EXPECT_EQ(notify.changes, (std::vector<int> {1, 0}));
    click(sheet->DefaultBox());
    EXPECT_EQ(source.defaults, 2);

    IReader_RegistryManager* registry = program.Host()->GetRegistryManager();
    ASSERT_NE(registry, nullptr);
    const QString section = QStringLiteral("Option\\Property");
    // With canLeave at 0 the click on Close must leave the box open, yet the position and the
    // active page's name are still expected in the registry.
    page.canLeave = 0;
    click(sheet->CloseButton());
    EXPECT_TRUE(box->IsBoxVisible());
    const QString position = registry->GetProfileString(section, QStringLiteral("Position"), {});
    EXPECT_EQ(position, QStringLiteral("%1,%2").arg(sheet->x()).arg(sheet->y()));
    EXPECT_EQ(registry->GetProfileString(section, QStringLiteral("ActivePage"), {}),
        QStringLiteral("Appearance"));
    page.canLeave = 1;
    click(sheet->CloseButton());
    EXPECT_FALSE(box->IsBoxVisible());
    EXPECT_EQ(box->IsLocked(), 0);
}

TEST(ProgramPropertyBox, CommentChangesRefreshTheVisibleBoxOnly)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPropertyBox* box = GetPropertyBox(program.Host());
    ASSERT_NE(box, nullptr);
    auto* markup =
        dynamic_cast<CPDE_MarkupAnnotModule*>(program.Host()->GetModuleByName("MarkupAnnot"));
    ASSERT_NE(markup, nullptr);
    Source source;
    Notify notify;
    Page page;
    box->AddPage(&page);
    box->RegisterSource(0, 1, &source, &notify);

    markup->RefreshPropertyBox();  // hidden: nothing to refresh
    EXPECT_EQ(page.refreshes, 0);
    box->ShowForType(0);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(box->IsBoxVisible());
    // Showing the box may refresh the page by itself, so the count is taken here as a baseline and
    // the test asks for more than that, not for an exact number.
    const int shown = page.refreshes;
    markup->RefreshPropertyBox();
    EXPECT_GT(page.refreshes, shown);
    box->HideBox();
}

}  // namespace
