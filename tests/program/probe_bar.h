// A module toolbar made through the running program's UI manager, with plain buttons of the
// given names, shown.
#pragma once

#include "program_fixture.h"

#include "host/app_impl.h"
#include "ui/menu_impl.h"
#include "ui/toolbar_impl.h"
#include "ui/ui_manager.h"
#include "ui/ui_manager_impl.h"

#include <QImage>

#include <initializer_list>
#include <memory>

namespace qx::test {

inline CPE_ToolBarImpl* MakeProbeBar(
    ProgramFixture& program, std::initializer_list<const char*> names)
{
    static const QImage image = [] {
        QImage i(24, 24, QImage::Format_ARGB32);
        i.fill(Qt::darkGreen);
        return i;
    }();
    CPE_AppImpl* host = program.Host();
    auto* bar = static_cast<CPE_ToolBarImpl*>(host->GetUIMgr()->CreateToolBarWithHandler(
        "Probe", QStringLiteral("Probe Bar"), host->GetMainWindowHandle(), nullptr, 1));
    if (!bar)
        return nullptr;
    for (const char* name : names) {
        PDE_ToolbarButtonInfo info;
        info.name = name;
        info.label = QString::fromLatin1(name);
        info.largeBitmap = &image;
        bar->AddButton(info, -1);
    }
    bar->Show(1, 0);
    ProgramFixture::ProcessEvents();
    return bar;
}

// Gives a probe menu item back to its UI manager.
struct ProbeMenuItemDeleter {
    CPE_UIMgrImpl* uiMgr = nullptr;
    void operator()(CPE_MenuItemImpl* item) const { uiMgr->DestroyMenuItem(item); }
};
using ProbeMenuItem = std::unique_ptr<CPE_MenuItemImpl, ProbeMenuItemDeleter>;

// A module menu item with its own command id, listed with the UI manager as a module menu does
// when it takes the item, and destroyed with the result; null when the id pool is used up.
inline ProbeMenuItem MakeProbeMenuItem(
    ProgramFixture& program, const char* name, const QString& caption)
{
    auto* uiMgr = static_cast<CPE_UIMgrImpl*>(program.Host()->GetUIMgr());
    PDE_MenuItemInfo info;
    info.name = name;
    info.caption = caption;
    ProbeMenuItem item(
        static_cast<CPE_MenuItemImpl*>(uiMgr->CreateMenuItem(info, nullptr, 0)), {uiMgr});
    if (item && !uiMgr->RegisterMenuItem(item.get()))
        item.reset();
    return item;
}

}  // namespace qx::test
