/*
 * Builds the list of installed applications with their data, and the list of data left behind by
 * applications that are gone. A scan first collects the applications, then matches data to each,
 * then looks for leftovers against the names of everything installed, and measures sizes last, on
 * several threads. The steps depend on that order: leftovers are judged by the complete set of
 * installed names, and sizes are taken for the paths that survived the filters. The helpers before
 * scan() serve its steps; those after it find, read and measure bundles.
 */
#include "apps/AppInventory.h"

#include "apps/FileChecks.h"
#include "apps/IdeData.h"
#include "apps/RemovedApps.h"
#include "base/CancellationError.h"
#include "base/MountTable.h"
#include "base/PathContainment.h"
#include "base/UrlSorting.h"
#include "platform/ApplicationLookup.h"
#include "platform/CodeSigning.h"
#include "platform/FileMetadata.h"
#include "platform/PropertyList.h"
#include "scan/ProjectDetector.h"
#include "scan/SizeCalculator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vellumtide {

namespace {

using Kind = AppDataItem::Kind;

// Real Info.plist files are a few kilobytes; anything far larger is not one and is not read whole.
constexpr qint64 kLargestInfoPlist = 8 * 1024 * 1024;

// The slash in the prefix keeps a sibling such as "/System2" from counting as part of "/System".
bool isUnderSystem(const QString& path)
{
    return path == QLatin1String("/System") || path.startsWith(QLatin1String("/System/"));
}

// Falls back to the cleaned text when the path cannot be resolved, so callers have a path to
// compare either way.
QString resolvedOrClean(const QString& path)
{
    return PathContainment::resolved(path).value_or(QDir::cleanPath(path));
}

bool isApplicationBundle(const QString& entry)
{
    // The suffix is compared without regard to case, and the test that needs no disk access comes
    // first. The path is resolved before the system check, so a link in an Applications folder
    // that leads into /System is turned down too.
    return QFileInfo(entry).suffix().toLower() == QLatin1String("app")
        && !isUnderSystem(resolvedOrClean(entry)) && FileChecks::isFolderEntry(entry);
}

// Reads the whole file when it is a regular file of a sensible size. Opened without blocking, so a
// FIFO put in place of the file is seen for what it is instead of waiting for a writer.
QByteArray readSmallRegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    QFile file;
    // Once this succeeds, QFile owns the descriptor and closes it on every later return; when it
    // fails, the descriptor is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    struct stat info { };
    // Checked on the open descriptor, not on the path, so the file that is tested is the one that
    // is read, even if the path is replaced in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestInfoPlist) return {};
    // The read has its own bound, as the file may grow after its size was checked.
    return file.read(kLargestInfoPlist + 1);
}

// The first rule that fits wins: Apple's identifier, then a store receipt, then a cask. The bundle
// identifier must already be set in the app. The cask token is written only for a Homebrew result
// and left as it was otherwise.
AppSource sourceOf(const InstalledApp& app, const QString& bundle, const QHash<QString, QString>& caskTokens,
    std::optional<QString>& caskToken)
{
    if (app.bundleIdentifier && app.bundleIdentifier->startsWith(QLatin1String("com.apple.")))
        return AppSource::apple;
    if (FileChecks::entryExists(bundle + QStringLiteral("/Contents/_MASReceipt"))) return AppSource::appStore;
    // Casks are looked up by the bundle's file name with its suffix, such as "Foo.app", not by its
    // path.
    const auto cask = caskTokens.constFind(QFileInfo(bundle).fileName());
    if (cask == caskTokens.constEnd()) return AppSource::other;
    caskToken = *cask;
    return AppSource::homebrew;
}

// Taken once per scan and handed both to the matching of installed apps and to the search for
// leftovers, so both judge the same state of the Library.
AppInventory::LibraryListing listLibrary(const QString& library)
{
    AppInventory::LibraryListing listing;
    for (const auto& [kind, folder] : AppInventory::libraryFolders())
        listing.folders.insert(kind, AppInventory::listFolder(library + QLatin1Char('/') + folder));
    listing.byHost = AppInventory::listFolder(library + QStringLiteral("/Preferences/ByHost"));
    return listing;
}

