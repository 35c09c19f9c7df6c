#include "agents/AgentHistoryIndex.h"

#include "agents/AgentRelinker.h"
#include "agents/ClaudeFolderLedger.h"
#include "agents/RecordedPath.h"
#include "base/JsonValues.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace vellumtide {

namespace {

constexpr qsizetype kChunkBytes = 64 * 1024;
constexpr qsizetype kHeadBytes = 512 * 1024;
constexpr qsizetype kLongestLine = 256 * 1024 - 1;
// Enough to keep a disk's queue busy on a cold cache; more only adds threads that wait.
constexpr int kHeadReaders = 8;

std::optional<QString> cwdOfLine(QByteArrayView line)
{
    if (line.size() > kLongestLine || !line.contains(QByteArrayView("\"cwd\""))) return std::nullopt;
    const auto object = jsonObject(line.toByteArray());
    if (!object) return std::nullopt;
    const QJsonValue cwd = object->value(QLatin1String("cwd"));
    if (!cwd.isString()) return std::nullopt;
    return recordedFolder(cwd.toString());
}

std::optional<QString> nonEmptyString(const QJsonValue& value)
{
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

// Milliseconds since 1970; a fraction below the millisecond is dropped.
std::optional<QDateTime> activityDate(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    const double milliseconds = std::floor(value.toDouble());
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) > 8.64e15) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), Qt::UTC);
}

std::optional<std::pair<QString, AgentHistoryIndex::DesktopEntry>> desktopRecord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto object = jsonObject(file.readAll());
    if (!object) return std::nullopt;
    const QJsonValue cliSessionId = object->value(QLatin1String("cliSessionId"));
    const QJsonValue sessionId = object->value(QLatin1String("sessionId"));
    if (!cliSessionId.isString() || !sessionId.isString()) return std::nullopt;
    const QJsonValue cwd = object->value(QLatin1String("cwd"));
    const QJsonValue archived = object->value(QLatin1String("isArchived"));
    return std::pair { cliSessionId.toString(),
        AgentHistoryIndex::DesktopEntry { sessionId.toString(),
            nonEmptyString(object->value(QLatin1String("title"))),
            cwd.isString() ? recordedFolder(cwd.toString()) : std::nullopt,
            activityDate(object->value(QLatin1String("lastActivityAt"))),
            archived.isBool() && archived.toBool() } };
}

std::optional<QDateTime> latest(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

std::optional<QDateTime> modificationDate(const QFileInfo& file)
{
    const QDateTime date = file.lastModified();
    if (!date.isValid()) return std::nullopt;
    return date.toUTC();
}

struct ClaudeSources {
    QHash<QString, AgentHistoryIndex::DesktopEntry> desktop;
    ClaudeFolderLedger::Map ledger;
};

std::optional<AgentSession> claudeSession(
    const QFileInfo& file, const QString& folderName, const ClaudeSources& sources)
{
    const QString id = file.completeBaseName();
    const auto desktop = sources.desktop.constFind(id);
    const bool known = desktop != sources.desktop.cend();
    if (known && desktop->isArchived) return std::nullopt;
    const auto jsonlCwd = AgentHistoryIndex::readCwdFromFile(file.filePath());
    const bool keyed = jsonlCwd && AgentRelinker::claudeProjectKey(*jsonlCwd) == folderName;
    std::optional<QString> cwd = known ? desktop->cwd : std::nullopt;
    if (!cwd && keyed) cwd = jsonlCwd;
    if (!cwd) cwd = ClaudeFolderLedger::path(folderName, sources.ledger);
    if (!cwd) cwd = jsonlCwd;
    if (!cwd) return std::nullopt;
    return AgentSession { AgentKind::claudeCode, id, known ? std::optional(desktop->desktopID) : std::nullopt,
        known ? desktop->title : std::nullopt, *cwd,
        latest(known ? desktop->lastActivity : std::nullopt, modificationDate(file)) };
}

struct SessionFile {
    QString folderName; // the projects folder name of the folder the file lies in
    QFileInfo info;
};

// Every session file of every project folder, folders and files in name order, so that the same records
// give the same order on every file system.
QList<SessionFile> sessionFiles(const QString& projects)
{
    QList<SessionFile> files;
    for (const QString& folderName :
        QDir(projects).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QFileInfoList entries
            = QDir(projects + QLatin1Char('/') + folderName)
                  .entryInfoList({ QStringLiteral("*.jsonl") }, QDir::Files, QDir::Name);
        for (const QFileInfo& entry : entries)
            if (entry.suffix() == QLatin1String("jsonl"))
                files.append({ folderName, entry }); // the filter ignores case
    }
    return files;
}

} // namespace

