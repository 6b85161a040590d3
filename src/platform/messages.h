// Window messages and timers, in place of PostMessage/SendMessage/SetTimer.
//
// A message target (a "window") receives numbered messages with two 64-bit parameters. Posted
// messages are queued as custom QEvents to the target's QObject and delivered by the event loop
// of the target's thread (the UI thread for windows), in posting order. Sent messages run at
// once in the caller when it is the target's thread, and otherwise wait until the target's
// thread has run them; both return the handler's result.
//
// Three ways to be a target:
//   - MessageWindow: a plain QObject target (handler callbacks, or derive and override onMessage);
//   - MessageWindowOf<QWidget/QMainWindow/QDialog/...>: a Qt class with messages mixed in
//     (derive from it and override onMessage; Q_OBJECT in the derived class works as usual);
//   - any QObject-based class deriving from MessageTarget that forwards its event() to
//     dispatchMessageEvent() first.
//
// Timers with a window (SetTimer(hwnd, id, ms, proc); named setWindowTimer/killWindowTimer so they
// do not clash with QObject::startTimer/killTimer): repeat every interval on the window's
// thread until killed; with a callback they call it with the id, without one they deliver
// WM_TIMER (wparam = id) to onMessage. Setting an existing id again restarts it with the new
// interval and callback. A window's timers die with it.
// Thread timers (SetTimer(NULL, 0, ms, proc)): no window; one process-wide table maps each timer
// id to its callback; setThreadTimer returns a new id (never 0), killThreadTimer removes it. The
// timer runs on the event loop of the thread that set it.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace qx::platform {

static_assert(sizeof(void*) == 8, "64-bit message parameters expected");

using WParam = std::uint64_t;
using LParam = std::int64_t;
using LResult = std::int64_t;
using MessageId = std::uint32_t;
using TimerId = std::uint64_t;

inline constexpr MessageId WM_TIMER = 0x0113;
inline constexpr MessageId WM_USER = 1024;
inline constexpr MessageId WM_APP = 0x8000;

// Pointers through message parameters.
template <class T> inline LParam toLParam(T* p)
{
    return static_cast<LParam>(reinterpret_cast<std::intptr_t>(p));
}
template <class T> inline WParam toWParam(T* p)
{
    return static_cast<WParam>(reinterpret_cast<std::uintptr_t>(p));
}
template <class T> inline T* fromLParam(LParam l)
{
    return reinterpret_cast<T*>(static_cast<std::intptr_t>(l));
}
template <class T> inline T* fromWParam(WParam w)
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(w));
}

// The QEvent carrying a posted message.
class MessageEvent : public QEvent {
public:
    MessageEvent(MessageId msg, WParam w, LParam l)
        : QEvent(eventType())
        , msg_(msg)
        , w_(w)
        , l_(l)
    {}
    static QEvent::Type eventType();  // registered once
    MessageId message() const { return msg_; }
    WParam wParam() const { return w_; }
    LParam lParam() const { return l_; }

private:
    MessageId msg_;
    WParam w_;
    LParam l_;
};

class MessageTarget {
public:
    // A message handler returns the message's result (see onMessage for which one runs).
    using Handler = std::function<LResult(MessageId msg, WParam w, LParam l)>;
    using TimerCallback = std::function<void(TimerId id)>;

    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    // Called for every delivered (posted, sent or WM_TIMER) message. The default runs the handler
    // registered for this message number, else the general handler, else returns 0.
    virtual LResult onMessage(MessageId msg, WParam w, LParam l);

    void setMessageHandler(Handler h);                 // general handler
    void setMessageHandler(MessageId msg, Handler h);  // for one message number (empty h removes)

    // Queues the message (thread-safe, any thread). False when there is no target object.
    bool postMessage(MessageId msg, WParam w = 0, LParam l = 0);
    // Runs the message now (target's thread) or waits for the target's thread to run it.
    LResult sendMessage(MessageId msg, WParam w = 0, LParam l = 0);

    // Timers of this window (SetTimer/KillTimer with a window); call from the target's thread. Interval in milliseconds (0 allowed:
    // fires whenever the event loop is idle). False for id 0 or a negative interval.
    bool setWindowTimer(TimerId id, int intervalMs, TimerCallback callback = {});
    bool killWindowTimer(TimerId id);  // false when no such timer
    bool hasWindowTimer(TimerId id) const;
    int windowTimerCount() const;

    QObject* targetObject() const { return self_; }

protected:
    explicit MessageTarget(QObject* self);
    // Handles a MessageEvent (returns true); false for any other event.
    bool dispatchMessageEvent(QEvent* e);

private:
    struct Impl;
    QObject* self_;
    std::unique_ptr<Impl> d;
};

// A plain QObject message target.
class MessageWindow : public QObject, public MessageTarget {
    Q_OBJECT
public:
    explicit MessageWindow(QObject* parent = nullptr);
    ~MessageWindow() override;

protected:
    bool event(QEvent* e) override;
};

// Messages mixed into a Qt class: `class Frame : public MessageWindowOf<QMainWindow> { Q_OBJECT ... };`
template <class QtBase> class MessageWindowOf : public QtBase, public MessageTarget {
public:
    // Takes the Qt base's constructor arguments. Constrained so that the class does not look
    // copyable or movable to type traits (QMetaType checks them for Q_OBJECT classes).
    template <class... Args>
    requires std::is_constructible_v<QtBase, Args&&...>
    explicit MessageWindowOf(Args&&... args)
        : QtBase(std::forward<Args>(args)...)
        , MessageTarget(static_cast<QObject*>(this))
    {}

protected:
    bool event(QEvent* e) override
    {
        if (dispatchMessageEvent(e))
            return true;
        return QtBase::event(e);
    }
};

// Free functions in the style of the Windows calls; a null target posts nothing / returns 0.
bool postMessage(MessageTarget* target, MessageId msg, WParam w = 0, LParam l = 0);
LResult sendMessage(MessageTarget* target, MessageId msg, WParam w = 0, LParam l = 0);

// Delivers the messages already posted (to `target`, or to all targets of this thread when
// null) now, without running other events. For tests and modal loops.
void deliverPostedMessages(MessageTarget* target = nullptr);

// Thread timers: the process-wide table from timer id to callback.
TimerId setThreadTimer(int intervalMs, MessageTarget::TimerCallback callback);  // 0 on failure
bool killThreadTimer(TimerId id);  // false when unknown
bool hasThreadTimer(TimerId id);
int threadTimerCount();

}  // namespace qx::platform
