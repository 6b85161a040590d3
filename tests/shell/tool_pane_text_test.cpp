// The main tool pane of the program's main frame: its built-in buttons carry their texts.
#include "host/registry_manager.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const bool kSettingsDir = [] {
    static QTemporaryDir dir;
    qputenv("QX_SETTINGS_DIR", dir.path().toUtf8());
    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    return true;
}();

TEST(MainFrameToolPane, BuiltInButtonsHaveTheirTexts)
{
    auto app = std::make_unique<CPE_App>();
    auto* frame = new CMainFrame(nullptr);
    app->SetMainFrame(frame);
    ASSERT_TRUE(frame->LoadFrame());
    CPE_MainToolPane* pane = frame->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_ToolBtn* open = pane->FindButton("Open");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->tooltip, QStringLiteral("Click to open a PDF file\nOpen"));
    // No image resources: the icon theme's icon stands in and the name stays in the tooltip;
    // a button without either shows its name.
    auto shown = [](CPE_ToolBtn* b, const QString& name) {
        return b->image.isNull() ? b->label == name
                                 : b->label.isEmpty() && b->tooltip.contains(name);
    };
    EXPECT_FALSE(open->image.isNull()) << "the icon theme has no document-open";
    EXPECT_TRUE(shown(open, QStringLiteral("Open")));
    pane->LayoutGroups();
    EXPECT_GT(open->rect.height(), 10);
    ASSERT_NE(pane->FindButton("Hand"), nullptr);
    EXPECT_TRUE(shown(pane->FindButton("Hand"), QStringLiteral("Hand tool")));
    CPE_ToolBtn* create = pane->FindButton("CreatePDF");
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(shown(create, QStringLiteral("Create")));
}

}  // namespace
