// The suite's guard: a test program reaches no print server of the machine. Until a test starts
// the private server (cups_server.h), the CUPS clients see no printer at all.
#include "platform/printers.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <vector>

namespace {

TEST(MachinePrinters, ATestProgramSeesNoPrinterOfTheMachine)
{
    EXPECT_TRUE(qgetenv("CUPS_SERVER").startsWith("/nonexistent/"));
    std::vector<qx::platform::PrinterInfo> printers;
    EXPECT_FALSE(qx::platform::enumPrinters(printers));
    EXPECT_TRUE(printers.empty());
    EXPECT_FALSE(qx::platform::anyPrinterInstalled());
    EXPECT_TRUE(qx::platform::defaultPrinterName().isEmpty());
}

}  // namespace
