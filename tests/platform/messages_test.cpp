/*
 * Tests window messages and timers modelled on the Win32 ones but run by Qt's event loop. A posted
 * message is queued and reaches onMessage on the UI thread later, while a sent one runs its
 * handler before the call returns, even from another thread. Timers belong either to a window,
 * under an id the caller picks, or to a thread, under an id the call returns. Since delivery needs
 * a running loop, tests wait with runUntil or drain one window with deliverPostedMessages. To show
 * that something does not happen, they wait until a second message or timer has had its turn.
 */
#include "platform/messages.h"

#include "test_app.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace qx::platform;
using qx::platform::test::ensureApp;
using qx::platform::test::runUntil;

namespace {

struct Received {
    MessageId msg;
    WParam w;
    LParam l;
    bool onMainThread;
};

// A window that records what it receives.
class RecordingWindow : public MessageWindow {
public:
    // The result depends on both parameters, so a sender can tell that they arrived and that the
    // answer came back: 20 and 3 give 20 * 2 + 3 = 43.
    LResult onMessage(MessageId msg, WParam w, LParam l) override
    {
        std::lock_guard<std::mutex> g(mutex);
        // The UI thread is taken to be the one the application object lives in.
        got.push_back(
            {msg, w, l, QThread::currentThread() == QCoreApplication::instance()->thread()});
        return static_cast<LResult>(w) * 2 + l;
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> g(mutex);
        return got.size();
    }
    std::mutex mutex;
    // Tests read this without the lock once the expected count is reached and no further message
    // is due.
    std::vector<Received> got;
};

// A widget with messages mixed in, with Q_OBJECT of its own.
class MessageWidget : public MessageWindowOf<QWidget> {
    Q_OBJECT
public:
    using MessageWindowOf<QWidget>::MessageWindowOf;
    // Returns w + 1, so a send of 9 is answered with 10.
    LResult onMessage(MessageId msg, WParam w, LParam) override
    {
        received << msg;
        return static_cast<LResult>(w) + 1;
    }
    QList<MessageId> received;
};

class MessagesTest : public ::testing::Test {
protected:
    // Messages and timers need the application object, so it has to exist before a test creates
    // its first window.
    void SetUp() override { ensureApp(); }
};

}  // namespace

TEST_F(MessagesTest, PostedMessagesArriveLaterInPostingOrder)
{
    RecordingWindow win;
    // Seven ids take turns, so delivery sorted by id, or merging of messages with the same id,
    // would break the order checked below. The negative `l` also shows that the sign survives.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(
            win.postMessage(WM_USER + static_cast<MessageId>(i % 7), static_cast<WParam>(i), -i));
    EXPECT_EQ(win.count(), 0u);  // queued, not run at once
    ASSERT_TRUE(runUntil([&] { return win.count() == 100; }));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(win.got[i].msg, WM_USER + static_cast<MessageId>(i % 7));
        EXPECT_EQ(win.got[i].w, static_cast<WParam>(i));
        EXPECT_EQ(win.got[i].l, -i);
        EXPECT_TRUE(win.got[i].onMainThread);
    }
}

TEST_F(MessagesTest, PostedFromOtherThreadsDeliveredOnTheUiThreadInOrder)
{
    RecordingWindow win;
    const int kThreads = 4, kEach = 500;
    std::vector<std::thread> posters;
    // `t` is captured by value because the loop changes it while threads are already running. The
    // other captures are references that stay valid until the joins.
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                postMessage(&win, WM_USER + 10, static_cast<WParam>(t), i);
        });
    // The joins come before the event loop runs, so posting must not wait for the UI thread;
    // otherwise this would hang. Afterwards 4 * 500 = 2000 messages are queued.
    for (auto& p : posters)
        p.join();
    ASSERT_TRUE(runUntil([&] { return win.count() == kThreads * kEach; }));
    // Starting at -1 makes 0 the first value expected from each thread. Requiring exactly the last
    // value plus one catches lost, doubled and reordered messages, while the order between threads
    // stays open.
    std::vector<LParam> last(kThreads, -1);
    for (const Received& r : win.got) {
        EXPECT_TRUE(r.onMainThread);
        EXPECT_EQ(r.l, last[r.w] + 1);  // each thread's messages in its posting order
        last[r.w] = r.l;
    }
}

