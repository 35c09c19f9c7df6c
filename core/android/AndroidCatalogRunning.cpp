#include "android/AndroidCatalog.h"

#include "android/AndroidCatalogError.h"
#include "android/AndroidPaths.h"
#include "base/OpenFileHolders.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <future>
#include <optional>

namespace vellumtide::AndroidCatalog {

namespace {

QString toolPath(const QString& given, ToolPaths::Tool tool)
{
    return given.isEmpty() ? ToolPaths::path(tool) : given;
}

// What lsof lists about every file and folder in `folders`, asked path by path (OpenFileHolders::pathsIn).
QByteArray avdFilesListing(const QStringList& folders, const QStringList& options, const ProcessCheck& check)
{
    QStringList paths;
    for (const QString& folder : folders) {
        const std::optional<QStringList> inFolder = OpenFileHolders::pathsIn(folder);
        if (!inFolder)
            throw AndroidCatalogError::processCheckFailed(QStringLiteral("an AVD folder could not be read"));
        paths << *inFolder;
    }
    const OpenFileHolders::Listing listed = OpenFileHolders::listing(
        toolPath(check.lsof, ToolPaths::Tool::lsof), options, paths, check.timeout, check.stop);
    if (listed.doubt)
        throw AndroidCatalogError::processCheckFailed(QStringLiteral("lsof could not inspect all AVD files"));
    return listed.output;
}

int processID(const QString& word)
{
    bool ok = false;
    const int id = word.toInt(&ok, 10);
    if (!ok || id <= 0)
        throw AndroidCatalogError::processCheckFailed(QStringLiteral("lsof returned an invalid process ID"));
    return id;
}

bool isEmulatorName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("emulator") || lower.startsWith(QLatin1String("emulator-"))
        || lower.startsWith(QLatin1String("qemu-")) || lower == QLatin1String("qemu");
}

std::optional<QString> emulatorName(int id, const ProcessCheck& check)
{
    const ProcessResult result = ProcessRunner::run(toolPath(check.ps, ToolPaths::Tool::ps),
        { QStringLiteral("-o"), QStringLiteral("comm="), QStringLiteral("-p"), QString::number(id) },
        std::nullopt, {}, check.timeout, check.stop);
    const QString command = result.outputText().trimmed();
    if (result.exitCode != 0 || command.isEmpty())
        throw AndroidCatalogError::processCheckFailed(
            QStringLiteral("a process changed during inspection; try again"));
    const QString name = command.mid(command.lastIndexOf(u'/') + 1);
    return isEmulatorName(name) ? std::optional(name) : std::nullopt;
}

QStringList emulatorNames(const QString& avdFolder, const ProcessCheck& check)
{
    const QByteArray listed = avdFilesListing({ avdFolder }, { QStringLiteral("-t") }, check);
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = QString::fromUtf8(listed).split(whitespace, Qt::SkipEmptyParts);
    QSet<QString> names;
    for (const QString& word : QSet<QString>(words.cbegin(), words.cend()))
        if (const std::optional<QString> name = emulatorName(processID(word), check)) names.insert(*name);
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

QStringList isRunning(const QString& avdFolder, const ProcessCheck& check)
{
    if (!isRealItem(avdFolder, true))
        throw AndroidCatalogError::processCheckFailed(
            QStringLiteral("AVD folder is missing or is a symbolic link"));
    try {
        return emulatorNames(avdFolder, check);
    } catch (const AndroidCatalogError&) {
        throw;
    } catch (const Error& error) {
        throw AndroidCatalogError::processCheckFailed(error.message());
    }
}

namespace {

// Which of `folders` each process holds files in, from one lsof listing of all of them. A process with a
// file lsof names outside every folder (a name it escaped, a path it resolved differently) counts for
// all of them. Throws where isRunning would.
QHash<int, QSet<QString>> holdersOf(const QStringList& folders, const ProcessCheck& check)
{
    // lsof names each file as it was asked about it, so the paths start from the resolved folders.
    QStringList resolved;
    QList<QString> prefixes;
    for (const QString& folder : folders) {
        resolved << QFileInfo(folder).canonicalFilePath();
        if (resolved.last().isEmpty())
            throw AndroidCatalogError::processCheckFailed(QStringLiteral("an AVD folder could not be read"));
        prefixes << resolved.last() + u'/';
    }
    const QByteArray listed
        = avdFilesListing(resolved, { QStringLiteral("-F"), QStringLiteral("pn") }, check);
    const QSet<QString> everyFolder(folders.cbegin(), folders.cend());
    QHash<int, QSet<QString>> holders;
    int current = 0;
    for (const QString& line : QString::fromUtf8(listed).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'p')) {
            current = processID(line.mid(1));
            holders[current];
        } else if (line.startsWith(u'n') && current != 0) {
            const QString file = line.mid(1) + u'/';
            QSet<QString>& held = holders[current];
            for (qsizetype index = 0; index < folders.size(); ++index)
                if (file.startsWith(prefixes[index])) held.insert(folders[index]);
        }
    }
    for (QSet<QString>& held : holders)
        if (held.isEmpty()) held = everyFolder;
    return holders;
}

std::optional<bool> checkedAlone(const QString& folder, const ProcessCheck& check)
{
    try {
        return !isRunning(folder, check).isEmpty();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether an emulator runs from each folder, nothing where that can't be told: one lsof run for all of
// them, and one ps per process found; when that lsof run fails, each folder is checked on its own.
QHash<QString, std::optional<bool>> runningStates(const QStringList& folders, const ProcessCheck& check)
{
    QHash<QString, std::optional<bool>> states;
    QStringList real;
    for (const QString& folder : folders)
        if (isRealItem(folder, true)) real << folder;
    real.removeDuplicates();
    if (real.isEmpty()) return states;
    QHash<int, QSet<QString>> holders;
    try {
        holders = holdersOf(real, check);
    } catch (const std::exception&) {
        for (const QString& folder : real)
            states.insert(folder, checkedAlone(folder, check));
        return states;
    }
    for (const QString& folder : real)
        states.insert(folder, false);
    for (auto holder = holders.cbegin(); holder != holders.cend(); ++holder) {
        std::optional<bool> isEmulator;
        try {
            isEmulator = emulatorName(holder.key(), check).has_value();
        } catch (const std::exception&) {
        }
        // As in isRunning, a process that can't be told makes its folders unchecked, whatever else runs.
        for (const QString& folder : holder.value()) {
            if (!isEmulator)
                states.insert(folder, std::nullopt);
            else if (*isEmulator && states.value(folder) == std::optional(false))
                states.insert(folder, true);
        }
    }
    return states;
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
        folders << avd.url;
    }
    // lsof reads the open files of every process on the system while the SDK is measured: each takes
    // about as long as the other, so they run side by side (one after the other when no thread is free).
    auto checking = std::async(std::launch::async | std::launch::deferred,
        [&folders, &check] { return runningStates(folders, check); });
    const std::optional<QString> refusal = sdkRefusal(places.sdkRoot, home);
    QList<AndroidComponent> measured = refusal
        ? QList<AndroidComponent>()
        : components(places.sdkRoot, listed, Measure::sizes, std::move(stop));
    const QHash<QString, std::optional<bool>> running = checking.get();
    QList<AndroidAVD> checked;
    for (AndroidAVD avd : avdRefusal ? QList<AndroidAVD>() : listed) {
        const std::optional<bool> isRunning = running.value(avd.url);
        avd.isRunning = isRunning.value_or(false);
        avd.isRemovable = avd.isRemovable && isRunning == std::optional(false)
            && registrationsOfFolder.value(AndroidPaths::resolvedOrStandardized(avd.url)) == 1;
        checked.append(std::move(avd));
    }
    return { std::move(measured), checked, refusal.value_or(QString()), avdRefusal.value_or(QString()) };
}

} // namespace vellumtide::AndroidCatalog
