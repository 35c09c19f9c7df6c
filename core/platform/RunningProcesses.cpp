/*
 * Looks for a running program by walking the numeric folders of the process table, resolving each
 * one's exe link and comparing the target as text with the bundle's canonical path; the first hit
 * ends the walk.
 */
#include "platform/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace vellumtide::RunningProcesses {

namespace {

bool isProcessId(const QString& name)
{
    bool ok = false;
    name.toUInt(&ok);
    return ok;
}

QString programOf(const QString& processFolder)
{
    const QByteArray link = QFile::encodeName(processFolder + QStringLiteral("/exe"));
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    // readlink writes no terminating NUL, so the length bounds the copy. A failed read gives an
    // empty string, which matches no bundle.
    if (length <= 0) return {};
    return QFile::decodeName(QByteArray(target, length));
}

} // namespace

bool isRunningFrom(const QString& bundle, const QString& procRoot)
{
    const QString folder = QFileInfo(bundle).canonicalFilePath();
    // An unresolvable bundle must not become the prefix "/", which every program lies in.
    if (folder.isEmpty()) return false;
    // The closing slash keeps a bundle /opt/app from claiming /opt/app2/run.
    const QString prefix = folder + QLatin1Char('/');
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!isProcessId(entry)) continue;
        const QString program = programOf(procRoot + QLatin1Char('/') + entry);
        if (program == folder || program.startsWith(prefix)) return true;
    }
    return false;
}

} // namespace vellumtide::RunningProcesses
