#include "base/AppSupport.h"

#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/FileLock.h"
#include "base/StoredFile.h"
#include "base/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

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

// Written once every store of the earlier folder is in the current one: later starts copy nothing.
constexpr const char* carriedOverNote = "copied-from-earlier-folder.json";

QString nativeName(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Copies the store `source` to `target` under a hidden name beside it, then renames it into place unless
// something took the name meanwhile: nothing, or the reason it could not be copied.
std::optional<QString> copyStore(const fs::path& source, const fs::path& target)
{
    const QString name = nativeName(target.filename());
    const auto failed = [&name](int code) { return name + QStringLiteral(": ") + errnoText(code); };
    std::error_code error;
    std::optional<FileLock> lock;
    if (fs::is_regular_file(fs::symlink_status(source, error))) {
        try {
            lock = StoredFile::lockForUpdate(nativeName(target), name);
        } catch (const StoredFile::WriteError& failure) {
            return failed(failure.code());
        }
    }
    if (occupied(target)) return std::nullopt;
    const fs::path staging = target.parent_path() / ("." + target.filename().native() + ".migrating");
    fs::remove_all(staging, error);
    if (!error)
        fs::copy(source, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    const int code
        = error ? error.value() : StoredFile::renameWithoutReplacing(nativeName(staging), nativeName(target));
    if (code == 0) return std::nullopt;
    fs::remove_all(staging, error);
    // Something took the name after all (another program's copy, a window's first save): it stays.
    if (!error && (code == EEXIST || code == ENOTEMPTY) && occupied(target)) return std::nullopt;
    return failed(code);
}

// Every store of `source` that `target` lacks, copied: the reasons of those that could not be.
QStringList copyMissingStores(const fs::path& source, const fs::path& target)
{
    QStringList failures;
    std::error_code error;
    fs::directory_iterator entries(source, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path store = target / entries->path().filename();
        if (occupied(store)) continue;
        if (const std::optional<QString> failure = copyStore(entries->path(), store))
            failures.append(*failure);
    }
    if (error) failures.append(nativeName(source) + QStringLiteral(": ") + errnoText(error.value()));
    return failures;
}

QString migrationFailure(const QString& earlier, const QString& current, const QStringList& reasons)
{
    return QStringLiteral("Mossgate Dadov could not copy its data from %1 to %2 (%3). Until it can, what it "
                          "kept there, such as archived projects and Organize runs, is not shown. The old "
                          "folder stays as it is, and the copy is tried again at the next start.")
        .arg(earlier, current, reasons.join(QStringLiteral("; ")));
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

Migration migrateFolder(const QString& home)
{
    const QString currentFolder = folder(home);
    const fs::path current = nativePath(currentFolder);
    std::error_code error;
    QString earlierFolder;
    for (const QString& earlier : earlierFolders(home)) {
        if (fs::is_directory(nativePath(earlier), error)) {
            earlierFolder = earlier;
            break;
        }
    }
    const fs::path note = current / carriedOverNote;
    if (earlierFolder.isEmpty() || occupied(note)) return {};
    const fs::path source = nativePath(earlierFolder);
    fs::create_directories(current, error);
    // One folder reached two ways is no earlier place: telling the user to remove it would remove the data.
    if (!error && fs::equivalent(source, current, error)) return {};
    if (error)
        return { std::nullopt, migrationFailure(earlierFolder, currentFolder, { errnoText(error.value()) }) };
    const Descriptor lock = lockedFolder(current.parent_path());
    if (!lock.isOpen())
        return { std::nullopt,
            migrationFailure(earlierFolder, currentFolder,
                { nativeName(current.parent_path()) + QStringLiteral(": ") + errnoText(errno) }) };
    // Another program may have finished the copy while this one waited for the lock.
    if (occupied(note)) return {};
    if (const QStringList failures = copyMissingStores(source, current); !failures.isEmpty())
        return { std::nullopt, migrationFailure(earlierFolder, currentFolder, failures) };
    try {
        StoredFile::write(nativeName(note),
            QJsonDocument(QJsonObject { { QStringLiteral("earlierFolder"), earlierFolder } }).toJson(),
            QLatin1String(carriedOverNote));
    } catch (const StoredFile::WriteError& failure) {
        return { std::nullopt,
            migrationFailure(earlierFolder, currentFolder,
                { QLatin1String(carriedOverNote) + QStringLiteral(": ") + errnoText(failure.code()) }) };
    }
    return { QStringLiteral("Mossgate Dadov now keeps its data in %1. Everything it kept in %2 was copied "
                            "there, so you may remove that folder.")
                 .arg(currentFolder, earlierFolder),
        std::nullopt };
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
