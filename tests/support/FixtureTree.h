#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// Creates entries below `root`, parents included: an entry ending in '/' is a folder, any other an
// empty file. Fails the running test when something cannot be created.
void makeTree(const QString& root, const QStringList& entries);

// Creates a symbolic link at `linkPath` that points at `target`.
void makeSymlink(const QString& target, const QString& linkPath);

} // namespace testsupport
