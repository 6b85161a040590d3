// Recipient envelopes: permission values of the choices, grouping, the envelope content and
// the document key digest (the envelopes themselves are opened in the printer page tests).
#include "platform/recipient_envelopes.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace qx::platform {
namespace {

TEST(RecipientEnvelopes, PermissionValuesOfTheChoices)
{
    struct Case {
        RecipientChoices choices;
        std::int32_t value;
    };
    const Case cases[] = {
        {{2, 1, 1, 4}, 3900},      // everything: 0x0F3C
        {{0, 0, 0, 0}, 0},         // nothing
        {{1, 0, 0, 0}, 4},         // low resolution printing
        {{0, 1, 0, 0}, 16},        // copying on, text access off: 16 without 512
        {{0, 0, 1, 0}, 512},       // text access only
        {{0, 0, 0, 1}, 256},       // filling in forms
        {{0, 0, 0, 2}, 256 | 32},  // commenting
        {{0, 0, 0, 3}, 1024},      // assembling
        {{2, 0, 0, 0}, 4 | 2048},  // high resolution printing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(recipientPermissionValue(c.choices), c.value);
    }
}

TEST(RecipientEnvelopes, EqualValuesShareAGroupInTheOrderOfTheirFirst)
{
    const std::vector<std::vector<int>> expected = {{0, 2}, {1, 3}, {4}};
    EXPECT_EQ(groupByPermission({3900, 16, 3900, 16, -4}), expected);
    EXPECT_TRUE(groupByPermission({}).empty());
}

TEST(RecipientEnvelopes, ContentIsTheSeedAndTheValueHighByteFirst)
{
    const QByteArray seed(20, '\x5A');
    const QByteArray content = envelopeContent(seed, 3900);
    ASSERT_EQ(content.size(), 24);
    EXPECT_EQ(content.left(20), seed);
    EXPECT_EQ(content.mid(20), QByteArray::fromHex("00000F3D"));
    EXPECT_EQ(envelopeContent(seed, -4).mid(20), QByteArray::fromHex("FFFFFFFF"));
    EXPECT_EQ(envelopeContent(seed, 16).mid(20), QByteArray::fromHex("00000011"));
}

TEST(RecipientEnvelopes, KeyDigestCoversSeedEnvelopesAndTheClearMetadataMark)
{
    const QByteArray seed(20, '\x01');
    const std::vector<QByteArray> envelopes = {QByteArray("first"), QByteArray("second")};
    EXPECT_EQ(documentKeyDigest(seed, envelopes, false),
        QCryptographicHash::hash(seed + "firstsecond", QCryptographicHash::Sha1));
    EXPECT_EQ(documentKeyDigest(seed, envelopes, true),
        QCryptographicHash::hash(
            seed + "firstsecond" + QByteArray(4, '\xFF'), QCryptographicHash::Sha1));
    EXPECT_TRUE(makeEnvelope(QByteArray(24, '\0'), {}).isEmpty()) << "no recipient";
    EXPECT_TRUE(makeEnvelope(QByteArray(24, '\0'), {Certificate()}).isEmpty()) << "no certificate";
}

}  // namespace
}  // namespace qx::platform
