// Buttons with images in the running program: the hand tool, Insert Rectangle Link and the About
// box's logo show a picture, not an empty square.
#include "program_fixture.h"

#include "shell/about_dlg.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTimer>

namespace {

using qx::test::ProgramFixture;

// Distinct opaque colours: a blank square has one at most.
int colours(const QImage& image)
{
    QSet<QRgb> seen;
    // One fixed format makes pixel values comparable whatever format the picture came in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 200)
                seen.insert(argb.pixel(x, y) | 0xFF000000u);
    // The alpha byte was forced to full before insertion, so 0xF0112233 and 0xFF112233 count as
    // one colour and soft edges do not inflate the result. A null image gives 0.
    return int(seen.size());
}

TEST(ProgramButtonImages, TheToolPaneButtonsAndTheAboutLogoShowPictures)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    for (const char* name : {"Hand", "TextSelect", "InsertRectLink", "Print"}) {
        SCOPED_TRACE(name);
        CPE_ToolBtn* button = pane->FindButton(name);
        ASSERT_NE(button, nullptr);
        EXPECT_GE(colours(button->image), 2);
        // Insert Rectangle Link may carry a text beside its picture; the other three must be
        // picture alone.
        EXPECT_TRUE(button->label.isEmpty() || QByteArray(name) == "InsertRectLink");
    }

    QAction* about = nullptr;
    for (QMenu* menu : program.MainFrame()->menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (action->data().toInt() == kCmdAppAbout)
                about = action;
    ASSERT_NE(about, nullptr);
    int logo = 0;
    bool seen = false;
    // Armed before the trigger, since the dialog runs its own event loop and trigger() does not
    // return until it closes. The timer fires inside that loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CAboutDlg*>(w); dialog && dialog->isVisible()) {
                seen = true;
                if (auto* frame = dialog->findChild<CPDE_ImageFrame*>())
                    logo = colours(frame->grab().toImage());
                // Rejecting lets trigger() return. It happens even when no image frame was found;
                // the logo count then stays 0 and fails the check below.
                dialog->reject();
            }
    });
    about->trigger();
    EXPECT_TRUE(seen);
    EXPECT_GE(logo, 2);
}

}  // namespace
