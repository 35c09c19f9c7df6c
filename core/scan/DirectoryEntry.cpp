#include "scan/DirectoryEntry.h"

#include <QFile>

#include <algorithm>

namespace vellumtide {

std::optional<QString> decodeFileName(const QByteArray& rawName)
{
    const bool ascii = std::all_of(
        rawName.cbegin(), rawName.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    QString text = QFile::decodeName(rawName);
    if (!ascii && QFile::encodeName(text) != rawName) return std::nullopt;
    return text;
}

std::optional<QString> DirectoryEntry::name() const
{
    return decodeFileName(rawName);
}

} // namespace vellumtide
