#pragma once

#include "base/ProcessResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace vellumtide::test {

// Builds real git repositories for tests in a temporary folder, by running the real /usr/bin/git (never a
// fake from the tools folder) without any system or global configuration: HOME is a folder of its own for
// git only, the author is "Test <test@example.com>", the first branch is "main", and commit n of a builder
// family is dated commitDate(n), one minute after the one before. Every step that git refuses throws
// std::runtime_error with git's message, which GoogleTest reports as a failure of the test.
//
//     GitRepoBuilder repo;                             // <tmp>/repo: initialised, no commit yet
//     repo.write("README.md", "hello\n").commit();     // on main
//     repo.addBareRemote().push();                     // main tracks origin/main: fully synced
//     repo.write("notes.txt");                         // now dirty: one untracked file
//     GitRepoBuilder inner = repo.nested("vendor/lib"); // a repository inside the first one
//
// Builders made from one another (nested()) share the temporary folder, which goes with the last of them.
class GitRepoBuilder {
public:
    // A new repository at <tmp>/repo.
    GitRepoBuilder();

    // The repository's folder (its working tree).
    const QString& path() const { return m_path; }
    // `relativePath` inside the working tree.
    QString filePath(const QString& relativePath) const;
    // The temporary folder that holds this repository, its remotes and git's home; a place for other
    // fixtures.
    QString scratchPath() const;

    // The date given to the n-th commit (n from 0) of a builder family.
    static QDateTime commitDate(int n);

    // Files. write() creates missing folders and replaces an existing file.
    GitRepoBuilder& write(const QString& relativePath, const QByteArray& content = "content\n");
    GitRepoBuilder& remove(const QString& relativePath);

    // Index and history.
    GitRepoBuilder& stage(const QString& relativePath = ".");
    // Stages everything (git add -A) and commits; an empty commit when nothing changed.
    GitRepoBuilder& commit(const QString& message = "change");
    // A staged rename (git mv).
    GitRepoBuilder& move(const QString& from, const QString& to);
    GitRepoBuilder& createBranch(const QString& name);
    GitRepoBuilder& checkout(const QString& branchOrCommit);
    GitRepoBuilder& detachHead();
    // Stashes the working tree's changes, untracked files included.
    GitRepoBuilder& stash();
    GitRepoBuilder& resetHard(const QString& revision);
    // A lightweight tag on HEAD.
    GitRepoBuilder& tag(const QString& name);
    // Sets `key` in the repository's own configuration.
    GitRepoBuilder& config(const QString& key, const QString& value);

    // Remotes. addBareRemote() creates an empty bare repository at <tmp>/remotes/<name>.git, adds it as the
    // remote `name` and returns its path; addRemote() only records a URL.
    QString addBareRemote(const QString& name = "origin");
    GitRepoBuilder& addRemote(const QString& name, const QString& url);
    // Pushes the current branch to `remote` and makes it the branch's upstream.
    GitRepoBuilder& push(const QString& remote = "origin");
    // Deletes `branch` on `remote` (and its remote-tracking branch), leaving an upstream that is gone.
    GitRepoBuilder& deleteRemoteBranch(const QString& branch, const QString& remote = "origin");

    // A new repository at `relativePath` inside this one (created when missing), sharing the temporary
    // folder.
    GitRepoBuilder nested(const QString& relativePath) const;
    // A new repository in the temporary folder beside this one, sharing it: the source of a submodule, say.
    GitRepoBuilder sibling(const QString& name) const;
    // Adds `url` as a submodule at `relativePath` (cloned over the local file transport) and stages it;
    // returns the submodule's working tree.
    GitRepoBuilder addSubmodule(const QString& url, const QString& relativePath);

    // Any git command in the repository, run like the builder's own; throws when git exits non-zero.
    ProcessResult git(const QStringList& arguments) const;
    // The same, returning the result whatever the exit code (a merge that stops at a conflict, say).
    ProcessResult tryGit(const QStringList& arguments) const;

private:
    struct Shared;
    struct Existing { };
    GitRepoBuilder(std::shared_ptr<Shared> shared, QString path);
    GitRepoBuilder(std::shared_ptr<Shared> shared, QString path, Existing);

    std::shared_ptr<Shared> m_shared;
    QString m_path;
};

} // namespace vellumtide::test
