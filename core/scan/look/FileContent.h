#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace vellumtide {

// What a file is by its first bytes, whatever its name says: a key is a key by its PEM or OpenSSH block, a
// database by its header, an executable or an archive by its magic.
namespace FileContent {

enum class Kind {
    privateKey, // a PEM, OpenSSH or DER private key, an age identity, a `private_key` or `client-key-data`
                // field, PKCS#12, a keystore
    database, // SQLite, DuckDB, HDF5
    executable, // ELF, Mach-O, PE, or a script with a `#!` line
    coreDump, // an ELF core file: the memory of a program that crashed, which no build makes again
    archive, // zip, gzip, xz, zstd, bzip2, 7z, ar, tar
    other,
};

// How many bytes of a file `of` reads: enough for the fields of a service account's JSON or a kubeconfig.
inline constexpr qsizetype headSize = 16 * 1024;

// What `head`, a file's first bytes, shows.
Kind ofHead(const QByteArray& head);

// What each of the files `names` of the open folder `folderFd` is (paths, with AT_FDCWD), in their order,
// reading each one's first headSize bytes without following a link; `other` for one that can't be read. The
// files whose first bytes are not in memory are asked of the disk together and read after the others, so
// that a folder's files come from the disk at once rather than one after another.
std::vector<Kind> ofEach(int folderFd, const std::vector<QByteArray>& names);

// The SHA-256 of the regular file `name` of the open folder `folderFd` (a path, with AT_FDCWD), read whole
// without following a link; empty where it can't be read to its end.
QByteArray sha256(int folderFd, const QByteArray& name);

// Whether a file named `name` must be read to be told: its suffix is none, or one that text of any kind
// wears (".json", ".yaml", ".txt", ".env" …), or one under which the user's files hide (".dat", ".bin"), or
// a keystore's (".jks", ".p12" …) or a database's (".sqlite", ".duckdb", ".h5" …), or it is named as the
// system names a core dump ("core.1234", "vgcore.1234").
bool nameLeavesOpen(const QString& name);

} // namespace FileContent

} // namespace vellumtide
