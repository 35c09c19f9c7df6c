/*
 * Fills a temporary home with files and can make the home itself read as a project, through an npm
 * install's leavings or a git repository. Files go through TempHome::writeFile, and an empty path
 * coming back fails the running test without stopping it. The repository is made by the real git
 * program, run in the home.
 */
#include "support/HomesLikeProjects.h"

#include "support/NpmRecord.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace vellumtide::test {

namespace {

// An ASSERT that fails returns from this function alone, which therefore has to be void; the
// caller still goes on to its next git command.
void gitAtHome(const QString& home, const QStringList& arguments)
{
    QProcess git;
    git.setWorkingDirectory(home);
    // The identity comes with the command, so a commit works without any git configuration.
    git.start(QStringLiteral("git"),
        QStringList { "-c", "user.name=Test", "-c", "user.email=test@example.com" } + arguments);
    ASSERT_TRUE(git.waitForFinished(30'000));
    ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().constData();
}

void written(const QString& path)
{
    EXPECT_FALSE(path.isEmpty()) << "a fixture file could not be written";
}

} // namespace

void markWithAnInstallRun(const TempHome& home)
{
    written(home.writeFile("package.json", "{ \"dependencies\": { \"left-pad\": \"1.3.0\" } }\n"));
    written(home.writeFile("package-lock.json", "{}\n"));
    written(home.writeFile("node_modules/left-pad/index.js", "module.exports = 1;\n"));
}

void markAsDotfilesRepository(const TempHome& home)
{
    written(home.writeFile(".gitignore", "*\n"));
    written(home.writeFile(".bashrc", "export EDITOR=vi\n"));
    gitAtHome(home.path(), { "init", "-q" });
    // The .gitignore just written matches every file, itself included, so a plain add would refuse
    // both; -f adds them anyway.
    gitAtHome(home.path(), { "add", "-f", ".gitignore", ".bashrc" });
    gitAtHome(home.path(), { "commit", "-q", "-m", "dotfiles" });
}

void fillOrdinaryHome(const TempHome& home)
{
    for (const char* relative : { ".gradle/caches/modules-2/files-2.1/lib.jar", ".cache/pip/http/entry",
             ".config/editor/settings.json", "Documents/report.odt", "Desktop/todo.txt",
             "Android/Sdk/cmdline-tools/latest/bin/sdkmanager", "app/package.json" })
        written(home.writeFile(QString::fromUtf8(relative), "the home's own\n"));
    written(home.writeFile(".gradle/gradle.properties", "signing.password=hunter2\n"));
    written(home.writeFile("app/node_modules/left-pad/index.js", QByteArray(6000, 'p')));
    written(home.writeFile("app/node_modules/.package-lock.json", hiddenLockfile({ "left-pad" })));
}

} // namespace vellumtide::test
