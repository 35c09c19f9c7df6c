#include "android/AndroidCatalog.h"

#include "android/AndroidCatalogError.h"
#include "android/AndroidPaths.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vellumtide::AndroidCatalog {

namespace {

QString toolPath(const QString& given, ToolPaths::Tool tool)
{
    return given.isEmpty() ? ToolPaths::path(tool) : given;
}

// Debian's lsof 4.95 exits 1 under +D even when it printed the ids it found, so 1 passes like 0;
// anything on standard error means part of the tree went unseen.
bool isCleanScan(const ProcessResult& result)
{
    return (result.exitCode == 0 || result.exitCode == 1) && result.standardError.isEmpty();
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
    const ProcessResult scan = ProcessRunner::run(toolPath(check.lsof, ToolPaths::Tool::lsof),
        { QStringLiteral("-t"), QStringLiteral("+D"), avdFolder }, std::nullopt, {}, check.timeout,
        check.stop);
    if (!isCleanScan(scan))
        throw AndroidCatalogError::processCheckFailed(QStringLiteral("lsof could not inspect all AVD files"));
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = scan.outputText().split(whitespace, Qt::SkipEmptyParts);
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

AndroidInventory inventory(
    const QString& home, const Environment& environment, const ProcessCheck& check, std::stop_token stop)
{
    const QList<AndroidAVD> listed = avds(home, environment, Measure::sizes, stop);
    QHash<QString, int> registrationsOfFolder;
    for (const AndroidAVD& avd : listed)
        ++registrationsOfFolder[AndroidPaths::resolvedOrStandardized(avd.url)];
    QList<AndroidAVD> checked;
    for (AndroidAVD avd : listed) {
        try {
            avd.isRunning = !isRunning(avd.url, check).isEmpty();
            avd.isRemovable = avd.isRemovable && !avd.isRunning
                && registrationsOfFolder.value(AndroidPaths::resolvedOrStandardized(avd.url)) == 1;
        } catch (const std::exception&) {
            avd.isRunning = false;
            avd.isRemovable = false;
        }
        checked.append(std::move(avd));
    }
    return { components(locations(home, environment).sdkRoot, listed, Measure::sizes, std::move(stop)),
        checked };
}

} // namespace vellumtide::AndroidCatalog
