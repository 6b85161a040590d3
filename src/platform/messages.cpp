/*
 * Runs numbered messages and timers on top of the Qt event loop. A posted message travels as a
 * MessageEvent through the target's event() and dispatchMessageEvent() to onMessage(), which picks
 * the handler; a sent one reaches onMessage() directly or through a blocking call into the
 * target's thread. Window timers belong to their target and are used without a lock on its thread,
 * while thread timers share one global table under a mutex. Handlers and timer callbacks are
 * copied before they run, so they may replace or remove themselves.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <map>
#include <mutex>
#include <unordered_map>

namespace qx::platform {

QEvent::Type MessageEvent::eventType()
{
    // The static is initialised once even when several threads post their first message together,
    // so all of them use the same number.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {
// Stops and deletes a timer safely, also from inside its own timeout signal or another thread.
void disposeTimer(QTimer* t)
{
    if (!t)
        return;
    QObject::disconnect(
        t, nullptr, nullptr, nullptr);  // thread-safe: no more callbacks from now on
    // A QTimer may be stopped only from its own thread. Elsewhere the stop is queued to that
    // thread, with the timer as context, so it is discarded if the timer is gone by then.
    if (t->thread() == QThread::currentThread()) {
        t->stop();
        t->deleteLater();
    } else {
        QMetaObject::invokeMethod(
            t,
            [t] {
                t->stop();
                t->deleteLater();
            },
            Qt::QueuedConnection);
    }
}
}  // namespace

// The mutex covers `general` and `perMessage` only; `timers` relies on being used from a single
// thread.
struct MessageTarget::Impl {
    std::mutex mutex;  // handlers (posting threads may register too)
    Handler general;
    std::unordered_map<MessageId, Handler> perMessage;

    struct Timer {
        QTimer* timer = nullptr;  // owned
        TimerCallback callback;
    };
    std::map<TimerId, Timer> timers;  // target's thread only

    ~Impl()
    {
        // deleteLater, not delete: the window may be destroyed from inside one of its timer callbacks.
        for (auto& [id, t] : timers)
            disposeTimer(t.timer);
    }
};

MessageTarget::MessageTarget(QObject* self)
    : self_(self)
    , d(std::make_unique<Impl>())
{}

MessageTarget::~MessageTarget() = default;

LResult MessageTarget::onMessage(MessageId msg, WParam w, LParam l)
{
    // Copied under the lock and called after it is released: a handler may register handlers or
    // send further messages, which would deadlock on this non-recursive mutex. One that is
    // replaced meanwhile finishes on its copy.
    Handler h;
    {
        std::lock_guard<std::mutex> g(d->mutex);
        auto it = d->perMessage.find(msg);
        if (it != d->perMessage.end())
            h = it->second;
        else
            h = d->general;
    }
    return h ? h(msg, w, l) : 0;
}

void MessageTarget::setMessageHandler(Handler h)
{
    std::lock_guard<std::mutex> g(d->mutex);
    d->general = std::move(h);
}

void MessageTarget::setMessageHandler(MessageId msg, Handler h)
{
    std::lock_guard<std::mutex> g(d->mutex);
    if (h)
        d->perMessage[msg] = std::move(h);
    else
        d->perMessage.erase(msg);
}

bool MessageTarget::postMessage(MessageId msg, WParam w, LParam l)
{
    if (!self_)
        return false;
    // Qt owns the event from here and deletes it after delivery, so it must come from the heap.
    QCoreApplication::postEvent(self_, new MessageEvent(msg, w, l));
    return true;
}

LResult MessageTarget::sendMessage(MessageId msg, WParam w, LParam l)
{
    if (!self_)
        return 0;
    // A blocking queued call to the own thread would deadlock. The direct call also means that
    // such a message overtakes those already posted.
    if (self_->thread() == QThread::currentThread())
        return onMessage(msg, w, l);
    LResult result = 0;
    // Capturing locals by reference works because the caller waits here until the call has run.
    // The target's thread must be running its event loop and must not itself be waiting for the
    // caller.
    QMetaObject::invokeMethod(
        self_, [&] { result = onMessage(msg, w, l); }, Qt::BlockingQueuedConnection);
    return result;
}

bool MessageTarget::dispatchMessageEvent(QEvent* e)
{
    if (e->type() != MessageEvent::eventType())
        return false;
    auto* m = static_cast<MessageEvent*>(e);
    // The result is dropped, as the poster did not wait for it.
    onMessage(m->message(), m->wParam(), m->lParam());
    return true;
}

bool MessageTarget::setWindowTimer(TimerId id, int intervalMs, TimerCallback callback)
{
    if (id == 0 || intervalMs < 0 || !self_)
        return false;
    auto it = d->timers.find(id);
    // An id already in use keeps its QTimer and its connection; only the callback and interval
    // below change, and start() begins the interval anew.
    if (it == d->timers.end()) {
        auto* t = new QTimer;
        if (t->thread() != self_->thread())
            t->moveToThread(self_->thread());
        QObject::connect(t, &QTimer::timeout, t, [this, id] {
            // Looked up by id on each tick, because map entries can go between ticks. After the
            // callback returns, `found` may be invalid and is not used again.
            auto found = d->timers.find(id);
            if (found == d->timers.end())
                return;
            const TimerCallback cb =
                found->second.callback;  // the callback may kill or reset the timer
            if (cb)
                cb(id);
            else
                onMessage(WM_TIMER, id, 0);
        });
        it = d->timers.emplace(id, Impl::Timer {t, {}}).first;
    }
    it->second.callback = std::move(callback);
    it->second.timer->start(intervalMs);
    return true;
}

bool MessageTarget::killWindowTimer(TimerId id)
{
    auto it = d->timers.find(id);
    if (it == d->timers.end())
        return false;
    QTimer* t = it->second.timer;
    // The entry goes first, so hasWindowTimer() is false at once although the QTimer itself is
    // deleted later.
    d->timers.erase(it);
    disposeTimer(t);
    return true;
}

bool MessageTarget::hasWindowTimer(TimerId id) const
{
    return d->timers.count(id) != 0;
}

int MessageTarget::windowTimerCount() const
{
    return static_cast<int>(d->timers.size());
}

// QObject is the first base: it exists before MessageTarget stores the pointer and is destroyed
// after the timers have been disposed of.
MessageWindow::MessageWindow(QObject* parent)
    : QObject(parent)
    , MessageTarget(this)
{}

MessageWindow::~MessageWindow() = default;

bool MessageWindow::event(QEvent* e)
{
    if (dispatchMessageEvent(e))
        return true;
    return QObject::event(e);
}

bool postMessage(MessageTarget* target, MessageId msg, WParam w, LParam l)
{
    return target ? target->postMessage(msg, w, l) : false;
}

LResult sendMessage(MessageTarget* target, MessageId msg, WParam w, LParam l)
{
    return target ? target->sendMessage(msg, w, l) : 0;
}

void deliverPostedMessages(MessageTarget* target)
{
    // Only MessageEvents are delivered. A sendMessage() waiting in another thread arrives as a
    // different event type and stays queued. The target must live in the calling thread.
    QCoreApplication::sendPostedEvents(
        target ? target->targetObject() : nullptr, MessageEvent::eventType());
}

// ---------------------------------------------------------------------------------------------
// Thread timers.

namespace {
struct ThreadTimer {
    QTimer* timer = nullptr;
    MessageTarget::TimerCallback callback;
};
std::mutex g_threadTimerMutex;
std::map<TimerId, ThreadTimer> g_threadTimers;
TimerId g_nextThreadTimerId = 1;
}  // namespace

TimerId setThreadTimer(int intervalMs, MessageTarget::TimerCallback callback)
{
    if (intervalMs < 0 || !callback)
        return 0;
    auto* t = new QTimer;
    TimerId id;
    {
        std::lock_guard<std::mutex> g(g_threadTimerMutex);
        // Skips 0, which means failure to callers, and ids still in use should the counter ever
        // wrap around.
        while (g_nextThreadTimerId == 0 || g_threadTimers.count(g_nextThreadTimerId))
            ++g_nextThreadTimerId;
        id = g_nextThreadTimerId++;
        g_threadTimers.emplace(id, ThreadTimer {t, std::move(callback)});
    }
    QObject::connect(t, &QTimer::timeout, t, [id] {
        MessageTarget::TimerCallback cb;
        {
            std::lock_guard<std::mutex> g(g_threadTimerMutex);
            auto it = g_threadTimers.find(id);
            if (it == g_threadTimers.end())
                return;
            // The callback runs outside the lock so that it can set or kill thread timers, which
            // take the same mutex.
            cb = it->second.callback;
        }
        cb(id);
    });
    t->start(intervalMs);
    return id;
}

bool killThreadTimer(TimerId id)
{
    QTimer* t = nullptr;
    {
        std::lock_guard<std::mutex> g(g_threadTimerMutex);
        auto it = g_threadTimers.find(id);
        if (it == g_threadTimers.end())
            return false;
        t = it->second.timer;
        // Removing the entry under the lock lets just one of several concurrent callers get the
        // pointer, so the timer is disposed of once.
        g_threadTimers.erase(it);
    }
    disposeTimer(t);
    return true;
}

bool hasThreadTimer(TimerId id)
{
    std::lock_guard<std::mutex> g(g_threadTimerMutex);
    return g_threadTimers.count(id) != 0;
}

int threadTimerCount()
{
    std::lock_guard<std::mutex> g(g_threadTimerMutex);
    return static_cast<int>(g_threadTimers.size());
}

}  // namespace qx::platform
