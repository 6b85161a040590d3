// The page indicator, the go-to-page box and the window title of the running program.
#include "program_fixture.h"

#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "ui/goto_page_box.h"
#include "ui/tool_pane.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

using qx::test::ProgramFixture;

// Answers null when the pane or its box doesn't exist, so a test can assert on it before using the
// field.
QLineEdit* pageBox(ProgramFixture& program)
{
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    return pane && pane->GotoPageBox() ? pane->GotoPageBox()->Edit() : nullptr;
}

TEST(ProgramPageBox, ShowsTheCurrentPageAndGoesToATypedOne)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(10));
    QLineEdit* box = pageBox(program);
    ASSERT_NE(box, nullptr);
    // At the default window size the box and the page count are visible.
    EXPECT_TRUE(box->isVisible());
    ASSERT_TRUE(program.MainFrame()->ToolPane()->GotoPageBox()->CountLabel()->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("1"));
    EXPECT_TRUE(program.MainFrame()->ToolPane()->GotoPageBox()->CountLabel()->text().contains(
        QLatin1String("10")));

    // GoToPage counts from 0 while the box shows page numbers, so index 2 appears as "3". The text
    // may follow a little later, hence the wait.
    program.ActiveView()->GoToPage(2, nullptr);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return box->text() == QStringLiteral("3"); }))
        << box->text().toStdString();

    box->setFocus();
    // Selecting the old text lets the typed 7 replace the "3" instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("7"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 6; }))
        << "page " << program.PageIndex();
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return box->text() == QStringLiteral("7"); }));
}

TEST(ProgramPageBox, TheWindowTitleCarriesTheDocumentName)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString path = program.MakePdf(2, QStringLiteral("report card.pdf"));
    ASSERT_TRUE(program.Open(path));
    EXPECT_TRUE(program.MainFrame()->windowTitle().contains(QLatin1String("report card.pdf")))
        << program.MainFrame()->windowTitle().toStdString();
    EXPECT_TRUE(program.MainFrame()->windowTitle().contains(QLatin1String("QuorixPDF")));
}

TEST(ProgramPageBox, WhatANarrowWindowHidesStaysReachableThroughTheOverflowButton)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(5));
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    // The button may not exist until it is needed, so a null pointer also counts as not shown. For
    // the same reason it is fetched again after the window has been made narrow.
    EXPECT_TRUE(pane->OverflowButton() == nullptr || !pane->OverflowButton()->isVisible());
    program.MainFrame()->resize(600, 500);
    ProgramFixture::ProcessEvents();
    QToolButton* overflow = pane->OverflowButton();
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(overflow->isVisible());
    // The page box is one of the controls that no longer fit at this width.
    EXPECT_FALSE(pageBox(program)->isVisible());

    // Without a second argument the call just lists the menu's entries; with one, as further down,
    // it also picks the entry of that name.
    const QStringList items = program.CaptureMenu([&] { overflow->showMenu(); });
    EXPECT_TRUE(items.contains(QStringLiteral("Go to Page...")));
    QString next;
    // Matches on a part of the text, so the full wording of the entry is read from the menu and
    // handed back to it unchanged.
    for (const QString& item : items)
        if (item.contains(QLatin1String("Next")))
            next = item;
    ASSERT_FALSE(next.isEmpty()) << items.join(u',').toStdString();
    program.CaptureMenu([&] { overflow->showMenu(); }, next);
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 1; }));

    // The way back matters too: with enough room the button goes away and the box returns.
    program.MainFrame()->resize(1000, 750);
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(overflow->isVisible());
    EXPECT_TRUE(pageBox(program)->isVisible());
}

TEST(ProgramViewHistory, AFileOpenedAgainShowsThePageItWasClosedOn)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString path = program.MakePdf(10, QStringLiteral("history.pdf"));
    ASSERT_TRUE(program.Open(path));
    program.ActiveView()->GoToPage(5, nullptr);
    // The view has to have arrived on page 6 before it is closed, since the page reached at
    // closing is what the next opening should show.
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 5; }));
    ASSERT_TRUE(program.ActiveFrame()->CloseFrame());
    ProgramFixture::ProcessEvents();
    // With no view left, the second Open has to build a new one, so page 6 can't come from a view
    // that stayed open.
    ASSERT_EQ(program.ActiveView(), nullptr);

    ASSERT_TRUE(program.Open(path));
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 5; }))
        << "page " << program.PageIndex();
}

TEST(ProgramPageBox, TheWorkspaceAroundThePagesHasTheThemeColour)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    program.MainFrame()->OnCommand(3229);  // actual size: the page no longer fills the width
    ASSERT_TRUE(program.WaitForRendering());
    // Grabs the page window alone. Pixel (3, 3) lies near its corner, outside the page, so it
    // shows the workspace.
    const QImage shot = program.PageWindow()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(0x56, 0x56, 0x56));
}

}  // namespace
