// Linked into every test program: before any test runs, the CUPS clients of the process (and of
// the programs it starts) point at a socket that does not exist, so that no test reaches the
// machine's print server or its queues. The suite's private server (cups_server.h) points them
// at its own socket when a test starts it.
#include <cstdlib>

namespace {

const bool g_noMachinePrinters = [] {
    ::setenv("CUPS_SERVER", "/nonexistent/quorixpdf-tests/no-cups.sock", 1);
    return true;
}();

}  // namespace
