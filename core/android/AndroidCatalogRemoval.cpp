#include "android/AndroidCatalog.h"

#include "android/AndroidCatalogError.h"
#include "android/AndroidPaths.h"
#include "trash/FileHandle.h"
#include "trash/TrashService.h"

#include <QFile>
#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::AndroidCatalog {

namespace {

QString errorText(int code)
{
    return qt_error_string(code);
}

int renameWithoutReplacing(int fromFolder, const char* name, int toFolder, const char* newName)
{
#ifdef Q_OS_MACOS
    return ::renameatx_np(fromFolder, name, toFolder, newName, RENAME_EXCL) == 0 ? 0 : errno;
#else
    return TrashService::renameIntoTrash(fromFolder, name, toFolder, newName);
#endif
}

FileHandle openFolder(int at, const QByteArray& path)
{
    return FileHandle(::openat(at, path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The staging folder, made by handle in the root; the items move in and out of it by name.
struct Staging {
    FileHandle root;
    QString path;
    QByteArray name;
    FileHandle folder;
    std::optional<FileIdentity> identity; // of the folder made here: only it goes to the Trash

    TrashService::Item item() const { return { path, identity }; }
};

Staging makeStaging(const QString& root)
{
    Staging staging;
    const QString realRoot = AndroidPaths::resolved(root);
    staging.root = openFolder(AT_FDCWD, QFile::encodeName(realRoot));
    if (!staging.root.isValid())
        throw Error(QStringLiteral("Could not open %1: %2").arg(root, errorText(staging.root.error())));
    const QString name
        = QStringLiteral(".android-trash-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    staging.name = QFile::encodeName(name);
    staging.path = AndroidPaths::joined(root, name);
    if (::mkdirat(staging.root.get(), staging.name.constData(), 0777) != 0)
        throw Error(QStringLiteral("Could not create the folder %1: %2").arg(staging.path, errorText(errno)));
    staging.folder = openFolder(staging.root.get(), staging.name);
    if (staging.folder.isValid()) staging.identity = FileIdentity::ofOpenFile(staging.folder.get());
    return staging;
}

struct Move {
    QString from;
    QByteArray name;
};

// Puts the moved items back, last first; a line for each one that stays in the staging folder.
QStringList restore(const QList<Move>& moves, const Staging& staging, const RemovalSteps& steps)
{
    QStringList lines;
    for (auto move = moves.crbegin(); move != moves.crend(); ++move) {
        const int error = staging.folder.isValid() ? steps.rename(staging.folder.get(),
                              move->name.constData(), staging.root.get(), move->name.constData())
                                                   : staging.folder.error();
        if (error != 0)
            lines.append(QStringLiteral("Could not restore %1: %2 (it is in %3)")
                             .arg(move->from, errorText(error), staging.path));
    }
    return lines;
}

// An empty staging folder the Trash refuses is removed, so that no hidden folder is left behind.
void discard(const Staging& staging, const QString& root, const RemovalSteps& steps)
{
    const TrashOutcome outcome = steps.trash({ staging.item() }, root);
    if (!outcome.failures.isEmpty()) ::unlinkat(staging.root.get(), staging.name.constData(), AT_REMOVEDIR);
}

std::optional<QString> moveIn(
    const QStringList& urls, const Staging& staging, const RemovalSteps& steps, QList<Move>& moves)
{
    for (const QString& url : urls) {
        const QByteArray name = QFile::encodeName(AndroidPaths::lastComponent(url));
        const int error = staging.folder.isValid()
            ? steps.rename(staging.root.get(), name.constData(), staging.folder.get(), name.constData())
            : staging.folder.error();
        if (error != 0) return errorText(error);
        moves.append({ url, name });
    }
    return std::nullopt;
}

} // namespace

RemovalSteps RemovalSteps::standard()
{
    return { renameWithoutReplacing, [](const QList<TrashService::Item>& items, const QString& within) {
                return TrashService::trash(items, within);
            } };
}

const TrashOutcome& checkOutcome(const TrashOutcome& outcome)
{
    if (outcome.failures.isEmpty()) return outcome;
    QStringList messages;
    for (const TrashFailure& failure : outcome.failures)
        messages.append(failure.message);
    throw AndroidCatalogError::trashFailed(messages.join(u'\n'));
}

TrashOutcome moveToTrash(const QStringList& urls, const QString& root, const RemovalSteps& steps)
{
    for (const QString& url : urls)
        if (AndroidPaths::parentOf(url) != AndroidPaths::standardized(root))
            throw AndroidCatalogError::invalidLocation(url);
    const Staging staging = makeStaging(root);
    QList<Move> moves;
    QStringList lines;
    if (const std::optional<QString> failed = moveIn(urls, staging, steps, moves)) {
        lines.append(*failed);
    } else {
        try {
            checkOutcome(steps.trash({ staging.item() }, root));
            return { urls, {} };
        } catch (const AndroidCatalogError& error) {
            lines.append(error.payload());
        }
    }
    const QStringList unrestored = restore(moves, staging, steps);
    lines += unrestored;
    if (unrestored.isEmpty()) discard(staging, root, steps);
    throw AndroidCatalogError::trashFailed(lines.join(u'\n'));
}

TrashOutcome remove(const AndroidComponent& component, const QString& home, const Environment& environment,
    const RemovalSteps& steps)
{
    const TrashService::Item item = TrashService::itemAt(component.url); // only the folder checked here goes
    if (component.isRequired()) throw AndroidCatalogError::requiredComponent(component.displayName);
    const QString sdkRoot = locations(home, environment).sdkRoot;
    validate(component.url, sdkRoot, true);
    const QList<AndroidComponent> fresh
        = components(sdkRoot, avds(home, environment, Measure::nothing), Measure::nothing);
    const auto found
        = std::find_if(fresh.cbegin(), fresh.cend(), [&component](const AndroidComponent& candidate) {
              return candidate.url == component.url && candidate.kind == component.kind;
          });
    if (found == fresh.cend()) throw AndroidCatalogError::missingItem(component.url);
    if (found->isInUse()) throw AndroidCatalogError::imageInUse(found->avdNames);
    return checkOutcome(steps.trash({ item }, sdkRoot));
}

TrashOutcome removeAVD(const AndroidAVD& avd, const QString& home, const Environment& environment,
    const ProcessCheck& check, const RemovalSteps& steps)
{
    if (avd.isRunning) throw AndroidCatalogError::runningAVD(avd.name);
    const QString avdHome = locations(home, environment).avdHome;
    validate(avd.url, avdHome, true);
    if (!avd.iniURL) throw AndroidCatalogError::missingItem(avd.name + QStringLiteral(".ini"));
    validate(*avd.iniURL, avdHome, false);
    const QList<AndroidAVD> fresh = avds(home, environment, Measure::nothing);
    const auto found = std::find_if(fresh.cbegin(), fresh.cend(),
        [&avd](const AndroidAVD& candidate) { return candidate.name == avd.name; });
    if (found == fresh.cend()) throw AndroidCatalogError::missingItem(avd.name);
    if (AndroidPaths::standardized(found->url) != AndroidPaths::standardized(avd.url) || !found->iniURL
        || AndroidPaths::standardized(*found->iniURL) != AndroidPaths::standardized(*avd.iniURL))
        throw AndroidCatalogError::missingItem(avd.name);
    const QString folder = AndroidPaths::resolvedOrStandardized(avd.url);
    const auto sharing = std::count_if(fresh.cbegin(), fresh.cend(), [&folder](const AndroidAVD& candidate) {
        return AndroidPaths::resolvedOrStandardized(candidate.url) == folder;
    });
    if (sharing != 1) throw AndroidCatalogError::invalidLocation(avd.url);
    const QString standardHome = AndroidPaths::standardized(avdHome);
    if (!AndroidPaths::standardized(avd.url).endsWith(QStringLiteral(".avd"))
        || AndroidPaths::parentOf(avd.url) != standardHome
        || AndroidPaths::parentOf(*avd.iniURL) != standardHome)
        throw AndroidCatalogError::invalidLocation(avd.url);
    if (!isRunning(avd.url, check).isEmpty()) throw AndroidCatalogError::runningAVD(avd.name);
    return moveToTrash({ avd.url, *avd.iniURL }, avdHome, steps);
}

} // namespace vellumtide::AndroidCatalog
