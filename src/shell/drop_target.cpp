/*
 * Watches one window through an event filter and turns Qt drag and drop events into messages for a
 * MessageTarget. Each event's position and data go into a CFX_OleDropInfo, and the effect the
 * target answers is translated back into a Qt action that accepts or refuses the event. Register
 * must come first; until then, and after Revoke, events take their normal course. The derived
 * class can send the messages to a separate target and adds a tab message when the drag leaves.
 */
#include "shell/drop_target.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

using namespace qx::shell;
using qx::platform::MessageTarget;
using qx::platform::toWParam;

namespace {

// Builds the Windows MK_ bit mask: the left button with Shift and Ctrl held gives MK_LBUTTON |
// MK_SHIFT | MK_CONTROL.
unsigned keyStateOf(const QDropEvent* e)
{
    unsigned state = 0;
    const Qt::MouseButtons b = e->buttons();
    const Qt::KeyboardModifiers m = e->modifiers();
    if (b & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (b & Qt::RightButton)
        state |= MK_RBUTTON;
    if (b & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (m & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (m & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (m & Qt::AltModifier)
        state |= MK_ALT;
    return state;
}

// The one action an answered effect stands for, preferring copy, then move, then link.
Qt::DropAction actionOf(std::int64_t effect)
{
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// The data object is borrowed from the event and the point is in the window's own coordinates. Key
// state and drop effects are left for the caller to fill in.
CFX_OleDropInfo infoAt(const QDropEvent* e)
{
    CFX_OleDropInfo info;
    info.dataObject = e->mimeData();
    const QPoint pt = e->position().toPoint();
    info.x = pt.x();
    info.y = pt.y();
    return info;
}

// Answers a drag with an effect: accepted with its action, or refused.
void answer(QDropEvent* e, std::int64_t effect)
{
    const Qt::DropAction action = actionOf(effect);
    if (action == Qt::IgnoreAction) {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
        return;
    }
    e->setDropAction(action);
    e->accept();
}

}  // namespace

CFX_OleDropTargetEx::CFX_OleDropTargetEx(QObject* parent)
    : QObject(parent)
    , m_isView([](const QWidget* w) { return w->inherits("CPE_View"); })
{}

CFX_OleDropTargetEx::~CFX_OleDropTargetEx()
{
    Revoke();
}

// One object serves one window: a second call fails until Revoke has cleared the first.
bool CFX_OleDropTargetEx::Register(QWidget* window)
{
    if (!window || m_window)
        return false;
    m_window = window;
    window->setAcceptDrops(true);
    window->installEventFilter(this);
    return true;
}

void CFX_OleDropTargetEx::Revoke()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
}

MessageTarget* CFX_OleDropTargetEx::messageTarget() const
{
    // Gives null when the window does not also implement MessageTarget; forwards relies on that.
    return dynamic_cast<MessageTarget*>(m_window.data());
}

void CFX_OleDropTargetEx::dragLeft(MessageTarget* target)
{
    target->sendMessage(WM_FX_DRAGLEAVE, 0, 0);
}

bool CFX_OleDropTargetEx::forwards() const
{
    // A window the predicate takes for a view keeps its own drag handling. An empty predicate
    // excludes nothing.
    if (!m_window || (m_isView && m_isView(m_window)))
        return false;
    return messageTarget() != nullptr;
}

bool CFX_OleDropTargetEx::eventFilter(QObject* watched, QEvent* event)
{
    // Once forwards has held, the target used below is not null.
    if (watched != m_window || !forwards())
        return QObject::eventFilter(watched, event);
    MessageTarget* target = messageTarget();
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        CFX_OleDropInfo info = infoAt(e);
        info.keyState = keyStateOf(e);
        const bool enter = event->type() == QEvent::DragEnter;
        // The info lives on the stack, so a handler may use the pointer only until it returns.
        const std::int64_t effect =
            target->sendMessage(enter ? WM_FX_DRAGENTER : WM_FX_DRAGOVER, toWParam(&info), 0);
        answer(e, effect);
        // The window keeps receiving drag moves after a refused enter, as it is asked again.
        if (enter)
            e->accept();
        // Returning true keeps the event from the window's own handlers.
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // Qt's copy, move and link actions have the same values as the DROPEFFECT flags (1, 2, 4),
        // so plain casts are enough. A source offering copy and move gives a list of 3.
        const std::int64_t defaultEffect = static_cast<std::int64_t>(e->dropAction());
        CFX_OleDropInfo info = infoAt(e);
        info.dropEffect = defaultEffect;
        info.dropEffectList = static_cast<std::int64_t>(e->possibleActions().toInt());
        const std::int64_t effect = target->sendMessage(WM_FX_DROPEX, toWParam(&info), 0);
        // Only -1 means the extended message was not handled. An answer of 0 is a refusal and ends
        // the drop here without trying WM_FX_DROP.
        if (effect != -1) {
            answer(e, effect);
            return true;
        }
        // A fresh info, so changes the first handler made to its own do not reach the second.
        CFX_OleDropInfo plain = infoAt(e);
        plain.dropEffect = defaultEffect;
        const bool dropped = target->sendMessage(WM_FX_DROP, toWParam(&plain), 0) != 0;
        // WM_FX_DROP answers only yes or no, so a yes reports the action Qt proposed.
        answer(e, dropped ? defaultEffect : DROPEFFECT_NONE);
        return true;
    }
    case QEvent::DragLeave:
        dragLeft(target);
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

// ---- COleDropBCGTargetExPG ----

COleDropBCGTargetExPG::COleDropBCGTargetExPG(QObject* parent)
    : CFX_OleDropTargetEx(parent)
{}

MessageTarget* COleDropBCGTargetExPG::messageTarget() const
{
    // An explicitly set target wins; otherwise the watched window itself is tried.
    return m_target ? m_target : CFX_OleDropTargetEx::messageTarget();
}

void COleDropBCGTargetExPG::dragLeft(MessageTarget* target)
{
    // The ordinary leave goes first, then the tab message, both to the same target.
    target->sendMessage(WM_FX_DRAGLEAVE, 0, 0);
    target->sendMessage(WM_FX_TABDRAGLEAVE, 0, 0);
}
