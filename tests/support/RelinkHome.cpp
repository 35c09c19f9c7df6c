/*
 * Puts texts and a Codex database into a test home, reads files back, and supplies a probe that
 * reports no agent.
 */
#include "support/RelinkHome.h"

#include "support/SQLiteFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vellumtide::test {

RunningAgentProbe noAgentRunning()
{
    return [](const QStringList&) -> std::optional<QString> { return std::nullopt; };
}

QString writeText(const TempHome& home, const QString& relative, const QString& text)
{
    return home.writeFile(relative, text.toUtf8());
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that can't be opened fails the test, yet the caller still gets an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void createCodexDatabase(const QString& path, bool withProjectRoots)
{
    SQLiteFixture database(path);
    // The empty braces keep CodexSchema's defaults, so both optional columns are made.
    createCodexThreads(database, {});
    if (withProjectRoots) database.exec(QStringLiteral("CREATE TABLE project_roots (path TEXT PRIMARY KEY)"));
}

} // namespace vellumtide::test
