#pragma once

#include "android/AndroidComponentKind.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// One SDK package folder on disk. Its identifier is the folder's path.
struct AndroidComponent {
    AndroidComponentKind kind = AndroidComponentKind::platform;
    QString displayName;
    // The package's revision, or a name taken from the folder tree; absent for the emulator and the
    // platform tools when the package states no revision.
    std::optional<QString> version;
    QString url;
    // Allocated bytes of the regular files below the folder; 0 when not measured.
    qint64 sizeBytes = 0;
    std::optional<QDateTime> modifiedAt;
    // The AVDs that boot this system image, sorted; always empty for the other kinds.
    QStringList avdNames;
    // What lies in the package's folder that no SDK package is made of (a key, a document the user put
    // there), sorted: it stays, so the package is not removable whole.
    QStringList othersFiles;

    const QString& id() const { return url; }
    // The emulator and the platform tools: Android Studio needs them, so they are never removable.
    bool isRequired() const;
    bool isInUse() const { return !avdNames.isEmpty(); }
    bool isRemovable() const { return !isRequired() && !isInUse() && othersFiles.isEmpty(); }

    bool operator==(const AndroidComponent&) const = default;
};

size_t qHash(const AndroidComponent& component, size_t seed = 0);

} // namespace vellumtide
