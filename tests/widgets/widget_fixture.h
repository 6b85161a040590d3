// Shared by the window tests: a platform handler and a provider that record what the windows
// ask of them, a window class that records its notifications, and a device that keeps the
// draw-path calls.
#pragma once

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include "qx_test_app.h"
#include "viewer/platform_handler.h"
#include "widgets/wnd.h"

namespace qx::widgets::test {

// Runs the event loop until `done` holds; false after 10 s (a guard against a hang only).
template <class F> bool runUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class RecordingHandler : public IPDE_PlatformHandler {
public:
    void InvalidateRect(PDE_HWND window, int left, int top, int right, int bottom) override
    {
        windows.push_back(window);
        invalidated.push_back({left, top, right, bottom});
    }
    void SetCursor(int kind) override { cursors.push_back(kind); }
    BOOL IsShiftKeyDown() override { return shift; }

    std::vector<PDE_HWND> windows;
    std::vector<PWL_DeviceRect> invalidated;
    std::vector<int> cursors;
    bool shift = false;
};

class MatrixProvider : public IPWL_Provider {
public:
    PWL_Matrix GetWindowMatrix(void* attachedData) override
    {
        lastData = attachedData;
        return matrix;
    }
    QString LoadPopupMenuString(CPWL_Wnd* edit, std::int32_t index) override
    {
        (void)edit;
        return texts.value(index);
    }
    PWL_Matrix matrix;
    void* lastData = nullptr;
    QStringList texts;
};

// A window that records its notifications, repositionings, focus changes and button presses.
class RecordingWnd : public CPWL_Wnd {
public:
    struct Note {
        CPWL_Wnd* child;
        std::uint32_t msg;
        std::intptr_t wParam;
        float value;  // *lParam for the scroll messages
    };
    void OnNotify(
        CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) override
    {
        CPWL_Wnd::OnNotify(child, msg, wParam, lParam);
        const float value =
            msg == PWL_MSG_SCROLLWINDOW && lParam ? *reinterpret_cast<const float*>(lParam) : 0.0f;
        notes.push_back({child, msg, wParam, value});
    }
    bool OnLButtonDown(const PWL_FloatPoint& point) override
    {
        CPWL_Wnd::OnLButtonDown(point);
        presses.push_back(point);
        return true;
    }
    bool OnLButtonUp(const PWL_FloatPoint& point) override
    {
        CPWL_Wnd::OnLButtonUp(point);
        releases.push_back(point);
        return true;
    }
    std::vector<Note> notes;
    std::vector<PWL_FloatPoint> presses;
    std::vector<PWL_FloatPoint> releases;
    int repositions = 0;
    int setFocus = 0;
    int killFocus = 0;
    int disabled = 0;

protected:
    void RePosChildWnd() override
    {
        ++repositions;
        CPWL_Wnd::RePosChildWnd();
    }
    void OnSetFocus() override { ++setFocus; }
    void OnKillFocus() override { ++killFocus; }
    void OnDisabled() override { ++disabled; }
};

// Keeps every draw-path call instead of painting.
class RecordingDevice : public qx::platform::RenderDevice {
public:
    struct Call {
        std::vector<qx::platform::PathPoint> points;
        QTransform matrix;
        qx::platform::GraphState state;
        std::uint32_t fill = 0;
        std::uint32_t stroke = 0;
    };
    RecordingDevice()
        : RenderDevice(nullptr)
    {}
    bool drawPath(const qx::platform::PathData& path, const QTransform* matrix,
        const qx::platform::GraphState* state, std::uint32_t fill, std::uint32_t stroke,
        qx::platform::FillRule rule) override
    {
        (void)rule;
        Call c;
        c.points = path.points();
        if (matrix)
            c.matrix = *matrix;
        if (state)
            c.state = *state;
        c.fill = fill;
        c.stroke = stroke;
        calls.push_back(c);
        return true;
    }
    std::vector<Call> calls;
};

// The collaborators of one window tree and the parameters of its root.
struct WidgetEnv {
    WidgetEnv()
    {
        qx::test::ensureApp();
        host = std::make_unique<QWidget>();
    }
    PWL_CREATEPARAM params(const PWL_FloatRect& rect, std::uint32_t flags = PWL_STYLE_VISIBLE)
    {
        PWL_CREATEPARAM cp;
        cp.rcRectWnd = rect;
        cp.dwFlags = flags;
        cp.pSystemHandler = &handler;
        cp.pProvider = &provider;
        cp.hAttachedWnd = host.get();
        return cp;
    }
    // A child of `parent` created with the parent's parameters and the given flags.
    template <class W = RecordingWnd>
    W* child(CPWL_Wnd* parent, const PWL_FloatRect& rect,
        std::uint32_t flags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE)
    {
        PWL_CREATEPARAM cp = parent->GetCreationParam();
        cp.rcRectWnd = rect;
        cp.dwFlags = flags;
        cp.pParentWnd = parent;
        cp.mtChild = PWL_Matrix();
        auto* w = new W;
        w->Create(cp);
        return w;
    }

    RecordingHandler handler;
    MatrixProvider provider;
    std::unique_ptr<QWidget> host;
};

// Destroys and deletes a root at the end of a scope.
struct RootGuard {
    CPWL_Wnd* root;
    ~RootGuard()
    {
        root->Destroy();
        delete root;
    }
};

}  // namespace qx::widgets::test
