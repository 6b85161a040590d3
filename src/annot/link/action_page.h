// The "Actions" page of the property box: the actions of the selected annotation, bookmark or
// page by trigger, and the buttons that add, edit, reorder and delete them. The page asks an
// action editor, registered per object type, for everything it shows and changes.
#pragma once

#include "editing/dialog_base.h"
#include "editing/global_wnd.h"
#include "editing/property_box.h"
#include "host/host_types.h"
#include "pdfcore/object.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class IPDE_App;
class IPDE_PEDocument;
class IPDE_PageView;
class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct PDE_ViewDest;

// One action as the page lists it. Type 0 stands for several different actions of a multiple
// selection; an entry without an action stands for differing actions of one type, or for a
// destination not yet turned into an action.
struct ActionEntry {
    int trigger = 0;
    int actionType = 0;
    QStringList descriptionLines;
    qx::pdfcore::Object parentAction;
    qx::pdfcore::Object action;
    int pdfActionType = 0;
};

// The editor behind the page for one object type.
class IPDE_AnnotActPageHandler : public IGW_GotoPageView_Notify {
public:
    virtual void Init(IPropertyBox* box) = 0;
    // The triggers listed in the tree.
    virtual BOOL IsTriggerSupported(int trigger) = 0;
    virtual BOOL IsActionTypeSupported(int actionType) = 0;
    // Appends the entries to show, in chain order per trigger.
    virtual void GetActions(std::vector<ActionEntry*>& entries) = 0;
    virtual BOOL AddAction(ActionEntry* request) = 0;
    virtual void MoveUp(ActionEntry* upper, ActionEntry* lower) = 0;
    virtual void MoveDown(ActionEntry* upper, ActionEntry* lower) = 0;
    virtual BOOL EditAction(ActionEntry* entry) = 0;
    virtual void DeleteAction(ActionEntry* entry) = 0;
    ~IPDE_AnnotActPageHandler() override = default;
    // The triggers offered for new actions; by default those listed.
    virtual BOOL IsTriggerOffered(int trigger) { return IsTriggerSupported(trigger); }
};

class CPDE_PropertyActsDlg;

class CPDE_PropertyActs : public IRP_PropertyPage {
public:
    enum ControlId {
        kIdAddGroup = 2401,
        kIdTriggerLabel = 2402,
        kIdTriggerList = 2403,
        kIdActionLabel = 2404,
        kIdActionList = 2405,
        kIdAdd = 2406,
        kIdActionsGroup = 2407,
        kIdTree = 2408,
        kIdUp = 2409,
        kIdDown = 2410,
        kIdEdit = 2411,
        kIdDelete = 2412,
    };
    static constexpr int kOrder = 10;
    static constexpr int kTriggerCount = 10;
    static constexpr int kActionTypeCount = 10;

    explicit CPDE_PropertyActs(IPDE_App* app);
    ~CPDE_PropertyActs();
    CPDE_PropertyActs(const CPDE_PropertyActs&) = delete;
    CPDE_PropertyActs& operator=(const CPDE_PropertyActs&) = delete;

    // Stores the editor of an object type (replacing an earlier one) after its Init.
    IPDE_AnnotActPageHandler*& RegisterActPageHandler(int type, IPDE_AnnotActPageHandler* handler);
    IPDE_AnnotActPageHandler* GetActPageHandler(int type) const;
    const std::vector<ActionEntry*>& GetEntries() const { return m_entries; }
    static QString TriggerName(int trigger);
    static QString ActionTypeName(int actionType);

    // ---- IRP_PropertyPage ----
    void SetPropertyBox(IPropertyBox* box) override { m_box = box; }
    void GetTitle(QString& out) override { out = QStringLiteral("Actions"); }
    void GetName(QString& out) override { out = QStringLiteral("Actions"); }
    int GetOrder() override { return kOrder; }
    int AppliesTo(int type, IRP_PropertySource* source) override;
    void Refresh() override;
    QWidget* GetWindow() override;
    void CreatePageWindow(QWidget* parent) override;
    int CanDeactivate() override { return 1; }
    void OnUpdateUIText() override;

    // The buttons.
    void OnAdd();
    void OnUp();
    void OnDown();
    void OnEdit();
    void OnDelete();
    void UpdateButtons();

private:
    IPDE_AnnotActPageHandler* currentHandler() const;
    void fillList(QComboBox* list, int count, bool triggers, IPDE_AnnotActPageHandler* handler);
    void RebuildActionTree(IPDE_AnnotActPageHandler* handler);
    QTreeWidgetItem* FindTriggerItem(int trigger) const;
    QTreeWidgetItem* selectedActionItem() const;
    static ActionEntry* entryOf(QTreeWidgetItem* item);
    void clearEntries();

    IPDE_App* m_app;
    IPropertyBox* m_box = nullptr;
    std::map<int, IPDE_AnnotActPageHandler*> m_handlers;
    std::vector<ActionEntry*> m_entries;
    CPDE_PropertyActsDlg* m_dialog = nullptr;
};

// The page's window (dialog 2400 as a child widget); Enter and Escape never close it.
class CPDE_PropertyActsDlg : public CPDE_PageDialog {
    Q_OBJECT
public:
    CPDE_PropertyActsDlg(IPDE_App* app, CPDE_PropertyActs* page, QWidget* parent);

    QComboBox* TriggerList() const { return m_triggers; }
    QComboBox* ActionList() const { return m_actions; }
    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* Button(int id) const;

    void accept() override {}
    void reject() override {}

private:
    QComboBox* m_triggers;
    QComboBox* m_actions;
    QTreeWidget* m_tree;
    std::map<int, QPushButton*> m_buttons;
};

// The link module's "Appearance" page: claims selections of links only and has no window.
class CPDE_LinkAnnotDlgAppearance : public IRP_PropertyPage {
public:
    explicit CPDE_LinkAnnotDlgAppearance(IPDE_App* app)
        : m_app(app)
    {}
    void SetPropertyBox(IPropertyBox*) override {}
    void GetTitle(QString& out) override { out = QStringLiteral("Link Apperance"); }
    void GetName(QString& out) override { out = QStringLiteral("Appearance"); }
    int GetOrder() override { return 0; }
    int AppliesTo(int type, IRP_PropertySource* source) override;
    void Refresh() override {}
    QWidget* GetWindow() override { return nullptr; }
    void CreatePageWindow(QWidget*) override {}
    int CanDeactivate() override { return 1; }
    void OnUpdateUIText() override {}

private:
    IPDE_App* m_app;
};
