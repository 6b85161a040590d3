// ARC4 stream cipher, used to decipher the language files and the custom profile.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace qx::host {

class Arc4 {
public:
    // An empty key gives the identity key schedule (the state is never keyed).
    Arc4(const std::uint8_t* key, std::size_t keyLength);
    explicit Arc4(const QByteArray& key);

    // Enciphers or deciphers `length` bytes in place (the same operation).
    void process(std::uint8_t* data, std::size_t length);
    void process(QByteArray& data);

private:
    std::uint8_t m_state[256];
    std::uint8_t m_i = 0;
    std::uint8_t m_j = 0;
};

// One whole buffer under one key, in place.
void arc4Crypt(QByteArray& data, const QByteArray& key);

}  // namespace qx::host
