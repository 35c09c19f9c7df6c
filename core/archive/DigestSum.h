#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

namespace vellumtide {

// A digest of many records that does not depend on their order: the sum, modulo 2^256, of the SHA-256
// of each record. Two sides that add the same records in any order, on any number of threads (each
// with its own sum, merged at the end), come to the same value; one record more, less or different
// changes it. It holds 32 bytes however many records it has seen, so a copy of any size is proved
// in flat memory. It proves what a copy holds against accidents, not against the server that
// computes one side of it, which is trusted with its own hashes either way.
class DigestSum {
public:
    void add(const QByteArray& record);
    void merge(const DigestSum& other);

    bool operator==(const DigestSum&) const = default;

private:
    void addDigest(const unsigned char* digest);

    std::array<std::uint64_t, 4> m_words {};
};

} // namespace vellumtide
