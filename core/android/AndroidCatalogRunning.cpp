#include "android/AndroidCatalog.h"

#include "android/AndroidCatalogError.h"
#include "android/AndroidPaths.h"
#include "base/FileUsers.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <future>
#include <variant>

#include <cerrno>
#include <sys/stat.h>

namespace vellumtide::AndroidCatalog {

namespace {

bool isEmulatorName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("emulator") || lower.startsWith(QLatin1String("emulator-"))
        || lower.startsWith(QLatin1String("qemu-")) || lower == QLatin1String("qemu");
}

// The emulators among the processes using the folder's files; throws where that can't be told.
QStringList emulatorsIn(const QString& avdFolder, const ProcessCheck& check, double timeout)
{
    const FileUsers::Answer found
        = FileUsers::of({ avdFolder }, { FileUsers::Use::any, timeout }, check.stop);
    if (found.doubt) throw AndroidCatalogError::processCheckFailed(*found.doubt);
    QSet<QString> names;
    for (const FileUsers::User& user : found.users)
        if (isEmulatorName(user.command)) names.insert(user.command);
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

QStringList isRunning(const QString& avdFolder, const ProcessCheck& check)
{
    // The check is bounded and goes first: a folder on a file system that does not answer is told as such
    // within the bound, never waited for.
    const QStringList emulators = emulatorsIn(avdFolder, check, check.timeout);
    if (!isRealItem(avdFolder, true))
        throw AndroidCatalogError::processCheckFailed(
            QStringLiteral("AVD folder is missing or is a symbolic link"));
    return emulators;
}

namespace {

// Whether an emulator runs from each folder, or why that can't be told: each folder checked on its own,
// so that one that can't be read leaves the others told, all within one bound.
QHash<QString, std::variant<bool, QString>> runningStates(
    const QStringList& folders, const ProcessCheck& check)
{
    QHash<QString, std::variant<bool, QString>> states;
    const auto deadline = std::chrono::steady_clock::now()
        + std::chrono::milliseconds(static_cast<qint64>(check.timeout * 1000));
    for (const QString& folder : folders) {
        if (states.contains(folder)) continue;
        const double left
            = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        ProcessCheck bounded = check;
        bounded.timeout = std::max(left, 0.0);
        try {
            states.insert(folder, !isRunning(folder, bounded).isEmpty());
        } catch (const AndroidCatalogError& error) {
            states.insert(folder, error.payload());
        }
    }
    return states;
}

// Nothing at all at `path`, not even a dangling link: what the system says when a folder's home is gone.
bool dataFolderIsGone(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENOENT;
}

} // namespace

AndroidInventory inventory(
    const QString& home, const Environment& environment, const ProcessCheck& check, std::stop_token stop)
{
    const Locations places = locations(home, environment);
    // A refused AVD home is still read, unmeasured, so that the images its AVDs boot stay in use.
    const std::optional<QString> avdRefusal = avdHomeRefusal(places.avdHome, home);
    const QList<AndroidAVD> listed
        = avds(home, environment, avdRefusal ? Measure::nothing : Measure::sizes, stop);
    QHash<QString, int> registrationsOfFolder;
    QStringList folders;
    for (const AndroidAVD& avd : avdRefusal ? QList<AndroidAVD>() : listed) {
        ++registrationsOfFolder[AndroidPaths::resolvedOrStandardized(avd.url)];
        if (!dataFolderIsGone(avd.url)) folders << avd.url;
    }
    // The check reads the open files of every process on the system while the SDK is measured: each takes
    // about as long as the other, so they run side by side (one after the other when no thread is free).
    auto checking = std::async(std::launch::async | std::launch::deferred,
        [&folders, &check] { return runningStates(folders, check); });
    const std::optional<QString> refusal = sdkRefusal(places.sdkRoot, home);
    QList<AndroidComponent> measured = refusal
        ? QList<AndroidComponent>()
        : components(places.sdkRoot, listed, Measure::sizes, std::move(stop));
    const QHash<QString, std::variant<bool, QString>> running = checking.get();
    QList<AndroidAVD> checked;
    for (AndroidAVD avd : avdRefusal ? QList<AndroidAVD>() : listed) {
        if (!folders.contains(avd.url)) {
            avd.isDataFolderMissing = true;
            avd.isRemovable = false;
            checked.append(std::move(avd));
            continue;
        }
        const std::variant<bool, QString> state = running.value(avd.url, false);
        avd.isRunning = std::holds_alternative<bool>(state) && std::get<bool>(state);
        if (const QString* doubt = std::get_if<QString>(&state)) avd.runningCheckDoubt = *doubt;
        avd.isRemovable = avd.isRemovable && state == std::variant<bool, QString>(false)
            && registrationsOfFolder.value(AndroidPaths::resolvedOrStandardized(avd.url)) == 1;
        checked.append(std::move(avd));
    }
    return { std::move(measured), checked, refusal.value_or(QString()), avdRefusal.value_or(QString()) };
}

} // namespace vellumtide::AndroidCatalog
