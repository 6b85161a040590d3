// The bars' questions to the application: toolbar names, shortcuts, the language and its
// direction, the main window, texts, the read mode. The application makes one CBCGUIInfo at
// start-up and installs it as the hook (qx::ui::SetUIInfo); the bars ask the hook.
#pragma once

#include "host/host_types.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class IPDE_App;
class QWidget;

// The accelerator of a command: flags (virtual-key and modifier bits), key, command id.
struct PDE_AccelRecord {
    std::uint8_t flags = 0;
    std::uint16_t key = 0;
    std::uint32_t commandId = 0;
};

class IBCGUIInfo {
public:
    virtual ~IBCGUIInfo() = default;
    virtual QString& GetToolBarName(QString& out, int toolbarId) = 0;
    virtual PDE_AccelRecord& GetAccelerator(PDE_AccelRecord& out, int commandId) = 0;
    virtual BOOL IsClassicToolbarMode() = 0;
    virtual int Switch3() { return 0; }
    virtual BOOL IsReadMode() = 0;
    virtual QWidget* GetMainWindow() = 0;
    virtual void OnToolbarButtonClick(void* button) { (void)button; }
    virtual int Switch7() { return 1; }
    virtual BOOL IsDefaultLanguage() = 0;
    virtual BOOL IsRightToLeft() = 0;
    virtual int GetLanguageId() = 0;
    virtual BOOL IsServerMode() = 0;
    virtual void Notify12(int value) { (void)value; }
    virtual void* GetRecentFileList() = 0;
    virtual void* GetRecentFileList(int value)
    {
        (void)value;
        return GetRecentFileList();
    }
    virtual void* GetRibbonRecentFileList(int a, int b)
    {
        (void)a;
        (void)b;
        return nullptr;
    }
    virtual QString& LoadString(QString& out, int stringId) = 0;
    virtual int ApplyTheme(QWidget* window) = 0;
    virtual void LocalizeDialog(QWidget* dialog, int dialogId) = 0;
    virtual void Notify19(int a, int b, int c)
    {
        (void)a;
        (void)b;
        (void)c;
    }
    virtual void Notify20() {}
    virtual PDE_HMODULE LoadLibrary(const QString& name, int location) = 0;
    virtual BOOL FreeLibrary(PDE_HMODULE module) = 0;
    virtual int Switch23() { return 0; }
    virtual int RibbonQuery24() { return 0; }
    virtual void* RibbonQuery25() { return nullptr; }
    virtual QImage LoadPngBitmap(int resourceId) = 0;
    virtual QString& GetAppDataFolder(QString& out) = 0;
    virtual void* RibbonQuery28(int value)
    {
        (void)value;
        return nullptr;
    }
};

// The program's answers, forwarded to the host facade and the UI objects.
class CBCGUIInfo : public IBCGUIInfo {
public:
    // What only the application object knows.
    struct AppHooks {
        std::function<BOOL()> isServerMode;     // started embedded and for automation
        std::function<void*()> recentFileList;  // the application's recent-file list
        std::function<IPDE_App*()> app;         // default: the host facade
    };
    explicit CBCGUIInfo(AppHooks hooks = {});

    QString& GetToolBarName(QString& out, int toolbarId) override;
    PDE_AccelRecord& GetAccelerator(PDE_AccelRecord& out, int commandId) override;
    BOOL IsClassicToolbarMode() override;
    BOOL IsReadMode() override;
    QWidget* GetMainWindow() override;
    void OnToolbarButtonClick(void* button) override { (void)button; }
    BOOL IsDefaultLanguage() override;
    BOOL IsRightToLeft() override;
    int GetLanguageId() override;
    BOOL IsServerMode() override;
    void* GetRecentFileList() override;
    QString& LoadString(QString& out, int stringId) override;
    int ApplyTheme(QWidget* window) override;
    void LocalizeDialog(QWidget* dialog, int dialogId) override;
    PDE_HMODULE LoadLibrary(const QString& name, int location) override;
    BOOL FreeLibrary(PDE_HMODULE module) override;
    // Null for ids 0 and below, without asking the resources.
    QImage LoadPngBitmap(int resourceId) override;
    QString& GetAppDataFolder(QString& out) override;

    // Counts the resource loads of LoadPngBitmap.
    static int PngLoads();

private:
    IPDE_App* app() const;
    AppHooks m_hooks;
};

namespace qx::ui {
// The installed hook, null before the application makes it and after it deletes it.
IBCGUIInfo* UIInfo();
void SetUIInfo(IBCGUIInfo* info);
// The shortcut text of a command from the hook ("Ctrl+S"), empty without one.
QString ShortcutTextOf(int commandId);
// The layout direction new bars take from the hook.
Qt::LayoutDirection BarLayoutDirection();
// While on, every dialog window of the program takes the UI manager's theme when it is first
// shown.
void ThemeProgramDialogs(bool on);
}  // namespace qx::ui
