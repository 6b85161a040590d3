#include "platform/termination_signals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <csignal>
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
