#pragma once

#include "archive/CopyDigest.h"

#include <QIODevice>
#include <QString>

#include <optional>

namespace vellumtide {

// The digest of a folder on a server, worked out there by its own tools in one command, in the form
// CopyDigest compares.
namespace RemoteDigest {

// The exit statuses of the command when the folder cannot be listed, when the server has no SHA-256
// tool, when a file cannot be hashed, and when the copy could not be written to disk.
inline constexpr int cannotList = 96;
inline constexpr int noHashTool = 97;
inline constexpr int cannotHash = 98;
inline constexpr int cannotSync = 99;

// Whether `exitCode` is the command's own failure rather than that of what ran before it.
bool isDigestFailure(int exitCode);

// The remote command that writes the copy at `quotedFolder` (quoted for the remote shell) to disk
// (RemoteSync, whose failure is the command's: cannotSync, with sync's own words) and prints its digest: each
// item as "<kind> <mode> <size> ./<path>" and its link text, then "SHA256", then
// "<hash>  ./<path>" for every regular file, all NUL-separated. Names go from find to sha256sum (or
// `shasum -a 256` where only that exists) NUL-separated, never through the shell's word splitting.
// sha256sum runs on every processor of the server, each on its own share of about `files` files.
QString command(const QString& quotedFolder, qint64 files);

// The remote command that finds out, once, whether the folder `quotedFolder` keeps permission bits: it
// sets two modes on a scratch file there and reads each back. It leaves the shell variable `m` at 1
// when they were kept and 0 when not, prints a record that tells parse(), and exits when the scratch
// file cannot be made or removed. Drives that show every file with one mode (FAT, exFAT, many shares)
// keep neither.
QString modesProbeCommand(const QString& quotedFolder);

struct Answer {
    CopyDigest digest;
    bool modesKept = true; // false only where a probe came first and found them not kept
};

// Reads an answer of command(), after that of modesProbeCommand() if one came first, from `answer` as it
// comes; nothing when it is not one.
std::optional<Answer> parse(QIODevice& answer, CopyDigest::Detail detail = CopyDigest::Detail::Sum);

// The remote command that lists the folder `quotedFolder` (quoted for the remote shell) without reading
// a file: every item, the folder itself first (under the empty path), as command() does, but without
// hashes and never following a link in the folder's place.
QString listingCommand(const QString& quotedFolder);
// Reads what listingCommand() printed into a digest that lists its items, with no file's hash; nothing
// when it is not such a listing.
std::optional<CopyDigest> parseListing(const QByteArray& printed);

} // namespace RemoteDigest

} // namespace vellumtide
