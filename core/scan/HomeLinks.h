#pragma once

#include "base/WalkedMounts.h"
#include "scan/HomeMap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// The symbolic links by which the home's own configuration reaches into folders elsewhere in the home
// (`~/.bashrc -> dotfiles/bashrc`, `~/.config/nvim -> ~/dotfiles/nvim`): moving a folder they lead into
// leaves them dangling, and so does removing one. Organize and the scan ask it. A bounded read, off the
// window's thread.
namespace HomeLinks {

struct Link {
    QString path; // the link, absolute
    QString target; // where it points, absolute and cleaned, no further link followed
    std::optional<QString> resolved; // where it ends once every link is followed, when that exists

    bool operator==(const Link&) const = default;
};

// The links right in the home folder and in its hidden folders one and two levels down (`~/.gitconfig`,
// `~/.config/fish`, `~/.config/nvim/init.lua`), ordered by path. Folders the map gives to a tool or a
// feature (a cache, a store) are not read, and the read stops after `mostEntries` entries. A mount point
// (a folder another drive is mounted on) is read, and each link of a chain followed onto another drive,
// only where the drive answers within `mountAnswerSeconds`; a link whose chain meets a drive that does not
// answer has no `resolved`.
QList<Link> find(
    const HomeMap& map, int mostEntries = 20'000, double mountAnswerSeconds = WalkedMounts::defaultTimeout);

// The links of `links`, outside `folder`, that lead to it or into it, by their path.
QStringList into(const QList<Link>& links, const QString& folder);

} // namespace HomeLinks

} // namespace vellumtide
