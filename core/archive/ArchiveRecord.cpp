/*
 * Describes an archive record's place, checks whether it is there and hashes the record. Folder
 * and SSH locations take separate paths in the first two; the hash starts from the location's own
 * and mixes in the other fields.
 */
#include "archive/ArchiveRecord.h"

#include <QFile>

#include <sys/stat.h>

namespace vellumtide {

QString ArchiveRecord::locationDescription() const
{
    if (const auto* folder = std::get_if<ArchiveLocations::Folder>(&location)) return folder->path;
    const auto& ssh = std::get<ArchiveLocations::Ssh>(location);
    return ssh.user + u'@' + ssh.host + u':' + ssh.basePath + u'/' + name;
}

std::optional<bool> ArchiveRecord::isAvailable() const
{
    const auto* folder = std::get_if<ArchiveLocations::Folder>(&location);
    if (!folder) return std::nullopt;
    struct stat info { };
    // lstat() does not follow a symbolic link, so a dangling one at the path counts as present.
    // Any failure of the call gives false.
    return ::lstat(QFile::encodeName(folder->path).constData(), &info) == 0;
}

namespace {

KeptBeside::List listOf(const ArchiveRecord& record)
{
    return record.keptBeside ? record.keptBeside->list.value_or(KeptBeside::List {}) : KeptBeside::List {};
}

} // namespace

size_t qHash(const ArchiveRecord& record, size_t seed)
{
    // The location is a std::variant, which argument lookup does not find our qHash for.
    const size_t location = vellumtide::qHash(record.location, seed);
    // has_value() is hashed beside the path so that a missing path and an empty one feed different
    // input.
    return qHashMulti(location, record.id, record.name, record.originalPath, record.archivedAt,
        record.agentSessionCount, record.restoredAt.value_or(QDateTime()), record.restoredPath.has_value(),
        record.restoredPath.value_or(QString()), record.keptBeside.has_value(),
        record.keptBeside.value_or(KeptBeside {}).permissions,
        record.keptBeside.value_or(KeptBeside {}).symbolicLinks, listOf(record).sha256, listOf(record).items,
        listOf(record).links);
}

} // namespace vellumtide
