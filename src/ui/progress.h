// Progress objects for long operations of modules: IReader_UIProgress, implemented by
// CReader_UIProgressEx, which drives one small borderless popup (CPE_ProgressCtrl) near the lower
// right corner of its owner: a label, a progress bar with the percentage and an optional cancel
// button. While the object exists its owner chain is disabled; the module keeps the interface
// alive with PumpMessages and stops when IsCancelled turns true.
#pragma once

#include "host/host_types.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QProgressBar;
class QToolButton;
class IPDE_App;

class IReader_UIProgress {
public:
    virtual ~IReader_UIProgress() = default;
    virtual void SetText(const QString& text) { (void)text; }
    virtual void SetRange(int min, int max)
    {
        (void)min;
        (void)max;
    }
    virtual void SetPos(int pos) { (void)pos; }
    virtual void PumpMessages() {}
    // A loop that pumps once per item asks for the event loop at most every `ms` (0: always).
    virtual void SetPumpInterval(int ms) { (void)ms; }
    virtual int IsCancelled() { return 0; }
    virtual int GetPos() { return 0; }
    virtual int Finish(int cancel)
    {
        (void)cancel;
        return 0;
    }
};

namespace qx::ui {

// Makes the bar of a progress window (the program installs its gradient bar; by default a plain
// bar showing the percentage). The bar gets its show-percentage flag set by the factory.
using ProgressBarFactory = std::function<QProgressBar*(QWidget* parent, bool smooth)>;
ProgressBarFactory setProgressBarFactory(ProgressBarFactory factory);
// A progress bar from the installed factory.
QProgressBar* makeBar(QWidget* parent, bool smooth);

}  // namespace qx::ui

// The label of the progress window: its text in the theme's progress text colour over the
// progress background.
class CMyStatic : public QLabel {
    Q_OBJECT

public:
    explicit CMyStatic(QWidget* parent);
};

class CPE_ProgressCtrl : public QWidget {
    Q_OBJECT

public:
    // app: asked for the right-to-left language (may be null).
    CPE_ProgressCtrl(QWidget* parent, const QString& title, BOOL smooth, BOOL anchorToOwner,
        BOOL showCancel, IPDE_App* app = nullptr);
    ~CPE_ProgressCtrl() override;

    BOOL Create(QWidget* parent, const QString& title, BOOL smooth, BOOL showCancel);
    BOOL BeginModal(const QString& title, BOOL smooth);
    void SetText(const QString& text);
    void SetRange(int min, int max, int step);
    int SetPos(int pos);
    int GetPos() const;
    void PumpMessages(BOOL escAllowed);
    void SetPumpInterval(int ms) { m_pumpInterval = ms; }
    void OnCancel();
    int Stop(int cancel);
    // Re-enables the disabled window, hides the popup and gives the focus back.
    void DestroyWindow();

    bool IsCreated() const { return m_created; }
    int IsStopped() const { return m_stop; }
    int IsModal() const { return m_modal; }
    QWidget* DisabledWindow() const { return m_disabledWindow; }
    QString Title() const { return m_title; }
    int LastPercent() const { return m_lastPercent; }
    CMyStatic* Label() const { return m_label; }
    QProgressBar* Bar() const { return m_bar; }
    QToolButton* CancelButton() const { return m_cancel; }
    // The owner window (the parent's window), or null.
    QWidget* Owner() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout(int lineCount, int width);
    void PlaceNearOwner();
    void ShowNoActivate();
    void showPos();  // the bar at the current position

    QString m_title = QStringLiteral("Progress");
    const QString m_cancelCaption = QStringLiteral(" Cancel ");
    QFont m_font;
    CMyStatic* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QToolButton* m_cancel = nullptr;
    int m_stop = 0;
    int m_modal = 0;
    QPointer<QWidget> m_disabledWindow;
    int m_showCancel = 0;
    int m_anchorToOwner = 1;
    int m_lineCount = 1;
    int m_min = 0;
    int m_max = 100;
    int m_step = 1;
    int m_pos = 0;
    int m_lastPercent = 0;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_parent;
    IPDE_App* m_app = nullptr;
    bool m_created = false;
    bool m_escAllowed = false;
    bool m_pumping = false;
    QElapsedTimer m_lastPump;  // the last full pass of the event loop
    int m_pumpInterval = 0;    // ms between full passes; 0 for every pump
    QElapsedTimer m_lastBar;   // the last move of the bar
};

class CReader_UIProgressEx : public IReader_UIProgress {
public:
    // parent: the owner window, or null for the application's main window.
    CReader_UIProgressEx(PDE_HWND parent, int showCancel, IPDE_App* app = nullptr);
    ~CReader_UIProgressEx() override;
    CReader_UIProgressEx(const CReader_UIProgressEx&) = delete;
    CReader_UIProgressEx& operator=(const CReader_UIProgressEx&) = delete;

    void SetText(const QString& text) override;
    void SetRange(int min, int max) override;
    void SetPos(int pos) override;
    void PumpMessages() override;
    void SetPumpInterval(int ms) override;
    int IsCancelled() override;
    int GetPos() override;
    int Finish(int cancel) override;
    void Release() { delete this; }

    // Null once the window went away with its owner.
    CPE_ProgressCtrl* Window() const { return m_window; }

private:
    QPointer<CPE_ProgressCtrl> m_window;
};
