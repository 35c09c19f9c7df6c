#pragma once

// Builds developers' homes for the scan's tests: real repositories with their tracked and ignored files.

#include "support/TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <utility>

namespace vellumtide::test {

// The real git in `folder`, with an author of its own.
inline void gitAt(const QString& folder, const QStringList& arguments)
{
    QProcess git;
    git.start(QStringLiteral("git"),
        QStringList { "-C", folder, "-c", "user.name=Test", "-c", "user.email=test@example.com", "-c",
            "init.defaultBranch=main", "-c", "protocol.file.allow=always" }
            + arguments);
    ASSERT_TRUE(git.waitForFinished(30'000));
    ASSERT_EQ(git.exitCode(), 0) << qPrintable(arguments.join(' ')) << ": "
                                 << git.readAllStandardError().toStdString();
}

// Runs `command` in `folder`, as a developer runs a tool there; fails the test when it does not end well.
inline void run(const QString& folder, const QStringList& command,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(command.first(), command.mid(1));
    ASSERT_TRUE(process.waitForFinished(180'000)) << qPrintable(command.join(' '));
    ASSERT_EQ(process.exitCode(), 0) << qPrintable(command.join(' ')) << ": "
                                     << process.readAllStandardError().toStdString()
                                     << process.readAllStandardOutput().toStdString();
}

// rustup finds its toolchains in the home the test replaced.
inline QProcessEnvironment cargoEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString cargo = QStandardPaths::findExecutable(QStringLiteral("cargo"));
    if (!environment.contains(QStringLiteral("RUSTUP_HOME")) && !cargo.isEmpty())
        environment.insert(QStringLiteral("RUSTUP_HOME"), QFileInfo(cargo).absolutePath() + "/../../.rustup");
    return environment;
}

// Writes each file below `root`: a path ending in '/' is a folder.
inline void writeFiles(const QString& root, const QList<std::pair<const char*, QByteArray>>& files)
{
    for (const auto& [relative, contents] : files) {
        const QString path = root + '/' + QString::fromUtf8(relative);
        if (path.endsWith('/')) {
            ASSERT_TRUE(QDir().mkpath(path));
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(contents.isEmpty() ? QByteArray("x\n") : contents);
    }
}

// A repository at `folder` whose tracked files are `tracked` and whose ignored ones `ignored`, committed;
// with `pushed`, also pushed to a bare remote beside the home's other remotes.
inline void repositoryAt(const TempHome& home, const QString& relative,
    const QList<std::pair<const char*, QByteArray>>& tracked,
    const QList<std::pair<const char*, QByteArray>>& ignored, bool pushed)
{
    const QString folder = home.filePath(relative);
    ASSERT_TRUE(QDir().mkpath(folder));
    gitAt(folder, { "init", "-q" });
    writeFiles(folder, tracked);
    gitAt(folder, { "add", "-A" });
    gitAt(folder, { "commit", "-q", "-m", "first" });
    writeFiles(folder, ignored);
    if (!pushed) return;
    const QString remote = home.filePath("remotes/" + QString(relative).replace('/', '-') + ".git");
    ASSERT_TRUE(QDir().mkpath(remote));
    gitAt(remote, { "init", "-q", "--bare" });
    gitAt(folder, { "remote", "add", "origin", remote });
    gitAt(folder, { "push", "-q", "-u", "origin", "main" });
}

} // namespace vellumtide::test
