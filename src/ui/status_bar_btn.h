// CPE_StatusBarBtnImpl: a module command on the frame's status bar. The frame's toolbar set owns
// it; its tool button runs the execute callback, and the frame's update pass feeds the enabled
// and checked callbacks to the button for ids 46000-49000 and 60001-60002.
#pragma once

#include "ui/ui_manager.h"

#include <QPointer>

class QToolButton;
class QWidget;

// The result of one command's update: what the callbacks asked for.
struct PDE_CommandState {
    bool enableSet = false;
    bool enabled = true;
    bool checkSet = false;
    bool checked = false;
    void Enable(bool on) { enabled = on, enableSet = true; }
    void SetCheck(bool on) { checked = on, checkSet = true; }
};

class CPE_StatusBarBtnImpl : public CReader_StatusBarBtn {
public:
    explicit CPE_StatusBarBtnImpl(const PDE_StatusBarBtnInfo& info);
    ~CPE_StatusBarBtnImpl() override;
    CPE_StatusBarBtnImpl(const CPE_StatusBarBtnImpl&) = delete;
    CPE_StatusBarBtnImpl& operator=(const CPE_StatusBarBtnImpl&) = delete;

    void* GetUserData() override { return m_userData; }
    void SetUserData(void* userData, PDE_FreeUserDataProc release) override;
    QString GetTooltip() override { return m_tooltip; }
    void SetTooltip(QString text) override;
    void SetName(QByteArray name) override { m_name = name; }
    QByteArray GetName() override { return m_name; }
    void SetExecuteCallback(PDE_ExecuteProc callback) override { m_execute = callback; }
    void SetEnabledCallback(PDE_StateProc callback) override { m_enabled = callback; }
    void SetCheckedCallback(PDE_StateProc callback) override { m_checked = callback; }

    int GetCommandId() const { return m_commandId; }
    int Value1() const { return m_value1; }
    void* Value2() const { return m_value2; }
    // The button's part of a command update: each callback only when set.
    void UpdateState(PDE_CommandState& state) const;
    void Execute();
    // Puts the button on the status bar of a window (made when the window has none).
    void AttachToStatusBar(QWidget* window);
    QToolButton* Button() const { return m_button; }

private:
    int m_commandId = -1;
    QByteArray m_name;
    QString m_tooltip;
    PDE_ExecuteProc m_execute = nullptr;
    PDE_StateProc m_enabled = nullptr;
    PDE_StateProc m_checked = nullptr;
    PDE_FreeUserDataProc m_release = nullptr;
    int m_value1 = 0;
    void* m_userData = nullptr;
    void* m_value2 = nullptr;
    QPointer<QToolButton> m_button;
};

namespace qx::ui {
// Whether the frame's update pass consults status-bar buttons for the id.
inline bool IsStatusBarCommand(int id)
{
    return (id >= 46000 && id <= 49000) || id == 60001 || id == 60002;
}
}  // namespace qx::ui
