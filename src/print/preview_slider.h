// The Print dialog's small controls: CPDE_PrinterSilderCtrl, the slider under the preview that
// moves through the sheets and tells its owner when the user has finished moving it, and
// CPDE_PrinterPageRangeEdit, the numeric box with bounds, a step for the wheel and the up-down
// buddy, an optional measurement unit and an optional percent sign.
#pragma once

#include "editing/cmdlg_edits.h"
#include "platform/messages.h"

#include <QSlider>

class CPDE_PrinterSilderCtrl : public QSlider {
    Q_OBJECT
public:
    // Sent (not posted) to the owner with both parameters 0.
    static constexpr qx::platform::MessageId kMouseReleased = qx::platform::WM_USER + 2;
    static constexpr qx::platform::MessageId kArrowReleased = qx::platform::WM_USER + 4;

    explicit CPDE_PrinterSilderCtrl(QWidget* parent = nullptr);

    // The window told of the releases; the parent when it is a message target.
    void SetOwner(qx::platform::MessageTarget* owner) { m_owner = owner; }
    qx::platform::MessageTarget* Owner() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    qx::platform::MessageTarget* m_owner = nullptr;
};

class CPDE_PrinterPageRangeEdit : public CPDE_CMDlg_NumberEdit {
    Q_OBJECT
public:
    static constexpr int kEnChange = 0x0300;
    static constexpr int kLineUp = 0;
    static constexpr int kLineDown = 1;

    explicit CPDE_PrinterPageRangeEdit(QWidget* parent = nullptr);

    void SetLocalizeDecimal(int flag) { LocalizeDecimal = flag; }
    void SetRealStep(double step) { RealStep = step; }
    // The step for the unit: 0.1 for points and millimetres, 0.001 for inches, 0.01 for
    // centimetres and picas; a plain number keeps `step`.
    void SetRealStepForUnit(double step);
    int GetIntValue() const { return IntValue; }
    double GetRealValue() const { return RealValue; }
    // The value as typed so far, before the box leaves it shown as its value.
    double GetTypedRealValue() const { return RealPending; }
    void ShowInt(int value);
    void ShowReal(double value);
    void ShowRealWithUnit(double value);
    // The up-down buddy's scroll code: kLineUp raises, kLineDown lowers, others are ignored.
    void OnVScroll(int code);

    int IntMin = 0;
    int IntMax = 0;
    int IntValue = 0;
    int IntCurrent = 0;
    double RealMin = 0;
    double RealMax = 0;
    double RealValue = 0;
    double RealPending = 0;
    double RealStep = 1.0;
    int IntStep = 1;
    int NotifyMessage = 0;
    int Updating = 0;
    int LocalizeDecimal = 0;
    int Unit = -1;
    int RealMode = 0;
    int FocusLost = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnTextChanged();
    // The typed real number, or nothing when the text does not read as one.
    bool ParseReal(double& value) const;
    void ShowCurrentReal();
    void Step(bool up);
    void SetOwnText(const QString& text);
    IPDE_App* App() const;
    QString UnitName() const;
};
