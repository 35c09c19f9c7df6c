/*
 * Builds the JSON lines and files of agent sessions and sets the times on them. Lines from
 * cwdLine() and summaryLine() go to writeLines(); setModified() has to come after it, since
 * writing a file moves its modification time.
 */
#include "support/AgentRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vellumtide::test {

QByteArray cwdLine(const QString& cwd)
{
    // Compact output has no line breaks, so the record stays on the one line that writeLines()
    // ends.
    return QJsonDocument(QJsonObject { { QStringLiteral("type"), QStringLiteral("user") },
                                          { QStringLiteral("cwd"), cwd },
                                          { QStringLiteral("message"), QStringLiteral("hello") } })
        .toJson(QJsonDocument::Compact);
}

QByteArray summaryLine()
{
    return R"({"type":"summary","summary":"Fix the build","leafUuid":"6f1c"})";
}

QString writeLines(const QString& path, const QList<QByteArray>& lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    for (const QByteArray& line : lines)
        file.write(line + '\n');
    return path;
}

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

void setModified(const QString& path, const QDateTime& time)
{
    // utimensat, since QFile::setFileTime needs a file opened for writing and folders can't be.
    const qint64 ms = time.toMSecsSinceEpoch();
    // Access time, then modification time, both the same: 1500 ms becomes 1 s and 500000000 ns.
    const timespec times[2] = { { ms / 1000, (ms % 1000) * 1000000 }, { ms / 1000, (ms % 1000) * 1000000 } };
    EXPECT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

} // namespace vellumtide::test
