// The start page of the running program: its recent-file buttons follow the recent-file list,
// and its buttons run their commands in the main frame.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "shell/app.h"
#include "shell/button_strip.h"
#include "shell/main_frame.h"
#include "shell/recent_file_list.h"
#include "shell/start_page.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTest>

namespace {

using qx::test::ProgramFixture;

// Compares the start page's button strips with the recent-file list behind them. setRecentFiles()
// replaces the list's contents and then reports the change through the host; the strips are read
// directly afterwards, without waiting. labels() gives a strip's texts in order, so a whole strip
// is checked in one comparison. The last test clicks such a button and waits for the document's
// frame.
QStringList labels(const CPE_ToolPane* strip)
{
    QStringList texts;
    for (int i = 0; i < strip->CountButtons(); ++i)
        texts << strip->Button(i)->m_label;
    return texts;
}

// Empties the list, adds `paths` (the last one ends up first) and reports the change.
void setRecentFiles(ProgramFixture& program, const QStringList& paths)
{
    CPE_RecentFileList* list = program.App()->GetRecentFileList();
    ASSERT_TRUE(list);
    // GetSize() is the list's capacity, not its fill: the longest case adds seven paths, so a
    // smaller list is enlarged to 8. The pointer is then fetched again rather than kept from
    // before the change.
    if (list->GetSize() < 7) {
        program.App()->SetRecentFileCount(8);
        list = program.App()->GetRecentFileList();
    }
    ASSERT_GE(list->GetSize(), 7);
    while (!list->Paths().isEmpty())
        list->Remove(0);
    for (const QString& path : paths)
        list->Add(path);
    program.Host()->FireRecentFilesChanged(nullptr);
}

TEST(ProgramStartPage, RecentFileButtonsFollowTheList)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CPE_StartupWnd* page = program.MainFrame()->StartPageWnd();
    ASSERT_TRUE(page);
    EXPECT_EQ(program.MainFrame()->StartPage(), page);
    EXPECT_EQ(labels(page->CommandStrip()),
        (QStringList {QStringLiteral("Edit PDF"), QStringLiteral("Create PDFs"),
            QStringLiteral("Combine PDF")}));
    ASSERT_EQ(page->OpenStrip()->CountButtons(), 1);
    EXPECT_EQ(page->OpenStrip()->Button(0)->m_label, QStringLiteral("Open Files..."));
    EXPECT_EQ(page->OpenStrip()->Button(0)->m_underline, 1);
    EXPECT_EQ(page->OpenStrip()->Button(0)->m_commandId, 57601);

    struct Case {
        QStringList added;  // oldest first
        QStringList shown;
    };
    // At most five buttons appear, newest first. A path ending in a slash has no file name, gets
    // no button and takes up no place: in the second case the folder is the second newest of seven
    // entries, and five files are still shown.
    const std::vector<Case> cases = {
        {{"/d/1.pdf", "/d/2.pdf", "/d/3.pdf", "/d/4.pdf", "/d/5.pdf", "/d/6.pdf"},
            {"6.pdf", "5.pdf", "4.pdf", "3.pdf", "2.pdf"}},
        {{"/d/1.pdf", "/d/2.pdf", "/d/3.pdf", "/d/4.pdf", "/d/5.pdf", "/d/folder/", "/d/6.pdf"},
            {"6.pdf", "5.pdf", "4.pdf", "3.pdf", "2.pdf"}},
        {{"/d/a.pdf", "/d/folder/", "/d/b.pdf"}, {"b.pdf", "a.pdf"}},
        {{}, {}},
    };
    // The cases share one program, so the empty case at the end also shows that the earlier
    // buttons go away.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.added.join(u' ').toStdString());
        setRecentFiles(program, test.added);
        EXPECT_EQ(labels(page->RecentStrip()), test.shown);
        // The buttons all carry the same name, so they are told apart by label and not by name.
        for (int i = 0; i < page->RecentStrip()->CountButtons(); ++i)
            EXPECT_EQ(page->RecentStrip()->Button(i)->m_name, QByteArray("RecentFile1"));
        EXPECT_EQ(page->OpenStrip()->CountButtons(), 1);
    }
}

TEST(ProgramStartPage, ClickingARecentFileOpensIt)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString path = program.MakePdf(2, QStringLiteral("recent.pdf"));
    // The file is the list's one entry, so it must be button 0.
    setRecentFiles(program, {path});
    CPE_StartupWnd* page = program.MainFrame()->StartPageWnd();
    ASSERT_TRUE(page->isVisible());
    CPE_ToolPane* strip = page->RecentStrip();
    ASSERT_EQ(strip->CountButtons(), 1);
    EXPECT_EQ(strip->Button(0)->m_commandId, 58000);
    // The buttons are areas of the strip and not widgets, so the click goes to the strip at the
    // centre of the button's rectangle.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->Button(0)->m_rect.center());
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.ActiveFrame() != nullptr; }));
    EXPECT_EQ(program.PageCount(), 2);
    EXPECT_FALSE(page->isVisible());
}

}  // namespace
