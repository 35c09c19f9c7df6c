#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace vellumtide::test {

// Everything a faithful copy of a folder must keep, item by item, keyed by the path below the folder
// ("." for the folder itself): the kind, the permission bits, the modification time of files, the
// content's SHA-256, the text of links, and the other names in the tree of a file that has more than one
// (hard links: "… one file with src/hard-b"). Sockets are left out. Names are taken as bytes, so names
// that are not valid text are compared too. Two snapshots are equal when the trees are.
QMap<QByteArray, QString> snapshotTree(const QString& root);

} // namespace vellumtide::test
