/*
 * Decides whether removing a path would take the home folder, a user folder or a projects folder,
 * and words the reason. `of` builds the guarded list, each folder in its named and resolved forms,
 * and the const queries read from it. `takenBy` compares just the path's cleaned spelling with
 * that list; `storeRefusal` runs it for each form of the path, then adds stricter tests for lying
 * in a guarded folder or touching a project. An empty optional means no objection was found.
 */
#include "scan/ProtectedFolders.h"

#include "base/UserDefaults.h"
#include "base/XdgUserFolders.h"
#include "scan/GlobalCacheOwnership.h"
#include "scan/ProjectDetector.h"
#include "scan/ScannedFolders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace vellumtide {

namespace {

// The path as named and, where links make it differ, as resolved.
QStringList guardedForms(const QString& path)
{
    // The cleaned name always goes in first, so the list is never empty and `m_home.first()` is
    // valid once `of` has run.
    QStringList forms { QDir::cleanPath(path) };
    // Empty when nothing exists at the path, which leaves just the cleaned name.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (!resolved.isEmpty() && resolved != forms.first()) forms.append(resolved);
    return forms;
}

bool liesIn(const QString& path, const QString& folder)
{
    // The added slash keeps siblings apart: /home/ann/Code2 does not lie in /home/ann/Code. The
    // root already ends in one, and a doubled slash would match no cleaned path.
    return path.startsWith(folder == QLatin1String("/") ? folder : folder + u'/');
}

bool anyIs(const QStringList& forms, const QString& path)
{
    return forms.contains(path);
}

// Whether one of the forms lies inside `folder`.
bool anyLiesIn(const QStringList& forms, const QString& folder)
{
    return std::any_of(
        forms.begin(), forms.end(), [&folder](const QString& form) { return liesIn(form, folder); });
}

} // namespace

ProtectedFolders ProtectedFolders::of(const QString& home, const QProcessEnvironment& environment,
    const QStringList& projectsFolders, const QStringList& scannedFolders)
{
    ProtectedFolders folders;
    folders.m_home = guardedForms(home);
    for (const XdgUserFolder& folder : XdgUserFolders::of(home, environment))
        folders.m_folders.append(
            { guardedForms(folder.path), QStringLiteral("your %1 folder").arg(folder.name) });
    // Home is skipped because `m_home` covers it; as an unscanned projects folder it would make
    // `storeRefusal` refuse every store below it.
    const auto addProjectsFolders = [&folders, &home](const QStringList& paths, bool scanned) {
        for (const QString& projects : paths)
            if (QDir::isAbsolutePath(projects) && QDir::cleanPath(projects) != QDir::cleanPath(home))
                folders.m_folders.append(
                    { guardedForms(projects), QStringLiteral("your projects folder"), scanned });
    };
    // A folder in both lists gets two entries, and the unscanned one still refuses it even when it
    // is a project.
    addProjectsFolders(projectsFolders, false);
    addProjectsFolders(scannedFolders, true);
    return folders;
}

ProtectedFolders ProtectedFolders::current(const QString& givenHome)
{
    const QString home = givenHome.isEmpty() ? QDir::homePath() : givenHome;
    const QVariant stored = UserDefaults::standard()->value(QLatin1String(projectsFolderKey));
    const QString projects = stored.typeId() == QMetaType::QString && !stored.toString().isEmpty()
        ? stored.toString()
        : home + QStringLiteral("/Code");
    return of(home, QProcessEnvironment::systemEnvironment(), { projects }, ScannedFolders::all());
}

std::optional<QString> ProtectedFolders::takenBy(const QString& path) const
{
    const QString cleaned = QDir::cleanPath(path);
    if (anyIs(m_home, cleaned)) return QStringLiteral("it is your home folder");
    // The roles are swapped here: for home /home/ann and path /home, the path is the folder and
    // the home lies inside it.
    if (anyLiesIn(m_home, cleaned)) return QStringLiteral("it holds your home folder");
    for (const Guarded& folder : m_folders) {
        // A project scanned on its own is the project, which the door's own rule for projects decides.
        if (anyIs(folder.paths, cleaned) && !(folder.scanned && ProjectDetector::isProjectFolder(cleaned)))
            return QStringLiteral("it is ") + folder.words;
        if (anyLiesIn(folder.paths, cleaned)) return QStringLiteral("it holds ") + folder.words;
    }
    return std::nullopt;
}

std::optional<QString> ProtectedFolders::storeRefusal(const QString& path) const
{
    // Both forms are tested, so a store whose name is a link into Documents is refused by its
    // resolved form.
    const QStringList forms = guardedForms(path);
    for (const QString& form : forms)
        if (std::optional<QString> taken = takenBy(form)) return taken;
    for (const Guarded& folder : m_folders)
        for (const QString& guarded : folder.paths)
            if (!folder.scanned && anyLiesIn(forms, guarded))
                return QStringLiteral("it lies in ") + folder.words;
    // A tool's files never lie in a project: one there is the project's own, the user's work.
    for (const QString& form : forms) {
        // The base is the home form that contains this form, so a resolved path is paired with the
        // resolved home; outside both, the home as named serves.
        const auto home = std::find_if(
            m_home.cbegin(), m_home.cend(), [&form](const QString& home) { return liesIn(form, home); });
        const QString& base = home == m_home.cend() ? m_home.first() : *home;
        if (const std::optional<QString> project = ProjectDetector::enclosingProject(form, base))
            return *project == form
                ? QStringLiteral("it is a project")
                : QStringLiteral("it lies in the project ") + GlobalCacheOwnership::shown(*project, base);
        if (const std::optional<QString> project = ProjectDetector::projectNear(form, 1))
            return QStringLiteral("it holds the project ") + GlobalCacheOwnership::shown(*project, base);
    }
    return std::nullopt;
}

std::optional<QString> ProtectedFolders::storeRefusal(const QString& what, const QString& path) const
{
    const std::optional<QString> reason = storeRefusal(path);
    if (!reason) return std::nullopt;
    return QStringLiteral("%1 %2 is left alone: %3.")
        .arg(what, GlobalCacheOwnership::shown(QDir::cleanPath(path), m_home.first()), *reason);
}

bool ProtectedFolders::isTopLevelOfHome(const QString& path) const
{
    // Cleaning drops a trailing slash, which would leave `fileName()` empty and make
    // `absolutePath()` name the folder itself instead of its parent.
    const QFileInfo item(QDir::cleanPath(path));
    if (item.isSymLink() || !item.isDir() || item.fileName().startsWith(u'.')) return false;
    return anyIs(m_home, item.absolutePath())
        || anyIs(m_home, QFileInfo(item.absolutePath()).canonicalFilePath());
}

} // namespace vellumtide
