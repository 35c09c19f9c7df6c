#pragma once

#include "git/GitChange.h"
#include "git/GitStatus.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// The git facts of one repository as shown for a project.
struct GitDetails {
    GitStatus status;
    std::optional<QString> branch;
    std::optional<QString> remoteURL;
    std::optional<QDateTime> lastCommitDate;
    QList<GitChange> changes;
    // Entries in the stash: work that exists only here, whatever the status says of the branch.
    int stashCount = 0;

    static constexpr int maxChanges = 500;

    // The details of a folder outside any repository, and of every failed git read.
    static const GitDetails& notARepo();

    // A short name of the remote for display ("owner/name"), absent when nothing usable remains.
    std::optional<QString> remoteDisplayName() const;

    bool operator==(const GitDetails&) const = default;
};

size_t qHash(const GitDetails& details, size_t seed = 0);

} // namespace vellumtide
