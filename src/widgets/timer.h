// Periodic timers for widgets and other objects without a window of their own: each handler
// owns at most one timer on the platform's thread timers, and one process-wide table maps the
// running timer ids back to their timers so that ticks find their handler.
#pragma once

#include <cstdint>

#include "platform/messages.h"

class IPDE_PlatformHandler;
class CPWL_Timer;

class CPWL_TimerHandler {
public:
    CPWL_TimerHandler();
    virtual ~CPWL_TimerHandler();
    CPWL_TimerHandler(const CPWL_TimerHandler&) = delete;
    CPWL_TimerHandler& operator=(const CPWL_TimerHandler&) = delete;

    // Called on every tick of the handler's timer.
    virtual void TimerProc() {}
    virtual IPDE_PlatformHandler* GetSystemHandler() const = 0;

    // (Re)starts the handler's one timer; the new id, 0 when the platform refuses.
    qx::platform::TimerId BeginTimer(std::int32_t elapseMs);
    // Stops it; the timer object stays for the next BeginTimer.
    void EndTimer();
    // The running timer's id, 0 while stopped.
    qx::platform::TimerId GetTimerID() const;

private:
    CPWL_Timer* m_pTimer = nullptr;  // owned
};

class CPWL_Timer {
public:
    // The platform handler is not kept; ticks come from the platform's thread timers.
    CPWL_Timer(CPWL_TimerHandler* attached, IPDE_PlatformHandler* systemHandler);
    virtual ~CPWL_Timer();
    CPWL_Timer(const CPWL_Timer&) = delete;
    CPWL_Timer& operator=(const CPWL_Timer&) = delete;

    qx::platform::TimerId Start(std::int32_t elapseMs);
    void Stop();
    qx::platform::TimerId GetTimerID() const { return m_nTimerID; }

    // The one callback of every widget timer: a tick for an id not in the table is dropped.
    static void TimerCallback(qx::platform::TimerId id);
    // Running timers (entries of the table).
    static int RunningTimerCount();

private:
    qx::platform::TimerId m_nTimerID = 0;
    CPWL_TimerHandler* m_pAttached;
};
