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

    bool operator==(const SavedDestination&) const = default;
};

} // namespace vellumtide
