/*
 * Checks that a temporary home redirects the home folder and the XDG locations while it lives and
 * undoes this when destroyed, and that its helpers make files, folders and links below it.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

using vellumtide::test::TempHome;

TEST(TempHomeTest, PointsTheEnvironmentIntoTheHomeAndRestoresIt)
{
    const QByteArray outerData = qgetenv("XDG_DATA_HOME");
    const QByteArray outerCache = qgetenv("XDG_CACHE_HOME");
    // Made before the first change to the environment, so that it also runs when an ASSERT returns
    // early.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", outerData);
        qputenv("XDG_CACHE_HOME", outerCache);
    });
    // One variable is set and one is missing, since a value and an absence must both come back.
    qputenv("XDG_DATA_HOME", "/before");
    qunsetenv("XDG_CACHE_HOME");
    const QString home = QDir::homePath();
    QString made;
    {
        TempHome temp;
        ASSERT_TRUE(temp.isValid());
        made = temp.path();
        EXPECT_EQ(QDir::homePath(), made);
        EXPECT_EQ(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), made + "/.local/share");
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), made + "/.config");
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), made + "/.cache");
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), made + "/.run");
    }
    EXPECT_EQ(QDir::homePath(), home);
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), "/before");
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_CACHE_HOME"));
    EXPECT_FALSE(QFileInfo::exists(made));
}

TEST(TempHomeTest, HelpersCreateParentsAndKeepLinkTargetsAsGiven)
{
    TempHome temp;
    EXPECT_EQ(temp.makeDir("a/b/c"), temp.path() + "/a/b/c");
    EXPECT_TRUE(QFileInfo(temp.path() + "/a/b/c").isDir());

    const QString file = temp.writeFile("x/y/file.txt", "hello");
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "hello");

    const QString link = temp.makeSymlink("links/to-file", "../x/y/file.txt");
    // The target counts from the link's own folder: links/../x/y/file.txt is x/y/file.txt.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), file);
    char buffer[64] = {};
    // symLinkTarget() gives an absolute path, so only readlink shows the text as stored. It writes
    // no terminator; the zeroed buffer, read one byte short, supplies it.
    ASSERT_GT(::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer - 1), 0);
    EXPECT_STREQ(buffer, "../x/y/file.txt");
}
