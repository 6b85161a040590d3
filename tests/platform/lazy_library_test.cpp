#include "platform/lazy_library.h"

#include <gtest/gtest.h>

#include <cstring>

// Declared as a library's header would declare it; no library defines it.
extern "C" int qxLazyTestMissing(int value);

// Forwards to a library that does not exist: every call returns the stated failure.
QX_LAZY_FORWARD(
    "libqx-lazy-test-missing.so.0", int, qxLazyTestMissing, (int value), (value), -value)

TEST(LazyLibrary, FindsALoadableLibrarysFunctionAndNothingElse)
{
    auto* length =
        reinterpret_cast<decltype(&std::strlen)>(qx::platform::lazySymbol("libc.so.6", "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    EXPECT_EQ(qx::platform::lazySymbol("libc.so.6", "qxLazyTestMissing"), nullptr);
    EXPECT_EQ(qx::platform::lazySymbol("libqx-lazy-test-missing.so.0", "strlen"), nullptr);
}

TEST(LazyLibrary, AForwarderWhoseLibraryIsMissingReturnsItsFailure)
{
    EXPECT_EQ(qxLazyTestMissing(3), -3);
    EXPECT_EQ(qxLazyTestMissing(5), -5);
}
