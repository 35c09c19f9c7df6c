#pragma once

#include "archive/SavedDestination.h"

#include <QByteArray>
#include <QList>
#include <QSettings>
#include <QString>

#include <optional>

namespace vellumtide {

// The saved archive destinations as the user defaults keep them: compact JSON under
// "archiveDestinations". Entries decode one by one, so one bad entry costs only itself; whatever
// did not decode is kept under a key of its own before anything is written over it.
namespace SavedDestinationList {

inline constexpr char key[] = "archiveDestinations";
inline constexpr char defaultRemotePath[] = "~/MossgateArchive";

struct Decoded {
    QList<SavedDestination> destinations;
    bool skippedAny = false; // some entry, or the whole value, did not decode
};

struct Loaded {
    QList<SavedDestination> destinations;
    // The key the undecodable stored value was copied to ("archiveDestinations.unreadable-<time>").
    std::optional<QString> setAsideKey;
};

// The stored form; an SMB address loses any password, which is never stored.
QByteArray encode(const QList<SavedDestination>& destinations);
Decoded decode(const QByteArray& bytes);

Loaded load(QSettings& defaults);
// Throws StoredFile::WriteError in words when the user defaults can't be written.
void save(QSettings& defaults, const QList<SavedDestination>& destinations);

// A new entry of `kind`: a fresh id, empty texts and the default remote folder.
SavedDestination newEntry(SavedDestination::Kind kind);

// `smbURL` without the password part of its address, if it has one.
QString withoutPassword(const QString& smbURL);

} // namespace SavedDestinationList

} // namespace vellumtide
