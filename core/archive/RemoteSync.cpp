#include "archive/RemoteSync.h"

namespace vellumtide::RemoteSync {

QString command(const QString& quotedPath, bool wholeFileSystem)
{
    // A `sync` that knows -f and operands writes /dev/null's file system at once and succeeds; one that
    // does not refuses it (or, as some BusyBox builds do, ignores it and writes everything), so that a
    // failure here is never the disk's own.
    return QStringLiteral("{ if sync -f /dev/null 2>/dev/null; then sync %1-- %2; else sync; fi; }")
        .arg(wholeFileSystem ? QStringLiteral("-f ") : QString(), quotedPath);
}

} // namespace vellumtide::RemoteSync
