// The main window's own caption in the running program: the hit test that moves and sizes the
// window, the caption buttons that act on release, the title, and files dropped on the document
// tabs or on a navigation panel.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "shell/child_frame.h"
#include "shell/drop_target.h"
#include "shell/main_frame.h"
#include "ui/caption_tabs.h"
#include "ui/nav_panel.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

using qx::test::ProgramFixture;

TEST(FrameCaption, TheHitTestFindsEdgesCornersAndTheCaptionRow)
{
    const QRect window(100, 50, 800, 600);  // right edge x 900, bottom edge y 650
    struct Case {
        QPoint pt;
        int code;
    };
    const Case cases[] = {
        {{101, 648}, HTBOTTOMLEFT},  // 1 pixel inside the bottom-left corner
        {{500, 648}, HTBOTTOM},
        {{898, 648}, HTBOTTOMRIGHT},
        {{500, 50}, HTTOP},  // inside the top sizing border
        {{500, 57}, HTTOP},
        {{500, 58}, HTCAPTION},  // below it, down to 40 pixels
        {{500, 89}, HTCAPTION},
        {{500, 90}, HTNOWHERE},
        {{101, 60}, HTTOPLEFT},
        {{898, 60}, HTTOPRIGHT},
        {{101, 300}, HTLEFT},
        {{898, 300}, HTRIGHT},
        {{500, 300}, HTNOWHERE},  // the client area
        {{1000, 300}, HTNOWHERE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x() << "," << c.pt.y());
        EXPECT_EQ(qx::shell::FrameHitTest(window, c.pt), c.code);
    }
}

TEST(FrameCaption, TheFrameDrawsItsCaptionAndTheTitleDropsTrailingBlanks)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("QuorixPDF"));
    using namespace qx::shell::frame_metrics;
    EXPECT_EQ(frame->contentsMargins().top(), kBandHeight);

    ASSERT_TRUE(program.Open(program.MakePdf(1, QStringLiteral("Report   "))));
    ASSERT_EQ(frame->CountTabs(), 1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Report - QuorixPDF"));

    // The picture: the grey band, the outline under it, the close button at its place.
    const QImage picture = frame->grab().toImage();
    const QRect close = frame->CaptionButtonRect(CMainFrame::kCloseButton);
    EXPECT_EQ(close, QRect(frame->width() - 48, 9, 32, 32));
    EXPECT_EQ(frame->CaptionButtonRect(CMainFrame::kMinimizeButton).left(), frame->width() - 136);
    EXPECT_EQ(picture.pixelColor(frame->width() / 2, 3), QColor(204, 204, 204));
    EXPECT_EQ(picture.pixelColor(frame->width() / 2, kBandHeight - 1), QColor(198, 204, 209));
    // The document tabs are in the band, 168 pixels wide, right of the title.
    CPE_CaptionTabStrip* strip = frame->TabStrip();
    EXPECT_EQ(strip->parentWidget(), frame);
    EXPECT_GE(strip->x(), frame->CaptionTitleRect().right());
    EXPECT_EQ(strip->Tabs().At(0)->rect.width(), kCaptionTabWidth);
}

TEST(FrameCaption, TheCloseButtonClosesOnlyWhenReleasedOverIt)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    frame->repaint();
    const QRect close = frame->CaptionButtonRect(CMainFrame::kCloseButton);
    ASSERT_FALSE(close.isEmpty());

    QTest::mouseMove(frame, close.center());
    EXPECT_EQ(frame->HotCaptionButton(), CMainFrame::kCloseButton);
    // Pressed, moved off and released elsewhere: nothing.
    QTest::mousePress(frame, Qt::LeftButton, {}, close.center());
    QTest::mouseMove(frame, close.center() - QPoint(200, 0));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, close.center() - QPoint(200, 0));
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(frame->isVisible());
    // A press elsewhere in the caption and a release over the button: nothing either.
    QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(frame->width() / 2, 4));
    QTest::mouseRelease(frame, Qt::LeftButton, {}, close.center());
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(frame->isVisible());

    QTest::mouseClick(frame, Qt::LeftButton, {}, close.center());
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(frame->isVisible());
}

QMimeData* filesData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// A drop of the files on a widget, as the window system delivers it.
bool dropOn(QWidget* widget, const QStringList& paths)
{
    std::unique_ptr<QMimeData> data(filesData(paths));
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

TEST(FrameCaption, FilesDroppedOnTheTabsOrOnAPanelOpen)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CMainFrame* frame = program.MainFrame();
    ASSERT_EQ(frame->CountTabs(), 1);

    const QString onTabs = program.MakePdf(2, QStringLiteral("on tabs.pdf"));
    EXPECT_TRUE(dropOn(frame->TabStrip(), {onTabs}));
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->CountTabs() == 2; }));

    CPE_NavPanelMgr* panels = program.ActiveFrame()->GetNavPanelMgr();
    ASSERT_NE(panels, nullptr);
    ASSERT_GT(panels->CountPanels(), 0);
    CPE_DockControlBar* panel = panels->GetPanelAt(0);
    const QString onPanel = program.MakePdf(3, QStringLiteral("on panel.pdf"));
    EXPECT_TRUE(dropOn(panel, {onPanel}));
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return frame->CountTabs() == 3; }));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 3);
}

TEST(FrameCaption, ADragLeavingTheTabsSends3004Then1374)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CMainFrame* frame = program.MainFrame();
    QList<qx::platform::MessageId> seen;
    struct Target : qx::platform::MessageWindow {
        QList<qx::platform::MessageId>* seen;
        qx::platform::LResult onMessage(
            qx::platform::MessageId msg, qx::platform::WParam, qx::platform::LParam) override
        {
            seen->append(msg);
            return 0;
        }
    } target;
    target.seen = &seen;
    frame->TabDropTarget()->SetMessageTarget(&target);
    std::unique_ptr<QMimeData> data(filesData({QStringLiteral("/tmp/x.pdf")}));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(frame->TabStrip(), &enter);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(frame->TabStrip(), &leave);
    frame->TabDropTarget()->SetMessageTarget(frame);
    EXPECT_EQ(seen, (QList<qx::platform::MessageId> {3000, 3004, 1374}));
}

}  // namespace
