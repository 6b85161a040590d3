#include "platform/window_system.h"

#include <cstdlib>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace qx::platform {

void windowSystemRoundTrip()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        QGuiApplication::sync();
        return;
    }
    // Waiting for a reply sends what is queued; the reply comes after all of it is handled.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

}  // namespace qx::platform
