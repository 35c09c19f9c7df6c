/*
 * Builds a table of small changes to a synced project, each paired with whether the project may
 * still be offered whole afterwards. A change runs real git commands and file writes on the
 * repository it is given, mostly committing and pushing its groundwork first so that only the
 * state under test is left over. The helpers ahead of the table set up states that several cases
 * share or that take more than a line, and some return the new repository or path for the case to
 * alter further.
 */
#pragma once

// Real repositories, each showing one thing that keeps a whole project from being offered as re-clonable
// (or one that does not), shared by the whole-project test and the test that compares the git reads.

#include "core/scan/ScanEngineTestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::test {

// One row of the table. Rows are filled by position, so a new field belongs at the end with a
// default, as readsDifferently has; otherwise the existing rows would shift.
struct WholeProjectCase {
    const char* name;
    // Applied to syncedProject().
    std::function<void(GitRepoBuilder&)> change;
    // The expected verdict once `change` has run: true when nothing in the project would be lost
    // by cloning it again.
    bool offered;
    // Whether git's own defaults of the earlier reads gave other details here (the settings they obeyed hid
    // the work).
    bool readsDifferently = false;
};

// settings.json committed and pushed, git told to overlook it, and something else `put` in its place.
inline void overlookedFileSwapped(
    GitRepoBuilder& repo, const std::function<bool(const QByteArray& path)>& put)
{
    // The file has to be in the index before update-index can flag it, and the flag has to be set
    // before the swap, so that git keeps silent about what then stands there.
    repo.write("settings.json", "{}\n").commit().push();
    repo.git({ "update-index", "--skip-worktree", "settings.json" });
    const QByteArray path = QFile::encodeName(repo.path() + "/settings.json");
    // The old file goes first because mkfifo and symlink fail on a path that exists. A failed swap
    // throws, since the case would otherwise test an ordinary unedited file.
    if (::unlink(path) != 0 || !put(path)) throw std::runtime_error("cannot swap settings.json");
}

inline void appendToFile(const QString& path, const QByteArray& text)
{
    // Append keeps what the file already holds and creates it when missing; the text reaches the
    // disk when `file` closes at the end of the function.
    QFile file(path);
    if (!file.open(QIODevice::Append)) throw std::runtime_error("cannot write " + path.toStdString());
    file.write(text);
}

// A library repository beside `repo`, fully synced with a bare remote of its own, added to `repo` as the
// submodule deps/lib and committed and pushed there.
inline GitRepoBuilder addSyncedSubmodule(GitRepoBuilder& repo)
{
    // The library is pushed before it is added, since the submodule is added from the remote and
    // not from `source`. The returned builder works on the copy in deps/lib, so a caller's write
    // or commit there changes the submodule and leaves `source` alone.
    GitRepoBuilder source = repo.sibling("lib-source");
    source.write("lib.c").commit("lib");
    const QString remote = source.addBareRemote("lib");
    source.push("lib");
    GitRepoBuilder submodule = repo.addSubmodule(remote, "deps/lib");
    repo.commit("add lib").push();
    return submodule;
}

inline QString addDetachedWorktree(GitRepoBuilder& repo)
{
    // Detached because git refuses to check out a branch in a second worktree while the first has
    // it. The path is fixed, so a repository can have only one such worktree.
    const QString path = repo.scratchPath() + "/other-worktree";
    repo.git({ "worktree", "add", "--quiet", "--detach", path });
    return path;
}

// Checks out the repository's commit into a folder beside it and aims its core.worktree there, so that git
// reads that folder instead of the project's.
inline void moveWorkTreeAway(GitRepoBuilder& repo)
{
    const QString elsewhere = repo.scratchPath() + "/work-tree-elsewhere";
    QDir().mkpath(elsewhere);
    // The checkout comes before the setting and names the folder itself. Afterwards git compares
    // the commit with a complete copy elsewhere and finds no change, whatever the project's own
    // folder holds.
    repo.git({ "--work-tree=" + elsewhere, "checkout", "--quiet", "--force", "HEAD", "--", "." });
    repo.config("core.worktree", elsewhere);
}

