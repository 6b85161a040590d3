// The spin edit: a number edit and up-down buttons joined into one numeric field with a step, a
// number of decimals and a range. Every change of its text is reported to the owner (the parent
// window) with message 1529, wParam the spin edit.
#pragma once

#include "editing/cmdlg_edits.h"
#include "host/host_types.h"
#include "platform/messages.h"

#include <QWidget>

class IPDE_App;
class QToolButton;

class CPDE_CMDlg_NumberSpinEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr qx::platform::MessageId kMsgValueChanged = qx::platform::WM_USER + 505;

    CPDE_CMDlg_NumberSpinEdit(IPDE_App* app, QWidget* parent);

    // Places the field at (x, y) after `after` in the tab order and writes the first value.
    BOOL Create(
        int x, int y, QWidget* after, double minimum, double maximum, double value, BOOL decimal);
    void SetRange(double minimum, double maximum);
    void SetPrecision(int decimals, double step);
    void SetValue(double value, BOOL notify);
    double GetValue();
    int GetIntValue();
    QString& GetText(QString& out);
    void Enable(BOOL enable);
    void AdjustWidth(int dx);

    // An up-down arrow: a change of zero or less raises the value, a positive one lowers it.
    void OnDeltaPos(int delta);

    CPDE_CMDlg_NumberEdit* GetEdit() const { return m_edit; }
    double GetMinimum() const { return m_min; }
    double GetMaximum() const { return m_max; }

signals:
    // Emitted with every message 1529.
    void valueChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextChanged();
    void OnEditFocusOut();
    void NotifyOwner();
    void WriteText(const QString& text);
    int Factor() const;
    QString FormatFixed(double value, int decimals);

    IPDE_App* m_app;
    CPDE_CMDlg_NumberEdit* m_edit;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_decimal = 0;
    int m_decimals = 2;
    double m_step = 0.1;
    double m_min = 0.0;
    double m_max = 0.0;
    int m_notify = 1;
    int m_enabled = 1;
};
