/*
 * Keys a 256-byte permutation once, then XORs the keystream drawn from it into the caller's
 * buffer. The permutation and both indices carry on between process calls, so deciphering needs a
 * fresh object with the same key.
 */
#include "host/arc4.h"

#include <utility>

namespace qx::host {

Arc4::Arc4(const std::uint8_t* key, std::size_t keyLength)
{
    for (int k = 0; k < 256; ++k)
        m_state[k] = static_cast<std::uint8_t>(k);
    if (!key || keyLength == 0)
        return;
    std::uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // The key repeats as needed: with a 5-byte key, k = 7 takes key[2]. The cast wraps the sum
        // modulo 256, keeping j a valid index.
        j = static_cast<std::uint8_t>(
            j + m_state[k] + key[static_cast<std::size_t>(k) % keyLength]);
        std::swap(m_state[k], m_state[j]);
    }
}

Arc4::Arc4(const QByteArray& key)
    : Arc4(reinterpret_cast<const std::uint8_t*>(key.constData()),
          static_cast<std::size_t>(key.size()))
{}

void Arc4::process(std::uint8_t* data, std::size_t length)
{
    for (std::size_t n = 0; n < length; ++n) {
        m_i = static_cast<std::uint8_t>(m_i + 1);
        m_j = static_cast<std::uint8_t>(m_j + m_state[m_i]);
        std::swap(m_state[m_i], m_state[m_j]);
        data[n] ^= m_state[static_cast<std::uint8_t>(m_state[m_i] + m_state[m_j])];
    }
}

void Arc4::process(QByteArray& data)
{
    if (data.isEmpty())
        return;
    process(reinterpret_cast<std::uint8_t*>(data.data()), static_cast<std::size_t>(data.size()));
}

void arc4Crypt(QByteArray& data, const QByteArray& key)
{
    Arc4 cipher(key);
    cipher.process(data);
}

}  // namespace qx::host
