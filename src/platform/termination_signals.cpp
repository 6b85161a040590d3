/*
 * Carries termination signals from the signal handler to a callback in the event loop. The handler
 * writes the signal number to a pipe, and a socket notifier reads it and calls the callback. A
 * detached thread, started on the first request with a grace time, is woken by a semaphore and
 * ends the process if that time runs out.
 */
#include "platform/termination_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace qx::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_pending {false};
QSocketNotifier* g_notifier = nullptr;
std::atomic<int> g_graceSeconds {0};
std::atomic<int> g_taken {0};
sem_t g_wake;
bool g_watching = false;

void onSignal(int signal)
{
    const int saved = errno;
    // The raised signal is blocked while its own handler runs, so it takes effect on return.
    if (g_pending.exchange(true)) {
        // Asked twice: the default action, now.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    // The pipe is non-blocking, so a full pipe cannot hang the handler.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    // Stored before the semaphore is posted, so the watcher finds the number when it wakes.
    g_taken = signal;
    if (g_watching)
        ::sem_post(&g_wake);
    errno = saved;
}

// Ends the process with the signal's default action once the grace time after a signal ran out.
void watch()
{
    for (;;) {
        while (::sem_wait(&g_wake) != 0) {}
        const int grace = g_graceSeconds;
        if (grace <= 0)
            continue;
        timespec until {};
        ::clock_gettime(CLOCK_MONOTONIC, &until);
        // An absolute deadline keeps interrupted sleeps from lengthening the wait.
        until.tv_sec += grace;
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
        const int signal = g_taken;
        // Read again after the sleep: releaseTerminationSignals zeroes both values, which calls
        // off the kill.
        if (g_graceSeconds > 0 && signal > 0) {
            ::signal(signal, SIG_DFL);
            ::kill(::getpid(), signal);
        }
    }
}

}  // namespace

void catchTerminationSignals(
    QObject* context, std::function<void(int signal)> handler, int graceSeconds)
{
    releaseTerminationSignals();
    if (graceSeconds > 0 && !g_watching && ::sem_init(&g_wake, 0, 0) == 0) {
        g_watching = true;
        std::thread(watch).detach();
    }
    g_graceSeconds = graceSeconds;
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(
        g_notifier, &QSocketNotifier::activated, g_notifier, [handler = std::move(handler)] {
            unsigned char number = 0;
            while (::read(g_pipe[0], &number, 1) == 1)
                handler(number);
        });
    QObject::connect(g_notifier, &QObject::destroyed, [] {
        g_notifier = nullptr;
        for (int signal : kSignals)
            ::signal(signal, SIG_DFL);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, once the pipe and notifier are ready for a signal.
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

void releaseTerminationSignals()
{
    for (int signal : kSignals)
        ::signal(signal, SIG_DFL);
    delete g_notifier;
    g_notifier = nullptr;
    g_pending = false;
    g_graceSeconds = 0;
    g_taken = 0;
}

}  // namespace qx::platform
