/*
 * Builds the list of AVDs from what lies in the AVD home. avds() sorts the entries into
 * registration files and data folders, makes a record for each registration, then adds the folders
 * that no registration accounts for. record() reads the registration and the folder's config.ini,
 * and derives size, last use, outside state and removability from the disk. Nothing here looks at
 * processes, so isRunning keeps its default.
 */
#include "android/AndroidCatalog.h"

#include "android/AndroidPaths.h"
#include "base/PathContainment.h"
#include "scan/SizeCalculator.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vellumtide::AndroidCatalog {

namespace {

const QString iniExtension = QStringLiteral(".ini");
const QString avdExtension = QStringLiteral(".avd");

std::optional<QString> value(const QHash<QString, QString>& properties, const char* key)
{
    const auto found = properties.constFind(QLatin1String(key));
    return found == properties.cend() ? std::nullopt : std::optional(*found);
}

// The name before an exact extension, or nothing when the file has another one.
std::optional<QString> stem(const QString& path, const QString& extension)
{
    const QString name = AndroidPaths::lastComponent(path);
    // A name that is nothing but the extension has no stem; "Pixel.avd" with ".avd" gives "Pixel".
    if (!name.endsWith(extension) || name.size() == extension.size()) return std::nullopt;
    return name.chopped(extension.size());
}

QString dataFolder(const QString& name, const QHash<QString, QString>& registration, const QString& home,
    const QString& avdHome)
{
    if (const auto path = value(registration, "path"); path && path->startsWith(u'/'))
        return AndroidPaths::standardized(*path);
    if (const auto relative = value(registration, "path.rel"))
        return AndroidPaths::standardized(
            AndroidPaths::joined(AndroidPaths::joined(home, QStringLiteral(".android")), *relative));
    return AndroidPaths::joined(avdHome, name + avdExtension);
}

// Raises `latest` to the newest date in the tree, the folder's own included, so even an empty
// snapshots folder gives a date. Links are neither followed nor dated, which keeps a link to a
// parent folder from making the recursion endless.
void collectSnapshotDates(const QString& folder, std::optional<QDateTime>& latest)
{
    const auto add = [&latest](const std::optional<QDateTime>& date) {
        if (date && (!latest || *date > *latest)) latest = date;
    };
    add(AndroidPaths::modifiedAt(folder));
    const QDir dir(folder);
    for (const QString& name :
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString child = AndroidPaths::joined(folder, name);
        if (isRealItem(child, true))
            collectSnapshotDates(child, latest);
        else if (QFileInfo(child).isSymLink())
            continue;
        else
            add(AndroidPaths::modifiedAt(child));
    }
}

// Nothing comes back when the folder is missing or linked, or holds neither the disk image nor a
// snapshots folder.
std::optional<QDateTime> lastUse(const QString& folder)
{
    if (!isRealItem(folder, true)) return std::nullopt;
    std::optional<QDateTime> latest;
    if (const QString disk = AndroidPaths::joined(folder, QStringLiteral("userdata-qemu.img"));
        isRealItem(disk, false))
        latest = AndroidPaths::modifiedAt(disk);
    if (const QString snapshots = AndroidPaths::joined(folder, QStringLiteral("snapshots"));
        isRealItem(snapshots, true))
        collectSnapshotDates(snapshots, latest);
    return latest;
}

// A record of its own: a real item right in the AVD home, links resolved as named.
bool liesRightIn(const QString& item, const QString& avdHome, bool directory)
{
    // Containment alone would accept a deeper folder such as <avdHome>/sub/Pixel.avd; comparing
    // the parent limits it to direct children.
    return isRealItem(item, directory) && PathContainment::liesInResolved(item, avdHome)
        && AndroidPaths::parentOf(item) == AndroidPaths::standardized(avdHome);
}

// A folder without a registration is listed but never removable, and neither is a registration
// whose data folder is missing, as liesRightIn() needs a real folder.
bool isRemovableRecord(const std::optional<QString>& ini, const QString& folder, const QString& avdHome)
{
    return ini && PathContainment::liesInResolved(*ini, avdHome) && isRealItem(*ini, false)
        && folder.endsWith(avdExtension) && liesRightIn(folder, avdHome, true);
}

struct Context {
    QString home;
    Locations locations;
    Measure measure;
    std::stop_token stop;
};

// `ini` is absent for a data folder found on its own; the registration is then empty and
// dataFolder() falls back to <name>.avd, the very folder the name came from.
AndroidAVD record(const QString& name, const std::optional<QString>& ini, const Context& context)
{
    const QHash<QString, QString> registration = ini ? readProperties(*ini) : QHash<QString, QString> {};
    AndroidAVD avd;
    avd.name = name;
    avd.url = dataFolder(name, registration, context.home, context.locations.avdHome);
    avd.iniURL = ini;
    const bool hasFolder = isRealItem(avd.url, true);
    const QHash<QString, QString> config = hasFolder
        ? readProperties(AndroidPaths::joined(avd.url, QStringLiteral("config.ini")))
        : QHash<QString, QString> {};
    // A relative image path is counted from the SDK root: system-images/x becomes
    // <sdkRoot>/system-images/x.
    if (const auto image = value(config, "image.sysdir.1"))
        avd.systemImageURL = AndroidPaths::standardized(
            image->startsWith(u'/') ? *image : AndroidPaths::joined(context.locations.sdkRoot, *image));
    avd.deviceName = value(config, "hw.device.name");
    avd.target = value(config, "target");
    if (!avd.target) avd.target = value(registration, "target");
    // A folder that is not there is not called outside; the flag needs a real folder in another
    // place.
    avd.isOutside = hasFolder && !liesRightIn(avd.url, context.locations.avdHome, true);
    // A folder elsewhere is measured only when it is named as a data folder is: a registration leading to
    // the home folder or a disk's top must not start a walk of all of it.
    if (hasFolder && context.measure == Measure::sizes && avd.url.endsWith(avdExtension)) {
        try {
            avd.sizeBytes = SizeCalculator::size(avd.url, context.stop);
        } catch (const std::exception&) {
            // A failed measurement costs only this record's size, not the whole listing.
            avd.sizeBytes = 0;
        }
    }
    avd.lastUsedAt = lastUse(avd.url);
    avd.isRemovable = isRemovableRecord(ini, avd.url, context.locations.avdHome);
    return avd;
}

} // namespace

