#include "base/AppSupport.h"

#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/Error.h"
#include "base/FileLock.h"
#include "base/StoredFile.h"
#include "base/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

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

// Written once every entry of the earlier folder is in the current one: later starts copy nothing, and
// give its notice until the user has dismissed it.
constexpr const char* carriedOverNote = "copied-from-earlier-folder.json";
// The entries carried and read back at earlier starts, and where each kept what differed: a later start
// leaves them as the window has changed them since.
constexpr const char* progressNote = "copying-from-earlier-folder.json";
// Where an earlier entry goes when a different one stands at its name: both are kept.
constexpr const char* besideSuffix = ".from-earlier-folder";
// More differing entries of one name than any real folder holds: something is wrong, and it is said.
constexpr int mostBesideNames = 99;

QString nativeName(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Copies the regular file `source` to the new file `target` with its permissions, through the checked
// writes of stored files (every write, the sync and the close): 0, or the errno value of the failed step.
int copyFile(const fs::path& source, const fs::path& target)
{
    const Descriptor from(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info { };
    if (!from.isOpen() || ::fstat(from.get(), &info) != 0) return errno;
    QByteArray bytes;
    if (const int code = StoredFile::readAll(from.get(), bytes); code != 0) return code;
    Descriptor to(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777));
    if (!to.isOpen()) return errno;
    return StoredFile::writeAndClose(to.release(), bytes);
}

// Copies `source` to the new name `target`, folders with all they hold and links as links; a socket
// (where a process that has ended met others) holds nothing to copy and is left out. Anything else (a
// pipe, a device) can't be copied.
void copyTree(const fs::path& source, const fs::path& target, std::error_code& error)
{
    const fs::file_type type = fs::symlink_status(source, error).type();
    if (error || type == fs::file_type::socket) return;
    if (type == fs::file_type::symlink) return fs::copy_symlink(source, target, error);
    if (type == fs::file_type::regular) {
        if (const int code = copyFile(source, target); code != 0) error.assign(code, std::generic_category());
        return;
    }
    if (type != fs::file_type::directory) return error.assign(ENOTSUP, std::generic_category());
    if (fs::create_directory(target, source, error); error) return;
    fs::directory_iterator entries(source, error);
    while (!error && entries != fs::directory_iterator()) {
        copyTree(entries->path(), target / entries->path().filename(), error);
        // The step to the next entry would clear the error of this one.
        if (!error) entries.increment(error);
    }
}

// Copies the entry `source` to `target` under a hidden name beside it, then renames it into place unless
// something took the name meanwhile (EEXIST then), under the store's update lock with `lock`: 0, or the
// errno value of the step that failed.
int copyEntry(const fs::path& source, const fs::path& target, bool lock)
{
    std::error_code error;
    std::optional<FileLock> held;
    if (lock) {
        try {
            held = StoredFile::lockForUpdate(nativeName(target), nativeName(target.filename()));
        } catch (const StoredFile::WriteError& failure) {
            return failure.code();
        }
    }
    if (occupied(target)) return EEXIST;
    const fs::path staging = target.parent_path() / ("." + target.filename().native() + ".migrating");
    fs::remove_all(staging, error);
    if (!error) copyTree(source, staging, error);
    const int code
        = error ? error.value() : StoredFile::renameWithoutReplacing(nativeName(staging), nativeName(target));
    if (code != 0) fs::remove_all(staging, error);
    if (code == 0) return StoredFile::syncFolder(nativeName(target.parent_path()));
    return code == ENOTEMPTY ? EEXIST : code;
}

// What carrying one entry over, or reading it back, came to.
enum class Carried {
    whole, // all of it is at its name
    differs, // something else is at its name
    failed, // said in the failures
};

// Carries entries of the earlier folder `root` over, or (reading back) looks whether they are there.
struct FolderCarry {
    fs::path root;
    RecordMerge::Mode mode = RecordMerge::Mode::add;
    QStringList failures; // "journal/2024.json: No space left on device"
    QStringList keptBeside; // the current folder's names that hold an earlier entry kept beside another

    Carried fail(const fs::path& source, const QString& reason)
    {
        const std::string relative = source.lexically_relative(root).native();
        failures.append(
            QFile::decodeName(QByteArray::fromStdString(relative)) + QStringLiteral(": ") + reason);
        return Carried::failed;
    }

    // `source` at `target`, or beside it when something else stands there: never over anything.
    Carried keepingBoth(const fs::path& source, const fs::path& target, const MergedStore* store)
    {
        Carried carried = atName(source, target, store);
        for (int n = 1; carried == Carried::differs && n <= mostBesideNames; ++n) {
            fs::path beside = target;
            beside += besideSuffix;
            if (n > 1) {
                beside += '-';
                beside += std::to_string(n);
            }
            carried = atName(source, beside, nullptr);
            if (carried == Carried::whole) keptBeside.append(nativeName(beside));
        }
        if (carried == Carried::differs)
            return fail(source, QStringLiteral("every name beside it holds something else"));
        return carried;
    }

    Carried atName(const fs::path& source, const fs::path& target, const MergedStore* store)
    {
        std::error_code error;
        const fs::file_type from = fs::symlink_status(source, error).type();
        if (error) return fail(source, errnoText(error.value()));
        // A socket is where a process that has ended met others: it holds nothing to carry.
        if (from == fs::file_type::socket) return Carried::whole;
        const fs::file_type to = fs::symlink_status(target, error).type();
        if (to == fs::file_type::not_found) {
            if (mode == RecordMerge::Mode::readBack) return fail(source, errnoText(ENOENT));
            const int code = copyEntry(source, target, store != nullptr);
            // Something took the name meanwhile (another program's copy, a window's first save).
            if (code == EEXIST) return atName(source, target, store);
            return code == 0 ? Carried::whole : fail(source, errnoText(code));
        }
        if (error) return fail(source, errnoText(error.value()));
        if (from != to) return Carried::differs;
        if (from == fs::file_type::directory) return folder(source, target);
        if (from == fs::file_type::symlink)
            return fs::read_symlink(source, error) == fs::read_symlink(target, error) && !error
                ? Carried::whole
                : Carried::differs;
        if (from != fs::file_type::regular) return fail(source, errnoText(ENOTSUP));
        if (store) return merged(source, target, *store);
        return sameBytes(source, target);
    }

    Carried folder(const fs::path& source, const fs::path& target)
    {
        Carried carried = Carried::whole;
        std::error_code error;
        fs::directory_iterator entries(source, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error))
            if (keepingBoth(entries->path(), target / entries->path().filename(), nullptr) == Carried::failed)
                carried = Carried::failed;
        if (error) return fail(source, errnoText(error.value()));
        return carried;
    }

    Carried merged(const fs::path& source, const fs::path& target, const MergedStore& store)
    {
        try {
            if (store.merge(nativeName(source), nativeName(target), mode) == RecordMerge::Outcome::whole)
                return Carried::whole;
            return Carried::differs;
        } catch (const StoredFile::WriteError& failure) {
            return fail(source, errnoText(failure.code()));
        } catch (const Error& failure) {
            return fail(source, QString::fromUtf8(failure.what()));
        }
    }

    Carried sameBytes(const fs::path& source, const fs::path& target)
    {
        QFile earlier(nativeName(source));
        QFile current(nativeName(target));
        for (QFile* file : { &earlier, &current })
            if (!file->open(QIODevice::ReadOnly)) return fail(source, file->errorString());
        while (!earlier.atEnd() || !current.atEnd()) {
            const QByteArray block = earlier.read(1 << 16);
            if (block != current.read(1 << 16)) return Carried::differs;
        }
        return Carried::whole;
    }
};

