// Shared by the platform tests: one offscreen QApplication for the whole test program, and an
// event-loop driver that waits for a condition without sleeping.
#pragma once

#include "qx_test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace qx::platform::test {

inline QApplication* ensureApp()
{
    return qx::test::ensureApp();
}

// Runs the event loop until `done` holds; false when it did not within `limitMs` (a safety bound
// only: the tests never wait for time to pass).
inline bool runUntil(const std::function<bool()>& done, int limitMs = 10000)
{
    QElapsedTimer t;
    t.start();
    QTimer wake;  // wakes the blocking wait below so the bound is checked
    wake.start(20);
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Sets (or, with a null value, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : name_(name)
        , had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        set(value);
    }
    void set(const QString& value)
    {
        if (value.isNull())
            ::unsetenv(name_);
        else
            ::setenv(name_, QFile::encodeName(value).constData(), 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_, old_.constData(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace qx::platform::test
