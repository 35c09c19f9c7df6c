#include "agents/AgentRelinker.h"

#include "agents/AgentHistoryIndex.h"
#include "agents/ClaudeFolderLedger.h"
#include "agents/RelinkSteps.h"
#include "base/ErrnoText.h"
#include "base/ExclusiveRename.h"
#include "base/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace vellumtide {

using relink::HistoryMove;
using relink::HistoryPlan;

namespace {

constexpr qsizetype kLongestName = 200;
constexpr int kMostFoldersWalked = 5000;

enum class Entry { missing, folder, other };

// What is at `path` itself: a symbolic link is "other", never the folder it points at, so that nothing is
// merged or moved through a link out of the projects folder.
Entry entryAt(const QString& path)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return Entry::missing;
    return S_ISDIR(status.st_mode) ? Entry::folder : Entry::other;
}

// Renames without ever replacing what is at `to`: rename(2) would silently replace an empty folder or a
// file, and with it history that was there.
std::optional<QString> moveEntry(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int error = renameExclusively(AT_FDCWD, source.constData(), AT_FDCWD, target.constData());
    return error == 0 ? std::nullopt : std::optional(errnoText(error));
}

QStringList entryNames(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool leadsToCandidate(const QString& key, const QSet<QString>& candidates)
{
    const QString prefix = key + QLatin1Char('-');
    for (const QString& candidate : candidates)
        if (candidate.startsWith(prefix)) return true;
    return false;
}

// The plan's entries in name order, except that an entry whose new name is another entry's current name
// waits until that one has moved away: /h/app renamed to /h/app-web would otherwise merge the history
// of /h/app into that of /h/app/web and then carry both to the name of /h/app-web/web.
QList<HistoryMove> inMovingOrder(const QList<HistoryMove>& moves)
{
    QHash<QString, qsizetype> byName;
    for (qsizetype i = 0; i < moves.size(); ++i)
        byName.insert(moves[i].name, i);
    QList<HistoryMove> ordered;
    QSet<qsizetype> placed;
    for (qsizetype first = 0; first < moves.size(); ++first) {
        QList<qsizetype> chain;
        QSet<qsizetype> seen; // every name grows by the same length, so a chain never closes; guard anyway
        for (qsizetype i = first; !placed.contains(i) && !seen.contains(i);
             i = byName.value(moves[i].newName, i)) {
            seen.insert(i);
            chain.append(i);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            placed.insert(*it);
            ordered.append(moves[*it]);
        }
    }
    return ordered;
}

bool isFolderName(const QString& name)
{
    static const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9-]+\\z"));
    return allowed.match(name).hasMatch();
}

// A recorded item: relative, no empty, "." or ".." segment.
bool isRelativeItem(const QString& item)
{
    const QStringList segments = item.split(QLatin1Char('/'));
    for (const QString& segment : segments)
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    return true;
}

// Every folder on the way to `item` below `base` is a real folder or missing, never a link out.
bool staysInside(const QString& base, const QString& item)
{
    QString path = base;
    const QStringList segments = item.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        path += QLatin1Char('/') + segments[i];
        if (entryAt(path) == Entry::other) return false;
    }
    return true;
}

bool isValidMove(const ClaudeFolderMove& move)
{
    if (!isFolderName(move.from) || !isFolderName(move.to)) return false;
    if (!move.movedItems) return true;
    for (const QString& item : *move.movedItems)
        if (!isRelativeItem(item)) return false;
    return true;
}

std::optional<QString> makeFolder(const QString& path)
{
    if (entryAt(path) == Entry::folder) return std::nullopt;
    if (QDir().mkpath(path) && entryAt(path) == Entry::folder) return std::nullopt;
    return QStringLiteral("could not create the folder ") + QFileInfo(path).fileName();
}

AgentRelinker::MergeOutcome moveItemsBack(
    const QString& newFolder, const QString& oldFolder, const QStringList& items)
{
    if (entryAt(newFolder) != Entry::folder) return { {}, QStringLiteral("the folder is gone") };
    if (const auto error = makeFolder(oldFolder)) return { {}, error };
    for (const QString& item : items) {
        const QString source = newFolder + QLatin1Char('/') + item;
        const QString target = oldFolder + QLatin1Char('/') + item;
        if (!staysInside(newFolder, item) || !staysInside(oldFolder, item))
            return { {},
                QStringLiteral("the recorded item ") + item
                    + QStringLiteral(" lies behind a symbolic link") };
        if (entryAt(source) == Entry::missing || entryAt(target) != Entry::missing) continue;
        if (const auto error = makeFolder(QFileInfo(target).path())) return { {}, error };
        if (const auto error = moveEntry(source, target)) return { {}, error };
    }
    QDir().rmdir(newFolder); // emptied: it held only what came back
    return {};
}