// What the window lacks while `names` are not carried over, in one phrase: "archived projects and
// Organize runs"; empty when none of them is a store it shows.
QString missedContents(const QStringList& names, const QList<MergedStore>& stores)
{
    QStringList contents;
    for (const MergedStore& store : stores)
        if (names.contains(store.fileName)) contents.append(store.contents);
    if (contents.size() < 2) return contents.value(0);
    const QString last = contents.takeLast();
    return contents.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString migrationFailure(
    const QString& earlier, const QString& current, const QStringList& reasons, const QString& missed = {})
{
    const QString lacking = missed.isEmpty()
        ? QString()
        : QStringLiteral(" Until it can, the %1 it kept there are not shown.").arg(missed);
    return QStringLiteral(
        "Mossgate Dadov could not copy its data from %1 to %2 (%3).%4 The old folder stays as "
        "it is, and the copy is tried again at the next start.")
        .arg(earlier, current, reasons.join(QStringLiteral("; ")), lacking);
}

QJsonObject noteObject(const fs::path& note)
{
    return QJsonDocument::fromJson(StoredFile::contents(nativeName(note)).value_or(QByteArray())).object();
}

QStringList stringList(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& element : value.toArray())
        strings.append(element.toString());
    return strings;
}

// The notice of a finished carry-over, while the user has not dismissed it.
Migration pendingNotice(const fs::path& note)
{
    const QJsonObject object = noteObject(note);
    const QJsonValue notice = object.value(QStringLiteral("notice"));
    if (!notice.isString() || object.value(QStringLiteral("noticeDismissed")).toBool()) return {};
    return { notice.toString(), std::nullopt };
}