inline QList<WholeProjectCase> wholeProjectCases()
{
    using Repo = GitRepoBuilder;
    // Every row stands alone and expects a fresh synced project, since its change is not undone.
    return {
        { "fullySynced", [](Repo&) {}, true },
        { "branchOnlyBehind",
            [](Repo& repo) {
                // The reset runs while feature is still checked out, so feature ends one commit
                // behind its pushed copy and holds nothing the remote lacks.
                repo.createBranch("feature").commit().push().resetHard("HEAD~1").checkout("main");
            },
            true },
        { "nestedCloneSynced", [](Repo& repo) { addNestedClone(repo, "libs/inner"); }, true },
        { "dirty", [](Repo& repo) { repo.write("notes.txt"); }, false },
        { "unpushedCommit", [](Repo& repo) { repo.commit("local"); }, false },
        { "noRemote",
            [](Repo& repo) {
                repo.git({ "remote", "remove", "origin" });
            },
            false },
        { "stashed", [](Repo& repo) { repo.write("wip.txt").stash(); }, false },
        { "otherBranchAhead",
            [](Repo& repo) { repo.createBranch("feature").push().commit().checkout("main"); }, false },
        { "otherBranchWithoutUpstream",
            [](Repo& repo) { repo.createBranch("local-only").commit().checkout("main"); }, false },
        { "otherBranchUpstreamGone",
            [](Repo& repo) { repo.createBranch("old").push().checkout("main").deleteRemoteBranch("old"); },
            false },
        { "ignoredSettingsFile",
            [](Repo& repo) {
                // The ignore rule is pushed first, so git status stays clean and the ignored file
                // is the only thing a new clone would not bring back.
                repo.write(".gitignore", "node_modules/\n.env.local\n").commit().push();
                repo.write(".env.local", "TOKEN=1\n");
            },
            false },
        // What git ignores in a folder of a common name is the user's unless the project's tool makes it.
        { "ignoredRailsTmpHoldingTheVaultPassword",
            [](Repo& repo) {
                repo.write("Gemfile")
                    .write("config.ru")
                    .write("Rakefile")
                    .write(".gitignore", "node_modules/\ntmp/\n");
                repo.commit().push();
                // One folder holds both a cache that can be made again and a file that cannot, so
                // tmp/ may not be judged by its name or by the first thing found in it.
                repo.write("tmp/cache/bootsnap/x").write("tmp/.vault_password", "hunter2\n");
            },
            false },
        { "ignoredTmpNoToolMakes",
            [](Repo& repo) {
                // Unlike the case above, no file of a tool that fills tmp/ is present, so its
                // content counts as the user's.
                repo.write(".gitignore", "node_modules/\ntmp/\n").commit().push();
                repo.write("tmp/notes.md");
            },
            false },
        { "ignoredOutHoldingAClusterKey",
            [](Repo& repo) {
                repo.write("tsconfig.json", "{}\n")
                    .write(".gitignore", "node_modules/\nout/\n")
                    .commit()
                    .push();
                // The key lies beside what looks like build output, so a project with a
                // tsconfig.json does not make everything in out/ replaceable.
                repo.write("out/index.js").write("out/ca-key.pem");
            },
            false },
        { "ignoredNextExport",
            [](Repo& repo) {
                // The counterpart to the case above: the config file and the _next folder in out/
                // together mark an export that can be built again, so the ignored folder does not
                // hold the project back.
                repo.write("next.config.js").write(".gitignore", "node_modules/\nout/\n").commit().push();
                repo.write("out/index.html").write("out/_next/static/app.js");
            },
            true },
        { "nestedCloneDirty", [](Repo& repo) { addNestedClone(repo, "libs/inner").write("scratch.rs"); },
            false, true },
        { "untrackedHiddenByTheRepository",
            [](Repo& repo) { repo.config("status.showUntrackedFiles", "no").write("notes.txt"); }, false,
            true },
        { "untrackedHiddenByTheUser",
            [](Repo& repo) {
                // This changes the .gitconfig of the process's home, not of the repository, so the
                // setting reaches every later git call that uses the same home.
                appendToFile(QDir::homePath() + "/.gitconfig", "[status]\n\tshowUntrackedFiles = no\n");
                repo.write("notes.txt");
            },
            false, true },
        { "skipWorktreeFileEdited",
            [](Repo& repo) {
                repo.write("settings.json", "{}\n").commit().push();
                repo.git({ "update-index", "--skip-worktree", "settings.json" });
                // Edited only after the flag is set: git status no longer reports the file, so the
                // edit has to be found by comparing the file itself with the commit.
                repo.write("settings.json", "{ \"token\": 1 }\n");
            },
            false },
        { "skipWorktreeFileUnedited",
            [](Repo& repo) {
                // The flag alone is no work of the user's: the content still equals what was
                // pushed, so the project stays on offer.
                repo.write("settings.json", "{}\n").commit().push();
                repo.git({ "update-index", "--skip-worktree", "settings.json" });
            },
            true },
        // Something else in an overlooked file's place is never waited on nor read without end.
        { "skipWorktreeFileSwappedForAPipe",
            [](Repo& repo) {
                // Opening a pipe for reading blocks until something writes to it, and nothing here
                // does, so the file's type has to be looked at before it is opened.
                overlookedFileSwapped(
                    repo, [](const QByteArray& path) { return ::mkfifo(path.constData(), 0644) == 0; });
            },
            false },
        { "skipWorktreeFileSwappedForALinkToAnEndlessDevice",
            [](Repo& repo) {
                // Reading through this link would never reach an end, so a look that follows links
                // and reads the whole file would not finish.
                overlookedFileSwapped(repo,
                    [](const QByteArray& path) { return ::symlink("/dev/zero", path.constData()) == 0; });
            },
            false },
        { "assumeUnchangedFileEdited",
            [](Repo& repo) {
                // package.json has to be tracked in the synced project already, as git refuses to
                // flag a path that is not in the index.
                repo.git({ "update-index", "--assume-unchanged", "package.json" });
                repo.write("package.json", "{ \"name\": \"x\" }\n");
            },
            false },
        { "otherWorktreeWithChanges",
            [](Repo& repo) { appendToFile(addDetachedWorktree(repo) + "/package.json", "\n"); }, false },
        { "otherWorktreeWithACommitOfItsOwn",
            [](Repo& repo) {
                // The commit is made on a detached HEAD, so no branch or tag leads to it; only a
                // look at the other worktree's HEAD finds it.
                repo.git(
                    { "-C", addDetachedWorktree(repo), "commit", "--quiet", "--allow-empty", "-m", "mine" });
            },
            false },
        { "otherWorktreeClean", [](Repo& repo) { addDetachedWorktree(repo); }, true },
        { "tagNotOnARemote", [](Repo& repo) { repo.commit("tagged").tag("v1").resetHard("HEAD~1"); }, false },
        { "tagOnARemote", [](Repo& repo) { repo.tag("v1"); }, true },
        { "annotatedTagOnARemote",
            [](Repo& repo) {
                // Only the commit under the tag is on the remote; no push of the tag follows, and
                // the project is still offered.
                repo.git({ "tag", "-a", "-m", "release", "v1" });
            },
            true },
        { "upstreamIsALocalBranch",
            [](Repo& repo) {
                // topic is level with its upstream, but that upstream is main in this same
                // repository, so being level says nothing about a remote.
                repo.git({ "branch", "--quiet", "--track", "topic", "main" });
            },
            false },
        { "submoduleSynced", [](Repo& repo) { addSyncedSubmodule(repo); }, true },
        { "submoduleDirty", [](Repo& repo) { addSyncedSubmodule(repo).write("scratch.c"); }, false },
        { "submoduleDirtyIgnoredByConfig",
            [](Repo& repo) {
                addSyncedSubmodule(repo).write("scratch.c");
                // With this setting git status in the outer project leaves out the submodule's
                // changes, so scratch.c shows only when the setting is overridden or the submodule
                // is asked itself.
                repo.config("submodule.deps/lib.ignore", "all");
            },
            false, true },
        { "submoduleCommitNotOnItsRemote",
            [](Repo& repo) {
                // The outer repository is pushed with the new commit recorded, so it looks synced,
                // while the commit it points to exists only in the local submodule.
                addSyncedSubmodule(repo).commit("local lib change");
                repo.commit("record lib").push();
            },
            false },
        { "repositoryInAnIgnoredCatalogFolder",
            [](Repo& repo) { repo.nested("node_modules/tool").write("tool.js").commit(); }, false },
        { "workTreeElsewhere", moveWorkTreeAway, false },
        { "gitNotes",
            [](Repo& repo) {
                // Notes live under refs/notes, outside branches and tags, so a check of those
                // alone would miss them.
                repo.git({ "notes", "add", "--message", "remember this", "HEAD" });
            },
            false },
        { "gitNotesARemoteHolds",
            [](Repo& repo) {
                repo.git({ "notes", "add", "--message", "shared", "HEAD" });
                // A push to refs/notes leaves no trace in the local repository. The fetch then
                // copies the remote's notes to refs/remotes/origin/notes, which shows locally that
                // the remote holds them.
                repo.git({ "push", "--quiet", "origin", "refs/notes/commits" });
                repo.git({ "fetch", "--quiet", "origin", "+refs/notes/*:refs/remotes/origin/notes/*" });
            },
            true },
        { "handWrittenHook", [](Repo& repo) { repo.write(".git/hooks/pre-commit", "#!/bin/sh\nexit 0\n"); },
            false },
        { "nestedCloneWithAHook",
            [](Repo& repo) {
                // Hooks lie inside .git and are never committed or pushed, so even a synced inner
                // clone would lose this one.
                addNestedClone(repo, "libs/inner").write(".git/hooks/pre-push", "#!/bin/sh\n");
            },
            false },
        // The look through target/ leaves the release plugin's checkout to Maven; the clone there still
        // answers for its own work.
        { "unpushedCloneWhereMavenChecksOut",
            [](Repo& repo) {
                // target/ is ignored in the same commit, so the outer project ends up synced and
                // only the clone made next can hold it back.
                repo.write("pom.xml", "<project><modelVersion>4.0.0</modelVersion></project>\n")
                    .write(".gitignore", "node_modules/\ntarget/\n")
                    .write("target/classes/App.class", "\xca\xfe\xba\xbe")
                    .commit("maven")
                    .push();
                repo.nested("target/checkout").write("App.java", "class App {}\n").commit();
            },
            false },
        { "syncedRepositoryInAnIgnoredCatalogFolder",
            [](Repo& repo) {
                // The same place as in repositoryInAnIgnoredCatalogFolder, but with a remote that
                // has the commit, so it is the unpushed work that decides and not the mere
                // presence of a repository.
                GitRepoBuilder tool = repo.nested("node_modules/tool");
                tool.write("tool.js").commit().addBareRemote("tool");
                tool.push("tool");
            },
            true },
    };
}

} // namespace vellumtide::test
