// The tool band's saved placement.
#include "host/registry_manager.h"
#include "shell/tool_rebar.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

namespace {

// Runs during static initialisation, before a test opens the registry, so the values go to a
// temporary directory. The directory object is static because QTemporaryDir deletes its directory
// when destroyed.
const bool kSettingsDir = [] {
    static QTemporaryDir dir;
    qputenv("QX_SETTINGS_DIR", dir.path().toUtf8());
    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    return true;
}();

// Sorted, so a comparison does not depend on the order in which the store lists its values.
QStringList valueNames(CReader_RegistryManager& registry, const QString& section)
{
    QStringList names;
    for (int i = 0; i < registry.GetValueCount(section); ++i)
        names << registry.GetValueName(section, i);
    names.sort();
    return names;
}

TEST(ToolReBar, SavesItsPlacementWithoutTheFloatingState)
{
    CReader_RegistryManager registry;
    // LoadState must find no section at first, so leftovers are removed.
    registry.DeleteSection(CPE_ToolReBar::Section());
    QWidget frame;
    auto* band = new CPE_ToolReBar(&frame);
    auto* pane = new QWidget;
    pane->resize(300, 90);
    band->AddBar(pane);
    // The 90-pixel pane plus a one-pixel border above and below gives 92; the same border takes 2
    // from the width.
    EXPECT_EQ(band->height(), 92);
    EXPECT_EQ(pane->geometry(), QRect(1, 1, band->width() - 2, 90));

    // Without a section nothing changes.
    EXPECT_FALSE(band->LoadState(&registry));
    EXPECT_FALSE(band->IsStateLoaded());
    EXPECT_FALSE(band->isHidden());
    EXPECT_EQ(band->GetState().mruWidth, CPE_ToolReBar::kDefaultMruWidth);

    // Hidden before saving, so that the later load has a visibility other than the initial one to
    // restore.
    band->hide();
    ASSERT_TRUE(band->SaveState(&registry));
    // In alphabetical order to match the sorted names. The full list is compared, so an added
    // value would fail too.
    const QStringList expected = {QStringLiteral("ID"), QStringLiteral("IsVisible"),
        QStringLiteral("MRUWidth"), QStringLiteral("PinState"),
        QStringLiteral("RecentFrameAlignment"), QStringLiteral("RecentRowIndex"),
        QStringLiteral("RectRecentDocked"), QStringLiteral("RectRecentFloat")};
    EXPECT_EQ(valueNames(registry, CPE_ToolReBar::Section()), expected);
    EXPECT_EQ(registry.GetProfileInt(CPE_ToolReBar::Section(), QStringLiteral("ID"), 0),
        CPE_ToolReBar::kBarId);

    // A later load takes the values back, the floating state keeps its default.
    registry.WriteProfileInt(CPE_ToolReBar::Section(), QStringLiteral("MRUWidth"), 640);
    // A second band in another frame can know the placement only from the registry.
    QWidget other;
    auto* again = new CPE_ToolReBar(&other);
    EXPECT_TRUE(again->LoadState(&registry));
    EXPECT_TRUE(again->IsStateLoaded());
    EXPECT_TRUE(again->isHidden());
    EXPECT_EQ(again->GetState().mruWidth, 640);
    EXPECT_EQ(again->GetState().floating, 0);
    // The docked rectangle saved earlier is the first band's geometry, which has not changed
    // since.
    EXPECT_EQ(again->GetState().recentDocked, band->geometry());
    registry.DeleteSection(CPE_ToolReBar::Section());
}

}  // namespace
