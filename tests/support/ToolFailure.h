#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vellumtide::test {

// Where a system tool lives: the system folders first, where losetup, mkfs.exfat and dockerd are kept and
// a user's PATH may not reach, then the PATH (where Docker's own packages put dockerd). `name` itself when
// it is nowhere, so that a start then fails with the name in its error.
QString systemTool(const QString& name);

// Runs a tool a test sets up with and waits up to `timeoutMs` for it. Empty when it ran and exited with
// 0; otherwise why not, as one short line for a skip reason: the start error where it could not start, the
// first line it wrote to standard error, or its exit code where it wrote none. `output` gets what it wrote
// to standard output.
QString runTool(
    const QString& program, const QStringList& arguments, int timeoutMs, QByteArray* output = nullptr);

} // namespace vellumtide::test
