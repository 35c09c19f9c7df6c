#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vellumtide {

// One emulator (Android Virtual Device), identified by its name.
struct AndroidAVD {
    // The registration file's name, or the name of a data folder found without one, without extension.
    QString name;
    // The data folder, normally <name>.avd in the AVD home.
    QString url;
    // The registration file <name>.ini in the AVD home; absent for a data folder found without one.
    std::optional<QString> iniURL;
    std::optional<QString> deviceName;
    std::optional<QString> target;
    // The system image folder the AVD boots, standardised.
    std::optional<QString> systemImageURL;
    // Allocated bytes of the data folder's files; 0 when not measured.
    qint64 sizeBytes = 0;
    // The registration leads to a data folder outside the AVD home: listed and measured as the disk holds
    // it, never removed here, so its bytes are in no figure of what removing frees.
    bool isOutside = false;
    // The latest modification among the AVD's disk image and snapshots.
    std::optional<QDateTime> lastUsedAt;
    // An emulator process holds files of the data folder open.
    bool isRunning = false;
    // Why whether an emulator runs it could not be told ("the file system at /media/stick did not answer
    // within 10 seconds"); it is then not removable.
    std::optional<QString> runningCheckDoubt;
    // The registration names a data folder that is not there (its home folder gone): nothing can run from
    // it, so it is not checked, and it is not removable.
    bool isDataFolderMissing = false;
    // The AVD may be offered for removal.
    bool isRemovable = false;

    const QString& id() const { return name; }

    bool operator==(const AndroidAVD&) const = default;
};

size_t qHash(const AndroidAVD& avd, size_t seed = 0);

} // namespace vellumtide