AgentRelinker::MergeOutcome moveFolderBack(const QString& newFolder, const QString& oldFolder)
{
    if (entryAt(oldFolder) == Entry::missing) return { {}, moveEntry(newFolder, oldFolder) };
    QStringList moved;
    return AgentRelinker::mergeFolder(newFolder, oldFolder, QString(), moved);
}

// The ledger forgets the new name only when its folder is gone: a folder that was there before the
// relink, or that keeps the clashes of a merge back, still belongs to the new path.
// The reason in words when the ledger could not be written; the folder is back either way.
std::optional<QString> revertInLedger(
    const ClaudeFolderLedger& ledger, const ClaudeFolderMove& move, bool newFolderStays)
{
    try {
        if (!newFolderStays)
            ledger.revert(move);
        else
            ledger.update([&move](ClaudeFolderLedger::Map& map) {
                if (!map.contains(move.from)) map.insert(move.from, move.fromPath);
            });
        return std::nullopt;
    } catch (const StoredFile::WriteError& error) {
        return error.message();
    }
}

} // namespace

QHash<QString, QString> AgentRelinker::subfolderSuffixes(
    const QString& folder, const QString& from, const QSet<QString>& candidates)
{
    QHash<QString, QString> result;
    QList<std::pair<QString, QString>> stack { { QString(), folder } };
    int taken = 0;
    while (!stack.isEmpty()) {
        if (++taken > kMostFoldersWalked) break;
        const auto [relative, path] = stack.takeLast();
        for (const QString& name : entryNames(path)) {
            const QString entry = path + QLatin1Char('/') + name;
            if (entryAt(entry) != Entry::folder) continue;
            const QString rel = relative + QLatin1Char('/') + name;
            const QString key = claudeProjectKey(from + rel);
            if (candidates.contains(key)) result.insert(key, rel);
            if (leadsToCandidate(key, candidates)) stack.append({ rel, entry });
        }
    }
    return result;
}

std::optional<QString> AgentRelinker::newestSessionCwd(const QString& folder)
{
    QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::NoSort);
    files.removeIf([](const QFileInfo& file) { return file.suffix() != QLatin1String("jsonl"); });
    // A date that cannot be read counts as the distant past.
    const auto age = [](const QFileInfo& file) {
        const QDateTime date = file.lastModified();
        return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(files.begin(), files.end(),
        [&age](const QFileInfo& a, const QFileInfo& b) { return age(a) > age(b); });
    for (const QFileInfo& file : std::as_const(files))
        if (auto cwd = AgentHistoryIndex::readCwdFromFile(file.filePath())) return cwd;
    return std::nullopt;
}

AgentRelinker::MergeOutcome AgentRelinker::mergeFolder(
    const QString& source, const QString& target, const QString& prefix, QStringList& movedItems)
{
    MergeOutcome outcome;
    if (entryAt(source) != Entry::folder) {
        outcome.error = QStringLiteral("the folder ") + QFileInfo(source).fileName()
            + QStringLiteral(" cannot be read");
        return outcome;
    }
    for (const QString& name : entryNames(source)) {
        const QString entry = source + QLatin1Char('/') + name;
        const QString destination = target + QLatin1Char('/') + name;
        const QString rel = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        const Entry there = entryAt(destination);
        if (there == Entry::missing) {
            if ((outcome.error = moveEntry(entry, destination))) return outcome;
            movedItems.append(rel);
        } else if (there == Entry::folder && entryAt(entry) == Entry::folder) {
            MergeOutcome inner = mergeFolder(entry, destination, rel, movedItems);
            outcome.clashes += inner.clashes;
            if ((outcome.error = inner.error)) return outcome;
        } else {
            outcome.clashes.append(rel);
        }
    }
    QDir().rmdir(source);
    return outcome;
}

RelinkReport AgentRelinker::relinkClaudeHistoryFolders(
    const QString& from, const QString& to, bool previewOnly) const
{
    const HistoryPlan plan = relink::historyPlan(locations, from, to);
    if (previewOnly) return plan.report;
    try {
        return relink::moveHistoryFolders(locations, plan);
    } catch (const StoredFile::WriteError& error) {
        return relink::warningReport(QStringLiteral("Claude Code history: ") + error.message());
    }
}

