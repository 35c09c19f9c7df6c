/*
 * Drives the real git through one pair of methods: each step builds an argument list for git(),
 * which throws on a non-zero exit, and git() leaves the run itself to tryGit(). Builders of a
 * family hold the same Shared, with its temporary folder and its count of commits, so dates run on
 * across their repositories. Steps act at once and in the order they are called, and most return
 * the builder for chaining.
 */
#include "support/GitRepoBuilder.h"

#include "support/BackgroundReaders.h"

#include "base/ProcessRunner.h"
#include "git/GitClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace vellumtide::test {

namespace {

const QString kGit = QStringLiteral("/usr/bin/git");
constexpr double kTimeout = 60;
const QDateTime kFirstCommit = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path)) fail("cannot create folder " + path);
}

} // namespace

struct GitRepoBuilder::Shared {
    QTemporaryDir root;
    int commits = 0;

    // A destructor's body runs before its members are destroyed, so the wait is over before `root`
    // deletes the folder.
    ~Shared() { waitForBackgroundReaders(); }

    QString home() const { return root.filePath("home"); }
};

// m_path is derived from m_shared, which works because m_shared is declared first in the class.
// Both folders must exist before the first git call, which runs in m_path with home() as its HOME.
GitRepoBuilder::GitRepoBuilder()
    : m_shared(std::make_shared<Shared>())
    , m_path(m_shared->root.filePath("repo"))
{
    if (!m_shared->root.isValid()) fail("cannot create a temporary folder");
    makeFolder(m_shared->home());
    makeFolder(m_path);
    git({ "init", "--quiet" });
}

GitRepoBuilder::GitRepoBuilder(std::shared_ptr<Shared> shared, QString path)
    : GitRepoBuilder(std::move(shared), std::move(path), Existing {})
{
    makeFolder(m_path);
    git({ "init", "--quiet" });
}

// Only stores its arguments. The constructor above delegates here and then runs git init, while
// addSubmodule() comes here directly because git has already made that repository.
GitRepoBuilder::GitRepoBuilder(std::shared_ptr<Shared> shared, QString path, Existing)
    : m_shared(std::move(shared))
    , m_path(std::move(path))
{
}

QString GitRepoBuilder::filePath(const QString& relativePath) const
{
    return QDir(m_path).filePath(relativePath);
}

QString GitRepoBuilder::scratchPath() const
{
    return m_shared->root.path();
}

QDateTime GitRepoBuilder::commitDate(int n)
{
    // Commit 0 is at 2024-01-01 00:00 UTC and commit 3 at 00:03. The 60LL keeps the product in 64
    // bits.
    return kFirstCommit.addSecs(60LL * n);
}

GitRepoBuilder& GitRepoBuilder::write(const QString& relativePath, const QByteArray& content)
{
    const QString path = filePath(relativePath);
    makeFolder(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        fail("cannot write " + path);
    return *this;
}

GitRepoBuilder& GitRepoBuilder::remove(const QString& relativePath)
{
    const QString path = filePath(relativePath);
    const bool removed = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed) fail("cannot remove " + path);
    return *this;
}

