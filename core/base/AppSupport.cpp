#include "base/AppSupport.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace vellumtide::AppSupport {

namespace {
namespace fs = std::filesystem;

QString supportFolder(const QString& home, const char* name)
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
fs::path stagingFolder(const fs::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + ".migrating");
}

bool copyIntoPlace(const fs::path& source, const fs::path& target)
{
    const fs::path staging = stagingFolder(target);
    std::error_code error;
    fs::remove_all(staging, error);
    if (error) return false;
    fs::copy(source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error) fs::rename(staging, target, error);
    if (!error) return true;
    fs::remove_all(staging, error);
    return false;
}
} // namespace

QString folder(const QString& home)
{
    return supportFolder(home, folderName);
}

bool migrateFolder(const QString& home)
{
    const fs::path current = nativePath(folder(home));
    const fs::path legacy = nativePath(supportFolder(home, legacyFolderName));
    std::error_code error;
    if (occupied(current) || !fs::exists(legacy, error)) return false;
    fs::create_directories(current.parent_path(), error);
    return !error && copyIntoPlace(legacy, current);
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
