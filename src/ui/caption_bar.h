// Caption bars: message bars along the top of a document window (an icon, a text and named
// buttons) that modules create through the UI manager and address by button name.
#pragma once

#include "host/host_types.h"
#include "ui/ui_types.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <cstdint>

class QAction;
class QLabel;
class QToolButton;
class CPE_UIMgrImpl;

// The drop-down callback of a caption-bar button: user data and the button's screen rectangle.
using PDE_CaptionDropDownProc = void (*)(void* userData, int left, int top, int right, int bottom);

// Message posted to a document frame by CReader_CaptionBar::Show: wParam the bar, lParam the
// delay in milliseconds after which the frame hides it.
inline constexpr std::uint32_t QX_MSG_HIDE_CAPTION_BAR = 1024 + 42;  // 1066
// The command ids of caption-bar buttons, routed by the document frames.
inline constexpr int QX_CAPTION_BUTTON_FIRST_ID = 50001;
inline constexpr int QX_CAPTION_BUTTON_LAST_ID = 50100;

class CReader_CaptionBar {
public:
    virtual ~CReader_CaptionBar() = default;
    virtual BOOL Show(BOOL show, BOOL delay, int seconds)
    {
        (void)show;
        (void)delay;
        (void)seconds;
        return 0;
    }
    virtual BOOL IsVisible() { return 0; }
    virtual void SetText(QString text, int a, int b)
    {
        (void)text;
        (void)a;
        (void)b;
    }
    virtual void SetBitmap(const QImage* bitmap, std::uint32_t transparent, int a, int b, int c)
    {
        (void)bitmap;
        (void)transparent;
        (void)a;
        (void)b;
        (void)c;
    }
    virtual void SetBackgroundColor(std::uint32_t color) { (void)color; }
    virtual void SetIcon(int kind) { (void)kind; }
    virtual void SetTextColor(std::uint32_t color) { (void)color; }
    virtual void Reserved8(QString text) { (void)text; }
    virtual void AddButton(
        QByteArray name, QString label, const QImage* bitmap, int type, int value)
    {
        (void)name;
        (void)label;
        (void)bitmap;
        (void)type;
        (void)value;
    }
    virtual int AddImage(const QImage* bitmap)
    {
        (void)bitmap;
        return -1;
    }
    virtual int FindButtonIndex(QByteArray name)
    {
        (void)name;
        return -1;
    }
    virtual void SetButtonText(QByteArray name, QString text, int value)
    {
        (void)name;
        (void)text;
        (void)value;
    }
    virtual void SetLayoutValue(int value) { (void)value; }
    virtual BOOL SetButtonCallback(QByteArray name, PDE_ExecuteProc callback)
    {
        (void)name;
        (void)callback;
        return 0;
    }
    virtual BOOL SetButtonDropDownCallback(QByteArray name, PDE_CaptionDropDownProc callback)
    {
        (void)name;
        (void)callback;
        return 0;
    }
    virtual BOOL SetButtonUserData(QByteArray name, void* userData)
    {
        (void)name;
        (void)userData;
        return 0;
    }
    virtual BOOL SetButtonTooltip(QByteArray name, QString tooltip)
    {
        (void)name;
        (void)tooltip;
        return 0;
    }
    virtual BOOL EnableButton(QByteArray name, BOOL enable)
    {
        (void)name;
        (void)enable;
        return 0;
    }
    virtual BOOL IsButtonEnabled(QByteArray name)
    {
        (void)name;
        return 1;
    }
    virtual BOOL SetButtonPressed(QByteArray name, BOOL pressed)
    {
        (void)name;
        (void)pressed;
        return 0;
    }
    virtual PDE_HWND GetFrame() { return nullptr; }
};

// The bar window: icon, message text, the module buttons and a close button at the right end.
// Button presses go to the bar's frame as WM_COMMAND; the close button hides the bar.
class CPE_CaptionBarWnd : public QToolBar {
    Q_OBJECT

public:
    explicit CPE_CaptionBarWnd(QWidget* parent);

