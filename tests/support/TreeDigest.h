#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vellumtide::test {

// Every entry below `root` by its path relative to `root`: a file by the SHA-256 of its bytes and its
// permission bits, a folder as "folder", a symbolic link by its target (never followed). Entries whose
// relative path begins with one of `skipped` are left out. Two equal digests mean byte-equal trees.
QMap<QString, QByteArray> treeDigest(const QString& root, const QStringList& skipped = {});

// The digest with every entry below `from` moved below `to` (both relative paths), as a rename would.
QMap<QString, QByteArray> renamed(QMap<QString, QByteArray> digest, const QString& from, const QString& to);

} // namespace vellumtide::test
