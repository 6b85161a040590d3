#include "platform/process_status.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <memory>

namespace {

// The line names the resident kilobytes, and grows with memory the process touches.
TEST(ProcessStatus, TheResidentMemoryLineNamesTheResidentKilobytes)
{
    const QRegularExpression form(QStringLiteral("^VmRSS: (\\d+) kB$"));
    auto kilobytes = [&] {
        const QRegularExpressionMatch m =
            form.match(QString::fromLatin1(qx::platform::residentMemoryLine()));
        EXPECT_TRUE(m.hasMatch()) << qx::platform::residentMemoryLine().constData();
        return m.captured(1).toLongLong();
    };
    const long long before = kilobytes();
    EXPECT_GT(before, 0);
    constexpr size_t kTouched = size_t(32) << 20;
    const std::unique_ptr<char[]> block(new char[kTouched]);
    // Written through a volatile pointer, so that the pages are touched.
    volatile char* pages = block.get();
    for (size_t i = 0; i < kTouched; i += 4096)
        pages[i] = 1;
    EXPECT_GE(kilobytes(), before + 30 * 1024);
}

}  // namespace