QString finishedNotice(const QString& current, const QString& earlier, const QStringList& keptBeside)
{
    if (keptBeside.isEmpty())
        return QStringLiteral("Mossgate Dadov now keeps its data in %1. Everything it kept in %2 was copied "
                              "there, so you may remove that folder.")
            .arg(current, earlier);
    return QStringLiteral(
        "Mossgate Dadov now keeps its data in %1. Everything it kept in %2 was copied there, "
        "but some of it differed from what was already there and was kept beside it: %3. "
        "Keep the old folder until you have looked at them.")
        .arg(current, earlier, keptBeside.join(QStringLiteral(", ")));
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
    // A home named through a link is the account's all the same: its data home is the one the
    // environment names, or two support folders (and two windows) would serve one home.
    const QString accountHome = environment.value(QStringLiteral("HOME"));
    const QString realAccountHome = QFileInfo(accountHome).canonicalFilePath();
    const bool isAccountHome = QDir::cleanPath(accountHome) == QDir::cleanPath(home)
        || (!realAccountHome.isEmpty() && realAccountHome == QFileInfo(home).canonicalFilePath());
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

Migration migrateFolder(const QString& home, const QList<MergedStore>& stores)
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
    if (earlierFolder.isEmpty()) return {};
    if (occupied(note)) return pendingNotice(note);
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
    if (occupied(note)) return pendingNotice(note);

    const fs::path progressPath = current / progressNote;
    const QJsonObject progress = noteObject(progressPath);
    QStringList carried = stringList(progress.value(QStringLiteral("carried")));
    QStringList keptBeside = stringList(progress.value(QStringLiteral("keptBeside")));
    const qsizetype carriedBefore = carried.size();
    QStringList failures;
    QStringList uncarried;
    fs::directory_iterator entries(source, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const QString name = nativeName(entries->path().filename());
        if (carried.contains(name) || name == QLatin1String(carriedOverNote)
            || name == QLatin1String(progressNote))
            continue;
        const auto known = std::find_if(stores.cbegin(), stores.cend(),
            [&name](const MergedStore& store) { return store.fileName == name; });
        const MergedStore* store = known == stores.cend() ? nullptr : &*known;
        FolderCarry adding { source, RecordMerge::Mode::add, {}, {} };
        adding.keepingBoth(entries->path(), current / entries->path().filename(), store);
        // Only what reads back whole counts as carried: a store merged where the disk lost the write isn't.
        FolderCarry reading { source, RecordMerge::Mode::readBack, {}, {} };
        const Carried readBack
            = reading.keepingBoth(entries->path(), current / entries->path().filename(), store);
        if (adding.failures.isEmpty() && readBack == Carried::whole) {
            carried.append(name);
            keptBeside.append(reading.keptBeside);
            continue;
        }
        failures.append(adding.failures.isEmpty() ? reading.failures : adding.failures);
        uncarried.append(name);
    }
    if (error) failures.append(nativeName(source) + QStringLiteral(": ") + errnoText(error.value()));
    try {
        if (carried.size() != carriedBefore)
            StoredFile::write(nativeName(progressPath),
                QJsonDocument(
                    QJsonObject { { QStringLiteral("carried"), QJsonArray::fromStringList(carried) },
                        { QStringLiteral("keptBeside"), QJsonArray::fromStringList(keptBeside) } })
                    .toJson(),
                QLatin1String(progressNote));
    } catch (const StoredFile::WriteError& failure) {
        failures.append(QLatin1String(progressNote) + QStringLiteral(": ") + errnoText(failure.code()));
    }
    if (!failures.isEmpty())
        return { std::nullopt,
            migrationFailure(earlierFolder, currentFolder, failures, missedContents(uncarried, stores)) };
    const QString notice = finishedNotice(currentFolder, earlierFolder, keptBeside);
    try {
        StoredFile::write(nativeName(note),
            QJsonDocument(
                QJsonObject { { QStringLiteral("earlierFolder"), earlierFolder },
                    { QStringLiteral("notice"), notice }, { QStringLiteral("noticeDismissed"), false } })
                .toJson(),
            QLatin1String(carriedOverNote));
    } catch (const StoredFile::WriteError& failure) {
        return { std::nullopt,
            migrationFailure(earlierFolder, currentFolder,
                { QLatin1String(carriedOverNote) + QStringLiteral(": ") + errnoText(failure.code()) }) };
    }
    fs::remove(progressPath, error);
    return { notice, std::nullopt };
}

void dismissNotice(const QString& home)
{
    const fs::path note = nativePath(folder(home)) / carriedOverNote;
    QJsonObject object = noteObject(note);
    if (!object.contains(QStringLiteral("notice"))) return;
    object.insert(QStringLiteral("noticeDismissed"), true);
    StoredFile::write(nativeName(note), QJsonDocument(object).toJson(), QLatin1String(carriedOverNote));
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
