/*
 * Keeps on disk what a relink is about to overwrite, and finds it again afterwards. create()
 * prunes old folders, makes a private one, copies in the old bytes of the files and ends with a
 * manifest that holds no report yet. seal() later writes that manifest anew with the final report.
 * find() and forget() narrow the folders by a name prefix made from the two paths, then let the
 * manifest decide: its paths must match, and its report tells one relink from another. Since the
 * manifest comes last, a folder without one is an unfinished backup that neither of them accepts.
 */
#include "agents/RelinkBackup.h"

#include "agents/RelinkSteps.h"
#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/JsonValues.h"
#include "base/StoredFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace vellumtide {

namespace {

const QLatin1String kManifest("manifest.json");
// The fixed width makes folder names of one pair sort by time as plain text, which pairFolders()
// relies on. It must hold no '-', because pruneOld() cuts the name at hyphens to get at the time.
const QString kStampFormat = QStringLiteral("yyyyMMdd'T'HHmmsszzz");
// A backup holds a copy of the file with the agent's sign-in token: none is kept longer than this.
constexpr qint64 kLongestKeptDays = 30;

QString backupsRoot(const AgentLocations& locations)
{
    return QFileInfo(locations.claudeFolderLedger).absolutePath() + QStringLiteral("/relink-backups");
}

// Backups of one pair of paths share a prefix, so that an undo reads only their manifests.
QString pairPrefix(const QString& from, const QString& to)
{
    // The zero character keeps the two paths apart: without it "/a" to "/b/c" and "/a/b" to "/c"
    // would hash the same text. Sixteen hex digits are only part of the hash, so a shared prefix
    // proves nothing by itself and manifestOf() compares the full paths.
    return QString::fromLatin1(RelinkBackup::hash((from + QChar(0) + to).toUtf8()).left(16))
        + QLatin1Char('-');
}

// Nothing for 0, else the system's words for the errno value `code`.
std::optional<QString> failure(int code)
{
    if (code == 0) return std::nullopt;
    return errnoText(code);
}

std::optional<QString> syncFolder(const QString& path)
{
    return failure(StoredFile::syncFolder(path));
}

// A folder that already exists is no error for mkpath, so the mode is set again on each call, on
// the shared root too. The parent is synced last, because the new folder's entry is stored there
// and could otherwise be lost in a crash.
std::optional<QString> makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path)) return QStringLiteral("could not create ") + path;
    if (::chmod(QFile::encodeName(path).constData(), 0700) != 0) return errnoText(errno);
    return syncFolder(QFileInfo(path).absolutePath());
}

// Written to a temporary name, synced and renamed into place, so that a file there is always whole.
std::optional<QString> writeSynced(const QString& path, const QByteArray& bytes)
{
    // The temporary file lies beside its target, so the rename stays within one file system and
    // replaces an earlier file in one step. That is how seal() swaps a manifest without a report
    // for one that has it.
    const QString temporary = path + QStringLiteral(".partial");
    Descriptor fd(
        ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.isOpen()) return errnoText(errno);
    // release() gives up the descriptor, since writeAndClose() closes it; otherwise it would be
    // closed a second time when `fd` goes out of scope.
    int error = StoredFile::writeAndClose(fd.release(), bytes);
    if (error == 0
        && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        QFile::remove(temporary);
        return failure(error);
    }
    // The rename is a change to the folder, so it lasts through a crash only once the folder is
    // synced as well.
    return syncFolder(QFileInfo(path).absolutePath());
}

// Copies are numbered from 1: create() asks for the name after appending, when the list size is
// the new number, and find() adds 1 to its array index. Numbers also keep apart two files with the
// same name in different folders.
QString copyName(qsizetype index)
{
    return QStringLiteral("file-%1").arg(index);
}

QJsonObject rowJson(const CodexRow& row)
{
    return { { QStringLiteral("table"), row.table }, { QStringLiteral("rowid"), row.rowid },
        { QStringLiteral("before"), row.before }, { QStringLiteral("after"), row.after } };
}

