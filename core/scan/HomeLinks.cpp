#include "scan/HomeLinks.h"

#include "base/LinkFollower.h"
#include "base/PathContainment.h"
#include "base/WalkedMounts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace vellumtide::HomeLinks {

namespace {

// Reads the links among the entries of folders, level by level, until the budget of entries is spent. A
// mount point is entered, and a link followed onto another mount, only where the mount answers (a stopped
// FUSE daemon in `~/.gvfs` would hold the look, and the scan that waits for it, for good).
struct LinkReader {
    QStringList neverRead;
    int budget = 0;
    WalkedMounts mounts;
    LinkFollower followed;
    QList<Link> links = {};

    // The real folders among the entries of `folder` (hidden ones only when `hiddenOnly`), noting its
    // links on the way.
    QStringList read(const QString& folder, bool hiddenOnly)
    {
        QStringList folders;
        // Entry by entry, so that a folder of a hundred thousand entries costs no more than the budget.
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext() && budget-- > 0) {
            entries.next();
            const QFileInfo entry = entries.fileInfo();
            if (entry.isSymLink()) {
                note(entry);
                continue;
            }
            if (!entry.isDir() || (hiddenOnly && !entry.fileName().startsWith(u'.'))) continue;
            const QString path = entry.absoluteFilePath();
            if (!neverRead.contains(path) && mounts.answers(path)) folders.append(path);
        }
        return folders;
    }

    void note(const QFileInfo& entry)
    {
        // The link's own text, read without following it (Qt's symLinkTarget asks where it leads).
        char text[PATH_MAX];
        const ssize_t size
            = ::readlink(QFile::encodeName(entry.absoluteFilePath()).constData(), text, sizeof text);
        if (size <= 0 || size == ssize_t(sizeof text)) return;
        const QString target = QFile::decodeName(QByteArray(text, size));
        const QString cleaned
            = QDir::cleanPath(QDir::isAbsolutePath(target) ? target : entry.absolutePath() + u'/' + target);
        // Each link of a chain is followed only onto a drive that answers.
        links.append({ entry.absoluteFilePath(), cleaned, followed.follow(entry.absoluteFilePath()).real });
    }
};

} // namespace

QList<Link> find(const HomeMap& map, int mostEntries, double mountAnswerSeconds)
{
    const QString home = QDir::cleanPath(map.home());
    LinkReader reader { map.neverProjects(), mostEntries, WalkedMounts(home, mountAnswerSeconds),
        LinkFollower(mountAnswerSeconds) };
    for (const QString& hidden : reader.read(map.home(), true))
        for (const QString& level : reader.read(hidden, false))
            reader.read(level, false);
    std::sort(reader.links.begin(), reader.links.end(),
        [](const Link& a, const Link& b) { return a.path < b.path; });
    return reader.links;
}

QStringList into(const QList<Link>& links, const QString& folder)
{
    const QString resolvedFolder = PathContainment::resolved(folder).value_or(QString());
    QStringList found;
    for (const Link& link : links) {
        if (PathContainment::isOrLiesIn(link.path, folder)) continue;
        if (PathContainment::isOrLiesIn(link.target, folder)
            || (link.resolved && PathContainment::isOrLiesIn(*link.resolved, resolvedFolder)))
            found.append(link.path);
    }
    return found;
}

} // namespace vellumtide::HomeLinks
