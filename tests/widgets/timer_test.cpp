/*
 * Checks that a handler's timer can be started, restarted, stopped and deleted without a stray
 * tick reaching it. Ticks are mostly delivered by calling CPWL_Timer::TimerCallback with an id,
 * which needs no waiting; two tests also run the event loop. The tests look at both the table of
 * running timers and the platform's own timers, since the two have to agree after each change.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "pdfcore/context.h"
#include "platform/messages.h"
#include "qx_test_app.h"
#include "widget_fixture.h"
#include "widgets/timer.h"

using qx::widgets::test::runUntil;

namespace {

class CountingHandler : public CPWL_TimerHandler {
public:
    // A counter passed in must outlive the handler; it lets a test read the ticks after the
    // handler is deleted.
    explicit CountingHandler(int* counter = nullptr)
        : counter_(counter ? counter : &own_)
    {}
    void TimerProc() override { ++*counter_; }
    IPDE_PlatformHandler* GetSystemHandler() const override { return nullptr; }
    int ticks() const { return *counter_; }

private:
    int own_ = 0;
    // May point at own_ inside the same object, so a copied handler would count into the original.
    int* counter_;
};

// Raises the core's error on every tick.
class FailingHandler : public CPWL_TimerHandler {
public:
    int ticks = 0;
    void TimerProc() override
    {
        // Counted before the throw, so the failing tick shows up in the total.
        ++ticks;
        throw qx::pdfcore::PdfError(qx::pdfcore::Status::Damaged, std::string("damaged page"));
    }
    IPDE_PlatformHandler* GetSystemHandler() const override { return nullptr; }
};

}  // namespace

TEST(WidgetTimer, ACoreErrorEndsTheTickAndStopsTheTimer)
{
    qx::test::ensureApp();
    // Counts are compared with this starting value, as the table is shared by all handlers.
    const int running = CPWL_Timer::RunningTimerCount();
    FailingHandler h;
    const auto id = h.BeginTimer(1000);
    ASSERT_NE(id, 0u);
    // The exception must stay inside the callback; the timer is ended there as well, and so the
    // second call below finds nothing to run.
    EXPECT_NO_THROW(CPWL_Timer::TimerCallback(id));
    EXPECT_EQ(h.ticks, 1);
    EXPECT_EQ(CPWL_Timer::RunningTimerCount(), running) << "stopped";
    EXPECT_FALSE(qx::platform::hasThreadTimer(id));
    CPWL_Timer::TimerCallback(id);
    EXPECT_EQ(h.ticks, 1);
}

TEST(WidgetTimer, EndBeforeBeginAndRestart)
{
    qx::test::ensureApp();
    const int running = CPWL_Timer::RunningTimerCount();
    const int platform = qx::platform::threadTimerCount();
    CountingHandler h;
    h.EndTimer();  // nothing to stop
    EXPECT_EQ(h.GetTimerID(), 0u);
    EXPECT_EQ(CPWL_Timer::RunningTimerCount(), running);

    const auto first = h.BeginTimer(50);
    ASSERT_NE(first, 0u);
    const auto second = h.BeginTimer(50);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);  // a new id for the restart
    EXPECT_EQ(h.GetTimerID(), second);
    // The restart replaces the first timer, so one is added to the count and not two.
    EXPECT_EQ(CPWL_Timer::RunningTimerCount(), running + 1);
    EXPECT_EQ(qx::platform::threadTimerCount(), platform + 1);
    EXPECT_FALSE(qx::platform::hasThreadTimer(first));

    // A tick of the first id finds no table entry and is dropped.
    CPWL_Timer::TimerCallback(first);
    EXPECT_EQ(h.ticks(), 0);
    CPWL_Timer::TimerCallback(second);
    EXPECT_EQ(h.ticks(), 1);

    h.EndTimer();
    EXPECT_EQ(h.GetTimerID(), 0u);
    EXPECT_EQ(CPWL_Timer::RunningTimerCount(), running);
    CPWL_Timer::TimerCallback(second);  // stopped: dropped
    EXPECT_EQ(h.ticks(), 1);
}

TEST(WidgetTimer, TicksReachTheirOwnHandlerOnly)
{
    qx::test::ensureApp();
    CountingHandler a, b;
    const auto idA = a.BeginTimer(1);
    const auto idB = b.BeginTimer(1);
    CPWL_Timer::TimerCallback(idA);
    EXPECT_EQ(a.ticks(), 1);
    EXPECT_EQ(b.ticks(), 0);

    // Through the event loop both run, each on its own count.
    ASSERT_TRUE(runUntil([&] { return a.ticks() >= 3 && b.ticks() >= 2; }));
    const int beforeA = a.ticks();
    a.EndTimer();
    CPWL_Timer::TimerCallback(idA);
    EXPECT_EQ(a.ticks(), beforeA);
    CPWL_Timer::TimerCallback(idB);
    // At least 2 ticks from the loop plus the direct call make 3.
    EXPECT_GE(b.ticks(), 3);
}

TEST(WidgetTimer, DeletedHandlerStopsAtOnce)
{
    qx::test::ensureApp();
    const int running = CPWL_Timer::RunningTimerCount();
    int ticks = 0;
    auto* h = new CountingHandler(&ticks);
    const auto id = h->BeginTimer(1);
    ASSERT_TRUE(runUntil([&] { return ticks >= 1; }));
    // No EndTimer comes first: destroying the handler has to stop the timer itself.
    delete h;
    EXPECT_FALSE(qx::platform::hasThreadTimer(id));
    EXPECT_EQ(CPWL_Timer::RunningTimerCount(), running);
    const int after = ticks;
    CPWL_Timer::TimerCallback(id);  // a tick already on its way is dropped
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, after);
}
