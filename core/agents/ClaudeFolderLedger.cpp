/*
 * Keeps a map from folder name to project path in a JSON file and reads that file afresh on each
 * load or update, so nothing is cached in between. A file that can't be read or decoded becomes an
 * empty map with a damaged flag: load() drops the flag, while update() and merge() act on it.
 * Changes go through update(), which holds one process-wide lock from the read to the write.
 */
#include "agents/ClaudeFolderLedger.h"

#include "agents/AgentRelinker.h"
#include "base/JsonValues.h"
#include "base/StoredFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace vellumtide {

namespace {

struct Contents {
    ClaudeFolderLedger::Map map;
    bool damaged = false; // a file is there but does not decode
};

std::optional<ClaudeFolderLedger::Map> decode(const QByteArray& bytes)
{
    const auto object = jsonObject(bytes);
    if (!object) return std::nullopt;
    ClaudeFolderLedger::Map map;
    for (auto it = object->begin(); it != object->end(); ++it) {
        // One bad value rejects the whole map, so update() sets the file aside instead of
        // rewriting it without that entry.
        if (!it.value().isString()) return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

Contents read(const QString& url)
{
    QFile file(url);
    // A missing file is not damaged: update() then writes a new one with nothing to set aside.
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) return { {}, true };
    auto map = decode(file.readAll());
    if (!map) return { {}, true };
    return { std::move(*map), false };
}

QByteArray encode(const ClaudeFolderLedger::Map& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Relinks may run on a worker and on the main thread at once; each read-edit-write must see the last.
QMutex& updateLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

ClaudeFolderLedger::Map ClaudeFolderLedger::load() const
{
    return read(url).map;
}

void ClaudeFolderLedger::update(const Edit& edit) const
{
    // The mutex is not recursive: an `edit` that itself calls update() or revert() would deadlock.
    const QMutexLocker locker(&updateLock());
    Contents contents = read(url);
    edit(contents.map);
    if (contents.damaged && !StoredFile::setAside(url)) return; // never overwrite what could not be kept
    StoredFile::write(url, encode(contents.map), QStringLiteral("the list of moved history folders"));
}

RecordMerge::Outcome ClaudeFolderLedger::merge(const QString& otherFile, RecordMerge::Mode mode) const
{
    Contents other = read(otherFile);
    // A missing file also reads as empty and undamaged, hence the separate check: no file gives
    // nullopt, a file holding {} an empty map.
    return RecordMerge::into(
        !other.damaged && QFile::exists(otherFile) ? std::optional(std::move(other.map)) : std::nullopt, mode,
        [this] { return load(); }, [this](const Edit& edit) { update(edit); });
}

void ClaudeFolderLedger::revert(const ClaudeFolderMove& move) const
{
    // With `from` A and `to` B, {B: /new} becomes {A: /old}; if A already maps to /other, only B
    // goes.
    update([&move](Map& map) {
        map.remove(move.to);
        if (!map.contains(move.from)) map.insert(move.from, move.fromPath);
    });
}

std::optional<QString> ClaudeFolderLedger::path(const QString& folderName, const Map& map)
{
    const auto found = map.constFind(folderName);
    if (found == map.cend() || !found->startsWith(QLatin1Char('/'))) return std::nullopt;
    if (AgentRelinker::claudeProjectKey(*found) != folderName) return std::nullopt;
    return *found;
}

} // namespace vellumtide
