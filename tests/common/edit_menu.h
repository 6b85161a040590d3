// The main frame's Edit menu entries as they show when the menu opens.
#pragma once

#include "program_fixture.h"

#include "shell/main_frame.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

namespace qx::test {

// The text of the entry of command `id`, without its shortcut; empty when there is none.
inline QString EditMenuText(ProgramFixture& program, int id)
{
    QMenu* menu = program.MainFrame()->menuBar()->findChild<QMenu*>(QStringLiteral("Edit"));
    if (!menu)
        return {};
    program.MainFrame()->UpdateMenuStates(menu);
    for (QAction* action : menu->actions())
        if (action->data().toInt() == id)
            return action->text().section(u'\t', 0, 0);
    return {};
}

}  // namespace qx::test