// Applications without a team identifier are not counted. The counts let the matching know how
// many applications share a team.
QHash<QString, int> countTeams(const QList<InstalledApp>& apps)
{
    QHash<QString, int> counts;
    for (const InstalledApp& app : apps)
        if (app.teamIdentifier) ++counts[*app.teamIdentifier];
    return counts;
}

// Whether a folder of the user's kind that holds anything lies in the data folder, at its top or one folder
// down: Godot's app_userdata/<game>, a launcher's saves.
bool holdsUsersPlace(const QString& url)
{
    // The data folder itself and its direct subfolders are searched, so a place is found at
    // url/place and url/sub/place, but not at url/a/b/place. An empty place does not count, as
    // there is nothing of the user's in it.
    QStringList folders { url };
    for (const QString& entry : AppInventory::listFolder(url))
        if (FileChecks::isFolderEntry(entry)) folders.append(entry);
    for (const QString& folder : folders)
        for (const QString& entry : AppInventory::listFolder(folder))
            if (FileChecks::isUsersPlace(QFileInfo(entry).fileName()) && FileChecks::isFolderEntry(entry)
                && !AppInventory::listFolder(entry).isEmpty())
                return true;
    return false;
}

} // namespace

// The checks run from the most specific to the most general, and the first answer stands: a plain
// file is app data, an editor's folder is judged by its layout, then a project or repository is
// looked for, and last a folder of the user's kind.
AppDataItem::Content AppInventory::dataContent(const QString& url)
{
    if (!FileChecks::isFolderEntry(url)) return AppDataItem::Content::appData;
    // An editor's folder holds a project per extension it installed: its layout says which are its own.
    if (const std::optional<AppDataItem::Content> editor = IdeData::editorFolderContent(url)) return *editor;
    if (const std::optional<QString> work = ProjectDetector::projectNear(url, 2))
        return FileChecks::isRepository(*work) ? AppDataItem::Content::gitRepository
                                               : AppDataItem::Content::project;
    return holdsUsersPlace(url) ? AppDataItem::Content::usersFiles : AppDataItem::Content::appData;
}

