/*
 * Decodes the names of directory entries and maps the types that listings and stats report onto
 * one small enum.
 */
#include "scan/DirectoryEntry.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace vellumtide {

std::optional<QString> decodeFileName(const QByteArray& rawName)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as ASCII.
    const bool ascii = std::all_of(
        rawName.cbegin(), rawName.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // ASCII reads alike in every file-name encoding, and Latin-1's decoder is the quickest.
    if (ascii) return QString::fromLatin1(rawName);
    QString text = QFile::decodeName(rawName);
    // Encoding the text again must give the same bytes, or the name was altered in decoding.
    if (QFile::encodeName(text) != rawName) return std::nullopt;
    return text;
}

std::optional<QString> DirectoryEntry::name() const
{
    return decodeFileName(rawName);
}

DirectoryEntry::Type DirectoryEntry::ofListed(unsigned char listedType)
{
    switch (listedType) {
    case DT_DIR:
        return Type::directory;
    case DT_LNK:
        return Type::symbolicLink;
    case DT_UNKNOWN:
        return Type::unknown;
    // Regular files, sockets, pipes and devices all end here.
    default:
        return Type::other;
    }
}

DirectoryEntry::Type DirectoryEntry::ofMode(mode_t mode)
{
    if (S_ISDIR(mode)) return Type::directory;
    if (S_ISLNK(mode)) return Type::symbolicLink;
    return Type::other;
}

} // namespace vellumtide