QList<AgentSession> AgentHistoryIndex::claudeSessions(const AgentLocations& locations)
{
    const ClaudeSources sources { desktopEntries(locations.claudeDesktopSessions),
        ClaudeFolderLedger { locations.claudeFolderLedger }.load() };
    const QList<SessionFile> files = sessionFiles(locations.claudeProjects);
    // The heads are read side by side, on threads of this call's own so that a caller running on a shared
    // pool never waits for its own pool, at the caller's priority; mapping keeps the listing order.
    QThreadPool readers;
    readers.setMaxThreadCount(kHeadReaders);
    readers.setThreadPriority(QThread::currentThread()->priority());
    const QList<std::optional<AgentSession>> read = QtConcurrent::blockingMapped(&readers, files,
        [&sources](const SessionFile& file) { return claudeSession(file.info, file.folderName, sources); });
    QList<AgentSession> sessions;
    for (const auto& session : read)
        if (session) sessions.append(*session);
    return sessions;
}

QStringList AgentHistoryIndex::desktopRecordFiles(const QString& folder)
{
    QStringList files;
    QDirIterator records(
        folder, { QStringLiteral("local_*.json") }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (records.hasNext()) {
        const QFileInfo record = records.nextFileInfo();
        if (!record.fileName().startsWith(QLatin1String("local_"))
            || record.suffix() != QLatin1String("json"))
            continue; // the name filter ignores case
        files.append(record.filePath());
    }
    // A file system lists a folder in an order of its own; the records' meaning must not follow it.
    std::sort(files.begin(), files.end());
    return files;
}

QHash<QString, AgentHistoryIndex::DesktopEntry> AgentHistoryIndex::desktopEntries(const QString& folder)
{
    QHash<QString, DesktopEntry> entries;
    for (const QString& path : desktopRecordFiles(folder)) {
        auto entry = desktopRecord(path);
        if (!entry) continue;
        // Of several records of one session the most recently active counts, among equals the last by
        // path; an undated one counts as the earliest.
        const auto kept = entries.constFind(entry->first);
        if (kept != entries.cend() && kept->lastActivity
            && (!entry->second.lastActivity || *entry->second.lastActivity < *kept->lastActivity))
            continue;
        entries.insert(entry->first, std::move(entry->second));
    }
    return entries;
}

std::optional<QString> AgentHistoryIndex::readCwdFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;
    QByteArray head;
    head.reserve(kChunkBytes);
    while (head.size() < kHeadBytes) {
        const QByteArray chunk = file.read(kChunkBytes);
        if (chunk.isEmpty()) break;
        head += chunk;
        if (auto cwd = readCwd(head)) return cwd;
    }
    return std::nullopt; // the last chunk was examined with the whole head
}

std::optional<QString> AgentHistoryIndex::readCwd(const QByteArray& head)
{
    qsizetype start = 0;
    while (start < head.size()) {
        qsizetype end = head.indexOf('\n', start);
        if (end < 0) end = head.size();
        if (end > start) {
            if (auto cwd = cwdOfLine(QByteArrayView(head).sliced(start, end - start))) return cwd;
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace vellumtide
