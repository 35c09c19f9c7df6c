#include "git/SharedGitFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vellumtide::SharedGitFolder {

namespace {

// The first line of a small file, trimmed; empty when it can't be read.
QString firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readLine(4096)).trimmed();
}

QString resolved(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

Found of(const QString& workTree)
{
    const QString dotGit = workTree + QStringLiteral("/.git");
    const QFileInfo entry(dotGit);
    if (entry.isDir()) return { resolved(dotGit), false };
    if (!entry.isFile()) return {};
    const QString line = firstLine(dotGit);
    if (!line.startsWith(QLatin1String("gitdir:"))) return {};
    const QString gitFolder = QDir(workTree).absoluteFilePath(line.mid(7).trimmed());
    // A submodule's folder has no "commondir": it is a repository of its own.
    const QString common = firstLine(gitFolder + QStringLiteral("/commondir"));
    if (common.isEmpty()) return { resolved(gitFolder), false };
    return { resolved(QDir(gitFolder).absoluteFilePath(common)), true };
}

} // namespace vellumtide::SharedGitFolder
