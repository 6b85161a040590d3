// The per-file view history: what it reads of the settings and when, what a closing view
// records, and which file an entry belongs to.
#include "view/view_history.h"

#include "host/registry_manager.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>

namespace {

// Entries are subsections of this key numbered from 1, so stored entry 1 comes back as `GetAt(0)`.
const QString kLastFile = QStringLiteral("Setting\\History\\LastFile");

// Gives each test an empty settings store inside a temporary folder. Members are destroyed in
// reverse order: the registry goes before the store it points to, and the folder goes last.
class ViewHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names are set before the registry manager exists, and both store locations lie in
        // the temporary folder, so a run does not touch the user's own settings.
        qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
        qx::platform::SettingsStore::Locations where;
        where.userFolder = dir.path();
        where.machineFolder = dir.filePath(QStringLiteral("machine"));
        store = std::make_unique<qx::platform::SettingsStore>(where);
        registry = std::make_unique<CReader_RegistryManager>(store.get());
    }
    // Writes one text value of entry `n`. Leaving out FileName or Page makes the incomplete
    // entries that the load test needs.
    void write(int n, const char* name, const QString& value)
    {
        registry->WriteProfileString(
            kLastFile + u'\\' + QString::number(n), QString::fromLatin1(name), &value);
    }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList fields(CPE_ViewHistory& history, const QString& path)
    {
        QStringList out;
        // A failed lookup becomes the single word "none", so one comparison can tell it from the
        // seven fields of a found view.
        return history.Find(path, &out) ? out : QStringList {QStringLiteral("none")};
    }

    QTemporaryDir dir;
    std::unique_ptr<qx::platform::SettingsStore> store;
    std::unique_ptr<CReader_RegistryManager> registry;
};