namespace {

QList<AppDataItem> itemsOf(const QList<AppInventory::DataMatch>& matches, const QHash<QString, qint64>& sizes)
{
    QList<AppDataItem> items;
    // A path without a measured size, as after a cancelled scan, gets 0. The content is examined
    // on disk here, for each match.
    for (const AppInventory::DataMatch& match : matches)
        items.append({ match.kind, match.url, sizes.value(match.url), match.exact, AppInventory::dataContent(match.url) });
    std::stable_sort(items.begin(), items.end(),
        [](const AppDataItem& a, const AppDataItem& b) { return precedesByPath(a.url, b.url); });
    return items;
}

// Collected in a set, so a path matched by several applications is measured once and its size
// shared. Sorting then gives a fixed order, which the set does not have.
QStringList pathsToMeasure(const QList<InstalledApp>& apps,
    const QList<QList<AppInventory::DataMatch>>& matches,
    const QMap<QString, QList<AppInventory::DataMatch>>& leftovers)
{
    QSet<QString> unique;
    for (const InstalledApp& app : apps)
        unique.insert(app.url);
    for (const auto& list : matches)
        for (const AppInventory::DataMatch& match : list)
            unique.insert(match.url);
    for (const auto& list : leftovers)
        for (const AppInventory::DataMatch& match : list)
            unique.insert(match.url);
    QStringList paths(unique.begin(), unique.end());
    sortByPath(paths);
    return paths;
}

// This program's own files are never offered, neither as an application's data nor as left behind.
QList<AppInventory::DataMatch> withoutOwnFolders(
    QList<AppInventory::DataMatch> matches, const QStringList& own)
{
    // Matches the folder itself and what lies below it by whole components: "/a/own" covers
    // "/a/own/x" but not "/a/owner".
    matches.removeIf([&own](const AppInventory::DataMatch& match) {
        return std::any_of(own.begin(), own.end(), [&match](const QString& folder) {
            return match.url == folder || match.url.startsWith(folder + QLatin1Char('/'));
        });
    });
    return matches;
}

// Compares the exact path text across all groups, whatever key they are under, so data already
// listed by identifier is not listed again under a removed app's name.
bool holdsUrl(const QMap<QString, QList<AppInventory::DataMatch>>& groups, const QString& url)
{
    return std::any_of(groups.begin(), groups.end(), [&url](const QList<AppInventory::DataMatch>& group) {
        return std::any_of(group.begin(), group.end(),
            [&url](const AppInventory::DataMatch& match) { return match.url == url; });
    });
}

// A Flatpak's deployment and a home installation hard-link files among their own paths; the bundles of
// the Applications folders are measured per path, as the file manager shows them.
QSet<QString> installationFolders(const QList<InstalledApp>& apps)
{
    // The result is compared with the paths to measure as text, so the urls must go in unchanged.
    QSet<QString> folders;
    for (const InstalledApp& app : apps)
        if (app.source == AppSource::flatpak || app.source == AppSource::home) folders.insert(app.url);
    return folders;
}

// The registry is asked once per identifier and scan.
std::function<bool(const QString&)> remembering(const std::function<bool(const QString&)>& isRegistered)
{
    // Held by a shared pointer because std::function is copyable: every copy then uses the same
    // answers. There is no lock, so the copies must not be called from several threads at once.
    auto answers = std::make_shared<QHash<QString, bool>>();
    return [answers, isRegistered](const QString& identifier) {
        const auto known = answers->constFind(identifier);
        if (known != answers->constEnd()) return *known;
        // Without a registry function the answer is false, so nothing counts as registered.
        const bool answer = isRegistered && isRegistered(identifier);
        answers->insert(identifier, answer);
        return answer;
    };
}

// Every listed application counts, also those of installations not offered for removal.
std::optional<QSet<QString>> flatpakIdentifiers(const std::optional<QList<FlatpakService::ListedApp>>& listed)
{
    // No list and an empty list stay apart: the first means that the installed Flatpaks are
    // unknown, the second that there are none.
    if (!listed) return std::nullopt;
    QSet<QString> identifiers;
    for (const FlatpakService::ListedApp& app : *listed)
        identifiers.insert(app.application);
    return identifiers;
}

} // namespace

AppInventory::Platform AppInventory::Platform::system()
{
    // An identifier counts as registered when an application with it is found below the standard
    // roots. Scan takes these functions as a parameter, so a caller can pass others.
    return { CodeSigning::teamIdentifier, FileMetadata::lastUsedDate, [](const QString& bundleIdentifier) {
                return ApplicationLookup::applicationPath(
                    bundleIdentifier, ApplicationLookup::standardRoots())
                    .has_value();
            } };
}

// Kind::state has no row, because that data lies outside the Library. Built once and returned by
// reference.
const QList<std::pair<AppDataItem::Kind, QString>>& AppInventory::libraryFolders()
{
    static const QList<std::pair<Kind, QString>> folders {
        { Kind::applicationSupport, QStringLiteral("Application Support") },
        { Kind::caches, QStringLiteral("Caches") },
        { Kind::containers, QStringLiteral("Containers") },
        { Kind::groupContainers, QStringLiteral("Group Containers") },
        { Kind::preferences, QStringLiteral("Preferences") },
        { Kind::savedState, QStringLiteral("Saved Application State") },
        { Kind::logs, QStringLiteral("Logs") },
        { Kind::httpStorages, QStringLiteral("HTTPStorages") },
        { Kind::webKit, QStringLiteral("WebKit") },
        { Kind::launchAgents, QStringLiteral("LaunchAgents") },
    };
    return folders;
}

