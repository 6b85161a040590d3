// A click on a button of the main tool pane as the user gives it, by the button's name.
#pragma once

#include "program_fixture.h"

#include "shell/main_frame.h"
#include "ui/tool_pane.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTest>

namespace qx::test {

// A module's button may come without an icon (its label stands in for one). A button of a
// row is clicked after the button that shows the row.
inline void clickToolPaneButton(
    ProgramFixture& program, const QByteArray& name, bool withIcon = true)
{
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_ToolBtn* button = pane->FindButton(name);
    ASSERT_NE(button, nullptr) << name.constData();
    if (withIcon) {
        ASSERT_FALSE(button->image.isNull()) << name.constData() << " has no icon";
    }
    ASSERT_TRUE(button->QueryEnabled()) << name.constData() << " is disabled";
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, button->rect.center());
    ProgramFixture::ProcessEvents();
}

}  // namespace qx::test
