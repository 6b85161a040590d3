#include "pdfcore/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace qx::pdfcore;

namespace {

bool allPixels(const Bitmap& b, std::uint32_t argb)
{
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) != argb)
                return false;
    return true;
}

}  // namespace

TEST(Bitmap, FillSetsEveryPixel)
{
    // Colours of one repeated byte and of several.
    for (const std::uint32_t argb : {0xffffffffu, 0x00000000u, 0x80808080u, 0xff112233u}) {
        SCOPED_TRACE(argb);
        Bitmap b = Bitmap::uninitialised(37, 5);
        b.fill(0x12345678u);
        b.fill(argb);
        EXPECT_TRUE(allPixels(b, argb));
    }
}

// Page-sized pixel blocks are reused by the next bitmap of about their size, which then
// behaves as a fresh one: zeroed when asked, copies and moves independent.
TEST(Bitmap, FreedPixelsServeTheNextBitmapOfTheirSize)
{
    const std::uint8_t* first = nullptr;
    {
        Bitmap page = Bitmap::uninitialised(1000, 800);
        ASSERT_FALSE(page.isNull());
        page.fill(0xff112233);
        first = page.data();
    }
    Bitmap zeroed(1000, 800);
    EXPECT_EQ(zeroed.data(), first);
    EXPECT_TRUE(allPixels(zeroed, 0));

    // A slightly smaller one may take the block; a much smaller one does not.
    zeroed.fill(0xff445566);
    const Bitmap copy = zeroed;
    EXPECT_NE(copy.data(), zeroed.data());
    EXPECT_TRUE(copy == zeroed);
    const std::uint8_t* second = zeroed.data();
    zeroed = Bitmap();
    Bitmap smaller = Bitmap::uninitialised(1000, 700);
    EXPECT_EQ(smaller.data(), second);
    smaller = Bitmap();
    Bitmap small(300, 300);
    EXPECT_NE(small.data(), second);
    EXPECT_TRUE(allPixels(small, 0));

    // Released pixels go back through the same deleter.
    Bitmap released = Bitmap::uninitialised(1000, 800);
    Bitmap::Pixels pixels = released.release();
    EXPECT_TRUE(released.isNull());
    const std::uint8_t* third = pixels.get();
    pixels.reset();
    EXPECT_EQ(Bitmap::uninitialised(1000, 800).data(), third);
}

// Bitmaps made and freed on many threads at once (renders and the window's images).
TEST(Bitmap, PixelsFromManyThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &bad] {
            for (int i = 0; i < 50; ++i) {
                Bitmap b(400 + 40 * t, 300 + (i % 3) * 50);
                if (b.isNull() || !allPixels(b, 0))
                    ++bad[t];
                b.fill(0xff000000u | std::uint32_t(t));
                if (!allPixels(b, 0xff000000u | std::uint32_t(t)))
                    ++bad[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
}