TEST_F(MessagesTest, SendRunsAtOnceAndReturnsTheResult)
{
    RecordingWindow win;
    win.postMessage(WM_USER + 1, 1, 0);
    EXPECT_EQ(win.sendMessage(WM_USER + 2, 20, 3), 43);
    ASSERT_EQ(win.count(), 1u);  // the send ran before the queued post
    EXPECT_EQ(win.got[0].msg, WM_USER + 2);
    // Delivers this window's queue at once, without turning the event loop.
    deliverPostedMessages(&win);
    ASSERT_EQ(win.count(), 2u);
    EXPECT_EQ(win.got[1].msg, WM_USER + 1);
    // Without a target, a send yields 0 and a post reports false.
    EXPECT_EQ(sendMessage(nullptr, WM_USER), 0);
    EXPECT_FALSE(postMessage(nullptr, WM_USER));
}

TEST_F(MessagesTest, SendFromAnotherThreadRunsOnTheUiThread)
{
    RecordingWindow win;
    std::atomic<LResult> result {0};
    std::atomic<bool> done {false};
    // The worker's send blocks until the UI thread has run the handler. Joining here at once would
    // deadlock, so the loop runs until `done` is set and the join follows.
    std::thread worker([&] {
        result = win.sendMessage(WM_USER + 5, 100, 7);
        done = true;
    });
    ASSERT_TRUE(runUntil([&] { return done.load(); }));
    worker.join();
    // 100 * 2 + 7, computed on the UI thread and handed back to the worker.
    EXPECT_EQ(result.load(), 207);
    ASSERT_EQ(win.count(), 1u);
    EXPECT_TRUE(win.got[0].onMainThread);
}

TEST_F(MessagesTest, HandlersPerMessageAndGeneral)
{
    MessageWindow win;
    std::vector<MessageId> general;
    // The general handler answers -1, which sets it apart from the sum returned by the handler for
    // a single message.
    win.setMessageHandler([&](MessageId m, WParam, LParam) -> LResult {
        general.push_back(m);
        return -1;
    });
    win.setMessageHandler(WM_USER + 100,
        [](MessageId, WParam w, LParam l) -> LResult { return static_cast<LResult>(w) + l; });
    EXPECT_EQ(win.sendMessage(WM_USER + 100, 2, 3), 5);
    EXPECT_EQ(win.sendMessage(WM_USER + 101), -1);
    // An empty function removes the handler for this id, and the message falls back to the general
    // one.
    win.setMessageHandler(WM_USER + 100, {});
    EXPECT_EQ(win.sendMessage(WM_USER + 100), -1);
    // The first send of WM_USER + 100 is absent because its own handler took it; just the one
    // after the removal shows up.
    EXPECT_EQ(general, (std::vector<MessageId> {WM_USER + 101, WM_USER + 100}));
    MessageWindow bare;
    EXPECT_EQ(bare.sendMessage(WM_USER), 0);
}

