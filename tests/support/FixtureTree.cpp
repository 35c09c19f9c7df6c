/*
 * Lays out empty files, folders and links for a test. A failed ASSERT_TRUE returns only from the
 * helper it stands in, so the calling test runs on unless it checks HasFatalFailure().
 */
#include "support/FixtureTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace testsupport {

void makeTree(const QString& root, const QStringList& entries)
{
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry;
        if (entry.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(path)) << path;
            continue;
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
    }
}

void makeSymlink(const QString& target, const QString& linkPath)
{
    ASSERT_TRUE(QFile::link(target, linkPath)) << linkPath;
}

} // namespace testsupport