    void SetMessageText(const QString& text);
    QString MessageText() const;
    void SetImage(const QImage& image);
    QImage Image() const { return m_image; }
    void SetBackground(const QColor& colour);
    void SetForeground(const QColor& colour);
    // The command target that receives the button commands (the frame), or none.
    void SetCommandReceiver(QWidget* receiver) { m_receiver = receiver; }
    QToolButton* AddCommandButton(const QString& label, int commandId, const QImage& image);
    QToolButton* FindCommandButton(int commandId) const;
    // The index of the button among the bar's buttons, -1.
    int IndexOfCommand(int commandId) const;
    QToolButton* CloseButton() const { return m_close; }
    int AddBarImage(const QImage& image);
    int LayoutValue = 0;

private:
    void sendCommand(int commandId);
    QLabel* m_icon;
    QLabel* m_text;
    QAction* m_spacer;
    QToolButton* m_close;
    QImage m_image;
    QList<QToolButton*> m_buttons;
    QList<QImage> m_images;
    QPointer<QWidget> m_receiver;
};

class CPE_CaptionBarImpl : public CReader_CaptionBar {
public:
    struct BTNDATA {
        int type = 0;
        int commandId = 0;
        PDE_ExecuteProc onClick = nullptr;
        PDE_CaptionDropDownProc onDropDown = nullptr;
        void* userData = nullptr;
    };

    explicit CPE_CaptionBarImpl(CPE_UIMgrImpl* uiMgr);
    ~CPE_CaptionBarImpl() override;
    CPE_CaptionBarImpl(const CPE_CaptionBarImpl&) = delete;
    CPE_CaptionBarImpl& operator=(const CPE_CaptionBarImpl&) = delete;

    // Creates the bar window at the top of the parent (a document frame's dock site when the
    // parent has one); false when there is no parent.
    BOOL Create(PDE_HWND parent, int iconKind, int height);
    // Runs the callback of the button with that command id; false when no button has it.
    BOOL OnButtonCommand(int commandId);
    // Takes the bar out of its frame's layout.
    void DetachFromFrame();
    // Makes the frame the parent of the bar window, at its top.
    void MoveToFrame(QWidget* frame);

    CPE_CaptionBarWnd* Bar() const { return m_bar; }
    const BTNDATA* FindButton(const QByteArray& name) const;

    BOOL Show(BOOL show, BOOL delay, int seconds) override;
    BOOL IsVisible() override;
    void SetText(QString text, int a, int b) override;
    void SetBitmap(const QImage* bitmap, std::uint32_t transparent, int a, int b, int c) override;
    void SetBackgroundColor(std::uint32_t color) override;
    void SetIcon(int kind) override;
    void SetTextColor(std::uint32_t color) override;
    void AddButton(
        QByteArray name, QString label, const QImage* bitmap, int type, int value) override;
    int AddImage(const QImage* bitmap) override;
    int FindButtonIndex(QByteArray name) override;
    void SetButtonText(QByteArray name, QString text, int value) override;
    void SetLayoutValue(int value) override;
    BOOL SetButtonCallback(QByteArray name, PDE_ExecuteProc callback) override;
    BOOL SetButtonDropDownCallback(QByteArray name, PDE_CaptionDropDownProc callback) override;
    BOOL SetButtonUserData(QByteArray name, void* userData) override;
    BOOL SetButtonTooltip(QByteArray name, QString tooltip) override;
    BOOL EnableButton(QByteArray name, BOOL enable) override;
    BOOL IsButtonEnabled(QByteArray name) override;
    BOOL SetButtonPressed(QByteArray name, BOOL pressed) override;
    PDE_HWND GetFrame() override { return m_parent; }

private:
    QToolButton* buttonOf(const QByteArray& name) const;
    CPE_UIMgrImpl* m_uiMgr;
    QPointer<CPE_CaptionBarWnd> m_bar;
    QHash<QByteArray, BTNDATA*> m_buttons;
    PDE_HWND m_parent = nullptr;
};

namespace qx::ui {
// The PNG images of the caption-bar icon kinds 1 to 3.
inline constexpr unsigned kCaptionIconImages[3] = {426, 427, 428};
inline constexpr unsigned kCaptionCloseTip = 5277;  // "Close"
}  // namespace qx::ui
