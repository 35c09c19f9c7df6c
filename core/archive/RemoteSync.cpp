#include "archive/RemoteSync.h"

namespace vellumtide::RemoteSync {

QString command(const QString& quotedPath, bool wholeFileSystem, int seconds)
{
    // A `sync` that knows -f and operands writes /dev/null's file system at once and succeeds; one that
    // does not refuses it (or, as some BusyBox builds do, ignores it and writes everything), so that a
    // failure here is never the disk's own. The whole system's sync runs in the background and is waited
    // for a second at a time, in a subshell whose status is the command's; one that is still running at
    // the bound is left to end on its own.
    return QStringLiteral(
        "{ if sync -f /dev/null 2>/dev/null; then sync %1-- %2; else ( sync & s=$!; t=0; "
        "while kill -0 \"$s\" 2>/dev/null; do if [ \"$t\" -ge %3 ]; then "
        "echo 'sync: the whole system did not finish writing to disk within %3 seconds, as a mount of the "
        "server does not answer' >&2; exit 1; fi; sleep 1; t=$((t + 1)); done; wait \"$s\" ); fi; }")
        .arg(wholeFileSystem ? QStringLiteral("-f ") : QString(), quotedPath, QString::number(seconds));
}

} // namespace vellumtide::RemoteSync