GitRepoBuilder& GitRepoBuilder::stage(const QString& relativePath)
{
    // With --all, deletions below the path are staged too; "--" keeps a path that starts with '-'
    // from being read as an option.
    git({ "add", "--all", "--", relativePath });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::commit(const QString& message)
{
    stage();
    // --no-verify skips the pre-commit and commit-msg hooks, so hooks that a test installs do not
    // stop this step.
    git({ "commit", "--quiet", "--allow-empty", "--no-verify", "-m", message });
    // Reached only when git succeeded, since git() throws otherwise. A commit made through git()
    // or tryGit() directly is not counted, so the next one gets the same date.
    ++m_shared->commits;
    return *this;
}

GitRepoBuilder& GitRepoBuilder::move(const QString& from, const QString& to)
{
    git({ "mv", "--", from, to });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::createBranch(const QString& name)
{
    git({ "checkout", "--quiet", "-b", name });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::checkout(const QString& branchOrCommit)
{
    git({ "checkout", "--quiet", branchOrCommit });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::detachHead()
{
    git({ "checkout", "--quiet", "--detach" });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::stash()
{
    git({ "stash", "push", "--quiet", "--include-untracked" });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::resetHard(const QString& revision)
{
    git({ "reset", "--quiet", "--hard", revision });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::tag(const QString& name)
{
    git({ "tag", name });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::config(const QString& key, const QString& value)
{
    // The user, commit.gpgSign, core.autocrlf and init.defaultBranch values that tryGit() passes
    // with -c outrank the repository's configuration, so setting those keys here does not change
    // the builder's own commands.
    git({ "config", key, value });
    return *this;
}

QString GitRepoBuilder::addBareRemote(const QString& name)
{
    const QString remote = QDir(m_shared->root.filePath("remotes")).filePath(name + ".git");
    makeFolder(remote);
    // The path is absolute, so the bare repository lands beside the working tree although git runs
    // with -C m_path.
    git({ "init", "--quiet", "--bare", remote });
    addRemote(name, remote);
    return remote;
}

GitRepoBuilder& GitRepoBuilder::addRemote(const QString& name, const QString& url)
{
    git({ "remote", "add", name, url });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::push(const QString& remote)
{
    git({ "push", "--quiet", "--set-upstream", remote, "HEAD" });
    return *this;
}

GitRepoBuilder& GitRepoBuilder::deleteRemoteBranch(const QString& branch, const QString& remote)
{
    git({ "push", "--quiet", remote, "--delete", branch });
    return *this;
}

GitRepoBuilder GitRepoBuilder::nested(const QString& relativePath) const
{
    return GitRepoBuilder(m_shared, filePath(relativePath));
}

GitRepoBuilder GitRepoBuilder::sibling(const QString& name) const
{
    return GitRepoBuilder(m_shared, m_shared->root.filePath(name));
}

GitRepoBuilder GitRepoBuilder::addSubmodule(const QString& url, const QString& relativePath)
{
    // Git by default refuses to clone a submodule over the file transport; the setting allows it
    // for this command alone.
    git({ "-c", "protocol.file.allow=always", "submodule", "add", "--quiet", url, relativePath });
    return GitRepoBuilder(m_shared, filePath(relativePath), Existing {});
}

ProcessResult GitRepoBuilder::git(const QStringList& arguments) const
{
    ProcessResult result = tryGit(arguments);
    if (result.exitCode != 0)
        fail(QStringLiteral("git %1 failed: %2").arg(arguments.join(' '), result.errorText()));
    return result;
}

// The arguments follow the -c settings, so a caller can begin with a -c of its own, as
// addSubmodule() does, and the later value wins. The '@' makes git read the number as seconds
// since the epoch: with two commits counted, the date is "@1704067320 +0000".
ProcessResult GitRepoBuilder::tryGit(const QStringList& arguments) const
{
    // Whatever records a commit now (commit, merge, stash) dates it as the family's next commit.
    const QString date = QStringLiteral("@%1 +0000").arg(commitDate(m_shared->commits).toSecsSinceEpoch());
    return ProcessRunner::run(kGit,
        QStringList { "-C", m_path, "-c", "user.name=Test", "-c", "user.email=test@example.com", "-c",
            "init.defaultBranch=main", "-c", "commit.gpgSign=false", "-c", "core.autocrlf=false" }
            + arguments,
        std::nullopt,
        { { "GIT_CONFIG_NOSYSTEM", "1" }, { "GIT_CONFIG_GLOBAL", "/dev/null" }, { "HOME", m_shared->home() },
            { "GIT_AUTHOR_DATE", date }, { "GIT_COMMITTER_DATE", date }, { "GIT_TERMINAL_PROMPT", "0" } },
        kTimeout, {}, GitClient::redirectingVariables());
}

} // namespace vellumtide::test
