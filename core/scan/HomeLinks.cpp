#include "scan/HomeLinks.h"

#include "base/PathContainment.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace vellumtide::HomeLinks {

namespace {

// Reads the links among the entries of folders, level by level, until the budget of entries is spent.
struct LinkReader {
    QStringList neverRead;
    int budget = 0;
    QList<Link> links;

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
            if (!neverRead.contains(path)) folders.append(path);
        }
        return folders;
    }

    void note(const QFileInfo& entry)
    {
        const QString target = entry.symLinkTarget();
        if (target.isEmpty()) return;
        const QString resolved = entry.canonicalFilePath();
        links.append({ entry.absoluteFilePath(), QDir::cleanPath(target),
            resolved.isEmpty() ? std::nullopt : std::optional(resolved) });
    }
};

} // namespace

QList<Link> find(const HomeMap& map, int mostEntries)
{
    LinkReader reader { map.neverProjects(), mostEntries, {} };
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
