#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qx::platform;

// A signal only marks the end: the handler runs from the event loop, never in between the
// work of the moment (a save that pumps no events finishes first).
TEST(TerminationSignals, EachSignalReachesTheHandlerThroughTheEventLoopOnly)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> own;
    if (!QCoreApplication::instance())
        own = std::make_unique<QCoreApplication>(argc, argv);
    QObject context;
    std::vector<int> taken;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        catchTerminationSignals(&context, [&](int s) { taken.push_back(s); });
        taken.clear();
        ASSERT_EQ(::raise(signal), 0);
        // The process lives on and nothing ran yet.
        EXPECT_TRUE(taken.empty());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        EXPECT_EQ(taken, std::vector<int> {signal});
    }
    releaseTerminationSignals();
}

// A program that does not reach its event loop (a call that does not return) still ends on the
// first SIGTERM once its grace time ran out, with the signal's own end.
TEST(TerminationSignals, StuckProgramEndsAfterItsGraceTime)
{
    int ready[2], never[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(never), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        std::unique_ptr<QCoreApplication> own;
        if (!QCoreApplication::instance())
            own = std::make_unique<QCoreApplication>(argc, argv);
        QObject context;
        catchTerminationSignals(
            &context, [](int) {}, 1);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
        char c = 0;
        [[maybe_unused]] const ssize_t got = ::read(never[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    for (int fd : {ready[0], ready[1], never[0], never[1]})
        ::close(fd);
}