TEST_F(ViewHistoryTest, LoadReadsFileNamesAndAnEntryItsDetailsOnce)
{
    write(1, "FileName", file("a.pdf"));
    write(1, "Page", QStringLiteral("7"));
    write(1, "PosX", QStringLiteral("12.5"));
    write(1, "PosY", QStringLiteral("30"));
    write(1, "Scale", QStringLiteral("1.5"));
    write(1, "Mode", QStringLiteral("2"));
    write(1, "zoomToMode", QStringLiteral("1"));
    write(1, "bShowCoverPage", QStringLiteral("1"));
    write(1, "Facing", QStringLiteral("1"));
    const QString panels = kLastFile + QStringLiteral("\\1\\Panels");
    registry->WriteProfileInt(panels, QStringLiteral("LeftWidth"), 240);
    registry->WriteProfileInt(panels, QStringLiteral("BottomHeight"), 90);
    const QString bookmark = panels + QStringLiteral("\\Bookmark");
    registry->WriteProfileInt(bookmark, QStringLiteral("IsVisible"), 1);
    registry->WriteProfileInt(bookmark, QStringLiteral("ParentWnd"), 60690);
    registry->WriteProfileInt(bookmark, QStringLiteral("Active"), 1);
    // The four numbers are left, top, right and bottom, stored as 16 bytes. They are read back as
    // position and size: 250 - 0 = 250 wide and 500 - 10 = 490 high.
    const std::int32_t rect[4] = {0, 10, 250, 500};
    registry->WriteProfileBinary(bookmark, QStringLiteral("RectRecentDocked"), rect, 16);
    write(2, "Page", QStringLiteral("3"));  // no FileName
    write(3, "FileName", file("c.pdf"));    // no Page
    write(4, "FileName", file("d.pdf"));

    CPE_ViewHistory history;
    // The maximum has to be set before loading, since it decides how many entries are read. With
    // 3, the fourth file is left out and the search for d.pdf at the end finds nothing.
    history.SetMaxCount(3);
    history.Load(registry.get());
    ASSERT_EQ(history.Count(), 3);  // the maximum, not the four stored
    EXPECT_EQ(history.GetAt(0)->fileKey, file("a.pdf"));
    EXPECT_EQ(history.GetAt(0)->loaded, 0);
    EXPECT_TRUE(history.GetAt(0)->page.isEmpty());  // only the file name was read
    EXPECT_EQ(history.GetAt(3), nullptr);
    EXPECT_EQ(history.GetAt(-1), nullptr);

    // Fields: page, layout, zoom mode, x, y, zoom, cover page.
    EXPECT_EQ(
        fields(history, file("a.pdf")), (QStringList {"7", "2", "1", "12.5", "30", "1.5", "1"}));
    CPE_HistoryEx* a = history.GetAt(0);
    EXPECT_EQ(a->facing, QStringLiteral("1"));
    EXPECT_EQ(a->leftWidth, 240);
    EXPECT_EQ(a->bottomHeight, 90);
    ASSERT_EQ(a->panelStates.size(), 1u);
    EXPECT_EQ(a->panelStates[0].name, QStringLiteral("Bookmark"));
    EXPECT_EQ(a->panelStates[0].isVisible, 1);
    EXPECT_EQ(a->panelStates[0].parentWnd, 60690);
    EXPECT_EQ(a->panelStates[0].active, 1);
    EXPECT_EQ(a->panelStates[0].rectRecentDocked, QRect(0, 10, 250, 490));
    EXPECT_TRUE(a->panelStates[0].rectRecentFloat.isNull());  // not stored

    // Read once per run: a later change of the settings is not seen.
    write(1, "Page", QStringLiteral("9"));
    EXPECT_EQ(fields(history, file("a.pdf")).value(0), QStringLiteral("7"));

    // A missing page is page 0; an entry without a file name matches no file.
    EXPECT_EQ(fields(history, file("c.pdf")).value(0), QStringLiteral("0"));
    // Entry 2 has an empty key, yet an empty path must not match it. The entry keeps its place in
    // the list and its details stay unread.
    EXPECT_EQ(fields(history, QString()), QStringList {QStringLiteral("none")});
    EXPECT_EQ(history.GetAt(1)->fileKey, QString());
    EXPECT_EQ(history.GetAt(1)->loaded, 0);
    EXPECT_EQ(fields(history, file("d.pdf")), QStringList {QStringLiteral("none")});
}

TEST_F(ViewHistoryTest, ARecordedViewComesFirstAndIsFoundAgainInTheSameRun)
{
    CPE_ViewHistory history;
    history.Load(registry.get());
    history.RecordView(file("a.pdf"), 5, 2, 1, 10.5f, 20.25f, 1.5, 1);
    // Positions and zoom are turned into text with six decimals. 10.5 and 20.25 are exact in
    // binary, so the expected texts do not depend on rounding.
    EXPECT_EQ(fields(history, file("a.pdf")),
        (QStringList {"5", "2", "1", "10.500000", "20.250000", "1.500000", "1"}));
    EXPECT_EQ(history.GetAt(0)->facing, QStringLiteral("1"));
    history.RecordView(file("b.pdf"), 1, 0, 4, 0, 0, 1.0, 0);
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.GetAt(0)->fileKey, file("b.pdf"));
    // Kept so that the check below can compare addresses: recording the same file again has to
    // move this record to the front and update it, with the count staying at 2.
    CPE_HistoryEx* a = history.GetAt(1);
    history.RecordView(file("a.pdf"), 6, 1, 1, 0, 0, 1.0, 0);
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.GetAt(0), a);  // the same record moved first
    EXPECT_EQ(fields(history, file("a.pdf")).value(0), QStringLiteral("6"));
    // Nothing is written to the settings.
    EXPECT_EQ(registry->GetSubSectionCount(kLastFile), 0);
}

