// The program's own edit fields: the base with the host, the edit with its copy command and
// context menu, the number edit, the filter edit that refuses a set of characters and the masked
// password edit. They reach the clipboard only through the platform handler of "SystemHandle".
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QLineEdit>
#include <QString>

class IPDE_App;
class QKeyEvent;
class QMenu;

// Commands of the edits' context menus and the strings of their texts (section "QelPDF").
namespace qx::editing {
inline constexpr int kCmdEditCut = 768;
inline constexpr int kCmdEditCopy = 769;
inline constexpr int kCmdEditPaste = 770;
inline constexpr int kCmdEditDelete = 771;
inline constexpr int kTextMenuCopy = 6494;
inline constexpr int kTextMenuCut = 6561;
inline constexpr int kTextMenuDelete = 6478;
inline constexpr int kTextMenuPaste = 6495;

// True for the user-interface languages that type and show "," as the decimal separator.
bool IsDecimalCommaLanguage(IPDE_App* app);
// A text of the program (section "QelPDF"); empty without a host.
QString ProgramText(IPDE_App* app, int id);
// The character a key press types (Backspace is 8), or a null character for keys that type
// none (arrows, Delete, Enter, Escape, ...).
QChar TypedChar(const QKeyEvent* event);
}  // namespace qx::editing

class CPDE_CMDlg_CustomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CPDE_CMDlg_CustomEdit(QWidget* parent = nullptr);

    void SetApp(IPDE_App* app) { m_app = app; }
    IPDE_App* GetApp() const { return m_app; }

    // The context menu with its items greyed as they apply, without showing it.
    virtual QMenu* CreateContextMenu(QWidget* parent);
    // Carries out a command of the context menu: copy, cut, delete or paste.
    virtual void OnMenuCommand(int command);

protected:
    // What the menu's copy and paste do.
    virtual void CopyOut() {}
    virtual void PasteIn() {}
    // Copy, Cut, Delete and Paste; copying (and so cutting) only where `copyAllowed`.
    QMenu* CreateClipboardMenu(QWidget* parent, bool copyAllowed);
    // The selected characters to the clipboard; nothing without a selection or a host.
    void CopySelectedText();
    // Through the platform handler; empty without a host or clipboard text.
    QString ClipboardText();
    BOOL PutOnClipboard(const QString& text);
    // The standard edit's handling of a clipboard or editing key (Ctrl+C, X, V, Z, Y, A and the
    // rest); the clipboard goes through the platform handler.
    void StandardKey(QKeyEvent* event);
    // Deletes the selection (nothing without one).
    void ClearSelection();
    // A menu item with its command and the text of a string id.
    void AddMenuItem(QMenu* menu, int command, int textId, bool enabled);
    bool IsPasswordStyle() const { return echoMode() != QLineEdit::Normal; }

    void contextMenuEvent(QContextMenuEvent* event) override;

    IPDE_App* m_app = nullptr;
};

class CPDE_CMDlg_EditCtrl : public CPDE_CMDlg_CustomEdit {
    Q_OBJECT
public:
    using CPDE_CMDlg_CustomEdit::CPDE_CMDlg_CustomEdit;

    // Copies the selected characters; nothing without a selection or a host.
    virtual void CopySelection() { CopySelectedText(); }

    QMenu* CreateContextMenu(QWidget* parent) override;

protected:
    void CopyOut() override { CopySelection(); }
    void PasteIn() override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The e-mail address check: one address, and a list of addresses separated by ";" (with an
// optional leading "mailto:").
BOOL IsValidEmailAddress(const QString& address);
BOOL IsValidEmailList(const QString& text);
BOOL IsValidEmailList(QLineEdit* edit);

class CPDE_CMDlg_NumberEdit : public CPDE_CMDlg_CustomEdit {
    Q_OBJECT
public:
    explicit CPDE_CMDlg_NumberEdit(QWidget* parent = nullptr);

    virtual BOOL IsValidText(const QByteArray& text);
    virtual void Paste();

    void SetMaxValue(double value);
    void SetMinValue(double value);
    double GetValue();
    int GetIntValue();

    // A typed character (WM_CHAR); `ctrl` while Ctrl is held.
    virtual void OnChar(QChar ch, bool ctrl);

    void OnMenuCommand(int command) override;

    // Set by the owner.
    int m_decimal = 0;
    int m_allowNegative = 0;
    int m_intMin = 0;
    int m_intMax = -1;
    double m_decMin = 0.0;
    double m_decMax = -1.0;
    QChar m_suffix;

protected:
    void CopyOut() override { CopySelectedText(); }
    void PasteIn() override { Paste(); }
    // A key pressed with Ctrl.
    virtual void OnCtrlKey(QKeyEvent* event);
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The entry routine of one character.
    void Enter(QChar ch, bool directWrite);
    QChar DecimalSeparator();
};

class CPDE_CMDlg_FilterEdit : public CPDE_CMDlg_NumberEdit {
    Q_OBJECT
public:
    using CPDE_CMDlg_NumberEdit::CPDE_CMDlg_NumberEdit;

    BOOL IsValidText(const QByteArray& text) override;
    void Paste() override;
    void OnChar(QChar ch, bool ctrl) override;

    // The refused characters, set by the owner.
    QString m_refused;

protected:
    void OnCtrlKey(QKeyEvent* event) override;
};

class CPDE_CMDlg_PasswordEdit : public CPDE_CMDlg_CustomEdit {
    Q_OBJECT
public:
    explicit CPDE_CMDlg_PasswordEdit(QWidget* parent = nullptr);

    void SetPlaceholderText(const QString& text);
    // The password that counts while the field shows the placeholder.
    void SetPassword(const QString& password);
    QString& GetPassword(QString& out);

    // The paste routine: plain ASCII text only.
    void PasteText();

    QMenu* CreateContextMenu(QWidget* parent) override;
    void OnMenuCommand(int command) override;

protected:
    void PasteIn() override { PasteText(); }
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_placeholder;
    QString m_password;
    // The stored password counts until the user edits the field.
    bool m_showsStored = false;
};
