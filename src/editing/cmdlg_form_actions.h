// The field dialogs of the common dialogs: show or hide a field, reset fields, submit the form,
// pick a menu item, order the calculated fields; and the document's fields listed by full name.
#pragma once

#include "editing/dialog_base.h"
#include "editing/global_wnd.h"
#include "host/host_types.h"

#include <QString>

#include <array>

class CPDE_CMDlg_EditCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace qx::editing {

inline constexpr int kFieldFlagNoExport = 4;
inline constexpr int kFieldFlagPushButton = 1 << 16;
inline constexpr int kTextInvalidEmail = 6456;
inline constexpr int kTextSubmitMethods = 4469;  // 4469 to 4472, one per method

// Submit formats and methods.
enum SubmitFormat { kSubmitFdf = 0, kSubmitXfdf = 3, kSubmitHtml = 5, kSubmitPdf = 6 };
enum SubmitMethod { kSubmitEmail = 0, kSubmitFtp = 1, kSubmitHttp = 2, kSubmitLocalFile = 3 };

// Appends every field of the document's form, sorted by full name.
void ListFormFieldsByName(const qx::pdfcore::Document* doc, PDE_FormFieldList* fields);
QString FormFieldName(const PDE_FormField& field);
// The field's flags (/Ff) and type (/FT), inherited from its parents.
int FormFieldFlags(const PDE_FormField& field);
bool IsPushButtonField(const PDE_FormField& field);

// Replaces the extension of a local-file address (from its last ".") by the format's, or adds it.
QString SubmitAddressForFormat(const QString& address, int format);

}  // namespace qx::editing

class CGW_ShowHideField : public CPDE_DialogEx {
    Q_OBJECT
public:
    CGW_ShowHideField(IPDE_App* app, PDE_HWND parent, qx::pdfcore::Document* doc, int show,
        const PDE_FormField& field);
    BOOL OnInitDialog() override;
    void accept() override;

    int m_show;
    PDE_FormField m_field;

private:
    IPDE_App* m_app;
    qx::pdfcore::Document* m_doc;
    PDE_FormFieldList m_fields;
    QListWidget* m_list;
    QRadioButton* m_showRadio;
    QRadioButton* m_hideRadio;
    QPushButton* m_ok;
};

class CGW_ResetForm : public CPDE_DialogEx {
    Q_OBJECT
public:
    CGW_ResetForm(IPDE_App* app, PDE_HWND parent, qx::pdfcore::Document* doc, int allFields,
        const PDE_FormFieldList& fields);
    BOOL OnInitDialog() override;
    void accept() override;

    int m_allFields;
    PDE_FormFieldList m_fields;

private:
    void UpdateButtons();

    IPDE_App* m_app;
    qx::pdfcore::Document* m_doc;
    PDE_FormFieldList m_shown;  // the field of every tree item
    QTreeWidget* m_tree;
    QPushButton* m_selectAll;
    QPushButton* m_deselectAll;
    QPushButton* m_ok;
};

class CGW_SubmitForm : public CPDE_DialogEx {
    Q_OBJECT
public:
    CGW_SubmitForm(IPDE_App* app, PDE_HWND parent, qx::pdfcore::Document* doc, int format,
        int method, const QString& address, int allFields, const PDE_FormFieldList& fields,
        int anonymous, const QString& userName, const QString& password);
    BOOL OnInitDialog() override;
    void accept() override;

    int m_format;
    int m_method;
    QString m_address;
    int m_allFields;
    PDE_FormFieldList m_fields;
    int m_anonymous;
    QString m_userName;
    QString m_password;

private:
    void OnMethodChange();
    void OnFormatChange();
    void OnFieldModeChange(bool all);
    void OnBrowse();
    void UpdateStates();

    IPDE_App* m_app;
    qx::pdfcore::Document* m_doc;
    PDE_FormFieldList m_shown;
    std::array<QString, 4> m_addresses;
    std::array<QRadioButton*, 4> m_formatRadios {};  // FDF, HTML, XFDF, PDF
    QComboBox* m_methods;
    QLabel* m_addressLabel;
    CPDE_CMDlg_EditCtrl* m_addressEdit;
    QPushButton* m_browse;
    QRadioButton* m_anonymousRadio;
    QRadioButton* m_namedRadio;
    QLabel* m_userLabel;
    QLabel* m_passwordLabel;
    CPDE_CMDlg_EditCtrl* m_userEdit;
    CPDE_CMDlg_EditCtrl* m_passwordEdit;
    QRadioButton* m_allRadio;
    QRadioButton* m_selectedRadio;
    QTreeWidget* m_tree;
    QPushButton* m_selectAll;
    QPushButton* m_deselectAll;
    QPushButton* m_ok;
    bool m_filling = false;
};

class CGW_SelectMenuTree : public CPDE_DialogEx {
    Q_OBJECT
public:
    CGW_SelectMenuTree(IPDE_App* app, PDE_HWND parent, const QByteArray& name);
    BOOL OnInitDialog() override;

    QByteArray m_name;

private:
    QTreeWidget* m_tree;
    QPushButton* m_ok;
};

// "Calculation Order": the given fields reordered with Up and Down.
class CPDE_CMDlg_FormCtrlOrderDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_CMDlg_FormCtrlOrderDlg(IPDE_App* app, PDE_HWND parent, const PDE_FormFieldList& fields);
    BOOL OnInitDialog() override;
    void accept() override;

    void GetOrder(PDE_FormFieldList* fields) const;
    bool IsOrderChanged() const;
    void UpdateButtons();

private:
    void Move(int by);

    PDE_FormFieldList m_given;
    PDE_FormFieldList m_order;
    PDE_FormFieldList m_rows;  // the field of every list row
    QListWidget* m_list;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_ok;
};
