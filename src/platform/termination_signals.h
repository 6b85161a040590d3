// The signals that ask a program to end (SIGTERM from logout or kill, SIGHUP from a closed
// terminal, SIGINT from Ctrl+C) brought into the event loop through a self-pipe, so that the
// program ends as it does from its own menu: a save under way finishes first, temporary files
// and locks go.
#pragma once

#include <functional>

class QObject;

namespace qx::platform {

// From now on SIGTERM, SIGHUP and SIGINT call `handler` with the signal's number in the event
// loop of the calling thread (never in the signal handler), while `context` lives. A second
// signal (the program did not end after the first) ends the process at once with the signal's
// default action. With `graceSeconds` above 0 the process ends so as well when it still runs that
// long after the first signal (an event loop that is not reached, a call that blocks).
void catchTerminationSignals(
    QObject* context, std::function<void(int signal)> handler, int graceSeconds = 0);

// The signals' default actions again (the handler is no longer called).
void releaseTerminationSignals();

}  // namespace qx::platform
