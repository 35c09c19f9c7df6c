#include "organize/ProjectEnvironments.h"

#include "base/MountTable.h"
#include "base/PathContainment.h"
#include "git/CanonicalURL.h"
#include "scan/HomeMap.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace vellumtide::ProjectEnvironments {

namespace {

// The folders right in `folder`, links left out: a link to an environment elsewhere moves with nothing.
QStringList subfoldersOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
}

bool holdsEnvironment(const QString& folder)
{
    return HomeMap::isEnvironment(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

} // namespace

QHash<QString, QStringList> byProject(const QString& home, const QProcessEnvironment& environment)
{
    const QString given = environment.value(QStringLiteral("WORKON_HOME"));
    const QString workOn
        = given.startsWith(u'/') ? QDir::cleanPath(given) : home + QStringLiteral("/.virtualenvs");
    QHash<QString, QStringList> found;
    for (const QString& name : subfoldersOf(workOn)) {
        QFile file(workOn + u'/' + name + QStringLiteral("/.project"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString project = QString::fromUtf8(file.read(4096)).trimmed();
        if (project.startsWith(u'/')) found[QDir::cleanPath(project)].append(workOn + u'/' + name);
    }
    return found;
}

QStringList of(const QString& folder, const QHash<QString, QStringList>& elsewhere)
{
    // A disk mounted in the project (an sshfs whose server is gone, a pulled stick) is told from the mount
    // table and never listed: it might not answer, and it is no environment of the project's.
    const MountTable mounts = MountTable::current();
    const QByteArray real = QFile::encodeName(canonicalURL(folder));
    const auto isMountPoint = [&mounts, &real](const QString& below) {
        return mounts.isPoint(real + '/' + QFile::encodeName(below));
    };
    QStringList found;
    for (const QString& name : subfoldersOf(folder)) {
        if (isMountPoint(name)) continue;
        const QString child = folder + u'/' + name;
        if (holdsEnvironment(child)) {
            found.append(child);
            continue;
        }
        if (name.startsWith(u'.')) continue;
        for (const QString& inner : subfoldersOf(child))
            if (!isMountPoint(name + u'/' + inner) && holdsEnvironment(child + u'/' + inner))
                found.append(child + u'/' + inner);
    }
    for (auto it = elsewhere.cbegin(); it != elsewhere.cend(); ++it)
        if (PathContainment::isOrLiesIn(it.key(), folder)) found += it.value();
    std::sort(found.begin(), found.end());
    found.removeDuplicates();
    return found;
}

} // namespace vellumtide::ProjectEnvironments