// Apps and their matches live in two lists joined by index until the sizes are known, and
// leftovers are gathered in a map by identifier or name. Stopping does not throw from the
// measuring: sizes not yet taken are 0 in the result.
AppInventory AppInventory::scan(const QString& home, const QHash<QString, QString>& caskTokens,
    const QStringList& roots, const Platform& platform, std::stop_token stop)
{
    // Asked once and used three times below. A missing list counts as empty for finding apps, but
    // is passed on as unknown to the search for leftovers.
    const std::optional<QList<FlatpakService::ListedApp>> flatpaks = FlatpakService::installedApps(stop);
    QList<InstalledApp> apps;
    for (const QString& bundle : findBundles(home, roots))
        apps.append(readBundleInfo(bundle, caskTokens, platform));
    apps += flatpakApps(flatpaks.value_or(QList<FlatpakService::ListedApp>()), home, platform.systemFlatpaks);
    apps += findHomeApps(home);
    // The order must be settled here: matches are appended in this order, and ties in the final
    // sort by size rely on it.
    std::stable_sort(apps.begin(), apps.end(),
        [](const InstalledApp& a, const InstalledApp& b) { return precedesByPath(a.url, b.url); });

    // Needs the complete list of apps, or a team's count would come out too low.
    const QHash<QString, int> teamAppCounts = countTeams(apps);
    const QString library = QDir::cleanPath(home + QStringLiteral("/Library"));
    const LibraryListing listing = listLibrary(library);

    const QStringList ownFolders = AppInventory::ownFolders(home);
    // Entry i belongs to apps[i], so apps must not be reordered, added or removed until the data
    // is assigned below.
    QList<QList<DataMatch>> matches;
    // Begins with this program's own identifiers and the names of system applications; the loop
    // adds each app found. The searches for leftovers must wait until the loop is done, or data of
    // a later app would pass as left behind.
    InstalledNames installed { ownIdentifiers(),
        systemApplicationNames(
            home, platform.systemFlatpaks, flatpaks.value_or(QList<FlatpakService::ListedApp>())) };
    for (const InstalledApp& app : apps) {
        matches.append(withoutOwnFolders(
            matchLibraryData(app, library, listing, teamAppCounts) + matchHomeData(app, home), ownFolders));
        if (app.bundleIdentifier) installed.identifiers.insert(*app.bundleIdentifier);
        // An app found without an identifier (an AppImage no launcher starts) still names its data.
        if (!app.name.isEmpty()) installed.systemNames.insert(app.name.toLower());
    }
    // One memory for both searches below, so an identifier met in the Library and in the home is
    // looked up once.
    const std::function<bool(const QString&)> isRegistered = remembering(platform.isRegistered);
    QMap<QString, QList<DataMatch>> leftovers = leftBehindData(listing, installed, isRegistered);
    const QMap<QString, QList<DataMatch>> homeLeftovers
        = leftBehindHomeData(home, installed, flatpakIdentifiers(flatpaks), isRegistered);
    // Appending by key joins what the home holds with what the Library holds for the same
    // identifier in one group.
    for (auto it = homeLeftovers.begin(); it != homeLeftovers.end(); ++it)
        leftovers[it.key()] += it.value();
    const QMap<QString, QList<DataMatch>> ideLeftovers = IdeData::leftBehind(home, apps, installed);
    for (auto it = ideLeftovers.begin(); it != ideLeftovers.end(); ++it)
        leftovers[it.key()] += it.value();
    // A removed app's data is known by its names, under its name, where no other rule lists it already.
    for (const AppDataNames& removed : RemovedApps::load(home))
        for (const DataMatch& match : matchNamedData(removed, home))
            if (!holdsUrl(leftovers, match.url)) leftovers[removed.name].append(match);
    // What an installed app lists as its data, even possibly, is not certainly left behind.
    QSet<QString> claimed;
    // Taken from the matches of all apps, so a path that one app claims is withheld from every
    // group of leftovers.
    for (const QList<DataMatch>& list : matches)
        for (const DataMatch& match : list)
            claimed.insert(match.url);
    // The iterator moves on through erase's result when a group is dropped, since the erased one
    // is no longer valid. A group emptied by the filters must go, or it would show as left behind
    // with no data.
    for (auto it = leftovers.begin(); it != leftovers.end();) {
        it.value() = withoutOwnFolders(it.value(), ownFolders);
        it.value().removeIf([&claimed](const DataMatch& match) { return claimed.contains(match.url); });
        it = it.value().isEmpty() ? leftovers.erase(it) : std::next(it);
    }

    // Measured after the filters, so no time is spent on paths that are not shown.
    const QHash<QString, qint64> sizes
        = measureSizes(pathsToMeasure(apps, matches, leftovers), stop, installationFolders(apps));

    AppInventory inventory;
    // Still in path order here, which makes matches[i] the data of apps[i]. The sort by total
    // follows, as it needs both the app's own size and its data's.
    for (qsizetype i = 0; i < apps.size(); ++i) {
        apps[i].sizeBytes = sizes.value(apps[i].url);
        apps[i].data = itemsOf(matches[i], sizes);
    }
    // The apps are in path order, so a stable sort leaves equal totals in that order.
    std::stable_sort(apps.begin(), apps.end(),
        [](const InstalledApp& a, const InstalledApp& b) { return a.totalBytes() > b.totalBytes(); });
    inventory.apps = apps;
    for (auto it = leftovers.begin(); it != leftovers.end(); ++it)
        inventory.orphans.append({ it.key(), itemsOf(it.value(), sizes) });
    // The map already holds the identifiers in ascending order.
    std::stable_sort(inventory.orphans.begin(), inventory.orphans.end(),
        [](const OrphanedAppData& a, const OrphanedAppData& b) { return a.totalBytes() > b.totalBytes(); });
    return inventory;
}

