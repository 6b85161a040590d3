/*
 * Binds a module's command to a tool button on a main window's status bar. The callbacks and the
 * module's opaque pointer are stored, and that same pointer is handed to each callback. A click
 * goes through Execute, while UpdateState asks the enabled and checked callbacks for the button's
 * look.
 */
#include "ui/status_bar_btn.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>

CPE_StatusBarBtnImpl::CPE_StatusBarBtnImpl(const PDE_StatusBarBtnInfo& info)
    : m_commandId(info.commandId)
    , m_name(info.name)
    , m_tooltip(info.tooltip)
    , m_value1(info.value1)
    , m_value2(info.value2)
{}

CPE_StatusBarBtnImpl::~CPE_StatusBarBtnImpl()
{
    // The command id came from the module, not from the menu-item pool: nothing is given back.
    if (m_release)
        m_release(m_userData);
    delete m_button.data();
}

void CPE_StatusBarBtnImpl::SetUserData(void* userData, PDE_FreeUserDataProc release)
{
    m_userData = userData;
    m_release = release;
}

void CPE_StatusBarBtnImpl::SetTooltip(QString text)
{
    m_tooltip = text;
    if (m_button)
        m_button->setToolTip(text);
}

void CPE_StatusBarBtnImpl::UpdateState(PDE_CommandState& state) const
{
    // A callback that is not set leaves its flag in the state false, so the caller can tell no
    // answer from a negative one.
    if (m_enabled)
        state.Enable(m_enabled(m_userData) != 0);
    if (m_checked)
        state.SetCheck(m_checked(m_userData) != 0);
}

void CPE_StatusBarBtnImpl::Execute()
{
    if (m_execute)
        m_execute(m_userData);
}

void CPE_StatusBarBtnImpl::AttachToStatusBar(QWidget* window)
{
    auto* frame = qobject_cast<QMainWindow*>(window);
    if (!frame || m_button)
        return;
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setObjectName(QString::fromUtf8(m_name));
    button->setText(m_tooltip.isEmpty() ? QString::fromUtf8(m_name) : m_tooltip);
    button->setToolTip(m_tooltip);
    // The button is also the connection's context, so the connection ends with it if the status
    // bar is destroyed first.
    QObject::connect(button, &QToolButton::clicked, button, [this] { Execute(); });
    frame->statusBar()->addPermanentWidget(button);
    m_button = button;
}
