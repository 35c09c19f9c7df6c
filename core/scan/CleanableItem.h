#pragma once

#include "scan/ArtifactKind.h"
#include "scan/CleanConfidence.h"
#include "scan/FileIdentity.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace vellumtide {

// One folder a user may move to the Trash.
struct CleanableItem {
    QUuid id;
    QUuid projectID;
    QString url;
    QString name;
    ArtifactKind kind = ArtifactKind::unknown;
    CleanConfidence confidence = CleanConfidence::caution;
    // Which folder the scan found at `url`, so a folder put there since is never moved in its place.
    std::optional<FileIdentity> identity = std::nullopt;
    // One line for the user. For a caution item, why it is not pre-selected ("git tracks 61 files in it",
    // "holds a repository of its own at bundle/…/mygem-abc123"); for an
    // item nothing could place (ignoredButUnknown), what it holds. Empty when there is nothing to say.
    QString note = {};
    // Links outside the folder that lead to it or into it (`~/.bashrc` into a dotfiles repository): its
    // removal would leave them dangling.
    QStringList linkedFrom = {};

    bool operator==(const CleanableItem&) const = default;
};

size_t qHash(const CleanableItem& item, size_t seed = 0);

} // namespace vellumtide