QList<HomeMap::Place> AppInventory::places(const AppInventory& inventory)
{
    QList<HomeMap::Place> places;
    // Only applications that are folders become places; one that is a single file, such as an
    // AppImage, adds none.
    for (const InstalledApp& app : inventory.apps)
        if (FileChecks::isFolderEntry(app.url))
            places.append({ HomeMap::Kind::app, app.url, QStringLiteral("the app ") + app.name });
    return places;
}

QStringList AppInventory::listFolder(const QString& folder)
{
    const QString resolved = resolvedOrClean(folder);
    // Tested on the resolved path, so a link that leads into /System yields nothing either.
    if (isUnderSystem(resolved)) return {};
    const QDir dir(folder);
    // Hidden and System bring in dotfiles, dangling links and special files that Qt leaves out by
    // default. A folder that is missing or unreadable gives an empty list. The order is not
    // defined, so callers that need one must sort.
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // A disk mounted here (an sshfs whose server is gone, a pulled stick) is told from the mount table and
    // left out: every later look at it might wait for ever, and what it holds is no installation's.
    const MountTable mounts = MountTable::current();
    // Mount points are recorded under real paths, so the comparison uses the resolved folder,
    // while the returned entries keep the spelling the caller passed.
    const QByteArray real = QFile::encodeName(resolved);
    QStringList entries;
    entries.reserve(names.size());
    for (const QString& name : names)
        if (!mounts.isPoint(real + '/' + QFile::encodeName(name))) entries.append(dir.filePath(name));
    return entries;
}

// Looks at each root and one folder further down, but in the home's Applications folder at the top
// alone. The set keeps a bundle reached through two overlapping roots from being listed twice.
QStringList AppInventory::findBundles(const QString& home, const QStringList& roots)
{
    QSet<QString> found;
    // Returns whether the entry is a bundle, which tells the loop below not to look inside it.
    const auto record = [&found](const QString& entry) {
        if (!isApplicationBundle(entry)) return false;
        found.insert(QDir::cleanPath(entry));
        return true;
    };
    for (const QString& root : roots) {
        for (const QString& entry : listFolder(root)) {
            // With a root R, both R/Foo.app and R/Tools/Foo.app are found, but R/Tools/Old/Foo.app
            // is not.
            if (record(entry) || !FileChecks::isFolderEntry(entry)) continue;
            for (const QString& child : listFolder(entry))
                record(child);
        }
    }
    for (const QString& entry : listFolder(home + QStringLiteral("/Applications")))
        record(entry);
    QStringList bundles(found.begin(), found.end());
    sortByPath(bundles);
    return bundles;
}

