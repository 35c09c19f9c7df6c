#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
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

// Reads the first headSize bytes of each of the files `names` of the open folder `folderFd` (paths, with
// AT_FDCWD) without following a link, and hands them to `read` with the file's index in `names`; a file that
// can't be read is not handed. The files whose first bytes are not in memory are asked of the disk together
// and read after the others, so that a folder's files come from the disk at once rather than one after
// another.
void readEach(int folderFd, const std::vector<QByteArray>& names,
    const std::function<void(size_t index, const QByteArray& head)>& read);

// What each of the files `names` is by its first bytes, as readEach reads them, in their order; `other` for
// one that can't be read.
std::vector<Kind> ofEach(int folderFd, const std::vector<QByteArray>& names);

// How many files this process has read the first bytes of so far, so that a test can count a look's reads.
qint64 headsRead();

// The SHA-256 of the regular file `name` of the open folder `folderFd` (a path, with AT_FDCWD), read whole
// without following a link; empty where it can't be read to its end.
QByteArray sha256(int folderFd, const QByteArray& name);

// The suffix of `name` in lower case, without its dot: letters and digits with at least one letter
// ("tar.gz" gives "gz", "x86_64" stays whole); empty for a name without one, a hidden file's bare name
// (".npmrc") and a version or a count after the last dot ("protoc-25.1", "core.4711", "app-v0.1-good").
QString suffixOf(const QString& name);

// Whether a file named `name` must be read to be told, as its name can't tell what it is: it has no suffix
// (a key, a database, a program or a core dump may be called anything) and is none of the names every
// project and package wears (LICENSE, README, Makefile, .npmignore …); or its suffix is one under which the
// user's files hide (".dat", ".bin", ".db", ".bak" …), a key's, a keystore's or a database's; or it is one
// that text of any kind wears (".json", ".yaml", ".txt", ".properties", ".config" …: a service account's
// key, a kubeconfig, a password), unless `placeTells`: a package the tool installed, whose text of every
// kind is the package's. A suffix that settles a kind (".js", ".md", ".map", ".png") is never read.
bool nameLeavesOpen(const QString& name, bool placeTells = false);

// Whether a file named `name` wears a suffix under which the user's files hide, a key's, a keystore's or a
// database's: it is read wherever it lies, even where a tool keeps only its own bookkeeping.
bool hidesAnything(const QString& name);

// Whether a file named `name` may be a program a tool linked, where a tool leaves programs: a suffix that
// programs and firmware images wear (".elf", ".out", ".axf", ".x86_64" …), or none.
bool mayBeProgram(const QString& name);

} // namespace FileContent

} // namespace vellumtide
