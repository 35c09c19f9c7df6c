#include "base/AppSupport.h"

#include "base/Descriptor.h"
#include "base/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>

namespace vellumtide::AppSupport {

namespace {
namespace fs = std::filesystem;

QString librarySupportFolder(const QString& home, const char* name)
{
    return QDir::cleanPath(home + QStringLiteral("/Library/Application Support/") + QLatin1String(name));
}

fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

// Anything at all, a dangling link included.
bool occupied(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The hidden sibling that a copy is made in; a leftover of an interrupted start is replaced.
fs::path stagingFolder(const QString& target)
{
    const QFileInfo info(target);
    return nativePath(info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".migrating"));
}

bool copyIntoPlace(const fs::path& source, const QString& targetFolder)
{
    const fs::path target = nativePath(targetFolder);
    const fs::path staging = stagingFolder(targetFolder);
    std::error_code error;
    fs::remove_all(staging, error);
    if (error) return false;
    fs::copy(source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error) fs::rename(staging, target, error);
    if (!error) return true;
    fs::remove_all(staging, error);
    return false;
}

// The folder opened and locked for as long as the descriptor stays open (the lock goes with the process,
// however it ends), so that a second program starting on the same home neither empties the staging folder
// under the first one's copy nor copies a second time. Closed when the lock can't be had.
Descriptor lockedFolder(const fs::path& folder)
{
    Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor.isOpen()) return descriptor;
    int result = 0;
    do
        result = ::flock(descriptor.get(), LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result == 0 ? std::move(descriptor) : Descriptor();
}
} // namespace

QString folder(const QString& home, const QProcessEnvironment& environment)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(environment);
    return librarySupportFolder(home, folderName);
#else
    const bool isAccountHome
        = QDir::cleanPath(environment.value(QStringLiteral("HOME"))) == QDir::cleanPath(home);
    const XdgFolders xdg = XdgFolders::of(home, isAccountHome ? environment : QProcessEnvironment());
    return xdg.dataHome + u'/' + QLatin1String(dataFolderName);
#endif
}

QString folder(const QString& home)
{
    return folder(home, QProcessEnvironment::systemEnvironment());
}

QStringList earlierFolders(const QString& home)
{
    QStringList folders;
#ifndef Q_OS_MACOS
    folders.append(librarySupportFolder(home, folderName));
#endif
    folders.append(librarySupportFolder(home, legacyFolderName));
    return folders;
}

bool migrateFolder(const QString& home)
{
    const QString currentFolder = folder(home);
    const fs::path current = nativePath(currentFolder);
    std::error_code error;
    if (occupied(current)) return false;
    fs::path source;
    for (const QString& earlier : earlierFolders(home)) {
        if (fs::is_directory(nativePath(earlier), error)) {
            source = nativePath(earlier);
            break;
        }
    }
    if (source.empty()) return false;
    fs::create_directories(current.parent_path(), error);
    if (error) return false;
    const Descriptor lock = lockedFolder(current.parent_path());
    // Another program may have finished the copy while this one waited for the lock.
    return lock.isOpen() && !occupied(current) && copyIntoPlace(source, currentFolder);
}

bool migrateDefaults()
{
    const auto current = UserDefaults::domain(QString::fromLatin1(bundleIdentifier));
    const auto legacy = UserDefaults::domain(QString::fromLatin1(legacyBundleIdentifier));
    const QStringList keys = legacy->allKeys();
    if (!current->allKeys().isEmpty() || keys.isEmpty()) return false;
    for (const QString& key : keys)
        current->setValue(key, legacy->value(key));
    current->sync();
    return current->status() == QSettings::NoError;
}

} // namespace vellumtide::AppSupport
