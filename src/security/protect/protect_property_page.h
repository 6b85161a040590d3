// The "Security" page of the Document Properties dialog: the document's security method, the
// choice of another method or none, and the summary of what the permissions allow.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

#include "host/handlers.h"
#include "host/host_types.h"

class IPDE_App;
class IPDE_PEDocument;
class IReader_SecurityMethod;
class CPDE_ProtectorModule;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class CPDE_ProtectorSecurityPropertyDlg : public QDialog {
    Q_OBJECT
public:
    CPDE_ProtectorSecurityPropertyDlg(IPDE_App* app, int value, QWidget* parent);
    ~CPDE_ProtectorSecurityPropertyDlg() override;

    void OnInitDialog();
    void Refresh();
    // The summary rows for a /P permission word.
    void FillRestrictionSummary(std::uint32_t permissions);
    void ShowMethodPage();
    void HideRestrictionSummary();
    void DestroyMethodWindows();
    void OnChangeSettings();
    void OnMethodChanged();

    // The document has a security method, or its owner permissions are all set.
    static BOOL CanChangeSecurity(IPDE_PEDocument* document);

    QComboBox* MethodCombo() const { return m_combo; }
    QPushButton* ChangeButton() const { return m_change; }
    const QString& CurrentTitle() const { return m_currentTitle; }
    // The value shown in a summary row, by the row's value control (1024, 1234, ...).
    QString SummaryValue(int id) const;
    bool SummaryShown() const;

    // Enter and Escape do not close the page.
    void accept() override {}
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Row {
        QLabel* label;
        QLabel* value;
    };
    Row& row(int valueId);

    QComboBox* m_combo;
    IPDE_App* m_app;
    QString m_currentTitle;
    int m_value;
    QWidget* m_parent;
    std::map<IReader_SecurityMethod*, QWidget*> m_methodWindows;
    QPushButton* m_change;
    QGroupBox* m_summary;
    std::vector<std::pair<int, Row>> m_rows;
    bool m_initialised = false;
};

// The taller layout of the same page; only constructed.
class CPDE_ProtectorSecurityPropertyPage {
public:
    explicit CPDE_ProtectorSecurityPropertyPage(CPDE_ProtectorModule* module)
        : m_module(module)
    {}

private:
    CPDE_ProtectorModule* m_module;
};

// Adds the Security page to the Document Properties dialog.
class CPDE_ProtectorDocPropertyHandler : public IReader_DocPropertyHandler {
public:
    explicit CPDE_ProtectorDocPropertyHandler(IPDE_App* app)
        : m_app(app)
    {}
    ~CPDE_ProtectorDocPropertyHandler() override;
    void OnDialogInit(PDE_HWND sheet) override { CreatePropertyPage(sheet); }
    void OnDialogDestroy() override { DestroyPropertyPage(); }

    void CreatePropertyPage(PDE_HWND sheet);
    void DestroyPropertyPage();
    CPDE_ProtectorSecurityPropertyDlg* Page() const { return m_page; }

private:
    IPDE_App* m_app;
    QPointer<CPDE_ProtectorSecurityPropertyDlg> m_page;
    int m_value = 1;
};
