/*
 * Adds up the SHA-256 digests of records as 256-bit numbers, dropping overflow past the top, so
 * neither the order of records nor their split over merged partial sums changes the result.
 */
#include "archive/DigestSum.h"

#include "archive/Sha256.h"

namespace vellumtide {

namespace {

void addWords(std::array<std::uint64_t, 4>& sum, const std::array<std::uint64_t, 4>& other)
{
    std::uint64_t carry = 0;
    for (size_t i = 0; i < sum.size(); ++i) {
        const std::uint64_t part = sum[i] + carry;
        // With sum[i] at its maximum and carry 1, part wraps to 0 and carry becomes 1; adding
        // other[i] to 0 cannot wrap again, so carry never exceeds 1.
        carry = part < carry ? 1 : 0;
        sum[i] = part + other[i];
        carry += sum[i] < part ? 1 : 0;
    }
}

} // namespace

void DigestSum::add(const QByteArray& record)
{
    thread_local Sha256 sha;
    sha.add(record.constData(), size_t(record.size()));
    const QByteArray digest = sha.result();
    addDigest(reinterpret_cast<const unsigned char*>(digest.constData()));
}

void DigestSum::addDigest(const unsigned char* digest)
{
    std::array<std::uint64_t, 4> words {};
    for (size_t i = 0; i < 32; ++i)
        words[i / 8] |= std::uint64_t(digest[i]) << (8 * (i % 8));
    addWords(m_words, words);
}

void DigestSum::merge(const DigestSum& other)
{
    addWords(m_words, other.m_words);
}

} // namespace vellumtide
