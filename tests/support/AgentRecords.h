#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace vellumtide::test {

// One line of a Claude Code session file recording the folder the session worked in.
QByteArray cwdLine(const QString& cwd);
// The summary line that opens a session file; it names no folder.
QByteArray summaryLine();

// Writes the lines, each ended by '\n', creating missing parent folders; returns the path.
QString writeLines(const QString& path, const QList<QByteArray>& lines);

// An ISO 8601 date and time ("2026-03-01T10:00:00Z") in UTC.
QDateTime utc(const char* text);

// Sets a file's or folder's content-modification time; fails the running test when it cannot.
void setModified(const QString& path, const QDateTime& time);

} // namespace vellumtide::test