InstalledApp AppInventory::readBundleInfo(
    const QString& bundle, const QHash<QString, QString>& caskTokens, const Platform& platform)
{
    const QVariantMap info = readInfoPlist(bundle);
    InstalledApp app;
    app.url = bundle;
    // Must be set before sourceOf() is called, which reads it to recognise Apple's own apps.
    app.bundleIdentifier = infoString(QStringLiteral("CFBundleIdentifier"), info);
    // Falls from the display name to the bundle name to the file name. completeBaseName drops just
    // the last suffix, so "My.Tool.app" becomes "My.Tool".
    app.name = infoString(QStringLiteral("CFBundleDisplayName"), info)
                   .value_or(infoString(QStringLiteral("CFBundleName"), info)
                                 .value_or(QFileInfo(bundle).completeBaseName()));
    app.version = infoString(QStringLiteral("CFBundleShortVersionString"), info);
    app.source = sourceOf(app, bundle, caskTokens, app.caskToken);
    // Either function may be empty; its field then keeps its default.
    if (platform.teamIdentifier) app.teamIdentifier = platform.teamIdentifier(bundle);
    if (platform.lastUsedDate) app.lastUsedAt = platform.lastUsedDate(bundle);
    return app;
}

QVariantMap AppInventory::readInfoPlist(const QString& bundle)
{
    const QVariant root
        = PropertyList::parse(readSmallRegularFile(bundle + QStringLiteral("/Contents/Info.plist")));
    // A root of any other type gives an empty map, so the bundle is still listed, named after its
    // file name and without identifier or version.
    return root.typeId() == QMetaType::QVariantMap ? root.toMap() : QVariantMap();
}

std::optional<QString> AppInventory::infoString(const QString& key, const QVariantMap& info)
{
    const QVariant value = info.value(key);
    // Values of another type are not converted: a version stored as a number counts as absent.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    QString text = value.toString();
    // Blank text counts as absent, so the caller's next fallback applies. Text that is returned
    // keeps its outer spaces.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

// Threads share one counter and take the next path as soon as they are free, so one huge folder
// does not hold up the rest. A path not reached before a stop is missing from the result, which
// readers with value() see as 0.
QHash<QString, qint64> AppInventory::measureSizes(
    const QStringList& paths, std::stop_token stop, const QSet<QString>& countingFilesOnce)
{
    QHash<QString, qint64> sizes;
    // hardware_concurrency may return 0, hence the floor of 1, and more threads than paths would
    // be idle. With 8 cores and 3 paths the window is 3: two workers and the calling thread.
    const qsizetype window
        = std::min<qsizetype>(std::max(1U, std::thread::hardware_concurrency()), paths.size());
    std::atomic<qsizetype> next { 0 };
    std::mutex lock;
    const auto measureRemaining = [&] {
        for (;;) {
            if (stop.stop_requested()) return;
            // The atomic increment gives each index to one thread. Running past the end is
            // expected: each thread stops at its first index out of range.
            const qsizetype index = next++;
            if (index >= paths.size()) return;
            // Measured before the lock is taken, so threads wait for each other only while storing
            // a result.
            const qint64 bytes = allocatedSize(paths[index], stop, countingFilesOnce.contains(paths[index]));
            const std::lock_guard guard(lock);
            sizes.insert(paths[index], bytes);
        }
    };
    {
        // The scope matters: jthread joins when the vector is destroyed, so all results are stored
        // before sizes is returned. The vector must also go before the counter and the mutex the
        // workers use.
        std::vector<std::jthread> workers;
        for (qsizetype i = 1; i < window; ++i)
            workers.emplace_back(measureRemaining);
        // The calling thread works too; with a single path no worker is started.
        measureRemaining();
    }
    return sizes;
}

qint64 AppInventory::allocatedSize(const QString& path, std::stop_token stop, bool countingFilesOnce)
{
    // The cancellation ends here because an exception that leaves a thread's function would
    // terminate the program. A measurement cut short gives 0, not a partial size.
    try {
        if (stop.stop_requested()) return 0;
        // Counting files once charges hard-linked files a single time: two names for one 10 MB
        // file add 10 MB, not 20.
        return countingFilesOnce ? SizeCalculator::sizeCountingFilesOnce(path, stop)
                                 : SizeCalculator::size(path, stop);
    } catch (const CancellationError&) {
        return 0;
    }
}

} // namespace vellumtide
