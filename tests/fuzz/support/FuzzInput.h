#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace mossgate::fuzz {

// The fuzzer's bytes, copied (the reader under test may keep them).
inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input cut at NUL bytes into exactly `count` parts, for readers that take several files or
// values: missing parts are empty and the last part keeps any further NUL bytes.
QList<QByteArray> partsOf(const QByteArray& input, int count);

} // namespace mossgate::fuzz