TEST_F(MessagesTest, PointersTravelInParameters)
{
    MessageWindow win;
    QString payload = QStringLiteral("page 3");
    QString seen;
    win.setMessageHandler([&](MessageId, WParam w, LParam l) -> LResult {
        // The parameters carry an address and not the string, so the object must live until the
        // handler has run. A send guarantees that, as it returns after the handler; a post would
        // not.
        seen = *fromLParam<QString>(l);
        return static_cast<LResult>(fromWParam<QString>(w)->size());
    });
    // "page 3" has six characters, hence the result.
    EXPECT_EQ(win.sendMessage(WM_USER, toWParam(&payload), toLParam(&payload)), 6);
    EXPECT_EQ(seen, payload);
    // Full 64-bit values survive.
    RecordingWindow rec;
    // All bits set and the smallest signed value would both change if a parameter were narrowed to
    // 32 bits on the way.
    rec.postMessage(WM_USER, 0xFFFFFFFFFFFFFFFFull, INT64_MIN);
    deliverPostedMessages(&rec);
    ASSERT_EQ(rec.count(), 1u);
    EXPECT_EQ(rec.got[0].w, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(rec.got[0].l, INT64_MIN);
}

TEST_F(MessagesTest, WidgetTargets)
{
    auto* w = new MessageWidget;
    EXPECT_EQ(w->sendMessage(WM_USER + 3, 9), 10);
    w->postMessage(WM_USER + 4);
    w->postMessage(WM_USER + 5);
    // Three, because the send has already recorded WM_USER + 3 before the two posts are delivered.
    ASSERT_TRUE(runUntil([&] { return w->received.size() == 3; }));
    EXPECT_EQ(w->received, (QList<MessageId> {WM_USER + 3, WM_USER + 4, WM_USER + 5}));
    EXPECT_EQ(w->targetObject(), static_cast<QObject*>(w));
    // The meta object must be the widget's own and not that of the mixed-in base. As the class is
    // defined in this source file, its moc output is included at the end.
    EXPECT_STREQ(w->metaObject()->className(), "MessageWidget");
    // Other events still reach the widget.
    w->resize(50, 40);
    w->show();
    EXPECT_TRUE(w->isVisible());
    delete w;
}

TEST_F(MessagesTest, MessagesToADestroyedWindowAreDropped)
{
    auto* win = new RecordingWindow;
    int delivered = 0;
    win->setMessageHandler([&](MessageId, WParam, LParam) -> LResult { return ++delivered; });
    win->postMessage(WM_USER);
    delete win;
    // The sentinel's message is posted after the one to the deleted window, so once it is seen,
    // the earlier one would have had its turn.
    MessageWindow sentinel;
    bool sentinelSeen = false;
    sentinel.setMessageHandler([&](MessageId, WParam, LParam) -> LResult {
        sentinelSeen = true;
        return 0;
    });
    sentinel.postMessage(WM_USER);
    ASSERT_TRUE(runUntil([&] { return sentinelSeen; }));
    EXPECT_EQ(delivered, 0);
}

TEST_F(MessagesTest, WindowTimerCallsItsCallbackWithTheId)
{
    MessageWindow win;
    std::vector<TimerId> fired;
    ASSERT_TRUE(win.setWindowTimer(7, 1, [&](TimerId id) { fired.push_back(id); }));
    EXPECT_TRUE(win.hasWindowTimer(7));
    ASSERT_TRUE(runUntil([&] { return fired.size() >= 3; }));  // repeats
    for (TimerId id : fired)
        EXPECT_EQ(id, 7u);
    // The result tells whether a timer with that id existed, so the second kill returns false.
    EXPECT_TRUE(win.killWindowTimer(7));
    EXPECT_FALSE(win.killWindowTimer(7));
    EXPECT_FALSE(win.hasWindowTimer(7));
    const std::size_t afterKill = fired.size();
    // Another timer of the same interval fires several times; the killed one no more.
    int other = 0;
    ASSERT_TRUE(win.setWindowTimer(8, 1, [&](TimerId) { ++other; }));
    ASSERT_TRUE(runUntil([&] { return other >= 5; }));
    EXPECT_EQ(fired.size(), afterKill);
    // Id 0 and a negative interval are refused, whereas an interval of 0 is valid, as the next
    // test shows.
    EXPECT_FALSE(win.setWindowTimer(0, 10));
    EXPECT_FALSE(win.setWindowTimer(9, -1));
}

TEST_F(MessagesTest, WindowTimerWithoutCallbackSendsWmTimer)
{
    RecordingWindow win;
    // With no callback, each tick arrives as a WM_TIMER message with the timer's id in `w`.
    ASSERT_TRUE(win.setWindowTimer(42, 0));
    ASSERT_TRUE(runUntil([&] { return win.count() >= 2; }));
    win.killWindowTimer(42);
    EXPECT_EQ(win.got[0].msg, WM_TIMER);
    EXPECT_EQ(win.got[0].w, 42u);
    // WM_TIMER is 275 and so lies below WM_USER at 1024; ids counted up from WM_USER cannot
    // collide with it.
    EXPECT_EQ(WM_TIMER, 0x0113u);
    EXPECT_EQ(WM_USER, 1024u);
}

TEST_F(MessagesTest, SettingATimerAgainReplacesIt)
{
    MessageWindow win;
    int first = 0, second = 0;
    ASSERT_TRUE(win.setWindowTimer(1, 0, [&](TimerId) { ++first; }));
    // Same id as above, so this replaces the callback instead of adding a timer. The loop has not
    // run in between, which is why `first` must stay at 0.
    ASSERT_TRUE(win.setWindowTimer(1, 0, [&](TimerId) { ++second; }));
    EXPECT_EQ(win.windowTimerCount(), 1);
    ASSERT_TRUE(runUntil([&] { return second >= 3; }));
    EXPECT_EQ(first, 0);
    win.killWindowTimer(1);
}

TEST_F(MessagesTest, TimerKilledInsideItsCallbackAndWindowDeletedInside)
{
    MessageWindow win;
    int calls = 0;
    // The timer is removed while its own callback is running. The second timer, with the same
    // interval of 0, then ticks five times to give a wrongly surviving one the chance to fire
    // again.
    ASSERT_TRUE(win.setWindowTimer(3, 0, [&](TimerId id) {
        ++calls;
        win.killWindowTimer(id);
    }));
    int ticks = 0;
    ASSERT_TRUE(win.setWindowTimer(4, 0, [&](TimerId) { ++ticks; }));
    ASSERT_TRUE(runUntil([&] { return ticks >= 5; }));
    EXPECT_EQ(calls, 1);
    win.killWindowTimer(4);

    // A window destroyed from its own timer callback takes its timers with it.
    auto* doomed = new MessageWindow;
    // QPointer becomes null when the object is destroyed, so the test can wait for the deletion
    // without touching the dangling `doomed`.
    QPointer<MessageWindow> watch(doomed);
    int doomedCalls = 0;
    doomed->setWindowTimer(1, 0, [&](TimerId) {
        ++doomedCalls;
        // The window goes away beneath the timer code that is calling this lambda, so that code
        // must not use the window after the callback returns.
        delete doomed;
    });
    doomed->setWindowTimer(2, 0, [&](TimerId) { ++doomedCalls; });
    ASSERT_TRUE(runUntil([&] { return watch.isNull(); }));
    // The second timer may or may not have fired before the deletion, so the count is noted here
    // rather than assumed to be 1.
    const int atDeath = doomedCalls;
    int sentinel = 0;
    MessageWindow other;
    other.setWindowTimer(1, 0, [&](TimerId) { ++sentinel; });
    ASSERT_TRUE(runUntil([&] { return sentinel >= 5; }));
    EXPECT_EQ(doomedCalls, atDeath);
}

TEST_F(MessagesTest, ThreadTimersTable)
{
    // Counts are compared with this starting value, so timers already set on the thread do not
    // disturb the test.
    const int before = threadTimerCount();
    std::vector<TimerId> firedA, firedB;
    // The call picks the id itself. It is never 0 for a timer that was set, as 0 stands for
    // failure.
    const TimerId a = setThreadTimer(0, [&](TimerId id) { firedA.push_back(id); });
    const TimerId b = setThreadTimer(1, [&](TimerId id) { firedB.push_back(id); });
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(threadTimerCount(), before + 2);
    EXPECT_TRUE(hasThreadTimer(a));
    ASSERT_TRUE(runUntil([&] { return firedA.size() >= 3 && firedB.size() >= 3; }));
    for (TimerId id : firedA)
        EXPECT_EQ(id, a);
    for (TimerId id : firedB)
        EXPECT_EQ(id, b);
    EXPECT_TRUE(killThreadTimer(a));
    EXPECT_FALSE(killThreadTimer(a));
    EXPECT_FALSE(hasThreadTimer(a));
    EXPECT_EQ(threadTimerCount(), before + 1);
    const std::size_t aAfterKill = firedA.size();
    const std::size_t bNow = firedB.size();
    // Five more ticks of `b` show that killing `a` left its neighbour running, and give `a` time
    // to fire if it were still alive.
    ASSERT_TRUE(runUntil([&] { return firedB.size() >= bNow + 5; }));
    EXPECT_EQ(firedA.size(), aAfterKill);
    EXPECT_TRUE(killThreadTimer(b));
    EXPECT_EQ(threadTimerCount(), before);
    // A missing callback or a negative interval sets no timer and returns 0, which is in turn no
    // id that can be killed.
    EXPECT_EQ(setThreadTimer(10, {}), 0u);
    EXPECT_EQ(setThreadTimer(-1, [](TimerId) {}), 0u);
    EXPECT_FALSE(killThreadTimer(0));
}

TEST_F(MessagesTest, ThreadTimerKilledInItsCallback)
{
    int calls = 0;
    // The callback receives its own id and can end its timer without capturing the value that
    // setThreadTimer returns.
    const TimerId id = setThreadTimer(0, [&](TimerId self) {
        ++calls;
        killThreadTimer(self);
    });
    ASSERT_NE(id, 0u);
    int ticks = 0;
    const TimerId tick = setThreadTimer(0, [&](TimerId) { ++ticks; });
    ASSERT_TRUE(runUntil([&] { return ticks >= 5; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(hasThreadTimer(id));
    // The callback refers to the local `ticks`, so the timer has to be gone before this function
    // returns.
    killThreadTimer(tick);
}

TEST_F(MessagesTest, ThreadTimerRunsOnTheThreadThatSetIt)
{
    QThread worker;
    worker.start();
    // These are atomic because the worker writes them while the UI thread reads them.
    std::atomic<TimerId> id {0};
    std::atomic<int> calls {0};
    std::atomic<bool> onWorker {true};
    QObject context;
    context.moveToThread(&worker);
    // `context` lives in the worker, so the call is queued there and setThreadTimer runs on that
    // thread. The timer cannot fire before the lambda has returned to the worker's loop, so `id`
    // is set by the first call.
    QMetaObject::invokeMethod(&context, [&] {
        id = setThreadTimer(0, [&](TimerId) {
            if (QThread::currentThread() != &worker)
                onWorker = false;
            ++calls;
        });
    });
    ASSERT_TRUE(runUntil([&] { return calls.load() >= 3; }));
    EXPECT_TRUE(onWorker.load());
    // Killed from the UI thread: no more calls once the worker has processed the kill.
    EXPECT_TRUE(killThreadTimer(id.load()));
    std::atomic<bool> flushed {false};
    // Queued to the worker after the kill, so `flushed` becoming true means that the worker has
    // got past it.
    QMetaObject::invokeMethod(&context, [&] { flushed = true; });
    ASSERT_TRUE(runUntil([&] { return flushed.load(); }));
    const int afterKill = calls.load();
    std::atomic<int> rounds {0};
    for (int i = 0; i < 3; ++i) {
        // Each call waits until the worker has run the lambda, giving a surviving timer with
        // interval 0 three rounds in which to fire. This connection type would deadlock if used
        // from the worker itself.
        QMetaObject::invokeMethod(
            &context, [&] { ++rounds; }, Qt::BlockingQueuedConnection);
    }
    EXPECT_EQ(calls.load(), afterKill);
    worker.quit();
    // A QThread must not be destroyed while it is running, and the lambdas refer to locals of this
    // function, so the thread has to finish first.
    worker.wait();
}

#include "messages_test.moc"
