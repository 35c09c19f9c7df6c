/*
 * Keeps one process-wide list of folders behind a mutex: a holder appends its own, its destructor
 * takes them back, and any thread can ask for a copy without duplicates.
 */
#include "scan/ScannedFolders.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace vellumtide {

namespace {

// One entry per holder that added the folder, so that a holder's end leaves another's folders guarded.
struct ScannedFolderRegistry {
    QMutex mutex;
    QStringList folders;
};

ScannedFolderRegistry& scannedFolderRegistry()
{
    static ScannedFolderRegistry registry;
    return registry;
}

} // namespace

ScannedFolders::~ScannedFolders()
{
    ScannedFolderRegistry& registry = scannedFolderRegistry();
    const QMutexLocker lock(&registry.mutex);
    for (const QString& folder : m_folders)
        registry.folders.removeOne(folder);
}

void ScannedFolders::add(const QString& folder)
{
    const QString cleaned = QDir::cleanPath(folder);
    // The check against m_folders gives this holder at most one registry entry per folder, which
    // the destructor's single `removeOne` relies on. A relative path is ignored without a word.
    if (!QDir::isAbsolutePath(cleaned) || m_folders.contains(cleaned)) return;
    m_folders.append(cleaned);
    ScannedFolderRegistry& registry = scannedFolderRegistry();
    const QMutexLocker lock(&registry.mutex);
    registry.folders.append(cleaned);
}

QStringList ScannedFolders::all()
{
    ScannedFolderRegistry& registry = scannedFolderRegistry();
    const QMutexLocker lock(&registry.mutex);
    QStringList folders = registry.folders;
    folders.removeDuplicates();
    return folders;
}

} // namespace vellumtide
