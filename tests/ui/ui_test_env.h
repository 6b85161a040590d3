// Shared by the UI tests: one offscreen QApplication, a settings store in a temporary folder, a
// stand-in application facade and a frame that records the commands it receives.
#pragma once

#include "qx_test_app.h"

#include "host/app.h"
#include "platform/messages.h"
#include "platform/settings_store.h"
#include "ui/accelerator.h"
#include "ui/bar_frame.h"
#include "ui/toolbar_set.h"
#include "ui/ui_manager_impl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMap>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qx::ui::test {

// Provides the one offscreen QApplication the UI tests share and, built on it, a fixture with a
// fake application facade, a manager and a main frame. The environment has to be set before the
// application is created and the settings store reset after its folder is known, so a fixture
// calls this before anything else. The manager asks FakeApp for texts, images and state, and
// TestFrame records the commands sent to it. Tests steer both by changing their public fields.
inline QApplication* ensureApp()
{
    // Later calls leave here, so the environment and the settings folder are set up once per
    // process.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static, because the folder is deleted with this object and has to last as long as tests use
    // the store.
    static QTemporaryDir settingsDir;
    ::setenv("QX_SETTINGS_DIR", settingsDir.path().toUtf8().constData(), 1);
    // Done after QX_SETTINGS_DIR is set, so a store created earlier does not stay in use with
    // another folder.
    qx::platform::SettingsStore::resetInstance();
    return qx::test::ensureApp();
}

// The facade as the UI manager uses it: texts, images, context menus, in-place state.
class FakeApp : public IPDE_App {
public:
    // Writes into the caller's string and returns that same string. An id without an entry, or a
    // section other than "QelPDF", gives a null string and no error.
    QString& LoadString(
        QString& out, IReader_ResourceProvider*, const QByteArray& section, int id) override
    {
        out = section == "QelPDF" ? texts.value(id) : QString();
        return out;
    }
    // The id doubles as the fill colour, so a test can tell from a pixel which image was loaded:
    // 367 is 256 + 111, giving red 0, green 1, blue 111. Ids 367 to 389 and 435 are 16 pixels
    // wide, others 24. An id in missingImages yields a null image, as a failed load would.
    QImage LoadImageBitmap(PDE_HINSTANCE, int id) override
    {
        if (missingImages.contains(id))
            return {};
        bool small = (id >= 367 && id <= 389) || id == 435;
        QImage image(small ? 16 : 24, small ? 16 : 24, QImage::Format_ARGB32);
        image.fill(QColor::fromRgb(static_cast<QRgb>(id)));
        return image;
    }
    // Opens nothing and returns at once with the preset choice, since a real menu would wait for
    // the user.
    int ShowContextMenu(QMenu* menu, int, int, BOOL, PDE_HWND, void*, BOOL) override
    {
        ++menusShown;
        shownMenu = menu;
        return chosenCommand;
    }
    BOOL IsInPlaceActive() override { return inPlace; }
    BOOL IsRightToLeftLanguage() override { return rtl; }
    int GetLanguageId() override { return languageId; }
    PDE_HWND GetMainWindowHandle() override { return mainWindow; }

    QMap<int, QString> texts = {{5357, "Basic"}, {6088, "&Basic"}, {5348, "View"}, {6084, "&View"},
        {6142, "Open"}, {6143, "Save"}, {6056, "Print"}, {6140, "Email"}, {6134, "Prev Page"},
        {6135, "Next Page"}, {6064, "Hand"}, {6137, "Previous View"}, {6138, "Next View"},
        {6141, "Actual Size"}, {6058, "Fit Page"}, {6061, "Fit Width"}, {4257, "Fit Visible"},
        {6059, "Zoom Out"}, {6062, "Zoom In"}, {6060, "Rotate Right"},
        {5027, "Show or hide %s toolbar"}};
    QList<int> missingImages;
    int chosenCommand = 0;
    int menusShown = 0;
    QMenu* shownMenu = nullptr;
    BOOL inPlace = 0;
    BOOL rtl = 0;
    int languageId = 0;
    PDE_HWND mainWindow = nullptr;
};

// A frame with its toolbar set, accelerator manager and command names; WM_COMMAND is recorded.
class TestFrame : public qx::platform::MessageWindowOf<QMainWindow>, public IReader_BarFrame {
public:
    // The accelerator manager takes the address of `names`, which is declared before it and so
    // already exists. CreateToolBarSet runs last, when the members are built; overrides in a
    // derived frame are not in force yet at that point.
    explicit TestFrame(CPE_UIMgrImpl* mgr)
        : accel(&names)
    {
        set = mgr->CreateToolBarSet(this);
    }

    QMainWindow* GetFrameWindow() override { return this; }
    qx::platform::MessageTarget* GetCommandTarget() override { return this; }
    CPE_ToolsUIMgr* GetToolBarSet() override { return set; }
    CPE_AccelMgr* GetAccelMgr() override { return &accel; }
    CPE_CommandNameTable* GetCommandNameTable() override { return &names; }
    BOOL AllowClipboardShortcut(int, QObject*) override { return allowClipboard; }
    qx::platform::LResult onMessage(
        qx::platform::MessageId msg, qx::platform::WParam w, qx::platform::LParam) override
    {
        if (msg == WM_COMMAND)
            commands.push_back(static_cast<int>(w));
        // The same unusual answer to each message, so a result that came from this frame can be
        // told from a default 0.
        return 7;
    }

    CPE_ToolsUIMgr* set = nullptr;
    CPE_CommandNameTable names;
    CPE_AccelMgr accel;
    std::vector<int> commands;
    BOOL allowClipboard = 0;
};

// A UI manager with a main frame and an empty settings root.
class UiFixture : public ::testing::Test {
protected:
    // The order matters: widgets need the application, the settings tree is emptied before the
    // manager can read what an earlier test stored, and the frame's constructor needs the manager
    // to make its toolbar set.
    void SetUp() override
    {
        ensureApp();
        qx::platform::SettingsStore::instance().deleteTree(
            qx::platform::HKEY_CURRENT_USER, qx::ui::settingsKey(QString()));
        mgr = std::make_unique<CPE_UIMgrImpl>(&app);
        frame = std::make_unique<TestFrame>(mgr.get());
        mgr->SetMainFrame(frame.get());
    }
    void TearDown() override
    {
        // The manager goes first, while the frame it points to still exists.
        mgr.reset();
        frame.reset();
    }
    CPE_ToolsUIMgr* set() const { return frame->set; }

    // Declared before the manager, which is given its address, so it is destroyed after it.
    FakeApp app;
    std::unique_ptr<CPE_UIMgrImpl> mgr;
    std::unique_ptr<TestFrame> frame;
};

}  // namespace qx::ui::test
