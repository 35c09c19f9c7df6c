#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vellumtide::test {

// One entry of a freedesktop.org Trash folder, read as a file manager restoring it would read it.
struct TrashEntry {
    QByteArray name; // in the Trash's "files" folder
    QByteArray originalPath; // absolute, the bytes the item will be restored to
    QByteArray deletionDate; // as written
    bool valid = false; // false when the info file breaks a rule (see readTrash)
};

// Reads every "info/*.trashinfo" of the Trash folder `trashFolder`, written independently of the
// code under test: the first line must be "[Trash Info]", "Path" and "DeletionDate" must each appear
// exactly once, the date must read "YYYY-MM-DDThh:mm:ss", the path's %XX escapes are undone byte by
// byte, a relative path is taken from `topFolder` (the volume's top folder; a relative path in the
// home Trash, `topFolder` empty, is invalid, as is one with ".." in it), and the item must exist in
// "files" under the info file's name.
std::vector<TrashEntry> readTrash(const QString& trashFolder, const QByteArray& topFolder = {});

// Puts every entry of the Trash folder `trashFolder` back as a file manager does: the item renamed from
// "files" to the path its info file names, then the info file removed. Returns each entry that could not
// be put back (an invalid info file, a failed rename), in words; empty when everything is back. `reversed`
// puts the entries back in the opposite order, so that a test can show that the order does not matter.
QStringList putBackEverything(
    const QString& trashFolder, const QByteArray& topFolder = {}, bool reversed = false);

} // namespace vellumtide::test
