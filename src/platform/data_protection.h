// Data protection for secrets the program keeps for the user (stored passwords, private keys):
// AES-256-GCM under a per-user key. The key is 32 random bytes in a file that only its owner may
// read (mode 0600 in a folder of mode 0700); a key file that others could read, or that belongs
// to someone else, is refused, and nothing is sealed or opened with it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qx::platform {

// The key file: appDataFolder() + "/Protect/user.key".
QString dataProtectionKeyFile();

// The sealed form of `plain` (a header, a random nonce, the cipher text and the tag); empty when
// no key could be read or made. The key file is created on first use.
QByteArray protectData(const QByteArray& plain);

// The plain bytes of a sealed block; nothing when the block is damaged, was sealed under another
// key, or the key file is missing or refused.
std::optional<QByteArray> unprotectData(const QByteArray& sealed);

}  // namespace qx::platform
