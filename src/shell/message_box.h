// The program's own message box: the Windows message box's buttons, icons and default button,
// plus a check box, up to four caller-defined buttons, button texts in the user's language, a
// right-to-left layout and a plain-text copy of the whole box with Ctrl+C.
#pragma once

#include "platform/prompts.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;

namespace qx::shell {

// Style flags and results that the message box knows beyond those of the prompts layer.
inline constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;
inline constexpr unsigned MB_USERICON = 0x80;
inline constexpr unsigned MB_DEFBUTTON4 = 0x300;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_RIGHT = 0x80000;
inline constexpr unsigned MB_RTLREADING = 0x100000;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

inline constexpr unsigned WM_HELP = 0x0053;

// Where the box takes its button texts and its reading direction from. The application sets
// them from its string table (numbers 800 to 810 for the button ids, see standardButtonText)
// and its user-interface language.
struct MessageBoxServices {
    // The text of a string number in a language (0: neutral); empty when there is none.
    std::function<QString(unsigned number, unsigned language)> buttonText;
    // True when the user-interface language is right-to-left. Unset: the application's layout
    // direction.
    std::function<bool()> isRightToLeft;
};
// Installs `services`; returns the previous ones.
MessageBoxServices setMessageBoxServices(MessageBoxServices services);
const MessageBoxServices& messageBoxServices();

// The string number of a button id's text (800 for IDOK ...), 0 for other ids.
unsigned buttonTextNumber(int id);
// The text of a button id when the string table has none ("OK", "Cancel", "&Abort", ...).
QString standardButtonText(int id);
// The standard button ids of a style type in the order they are added.
QList<int> standardButtons(unsigned type, bool rightToLeft);

}  // namespace qx::shell

// A text or the number of a string of the record's instance.
struct FXMessageBoxString {
    FXMessageBoxString() = default;
    FXMessageBoxString(const QString& t)
        : text(t)
    {}
    FXMessageBoxString(const char* t)
        : text(QString::fromUtf8(t))
    {}
    static FXMessageBoxString fromNumber(unsigned n)
    {
        FXMessageBoxString s;
        s.number = n;
        return s;
    }
    bool isNull() const { return number == 0 && text.isNull(); }

    QString text;
    unsigned number = 0;  // 1 to 65535: a string number
};

// The string table of the module that shows the box: the text of a number in a language
// (0: neutral), empty when missing.
using FXStringLoader = std::function<QString(unsigned number, unsigned language)>;

struct FXHelpInfo {
    unsigned size = 0;
    QWidget* window = nullptr;
    unsigned contextId = 0;
    QPoint mousePos;
};
using FXHelpCallback = std::function<void(const FXHelpInfo&)>;

struct FXMessageBoxParams {
    unsigned size = 40;
    QWidget* owner = nullptr;  // null: the active window
    FXStringLoader instance;   // strings given by number
    FXMessageBoxString text;
    FXMessageBoxString caption;  // null: "Error"
    unsigned style = 0;          // MB_ flags
    QIcon icon;                  // with MB_USERICON
    unsigned helpContextId = 0;
    FXHelpCallback helpCallback;  // null: WM_HELP goes to the owner
    unsigned language = 0;
    unsigned reserved1 = 0;
    unsigned reserved2 = 0;
    int checkBox = 0;
    int separator = 0;
    int checkState = 0;
    FXMessageBoxString checkText;
    int* checkResult = nullptr;  // the closing button's id when ticked, else 0
    int noStandardButtons = 0;
    FXMessageBoxString customTexts[4];
    int customIds[4] = {0, 0, 0, 0};  // 0: no button
};

class CFXMessageBox : public QDialog {
    Q_OBJECT

public:
    explicit CFXMessageBox(const FXMessageBoxParams& params);
    ~CFXMessageBox() override;

    // Shows the box modally; the id of the button that closed it.
    int DoModal();

    // The state after construction, for the owner and for tests.
    QList<QPushButton*> buttons() const { return m_buttons; }
    QList<int> buttonIds() const;
    QPushButton* button(int id) const;
    QCheckBox* checkBox() const { return m_checkBox; }
    bool hasCancelButton() const { return m_hasCancel; }
    bool isSingleOkBox() const { return m_singleOk; }
    bool isCloseEnabled() const;
    int defaultButtonIndex() const { return m_defaultIndex; }
    QRect textRect() const { return m_textRect; }
    QString caption() const { return m_caption; }
    QString text() const { return m_text; }
    QString checkText() const { return m_checkText; }
    // The plain-text copy that Ctrl+C puts on the clipboard.
    QString copyText() const;

    // The help context id that F1 reports.
    void setWindowHelpContextId(unsigned id) { m_windowHelpContextId = id; }

public slots:
    // A command of the box: a button id, or IDCANCEL for Escape and the Close box.
    void onCommand(int id);
    void reject() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void AddStandardButtons(unsigned type);
    void AddButton(int id, const QString& text);
    QString loadString(const FXMessageBoxString& s, int maxLength) const;
    void layoutBox();
    void showHelp();

    FXMessageBoxParams m_params;
    QString m_caption;
    QString m_text;
    QString m_checkText;
    QIcon m_icon;
    QSize m_iconSize;
    int m_defaultIndex = -1;
    QList<QPushButton*> m_buttons;
    QList<int> m_ids;
    QCheckBox* m_checkBox = nullptr;
    bool m_hasCancel = false;
    bool m_singleOk = false;
    bool m_rightToLeft = false;
    bool m_initialised = false;
    unsigned m_windowHelpContextId = 0;
    QFont m_messageFont;
    QFont m_buttonFont;
    int m_textFlags = 0;
    int m_buttonX = 0;
    QRect m_iconRect;
    QRect m_textRect;
    int m_separatorY = -1;
    int m_marginLeft = 0;
    int m_marginRight = 0;
};

// The prompts layer's message boxes shown as the program's own box, with the request's check
// box; the box's final check state is written back to the request.
class CFXMessageBoxPrompter : public qx::platform::QtPrompter {
public:
    int messageBox(const qx::platform::MessageBoxRequest& r, QWidget* parent) override;

protected:
    // Shows the box and answers the id of the button that closed it.
    virtual int runBox(CFXMessageBox& box) { return box.DoModal(); }
};
