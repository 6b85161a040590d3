/*
 * Runs at most one platform timer per CPWL_Timer and finds the object again on a tick through a
 * table keyed by timer id. BeginTimer creates the timer object on first use, and Start enters it
 * in the table; Stop and the destructor take it out, so the table holds no deleted timer.
 */
#include "widgets/timer.h"

#include "pdfcore/boundary.h"

#include <map>

namespace {

// Timer id -> timer, for every running timer. UI thread only.
std::map<qx::platform::TimerId, CPWL_Timer*>& timerTable()
{
    static std::map<qx::platform::TimerId, CPWL_Timer*> table;
    return table;
}

}  // namespace

CPWL_Timer::CPWL_Timer(CPWL_TimerHandler* attached, IPDE_PlatformHandler* systemHandler)
    : m_pAttached(attached)
{
    (void)systemHandler;
}

CPWL_Timer::~CPWL_Timer()
{
    Stop();
}

qx::platform::TimerId CPWL_Timer::Start(std::int32_t elapseMs)
{
    // Ends the previous run first; otherwise its id would be overwritten and could no longer be
    // killed.
    Stop();
    m_nTimerID = qx::platform::setThreadTimer(
        elapseMs, [](qx::platform::TimerId id) { CPWL_Timer::TimerCallback(id); });
    if (m_nTimerID != 0)
        timerTable()[m_nTimerID] = this;
    return m_nTimerID;
}

void CPWL_Timer::Stop()
{
    if (m_nTimerID == 0)
        return;
    qx::platform::killThreadTimer(m_nTimerID);
    timerTable().erase(m_nTimerID);
    m_nTimerID = 0;
}

void CPWL_Timer::TimerCallback(qx::platform::TimerId id)
{
    const auto it = timerTable().find(id);
    if (it == timerTable().end())
        return;
    CPWL_TimerHandler* handler = it->second->m_pAttached;
    if (!handler)
        return;
    // A core error ends the tick there and stops the timer, which would fail on every tick.
    if (!qx::pdfcore::coreRun([handler] { handler->TimerProc(); })) {
        // Looked up again because TimerProc may have stopped, restarted or deleted the timer,
        // which leaves the earlier iterator unusable.
        const auto still = timerTable().find(id);
        if (still != timerTable().end())
            still->second->Stop();
    }
}

int CPWL_Timer::RunningTimerCount()
{
    return int(timerTable().size());
}

CPWL_TimerHandler::CPWL_TimerHandler() = default;

CPWL_TimerHandler::~CPWL_TimerHandler()
{
    // Deleting the timer also stops it, so no later tick can reach this handler.
    delete m_pTimer;
}

qx::platform::TimerId CPWL_TimerHandler::BeginTimer(std::int32_t elapseMs)
{
    if (!m_pTimer)
        m_pTimer = new CPWL_Timer(this, GetSystemHandler());
    return m_pTimer->Start(elapseMs);
}

void CPWL_TimerHandler::EndTimer()
{
    if (m_pTimer)
        m_pTimer->Stop();
}

qx::platform::TimerId CPWL_TimerHandler::GetTimerID() const
{
    return m_pTimer ? m_pTimer->GetTimerID() : 0;
}
