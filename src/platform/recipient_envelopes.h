// The recipient envelopes of certificate encryption on OpenSSL: a recipient's permission value
// from its four choices, the grouping of recipients with equal values, one PKCS#7 enveloped-data
// message per group holding the seed and the permission value, and the document key digest.
#pragma once

#include "platform/cert_store.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace qx::platform {

// A recipient's choices: printing 0 none, 1 low resolution, 2 high resolution; copying and text
// access 0 or 1; changes 0 none .. 4 any except extracting pages.
struct RecipientChoices {
    std::uint8_t printing = 0;
    std::uint8_t copying = 0;
    std::uint8_t textAccess = 0;
    std::uint8_t changes = 0;
};

// The permission flags of the choices, starting from 0.
std::int32_t recipientPermissionValue(const RecipientChoices& choices);

// The indexes of the recipients grouped by equal values, groups in the order of their first.
std::vector<std::vector<int>> groupByPermission(const std::vector<std::int32_t>& values);

// The 24-byte content of an envelope: the 20-byte seed, then the value in 4 bytes, most
// significant first, whose last byte is 0xFF for -4 and the low byte with bit 0 set otherwise.
QByteArray envelopeContent(const QByteArray& seed, std::int32_t value);

// The DER PKCS#7 enveloped-data message of `content` for the recipients, AES-256-CBC as its
// content cipher; empty on failure.
QByteArray makeEnvelope(const QByteArray& content, const std::vector<Certificate>& recipients);

// SHA-1 over the seed, each envelope in order and, when the metadata stays clear, FF FF FF FF.
QByteArray documentKeyDigest(
    const QByteArray& seed, const std::vector<QByteArray>& envelopes, bool metadataClear);

}  // namespace qx::platform
