// The properties window (a tool window of the main frame) and the module "PropertyBox" that
// owns it.
#pragma once

#include "editing/property_box.h"
#include "host/handlers.h"
#include "host/module.h"

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;
class QTabBar;

class CRP_PropertySheet : public QWidget, public IPropertyBox {
public:
    static constexpr int kTabId = 12320;
    static constexpr int kLockedId = 21000;
    static constexpr int kCloseId = 21001;
    static constexpr int kDefaultId = 21007;

    explicit CRP_PropertySheet(IPDE_App* app);
    ~CRP_PropertySheet() override;

    void AddPage(IRP_PropertyPage* page) override;
    void RegisterSource(
        int type, int showLockBox, IRP_PropertySource* source, IRP_PropertyNotify* notify) override;
    int GetCurrentType() override { return m_currentType; }
    IRP_PropertySource* GetSourceForType(int type) override;
    void ShowType(int type) override;
    void ShowForType(int type) override;
    int HideBox() override;
    int IsBoxVisible() override;
    QWidget* GetBoxWindow() override { return this; }
    IRP_PropertyPage* FindPage(const QString& name) override;
    void ActivatePage(IRP_PropertyPage* page) override;
    int IsLocked() override;

    // Builds the controls on first need; false when the window cannot be made.
    bool EnsureWindow();
    void UpdateTexts();
    void HideWithToolWindows();
    void RestoreWithToolWindows();

    // Where a stored "x,y" places the box on a screen of that size; none centres it.
    static std::optional<QPoint> PlacementOf(const QString& position, const QSize& screen);

    IRP_PropertyPage* CurrentPage() const { return m_currentPage; }
    const std::vector<IRP_PropertyPage*>& ShownPages() const { return m_shownPages; }
    QTabBar* TabBar() const { return m_tabs; }
    QCheckBox* LockedBox() const { return m_locked; }
    QCheckBox* DefaultBox() const { return m_default; }
    QPushButton* CloseButton() const { return m_close; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TypeRecord {
        int type;
        int showLockBox;
        IRP_PropertySource* source;
        IRP_PropertyNotify* notify;
    };

    const TypeRecord* recordOf(int type) const;
    void rebuildTabs(int type, IRP_PropertySource* source);
    void dropCurrentPageWhenHidden();
    void setTitle(IRP_PropertySource* source);
    void activateTab(int index);
    void layoutBox();
    void place();
    void enableCurrentPage(bool enable);
    void updateEnabledFromSource();
    void onLockedClicked();
    void onDefaultClicked();
    bool navigateTab(QWidget* from, bool backwards);
    bool mnemonic(QChar key);
    std::vector<QWidget*> pageTabStops() const;
    int tabOf(IRP_PropertyPage* page) const;

    IPDE_App* m_app;
    std::vector<IRP_PropertyPage*> m_pages;
    std::vector<IRP_PropertyPage*> m_shownPages;
    std::vector<TypeRecord> m_records;
    IRP_PropertyPage* m_currentPage = nullptr;
    int m_currentType = -1;
    int m_lockedFlag = 0;
    QList<QByteArray> m_kinds;
    QFont m_font;
    QTabBar* m_tabs = nullptr;
    QCheckBox* m_locked = nullptr;
    QCheckBox* m_default = nullptr;
    QPushButton* m_close = nullptr;
    bool m_created = false;
    bool m_wasVisible = false;
    bool m_filtering = false;
    bool m_syncingTab = false;
};

// The page shown when no other page applies: tab "Info", no window of its own.
class CRP_PageNone : public IRP_PropertyPage {
public:
    void SetPropertyBox(IPropertyBox* box) override { m_box = box; }
    void GetTitle(QString& out) override { out = QStringLiteral("Info"); }
    void GetName(QString& out) override { out = QStringLiteral("None"); }
    int GetOrder() override { return 0; }
    int AppliesTo(int, IRP_PropertySource*) override { return 0; }
    void Refresh() override {}
    QWidget* GetWindow() override { return nullptr; }
    void CreatePageWindow(QWidget*) override {}
    int CanDeactivate() override { return 1; }
    void OnUpdateUIText() override {}
    virtual ~CRP_PageNone() = default;

private:
    IPropertyBox* m_box = nullptr;
};

class CRP_Module : public IPDE_Module {
public:
    BOOL Load(PDE_HINSTANCE instance, IPDE_App* app) override;
    void Release() override;
    QByteArray GetName() override { return QByteArrayLiteral("PropertyBox"); }
    BOOL LoadFrameUI() override { return 1; }
    BOOL LoadToolbarUI() override { return 1; }
    void Reserved() override {}

    void OnUpdateUIText();
    void OnFrameCreated();
    void OnHideToolWindows();
    void OnRestoreToolWindows();

    CRP_PropertySheet* GetSheet() const { return m_sheet; }

private:
    // The module's application events. A handler of its own: the host releases its event
    // handlers and its modules separately, and both call Release.
    struct Events : IReader_AppEventHandler {
        void OnUpdateUIText() override { module->OnUpdateUIText(); }
        void OnFrameCreated() override { module->OnFrameCreated(); }
        void OnHideToolWindows() override { module->OnHideToolWindows(); }
        void OnRestoreToolWindows() override { module->OnRestoreToolWindows(); }
        CRP_Module* module = nullptr;
    };

    PDE_HINSTANCE m_instance = nullptr;
    IPDE_App* m_app = nullptr;
    // The window may go with the main frame before the module.
    QPointer<CRP_PropertySheet> m_sheet;
    CRP_PageNone* m_none = nullptr;
    Events m_events;
};

// The module factory of the module table (row "PropertyBox").
IPDE_Module* CreatePropertyBoxModule(PDE_HINSTANCE instance, IPDE_App* app);
