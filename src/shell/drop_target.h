// Drag and drop forwarded to a window as messages, so that the window's message handlers decide
// about drops.
#pragma once

#include "platform/messages.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QMimeData;
class QWidget;

namespace qx::shell {

// Drop effects (the values of Qt::DropAction).
inline constexpr std::int64_t DROPEFFECT_NONE = 0;
inline constexpr std::int64_t DROPEFFECT_COPY = 1;
inline constexpr std::int64_t DROPEFFECT_MOVE = 2;
inline constexpr std::int64_t DROPEFFECT_LINK = 4;

// Key state flags.
inline constexpr unsigned MK_LBUTTON = 0x01;
inline constexpr unsigned MK_RBUTTON = 0x02;
inline constexpr unsigned MK_SHIFT = 0x04;
inline constexpr unsigned MK_CONTROL = 0x08;
inline constexpr unsigned MK_MBUTTON = 0x10;
inline constexpr unsigned MK_ALT = 0x20;

// Messages to the window; wParam carries the CFX_OleDropInfo (0 for drag leave), lParam 0.
inline constexpr qx::platform::MessageId WM_FX_DRAGENTER = 3000;  // answers a drop effect
inline constexpr qx::platform::MessageId WM_FX_DRAGOVER = 3001;   // answers a drop effect
inline constexpr qx::platform::MessageId WM_FX_DROP = 3002;       // answers nonzero when dropped
inline constexpr qx::platform::MessageId WM_FX_DROPEX = 3003;     // a drop effect, or -1
inline constexpr qx::platform::MessageId WM_FX_DRAGLEAVE = 3004;  // answer ignored
// Sent by the tab windows' drop target after a drag leave.
inline constexpr qx::platform::MessageId WM_FX_TABDRAGLEAVE = 1024 + 350;  // 1374

}  // namespace qx::shell

// One drag-and-drop event. Fields an event does not carry are 0; the data is not owned and the
// record is valid only while its message is handled.
struct CFX_OleDropInfo {
    const QMimeData* dataObject = nullptr;
    unsigned keyState = 0;            // MK_ flags (drag enter and over)
    std::int64_t dropEffect = 0;      // the effect of a drop, the default one of an extended drop
    std::int64_t dropEffectList = 0;  // the allowed effects of an extended drop
    int x = 0;                        // client coordinates
    int y = 0;
};

// Registered on a window: sends each drag event to it as a message and answers the drag with
// the message's result. A view window keeps its own drag handling; so does a window that takes
// no messages.
class CFX_OleDropTargetEx : public QObject {
    Q_OBJECT

public:
    explicit CFX_OleDropTargetEx(QObject* parent = nullptr);
    ~CFX_OleDropTargetEx() override;

    // Makes `window` accept drops and forwards its drag events; false for a null window or one
    // already registered.
    bool Register(QWidget* window);
    void Revoke();
    QWidget* window() const { return m_window; }

    // Tells which windows are views (default: those of the class CPE_View).
    void setViewTest(std::function<bool(const QWidget*)> isView) { m_isView = std::move(isView); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Where the messages go: the window itself when it takes messages.
    virtual qx::platform::MessageTarget* messageTarget() const;
    // A drag left the window: WM_FX_DRAGLEAVE.
    virtual void dragLeft(qx::platform::MessageTarget* target);

private:
    bool forwards() const;

    QPointer<QWidget> m_window;
    std::function<bool(const QWidget*)> m_isView;
};

// The drop target of a tab window: the drag events go as messages to a window of the owner's
// choice (the tab window itself by default), and a drag leave is followed by
// WM_FX_TABDRAGLEAVE.
class COleDropBCGTargetExPG : public CFX_OleDropTargetEx {
    Q_OBJECT

public:
    explicit COleDropBCGTargetExPG(QObject* parent = nullptr);
    void SetMessageTarget(qx::platform::MessageTarget* target) { m_target = target; }

protected:
    qx::platform::MessageTarget* messageTarget() const override;
    void dragLeft(qx::platform::MessageTarget* target) override;

private:
    qx::platform::MessageTarget* m_target = nullptr;
};