std::optional<CodexRow> rowFromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue table = object.value(QLatin1String("table"));
    const QJsonValue rowid = object.value(QLatin1String("rowid"));
    const QJsonValue before = object.value(QLatin1String("before"));
    const QJsonValue after = object.value(QLatin1String("after"));
    // isDouble() holds for any JSON number. toInteger() below then reads the row id as a 64-bit
    // integer, so that ids above 2^53 are not rounded through a double.
    if (!table.isString() || !rowid.isDouble() || !before.isString() || !after.isString())
        return std::nullopt;
    return CodexRow { table.toString(), rowid.toInteger(), before.toString(), after.toString() };
}

// Backups are named "<pair>-<UTC time>-<random>"; one whose time is past the limit goes.
void pruneOld(const QString& root)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addDays(-kLongestKeptDays);
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Section 1 is the text between the first and second hyphen: "<16 hex>-<time>-<8 hex>"
        // gives "<time>". A folder whose name has no readable time there gives an invalid date and
        // is left alone.
        QDateTime made = QDateTime::fromString(name.section(QLatin1Char('-'), 1, 1), kStampFormat);
        // fromString() takes the digits as local time. Setting the spec keeps the digits and
        // declares them UTC, as create() wrote them; without it the age would be off by the local
        // offset.
        made.setTimeSpec(Qt::UTC);
        if (made.isValid() && made < limit) QDir(root + QLatin1Char('/') + name).removeRecursively();
    }
}

// The backups of one pair of paths, newest first.
QStringList pairFolders(const QString& root, const QString& from, const QString& to)
{
    return QDir(root).entryList({ pairPrefix(from, to) + QLatin1Char('*') },
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
}

// The manifest of a backup of the relink from `from` to `to`.
std::optional<QJsonObject> manifestOf(const QString& folder, const QString& from, const QString& to)
{
    // A manifest that is absent or does not parse counts the same as one for other paths.
    const auto bytes = StoredFile::contents(folder + QLatin1Char('/') + kManifest);
    const auto manifest = bytes ? jsonObject(*bytes) : std::nullopt;
    if (!manifest || manifest->value(QLatin1String("from")).toString() != from
        || manifest->value(QLatin1String("to")).toString() != to)
        return std::nullopt;
    return manifest;
}

} // namespace

QByteArray RelinkBackup::hash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::variant<RelinkBackup, QString> RelinkBackup::create(const AgentLocations& locations, const QString& from,
    const QString& to, const QList<relink::FileEdit>& edits, const QList<CodexRow>& rows)
{
    RelinkBackup backup;
    const QString root = backupsRoot(locations);
    backup.m_folder = root + QLatin1Char('/') + pairPrefix(from, to)
        + QDateTime::currentDateTimeUtc().toString(kStampFormat) + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(8);
    backup.m_from = from;
    backup.m_to = to;
    backup.m_rows = rows;
    // Pruning comes before this backup's own folder exists, and a root that is not there yet
    // simply lists no folders.
    pruneOld(root);
    if (auto error = makePrivateFolder(root)) return *error;
    if (auto error = makePrivateFolder(backup.m_folder)) return *error;
    for (const relink::FileEdit& edit : edits) {
        // Of the new bytes only the hash is kept. The kind of file is told by which report count
        // the edit adds to.
        backup.m_files.append(
            { edit.path, edit.field == &RelinkReport::claudeDesktopSessions, edit.before, hash(edit.after) });
        if (auto error
            = writeSynced(backup.m_folder + QLatin1Char('/') + copyName(backup.m_files.size()), edit.before))
            return *error;
    }
    // Sealed without a report, the backup has its paths, files and rows on disk before create()
    // hands it out, yet find() can't match it.
    if (!backup.seal(std::nullopt)) return QStringLiteral("could not write its list of files");
    return backup;
}