TEST_F(ViewHistoryTest, AFileIsKnownByItsResolvedPathWithoutRegardToCase)
{
    // The file has to exist, because Qt resolves links only for existing paths and gives an empty
    // canonical path otherwise.
    QFile target(file("real.pdf"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QFile::link(file("real.pdf"), file("link.pdf")));
    CPE_ViewHistory history;
    history.Load(registry.get());
    history.RecordView(file("link.pdf"), 3, 1, 1, 0, 0, 1.0, 0);
    // The expected key is resolved as well, since the temporary folder may itself be reached
    // through a link.
    EXPECT_EQ(history.GetAt(0)->fileKey, QFileInfo(file("real.pdf")).canonicalFilePath());
    EXPECT_EQ(fields(history, file("real.pdf")).value(0), QStringLiteral("3"));
    // This path cannot be resolved, so it is matched as text: Folder/Doc.PDF and folder/doc.pdf
    // have to count as one file.
    history.RecordView(QStringLiteral("/no/such/Folder/Doc.PDF"), 4, 1, 1, 0, 0, 1.0, 0);
    EXPECT_EQ(
        fields(history, QStringLiteral("/no/such/folder/doc.pdf")).value(0), QStringLiteral("4"));
}

TEST_F(ViewHistoryTest, AMaximumOfZeroReadsRecordsAndFindsNothing)
{
    write(1, "FileName", file("a.pdf"));
    CPE_ViewHistory history;
    history.SetMaxCount(0);
    history.Load(registry.get());
    EXPECT_EQ(history.Count(), 0);
    history.RecordView(file("b.pdf"), 2, 1, 1, 0, 0, 1.0, 0);
    // A panel state and a width of 200 are passed so that the call has something to keep; the
    // count of 0 is then due to the maximum and not to empty input.
    history.RecordFramePanels(file("b.pdf"), {CPE_PanelState {}}, 200, 0);
    EXPECT_EQ(history.Count(), 0);
    EXPECT_EQ(fields(history, file("a.pdf")), QStringList {QStringLiteral("none")});
}

TEST_F(ViewHistoryTest, FramePanelsJoinTheFilesEntry)
{
    CPE_ViewHistory history;
    history.Load(registry.get());
    CPE_PanelState bookmark;
    bookmark.name = QStringLiteral("Bookmark");
    bookmark.isVisible = 1;
    CPE_PanelState pages;
    pages.name = QStringLiteral("Pages");

    // Panels alone: an entry that restores panels but no view.
    history.RecordFramePanels(file("p.pdf"), {bookmark, pages}, 230, 40);
    CPE_HistoryEx* entry = nullptr;
    // This form of the lookup hands out the record itself and succeeds for panels alone. The form
    // that asks for view fields fails on the same entry, because no view was recorded.
    ASSERT_TRUE(history.Find(file("p.pdf"), &entry, nullptr));
    EXPECT_EQ(entry->panelStates.size(), 2u);
    EXPECT_EQ(fields(history, file("p.pdf")), QStringList {QStringLiteral("none")});
    history.RecordFramePanels(file("q.pdf"), {}, 0, 0);  // nothing to keep: no entry
    EXPECT_EQ(history.Count(), 1);

    // With the view: the states are copied position by position, the rest stays.
    history.RecordView(file("p.pdf"), 2, 1, 1, 0, 0, 1.0, 0);
    // The second list is shorter than the stored one. Position 0 takes the new state, position 1
    // keeps "Pages", and the list is not cut to one element.
    bookmark.isVisible = 0;
    history.RecordFramePanels(file("p.pdf"), {bookmark}, 250, 0);
    ASSERT_TRUE(history.Find(file("p.pdf"), &entry, nullptr));
    ASSERT_EQ(entry->panelStates.size(), 2u);
    EXPECT_EQ(entry->panelStates[0].isVisible, 0);
    EXPECT_EQ(entry->panelStates[1].name, QStringLiteral("Pages"));
    // The width is replaced by the new value, while the page recorded with the view stays 2.
    EXPECT_EQ(entry->leftWidth, 250);
    EXPECT_EQ(fields(history, file("p.pdf")).value(0), QStringLiteral("2"));
}

}  // namespace
