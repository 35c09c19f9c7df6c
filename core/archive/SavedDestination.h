#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace vellumtide {

// A remembered archive target: an SMB share (by address) or an SSH server (user, host, folder).
struct SavedDestination {
    enum class Kind { smb, ssh };

    QUuid id;
    Kind kind = Kind::smb;
    QString name;
    QString smbURL;
    QString user;
    QString host;
    QString remotePath;

    // For an SMB destination, the last path component of its address ("smb://nas/Backups" gives
    // "Backups"); absent for SSH, for an address that does not parse and for an empty component.
    // The name is not checked for use in a path.
    std::optional<QString> shareName() const;

    // The stored names of the kinds, "smb" and "ssh".
    static QString toString(Kind kind);
    static std::optional<Kind> kindFromString(const QString& raw);

    bool operator==(const SavedDestination&) const = default;
};

size_t qHash(const SavedDestination& destination, size_t seed = 0);

} // namespace vellumtide
