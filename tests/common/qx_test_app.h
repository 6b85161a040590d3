// One offscreen QApplication for a whole test program.
#pragma once

#include <QApplication>

#include <cstdlib>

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

}  // namespace qx::test
