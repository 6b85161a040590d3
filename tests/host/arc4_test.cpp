#include "host/arc4.h"

#include <gtest/gtest.h>

namespace {

TEST(Arc4Test, KnownVectorsAndRoundTrip)
{
    struct Case {
        const char* key;
        const char* plain;
        const char* cipherHex;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const Case& c : cases) {
        QByteArray data(c.plain);
        qx::host::arc4Crypt(data, c.key);
        EXPECT_EQ(data.toHex(), QByteArray(c.cipherHex)) << c.key;
        qx::host::arc4Crypt(data, c.key);
        EXPECT_EQ(data, QByteArray(c.plain));
    }
}

TEST(Arc4Test, StreamContinuesAcrossCalls)
{
    QByteArray whole("one stream in two pieces");
    QByteArray pieces = whole;
    qx::host::arc4Crypt(whole, "k");
    qx::host::Arc4 cipher(QByteArray("k"));
    auto* p = reinterpret_cast<std::uint8_t*>(pieces.data());
    cipher.process(p, 5);
    cipher.process(p + 5, static_cast<std::size_t>(pieces.size() - 5));
    EXPECT_EQ(pieces, whole);
}

}  // namespace
