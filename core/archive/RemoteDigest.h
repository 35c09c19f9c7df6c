#pragma once

#include "archive/CopyDigest.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumtide {

// The digest of a folder on a server, worked out there by its own tools in one command, in the form
// CopyDigest compares.
namespace RemoteDigest {

// The exit status of the command when the server has no SHA-256 tool.
inline constexpr int noHashTool = 97;

// The remote command that writes the copy at `quotedFolder` (quoted for the remote shell) to disk and
// prints its digest: each item as "<kind> <mode> ./<path>" and its link text, then "SHA256", then
// "<hash>  ./<path>" for every regular file, all NUL-separated. Names go from find to sha256sum (or
// `shasum -a 256` where only that exists) NUL-separated, never through the shell's word splitting.
QString command(const QString& quotedFolder);

// Reads an answer of command(); nothing when it is not one.
std::optional<CopyDigest> parse(const QByteArray& output);

} // namespace RemoteDigest

} // namespace vellumtide