namespace relink {

namespace {

QMap<QString, QString> suffixesByName(
    const AgentLocations& locations, const QString& from, const QString& to, const QStringList& names)
{
    const QString oldName = AgentRelinker::claudeProjectKey(from);
    QMap<QString, QString> plan;
    if (names.contains(oldName)) plan.insert(oldName, QString());
    QSet<QString> candidates;
    for (const QString& name : names)
        if (name.startsWith(oldName + QLatin1Char('-'))) candidates.insert(name);
    if (candidates.isEmpty()) return plan;
    const QString tree = entryAt(to) != Entry::missing ? to
        : entryAt(from) != Entry::missing              ? from
                                                       : QString();
    if (!tree.isEmpty()) {
        const auto found = AgentRelinker::subfolderSuffixes(tree, from, candidates);
        for (auto it = found.begin(); it != found.end(); ++it)
            plan.insert(it.key(), it.value());
    }
    const QString inside = nfc(from) + QLatin1Char('/');
    for (const QString& candidate : std::as_const(candidates)) {
        if (plan.contains(candidate)) continue;
        const auto cwd
            = AgentRelinker::newestSessionCwd(locations.claudeProjects + QLatin1Char('/') + candidate);
        if (!cwd || !nfc(*cwd).startsWith(inside) || AgentRelinker::claudeProjectKey(*cwd) != candidate)
            continue;
        plan.insert(candidate, nfc(*cwd).mid(nfc(from).size()));
    }
    return plan;
}

// A history folder's name stands for every path that reads the same once its other characters are '-'.
// When sessions in it were recorded in another of those paths, the sessions of `path` (with a companion
// folder of the same name) are all that belong to it; nothing when no other such path recorded one.
// A session recorded in a path of another name (one that moved here with its folder) is no sign.
std::optional<QStringList> sessionsOnlyOf(const QString& folder, const QString& path)
{
    const QString name = QFileInfo(folder).fileName();
    QStringList own;
    bool shared = false;
    for (const QFileInfo& file :
        QDir(folder).entryInfoList({ QStringLiteral("*.jsonl") }, QDir::Files, QDir::Name)) {
        const auto cwd = AgentHistoryIndex::readCwdFromFile(file.filePath());
        if (!cwd) continue;
        if (!AgentRelinker::isAffected(*cwd, path)) {
            shared = shared || AgentRelinker::claudeProjectKey(*cwd) == name;
            continue;
        }
        own << file.fileName();
        if (entryAt(folder + QLatin1Char('/') + file.completeBaseName()) == Entry::folder)
            own << file.completeBaseName();
    }
    if (!shared) return std::nullopt;
    return own;
}

// Moves the entries of a shared history folder that belong to the moved path, never replacing one.
AgentRelinker::MergeOutcome moveEntries(
    const QString& source, const QString& target, const QStringList& names, QStringList& movedItems)
{
    AgentRelinker::MergeOutcome outcome;
    if ((outcome.error = makeFolder(target))) return outcome;
    for (const QString& name : names) {
        if (entryAt(target + QLatin1Char('/') + name) != Entry::missing) {
            outcome.clashes.append(name);
            continue;
        }
        if ((outcome.error = moveEntry(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name)))
            return outcome;
        movedItems.append(name);
    }
    return outcome;
}

// Moves or merges one history folder and records it in `report`, which counts it already.
void moveHistoryFolder(const QString& projects, const HistoryMove& move, RelinkReport& report)
{
    const QString source = projects + move.name;
    const QString target = projects + move.newName;
    ClaudeFolderMove record { move.name, move.newName, move.fromPath, move.toPath, std::nullopt };
    AgentRelinker::MergeOutcome outcome;
    if (move.onlyEntries) {
        record.movedItems = QStringList();
        outcome = moveEntries(source, target, *move.onlyEntries, *record.movedItems);
    } else if (entryAt(target) != Entry::missing) {
        record.movedItems = QStringList();
        outcome = AgentRelinker::mergeFolder(source, target, QString(), *record.movedItems);
    } else {
        outcome.error = moveEntry(source, target);
    }
    if (outcome.error) {
        report.claudeHistoryFolders -= 1;
        report.warnings.append(
            QStringLiteral("Claude Code history for ") + move.toPath + QStringLiteral(": ") + *outcome.error);
        // What a failed merge did move stays recorded, so that an undo can still take it back.
        if (record.movedItems && !record.movedItems->isEmpty()) report.claudeFolderMoves.append(record);
        return;
    }
    report.claudeFolderMoves.append(record);
    for (const QString& clash : std::as_const(outcome.clashes))
        report.warnings.append(QStringLiteral("Kept both copies of Claude Code file ") + clash
            + QStringLiteral("; the old one stays in ") + move.name + QLatin1Char('.'));
}

} // namespace

HistoryPlan historyPlan(const AgentLocations& locations, const QString& from, const QString& to)
{
    return historyPlan(locations, from, to, entryNames(locations.claudeProjects));
}

HistoryPlan historyPlan(
    const AgentLocations& locations, const QString& from, const QString& to, const QStringList& names)
{
    HistoryPlan plan;
    const QMap<QString, QString> suffixes = suffixesByName(locations, from, to, names);
    for (auto it = suffixes.begin(); it != suffixes.end(); ++it) {
        const QString newPath = to + it.value();
        const QString newName = AgentRelinker::claudeProjectKey(newPath);
        if (newName == it.key()) continue;
        if (newName.size() > kLongestName) {
            plan.report.warnings.append(QStringLiteral("Claude Code history for ") + newPath
                + QStringLiteral(" was not moved: the path is too long."));
            continue;
        }
        const QString fromPath = from + it.value();
        const auto onlyEntries
            = sessionsOnlyOf(locations.claudeProjects + QLatin1Char('/') + it.key(), fromPath);
        if (onlyEntries && onlyEntries->isEmpty()) continue; // none of its sessions is of the moved path
        plan.moves.append({ it.key(), newName, fromPath, newPath, onlyEntries });
    }
    plan.moves = inMovingOrder(plan.moves);
    plan.report.claudeHistoryFolders = plan.moves.size();
    return plan;
}

RelinkReport historyPreview(const AgentLocations& locations, const QList<AgentRelinker::PathChange>& changes)
{
    RelinkReport report;
    const QStringList names = entryNames(locations.claudeProjects);
    for (const AgentRelinker::PathChange& change : changes)
        report.merge(historyPlan(locations, change.from, change.to, names).report);
    return report;
}

RelinkReport moveHistoryFolders(const AgentLocations& locations, const HistoryPlan& plan)
{
    RelinkReport report = plan.report;
    for (const HistoryMove& move : plan.moves)
        moveHistoryFolder(locations.claudeProjects + QLatin1Char('/'), move, report);
    if (report.claudeFolderMoves.isEmpty()) return report;
    try {
        ClaudeFolderLedger { locations.claudeFolderLedger }.update([&](ClaudeFolderLedger::Map& map) {
            for (const ClaudeFolderMove& move : std::as_const(report.claudeFolderMoves)) {
                // A folder that keeps another path's sessions keeps its entry.
                const QString from = locations.claudeProjects + QLatin1Char('/') + move.from;
                if (entryAt(from) == Entry::missing) map.remove(move.from);
                map.insert(move.to, move.toPath);
            }
        });
    } catch (const StoredFile::WriteError&) {
        // Moves the ledger does not know would be lost to an undo that fails later: none stays.
        moveHistoryBack(locations, report.claudeFolderMoves);
        throw;
    }
    return report;
}

RelinkReport moveHistoryBack(const AgentLocations& locations, const QList<ClaudeFolderMove>& moves)
{
    RelinkReport report;
    const ClaudeFolderLedger ledger { locations.claudeFolderLedger };
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
        if (!isValidMove(*it)) {
            report.warnings.append(QStringLiteral("Claude Code history: a recorded move names something "
                                                  "other than a history folder; it was not moved back."));
            continue;
        }
        const QString newFolder = locations.claudeProjects + QLatin1Char('/') + it->to;
        const QString oldFolder = locations.claudeProjects + QLatin1Char('/') + it->from;
        const auto outcome = it->movedItems ? moveItemsBack(newFolder, oldFolder, *it->movedItems)
                                            : moveFolderBack(newFolder, oldFolder);
        if (outcome.error) {
            report.warnings.append(
                QStringLiteral("Claude Code history ") + it->to + QStringLiteral(": ") + *outcome.error);
            continue;
        }
        for (const QString& clash : outcome.clashes)
            report.warnings.append(QStringLiteral("Kept both copies of Claude Code file ") + clash
                + QStringLiteral("; the newer one stays in ") + it->to + QLatin1Char('.'));
        report.claudeHistoryFolders += 1;
        if (const auto error = revertInLedger(ledger, *it, entryAt(newFolder) != Entry::missing))
            report.warnings.append(
                QStringLiteral("Claude Code history ") + it->to + QStringLiteral(": ") + *error);
    }
    return report;
}

} // namespace relink

} // namespace vellumtide
