// One offscreen QApplication for a whole test program.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>

#include <cstdlib>
#include <functional>

namespace qx::test {

// Created on first use and never destroyed: tearing Qt down among the static destructors at exit
// crashes once input devices exist.
inline QApplication* ensureApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "qx_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Runs the event loop until the condition holds or maxMs pass; false on timeout, so a caller
// asserts on it (Qt's QTRY_ macros return silently inside a gtest body).
inline bool waitUntil(const std::function<bool()>& condition, int maxMs = 20000)
{
    QDeadlineTimer deadline(maxMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

}  // namespace qx::test
