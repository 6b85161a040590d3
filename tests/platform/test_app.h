// Shared by the platform tests: one offscreen QApplication for the whole test program, and an
// event-loop driver that waits for a condition without sleeping.
#pragma once

#include "qx_test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace qx::platform::test {

inline QApplication* ensureApp() { return qx::test::ensureApp(); }

// Runs the event loop until `done` holds; false when it did not within `limitMs` (a safety bound
// only: the tests never wait for time to pass).
inline bool runUntil(const std::function<bool()>& done, int limitMs = 10000) {
  QElapsedTimer t;
  t.start();
  QTimer wake;  // wakes the blocking wait below so the bound is checked
  wake.start(20);
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace qx::platform::test
