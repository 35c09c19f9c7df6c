#pragma once

#include "git/GitClient.h"
#include "git/GitRefListing.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct git_repository;

namespace vellumtide {

// A repository read in this process, for what would otherwise cost a git launch each: its configuration,
// its references, its other worktrees, the flags of its index and which commits the remote-tracking
// branches hold. It only reads, and never decides what the working tree holds or what git ignores: that
// stays with git's own status run. Safe to use from any thread; one object from one thread at a time.
class GitRepository {
public:
    // One other worktree of the repository.
    struct Worktree {
        QString path;
        // Its HEAD's commit; absent before its first commit.
        std::optional<QString> head;
    };

    // One index entry that git was told to overlook (skip-worktree or assume-unchanged).
    struct OverlookedFile {
        quint32 mode = 0;
        QString object;
        QString path;
        bool assumedUnchanged = false;
    };

    // The repository `folder` lies in, found upwards as git finds it; nothing when there is none, or when
    // it cannot be read in process (a format or an owner it refuses).
    static std::optional<GitRepository> open(const QString& folder);

    // Every configuration entry git reads here (system, user, repository, worktree and the files they
    // include), keys as git lists them (section and name in lower case), in git's order. Nothing when a
    // file is included under a condition this reader does not evaluate: git must then be asked.
    std::optional<QList<GitClient::ConfigEntry>> configuration() const;

    // The working trees of the submodules that .gitmodules names and that are there; paths it names outside
    // the working tree are not followed. None when .gitmodules cannot be read.
    QStringList submoduleFolders() const;

    // The working tree, canonical; empty for a bare repository.
    QString workTree() const;
    // The folder every worktree shares (".git" of the main one), canonical.
    QString commonFolder() const;

    // Every worktree but this one (the main one too when this is a linked one), bare ones left out, each
    // with its HEAD; a worktree whose folder is gone is listed as well. Nothing when they cannot be read.
    std::optional<QList<Worktree>> otherWorktrees() const;

    // The files in the repository's hooks folder (".git/hooks") other than the samples git puts there, by
    // name: hooks someone wrote, which no clone brings back.
    QStringList handWrittenHooks() const;

    // The index entries git was told to overlook, in index order; nothing when the index cannot be read.
    std::optional<QList<OverlookedFile>> overlookedFiles() const;

    // The path of every entry of the index (the files git tracks, a submodule as one), from the working
    // tree's root, in the index's order (bytewise by path); nothing when the index cannot be read.
    std::optional<QList<QByteArray>> trackedPaths() const;

    // The objects that references outside refs/heads, refs/tags and refs/remotes name (notes, a stash,
    // backups of rewritten history …); nothing when they cannot be listed.
    std::optional<QStringList> otherReferenceTargets() const;

    // Whether every one of `objects` (commits, or objects that peel to one) lies in the history of some
    // remote-tracking branch; false when one does not, cannot be peeled to a commit, or the history
    // cannot be read.
    bool remotesHold(const QStringList& objects) const;

    // The local branches and the tags as `git for-each-ref` lists them: each branch with its short name, its
    // upstream and how far they stand apart, and its commit's date. Nothing when a reference, or a branch's
    // commit, cannot be read.
    std::optional<GitRefListing> branchesAndTags() const;

    // The committer date of `commit`; nothing when it cannot be read.
    std::optional<QDateTime> commitDate(const QString& commit) const;

private:
    explicit GitRepository(std::shared_ptr<git_repository> repository);

    std::shared_ptr<git_repository> m_repository;
};

} // namespace vellumtide