QList<AndroidAVD> avds(
    const QString& home, const Environment& environment, Measure measure, std::stop_token stop)
{
    const Context context { home, locations(home, environment), measure, std::move(stop) };
    QStringList registrations;
    QStringList folders;
    for (const QString& entry : children(context.locations.avdHome)) {
        // The kind is checked along with the name, so a folder named x.ini or a link named x.avd
        // is left out.
        if (stem(entry, iniExtension) && isRealItem(entry, false)) registrations.append(entry);
        if (stem(entry, avdExtension) && isRealItem(entry, true)) folders.append(entry);
    }
    QList<AndroidAVD> result;
    QSet<QString> knownFolders;
    QSet<QString> knownNames;
    for (const QString& ini : registrations) {
        AndroidAVD avd = record(*stem(ini, iniExtension), ini, context);
        // Kept in resolved form, so that a folder reached by another spelling of its path is still
        // recognised below.
        knownFolders.insert(AndroidPaths::resolvedOrStandardized(avd.url));
        knownNames.insert(avd.name);
        result.append(std::move(avd));
    }
    for (const QString& folder : folders) {
        const QString name = *stem(folder, avdExtension);
        // The folder test stops a double entry when Pixel.ini leads to Old.avd, which would
        // otherwise appear again as "Old". The name test covers Pixel.ini leading elsewhere while
        // a Pixel.avd lies here: the name is the AVD's id, so it must stay unique in the list.
        if (knownFolders.contains(AndroidPaths::resolvedOrStandardized(folder)) || knownNames.contains(name))
            continue;
        result.append(record(name, std::nullopt, context));
    }
    // The sorted entries are not enough: unregistered folders were appended last, and the
    // extension shifts the order, as "a-b.ini" comes before "a.ini" though "a" comes before "a-b".
    std::stable_sort(result.begin(), result.end(),
        [](const AndroidAVD& a, const AndroidAVD& b) { return AndroidPaths::scalarLess(a.name, b.name); });
    return result;
}

} // namespace vellumtide::AndroidCatalog