// Writes the whole manifest from the members each time, so a later call replaces the earlier one.
// With no report the member is a JSON null, which RelinkReport::fromJson() turns into nothing.
bool RelinkBackup::seal(const std::optional<RelinkReport>& report)
{
    QJsonArray files;
    for (const File& file : std::as_const(m_files))
        files.append(QJsonObject { { QStringLiteral("path"), file.path },
            { QStringLiteral("desktopSession"), file.isDesktopSession },
            { QStringLiteral("after"), QString::fromLatin1(file.afterHash) } });
    QJsonArray rows;
    for (const CodexRow& row : std::as_const(m_rows))
        rows.append(rowJson(row));
    const QJsonObject manifest { { QStringLiteral("from"), m_from }, { QStringLiteral("to"), m_to },
        { QStringLiteral("report"), report ? QJsonValue(report->toJson()) : QJsonValue() },
        { QStringLiteral("files"), files }, { QStringLiteral("rows"), rows } };
    return !writeSynced(
        m_folder + QLatin1Char('/') + kManifest, QJsonDocument(manifest).toJson(QJsonDocument::Compact));
}

std::optional<RelinkBackup> RelinkBackup::find(
    const AgentLocations& locations, const RelinkReport& report, const QString& from, const QString& to)
{
    const QString root = backupsRoot(locations);
    for (const QString& name : pairFolders(root, from, to)) {
        const QString folder = root + QLatin1Char('/') + name;
        const auto manifest = manifestOf(folder, from, to);
        // A null or malformed report parses to nothing, which differs from any report. When two
        // relinks of the same paths returned equal reports, the newer backup is taken.
        if (!manifest || RelinkReport::fromJson(manifest->value(QLatin1String("report"))) != report) continue;
        RelinkBackup backup;
        backup.m_folder = folder;
        backup.m_from = from;
        backup.m_to = to;
        const QJsonArray files = manifest->value(QLatin1String("files")).toArray();
        // The order of this array ties each path to its copy: entry 0 belongs to "file-1".
        // Reordering the manifest's files would put the bytes of one file under the path of
        // another.
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QJsonObject file = files[i].toObject();
            const auto before = StoredFile::contents(folder + QLatin1Char('/') + copyName(i + 1));
            if (!before) return std::nullopt; // a copy that is gone cannot restore anything
            backup.m_files.append({ file.value(QLatin1String("path")).toString(),
                file.value(QLatin1String("desktopSession")).toBool(), *before,
                file.value(QLatin1String("after")).toString().toLatin1() });
        }
        for (const QJsonValue& row : manifest->value(QLatin1String("rows")).toArray())
            if (auto parsed = rowFromJson(row)) backup.m_rows.append(*parsed);
        return backup;
    }
    return std::nullopt;
}

void RelinkBackup::forget(
    const AgentLocations& locations, const RelinkReport& report, const QString& from, const QString& to)
{
    const QString root = backupsRoot(locations);
    for (const QString& name : pairFolders(root, from, to)) {
        const QString folder = root + QLatin1Char('/') + name;
        const auto manifest = manifestOf(folder, from, to);
        if (!manifest) continue;
        const QJsonValue kept = manifest->value(QLatin1String("report"));
        // A null report marks a relink that never reached its final seal(). Backups of the same
        // paths with a different report stay, as they belong to other relinks.
        if (kept.isNull() || RelinkReport::fromJson(kept) == report) QDir(folder).removeRecursively();
    }
}

void RelinkBackup::pruneExpired(const AgentLocations& locations)
{
    pruneOld(backupsRoot(locations));
}

// The pointer leads into m_files, so it holds only as long as this backup lives and its list is
// unchanged.
const RelinkBackup::File* RelinkBackup::file(const QString& path) const
{
    for (const File& kept : m_files)
        if (kept.path == path) return &kept;
    return nullptr;
}

// Only the folder on disk goes; the files and rows already loaded stay readable in this object.
void RelinkBackup::remove()
{
    QDir(m_folder).removeRecursively();
}

} // namespace vellumtide
