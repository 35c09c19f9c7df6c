/*
 * Builds a folder tree of entries that are awkward to copy or list: private and executable files,
 * hard links, unusual names, an empty folder, and symbolic links that lead inside, outside and
 * nowhere. makeEveryKindTree() makes the files and links first and then, if asked, commits them
 * through runEveryKindGit(), which everyKindGitStatus() also uses. ASSERT returns only from the
 * function it stands in, so a failure inside a helper is recorded while the tree goes on being
 * built.
 */
#include "support/EveryKindTree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::test {

namespace {

void writeEveryKindFile(const QString& path, const QByteArray& content, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size()) << path.toStdString();
    file.close();
    // Set after creation because the umask limits the mode a new file gets, while chmod() sets
    // exactly the one asked for.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void linkEveryKind(const QByteArray& target, const QString& path)
{
    // The target is stored as given and need not exist, which is what makes the dangling link
    // possible.
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(path).constData()), 0) << path.toStdString();
}

// git without the machine's or the user's configuration, so that a test's repository is the same everywhere.
QString runEveryKindGit(const QString& root, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
    // Inherited from a caller such as a git hook, these would point git at another repository or
    // index, or add settings of their own.
    for (const char* name : { "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_CONFIG_PARAMETERS" })
        environment.remove(QString::fromLatin1(name));
    QProcess git;
    git.setProcessEnvironment(environment);
    git.setWorkingDirectory(root);
    // The name and address are given here because a commit needs them and the configuration that
    // could hold them is switched off.
    git.start(QStringLiteral("/usr/bin/git"),
        QStringList { QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
            QStringLiteral("user.email=test@example.com") }
            + arguments);
    const bool finished = git.waitForFinished(60000);
    const QString output = QString::fromUtf8(git.readAllStandardOutput());
    EXPECT_TRUE(finished && git.exitStatus() == QProcess::NormalExit && git.exitCode() == 0)
        << "git " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
        << git.readAllStandardError().toStdString();
    return output;
}

} // namespace

QString longestEveryKindName()
{
    // 251 letters and the 4 characters of ".txt" make 255 bytes, the NAME_MAX of Linux; one more
    // and the file could not be created on the usual file systems.
    return QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
}

void makeEveryKindTree(const QString& root, bool asRepository)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/src"))) << root.toStdString();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/empty"))) << root.toStdString();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/secrets"))) << root.toStdString();
    writeEveryKindFile(root + QStringLiteral("/.env"), "TOKEN=private\n", 0600);
    writeEveryKindFile(root + QStringLiteral("/secrets/id_ed25519"), "-----BEGIN KEY-----\n", 0600);
    writeEveryKindFile(root + QStringLiteral("/run.sh"), "#!/bin/sh\necho run\n", 0755);
    writeEveryKindFile(root + QStringLiteral("/src/main.c"), "int main(void) { return 0; }\n", 0644);
    writeEveryKindFile(root + QStringLiteral("/src/hard-a"), "shared bytes\n", 0644);
    // Two names for one file, so a copy can be checked for keeping them linked, and a size for
    // counting the bytes once or twice.
    ASSERT_EQ(::link(QFile::encodeName(root + QStringLiteral("/src/hard-a")).constData(),
                  QFile::encodeName(root + QStringLiteral("/src/hard-b")).constData()),
        0);
    // Written as bytes: QString would compose the name to NFC on its way to the disk on some platforms.
    const QByteArray decomposed = QFile::encodeName(root) + "/cafe\xCC\x81.txt";
    // CC 81 is U+0301, the combining acute accent, so the name holds an e and an accent as two
    // characters; normalizing it would give a different file name.
    writeEveryKindFile(QFile::decodeName(decomposed), "decomposed\n", 0644);
    writeEveryKindFile(root + QLatin1Char('/') + longestEveryKindName(), "long\n", 0644);
    writeEveryKindFile(root + QStringLiteral("/it's here.txt"), "quoted\n", 0644);
    // A relative target is resolved from the link's own folder, so this link still works when the
    // whole tree is moved or copied.
    linkEveryKind("src/main.c", root + QStringLiteral("/latest"));
    linkEveryKind("/etc/hostname", root + QStringLiteral("/system"));
    linkEveryKind("missing/nowhere", root + QStringLiteral("/dangling"));
    if (asRepository) {
        // Naming the branch keeps it the same whatever default the installed git has.
        runEveryKindGit(root,
            { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main") });
        // Git records no empty folders, so "empty" is on the disk but not in the commit.
        runEveryKindGit(root, { QStringLiteral("add"), QStringLiteral("-A") });
        runEveryKindGit(root,
            { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                QStringLiteral("every kind") });
    }
    // Made last, so that nothing above changes the folders' modes.
    ASSERT_EQ(::chmod(QFile::encodeName(root + QStringLiteral("/secrets")).constData(), 0700), 0);
}

QString everyKindGitStatus(const QString& root)
{
    // The output is empty for an unchanged tree, but also when git could not run; that case has by
    // then been recorded as a test failure.
    return runEveryKindGit(root, { QStringLiteral("status"), QStringLiteral("--porcelain") });
}

} // namespace vellumtide::test
