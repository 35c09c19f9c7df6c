#include "apps/AppRemover.h"

#include "apps/AppInventory.h"
#include "apps/BrewError.h"
#include "apps/FileChecks.h"
#include "apps/FlatpakService.h"
#include "apps/IdeData.h"
#include "apps/RemovedApps.h"
#include "base/PathContainment.h"
#include "base/PlatformWords.h"
#include "scan/look/WorkInside.h"
#include "trash/TrashTexts.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace vellumtide::AppRemover {

namespace {

using Kind = AppDataItem::Kind;

QString lastComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString capitalised(QString text)
{
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QString outsideFoldersText()
{
    return QStringLiteral("Only apps in Applications folders can be removed here.");
}

QString outsideLibraryText()
{
    if (PlatformWords::thisPlatform == PlatformWords::Platform::macOS)
        return QStringLiteral("Only data inside your Library can be removed here.");
    return QStringLiteral("Only app data in your home folder can be removed here.");
}

QString libraryOf(const QString& home)
{
    return QDir::cleanPath(home + QStringLiteral("/Library"));
}

// The folder an item of removable data lies in: the Library, or one of the home folder's data folders; the
// home folder for an editor's own folder there.
std::optional<QString> dataFolderOf(const QString& path, const QString& home)
{
    if (IdeData::isEditorFolderOf(path, home)) return home;
    QStringList folders { libraryOf(home) };
    for (const auto& [kind, folder] : AppInventory::homeDataFolders())
        folders.append(home + u'/' + folder);
    for (const QString& folder : folders)
        if (PathContainment::liesInResolved(path, folder)) return folder;
    return std::nullopt;
}

// Why an item listed as the app's data alone stays now: the user's work made in it since the listing, a
// repository at any depth (a checkout cloned into its cache), or what the listing's own rule now finds in
// it. An item listed as holding their work was ticked knowing it.
std::optional<QString> workMadeSinceListing(const AppDataItem& listed)
{
    if (listed.content != AppDataItem::Content::appData || !FileChecks::isFolderEntry(listed.url))
        return std::nullopt;
    // The markers an app's own data holds deep inside (the packages an editor's cache unpacks) are its own.
    if (const std::optional<WorkInside::Finding> found
        = WorkInside::find(listed.url, { .packages = QStringLiteral(".*") }))
        return WorkInside::words(*found);
    switch (AppInventory::dataContent(listed.url)) {
    case AppDataItem::Content::appData:
        return std::nullopt;
    case AppDataItem::Content::gitRepository:
        return QStringLiteral("holds a repository");
    case AppDataItem::Content::project:
        return QStringLiteral("holds a project");
    case AppDataItem::Content::usersFiles:
        return QStringLiteral("holds your files");
    }
    return std::nullopt;
}

// A ticked item that may go, and the file that was there when that was decided: only it may move.
struct AcceptedItem {
    AppDataItem record;
    std::optional<FileIdentity> identity;
};

// Each item within its own data folder, in the order given, each looked at again right before it goes.
TrashOutcome trashData(const QList<AcceptedItem>& items, const QString& home, const TrashService::Steps& door)
{
    TrashOutcome outcome;
    for (const AcceptedItem& item : items) {
        if (const std::optional<QString> work = workMadeSinceListing(item.record)) {
            outcome.failures.append({ item.record.url, TrashTexts::changedInside(*work) });
            continue;
        }
        const TrashOutcome moved = TrashService::trash({ { item.record.url, item.identity } },
            dataFolderOf(item.record.url, home).value_or(libraryOf(home)), {}, door);
        outcome.trashed += moved.trashed;
        outcome.failures += moved.failures;
    }
    return outcome;
}

// Whether the entry at `path` (a link itself) lies directly in `folder`, both with links resolved.
bool liesDirectlyIn(const QString& path, const QString& folder)
{
    const std::optional<QString> parent = PathContainment::resolved(QFileInfo(path).path());
    return FileChecks::entryExists(path) && parent && parent == PathContainment::resolved(folder);
}

// A file or folder of the home folder as it was found, not a link put in its place, and launchers only where
// the desktop and the shell look for them. Whether it is still an installation of its own is asked when it
// goes: that reads the installations, too slow to ask while the window waits.
std::optional<QString> homeAppRefusal(const InstalledApp& app, const QString& home)
{
    const bool inPlace = PathContainment::liesInResolved(app.url, home) && !QFileInfo(app.url).isSymLink()
        && PathContainment::resolved(app.url) == QDir::cleanPath(app.url);
    const QString entries = home + QStringLiteral("/.local/share/applications");
    const QString scripts = home + QStringLiteral("/.local/share/JetBrains/Toolbox/scripts");
    const bool launchersInPlace = std::all_of(app.desktopEntries.begin(), app.desktopEntries.end(),
                                      [&](const QString& entry) { return liesDirectlyIn(entry, entries); })
        && std::all_of(app.commandLinks.begin(), app.commandLinks.end(),
            [&](const QString& link) {
                const QStringList& commands = AppInventory::commandFolders();
                return std::any_of(commands.begin(), commands.end(),
                    [&](const QString& folder) { return liesDirectlyIn(link, home + u'/' + folder); });
            })
        && std::all_of(app.launchScripts.begin(), app.launchScripts.end(),
            [&](const QString& script) { return liesDirectlyIn(script, scripts); });
    if (inPlace && launchersInPlace) return std::nullopt;
    return QStringLiteral("Only apps installed in your home folder can be removed here.");
}

std::optional<QString> flatpakRefusal(const InstalledApp& app)
{
    if (FlatpakService::isValidIdentifier(app.bundleIdentifier.value_or(QString()))
        && FlatpakService::installationOption(app.flatpakInstallation.value_or(QString())))
        return std::nullopt;
    return QStringLiteral("Only Flatpaks of your own or the system's installation can be removed here.");
}

bool isPreselectedLaunchAgent(const AppDataItem& item, const InstalledApp& app)
{
    if (item.kind != Kind::launchAgents) return true;
    const QString name = lastComponent(item.url);
    const QString identifier = app.bundleIdentifier.value_or(QString());
    return !identifier.isEmpty() && (name == identifier || name.startsWith(identifier + QLatin1Char('.')));
}

// The app's own records of the ticked items that may go, in the order given; a line for each refused one.
QList<AcceptedItem> acceptedItems(
    const InstalledApp& app, const QList<AppDataItem>& items, const QString& home, QStringList& failures)
{
    QList<AcceptedItem> accepted;
    QSet<QString> seen;
    for (const AppDataItem& item : items) {
        if (seen.contains(item.url)) continue;
        seen.insert(item.url);
        const std::optional<FileIdentity> identity = FileIdentity::of(item.url);
        const QString name = lastComponent(item.url);
        const auto own = std::find_if(app.data.begin(), app.data.end(),
            [&](const AppDataItem& record) { return record.url == item.url; });
        if (own == app.data.end()) {
            failures.append(
                name + QStringLiteral(": This data does not belong to ") + app.name + QLatin1Char('.'));
        } else if (!item.isExactMatch || !own->isExactMatch) {
            failures.append(name + QStringLiteral(": Only exact matches for ") + app.name
                + QStringLiteral(" can be removed."));
        } else if (!dataFolderOf(item.url, home)) {
            failures.append(name + QStringLiteral(": ") + outsideLibraryText());
        } else {
            accepted.append({ *own, identity });
        }
    }
    return accepted;
}

// An uninstall through the package tool that installed the app; whether the app is gone afterwards.
// `passwordText` follows the app's name when the tool wants a password it can't ask for here.
bool uninstallWith(const InstalledApp& app, const QString& toolName, const std::function<void()>& uninstall,
    const QString& passwordText, AppRemovalOutcome& outcome)
{
    try {
        uninstall();
    } catch (const BrewError& error) {
        if (error.kind() != BrewError::Kind::needsPassword) {
            outcome.failures.append(app.name + QStringLiteral(": ") + error.message());
            return false;
        }
        outcome.failures.append(app.name + passwordText + error.payload());
        outcome.terminalCommand = error.payload();
        return false;
    } catch (const Error& error) {
        outcome.failures.append(app.name + QStringLiteral(": ") + error.message());
        return false;
    }
    // brew removes the cask's own copy, which need not be this one: its data must not follow an app that
    // is still there.
    if (!FileChecks::entryExists(app.url)) return true;
    outcome.failures.append(app.name + QStringLiteral(": %1 finished, but the app is still at ").arg(toolName)
        + app.url + QLatin1Char('.'));
    return false;
}

bool uninstallWithHomebrew(const InstalledApp& app, const BrewService::LineCallback& onLine,
    std::stop_token stop, AppRemovalOutcome& outcome)
{
    return uninstallWith(
        app, QStringLiteral("Homebrew"),
        [&] { BrewService::run(BrewService::Command::uninstall(*app.caskToken), onLine, stop); },
        QStringLiteral(" needs %1 password. Run it in Terminal: ").arg(PlatformWords::yourComputer()),
        outcome);
}

bool uninstallWithFlatpak(const InstalledApp& app, const BrewService::LineCallback& onLine,
    std::stop_token stop, AppRemovalOutcome& outcome)
{
    return uninstallWith(
        app, QStringLiteral("Flatpak"),
        [&] { FlatpakService::uninstall(*app.bundleIdentifier, *app.flatpakInstallation, onLine, stop); },
        QStringLiteral(" is installed for all users, so removing it needs an administrator's password. "
                       "Run it in a terminal: "),
        outcome);
}

// What goes with a home application, each as it was when the removal began.
struct HomeAppFiles {
    TrashService::Item app;
    QList<TrashService::Item> desktopEntries;
    QList<TrashService::Item> commandLinks;
    QList<TrashService::Item> launchScripts;

    static HomeAppFiles of(const InstalledApp& app)
    {
        HomeAppFiles files { TrashService::itemAt(app.url, TrashService::Claim::appFolder), {}, {}, {} };
        for (const QString& entry : app.desktopEntries)
            files.desktopEntries.append(TrashService::itemAt(entry));
        for (const QString& link : app.commandLinks)
            files.commandLinks.append(TrashService::itemAt(link));
        for (const QString& script : app.launchScripts)
            files.launchScripts.append(TrashService::itemAt(script));
        return files;
    }
};

// The line of a file of the app that stayed, naming it, as the platform's own words for a failed move name
// the file ("Input/output error" alone names nothing): the app by its name, a launcher or a link by the
// app's name and its own. The request to move it by hand names the app already.
QString appFailureLine(const InstalledApp& app, const TrashFailure& failure)
{
    if (failure.message == permissionMessage(app.name, { EACCES, {} })) return failure.message;
    const QString what = failure.url == app.url ? app.name : app.name + u'/' + lastComponent(failure.url);
    return what + QStringLiteral(": ") + failure.message;
}

// The application (its folder or its program), then its launchers; whether the application went. A link
// into the folder must go first: once its target is in the Trash it dangles, and nothing dangling moves.
bool moveHomeAppToTrash(const InstalledApp& app, const HomeAppFiles& files, const QString& home,
    const TrashService::Steps& door, AppRemovalOutcome& outcome)
{
    // Another program may have been installed beside it since the scan: its folder is then no longer its
    // own alone, and nothing moves.
    const QList<InstalledApp> installed = AppInventory::findHomeApps(home);
    if (std::none_of(installed.begin(), installed.end(), [&app](const InstalledApp& now) {
            return now.url == app.url && now.sharedFolder == app.sharedFolder;
        })) {
        outcome.failures.append(
            app.name + QStringLiteral(" changed since the scan. Scan again to remove it."));
        return false;
    }
    const auto trash = [&](const QList<TrashService::Item>& items) {
        const TrashOutcome moved = TrashService::trash(
            items, home,
            [&app](const TrashService::MoveError& error) { return permissionMessage(app.name, error); },
            door);
        for (const TrashFailure& failure : moved.failures)
            outcome.failures.append(appFailureLine(app, failure));
        return moved.trashed;
    };
    // Only links and scripts that still start the application: one changed meanwhile is not its own.
    const QStringList stillInto = AppInventory::commandLinksInto(app.url, home);
    QList<TrashService::Item> links;
    for (const TrashService::Item& link : files.commandLinks)
        if (QFileInfo(link.url).isSymLink() && stillInto.contains(link.url)) links.append(link);
    const QStringList stillStarting = AppInventory::launchScriptsInto(app.url, home);
    QList<TrashService::Item> scripts;
    for (const TrashService::Item& script : files.launchScripts)
        if (stillStarting.contains(script.url)) scripts.append(script);
    const QStringList movedLinks = trash(links);
    if (trash({ files.app }).isEmpty()) {
        if (!movedLinks.isEmpty())
            outcome.failures.append(
                QStringLiteral("%1's command %2 went to the Trash already: put %3 back from there.")
                    .arg(app.name, movedLinks.size() == 1 ? QStringLiteral("link") : QStringLiteral("links"),
                        movedLinks.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
        return false;
    }
    trash(files.desktopEntries + scripts);
    return true;
}

bool moveBundleToTrash(const InstalledApp& app, const TrashService::Item& bundle, const QString& home,
    const QStringList& roots, const TrashService::Steps& door, AppRemovalOutcome& outcome)
{
    const std::optional<QString> folder = applicationFolder(app, home, roots);
    if (!folder) {
        outcome.failures.append(outsideFoldersText());
        return false;
    }
    const TrashOutcome moved = TrashService::trash(
        { bundle }, *folder,
        [&app](const TrashService::MoveError& error) { return permissionMessage(app.name, error); }, door);
    for (const TrashFailure& failure : moved.failures)
        outcome.failures.append(appFailureLine(app, failure));
    return moved.trashed.contains(app.url);
}

void moveData(const QList<AcceptedItem>& accepted, const QString& home, const TrashService::Steps& door,
    AppRemovalOutcome& outcome)
{
    const TrashOutcome moved = trashData(accepted, home, door);
    for (const TrashFailure& failure : moved.failures)
        outcome.failures.append(lastComponent(failure.url) + QStringLiteral(": ") + failure.message);
    outcome.trashedData = moved.trashed;
    for (const AcceptedItem& item : accepted)
        if (moved.trashed.contains(item.record.url)) outcome.freedBytes += item.record.sizeBytes;
}

// Whatever of the app's data stays is listed as left behind by its names from now on.
void recordRemoval(const AppDataNames& names, const QString& home, AppRemovalOutcome& outcome)
{
    if (names.certain.isEmpty() && names.possible.isEmpty()) return;
    try {
        RemovedApps::add(home, names);
    } catch (const Error& error) {
        outcome.failures.append(names.name
            + QStringLiteral(": what it left behind will not be listed, as its names could not be kept: ")
            + error.message());
    }
}

} // namespace

AppRemovalOutcome::Method removalMethod(const InstalledApp& app)
{
    if (app.source == AppSource::homebrew && app.caskToken) return AppRemovalOutcome::Method::homebrew;
    if (app.source == AppSource::flatpak) return AppRemovalOutcome::Method::flatpak;
    return AppRemovalOutcome::Method::trash;
}

const QList<AppDataItem::Kind>& preselectedKinds()
{
    static const QList<Kind> kinds { Kind::caches, Kind::savedState, Kind::logs, Kind::httpStorages,
        Kind::webKit, Kind::launchAgents };
    return kinds;
}

std::optional<QString> refusal(
    const InstalledApp& app, const QString& home, bool isRunning, const QStringList& roots)
{
    if (app.source == AppSource::apple)
        return QStringLiteral("Apple's apps are part of %1 and stay.").arg(PlatformWords::operatingSystem());
    if (isRunning) return app.name + QStringLiteral(" is running. Quit it first.");
    if (app.source == AppSource::flatpak) return flatpakRefusal(app);
    if (app.source == AppSource::home) return homeAppRefusal(app, home);
    if (!applicationFolder(app, home, roots)) return outsideFoldersText();
    return std::nullopt;
}

std::optional<QString> applicationFolder(
    const InstalledApp& app, const QString& home, const QStringList& roots)
{
    const std::optional<QString> bundle = PathContainment::resolved(app.url);
    if (!bundle || QFileInfo(*bundle).suffix().toLower() != QLatin1String("app")) return std::nullopt;
    const QString parent = QFileInfo(*bundle).path();
    if (PathContainment::resolved(home + QStringLiteral("/Applications")) == parent) return parent;
    const QString grandparent = QFileInfo(parent).path();
    for (const QString& root : roots) {
        const std::optional<QString> resolvedRoot = PathContainment::resolved(root);
        if (resolvedRoot && (*resolvedRoot == parent || *resolvedRoot == grandparent)) return parent;
    }
    return std::nullopt;
}

QSet<QString> defaultSelection(const InstalledApp& app)
{
    QSet<QString> selection;
    for (const AppDataItem& item : app.data)
        if (item.isExactMatch && item.content == AppDataItem::Content::appData
            && preselectedKinds().contains(item.kind) && isPreselectedLaunchAgent(item, app))
            selection.insert(item.id());
    return selection;
}

AppRemovalOutcome remove(const InstalledApp& app, const QList<AppDataItem>& items, const QString& home,
    bool isRunning, const BrewService::LineCallback& onLine, const QStringList& roots, std::stop_token stop,
    const TrashService::Steps& door)
{
    AppRemovalOutcome outcome;
    // What may move is what was there before the checks.
    const HomeAppFiles appFiles = HomeAppFiles::of(app);
    if (const std::optional<QString> refused = refusal(app, home, isRunning, roots)) {
        outcome.failures.append(*refused);
        return outcome;
    }
    const QList<AcceptedItem> accepted = acceptedItems(app, items, home, outcome.failures);
    // Read while its launchers are still there to read.
    const AppDataNames names = AppInventory::dataNames(app);

    const AppRemovalOutcome::Method method = removalMethod(app);
    const bool removed = [&] {
        if (method == AppRemovalOutcome::Method::homebrew)
            return uninstallWithHomebrew(app, onLine, stop, outcome);
        if (method == AppRemovalOutcome::Method::flatpak)
            return uninstallWithFlatpak(app, onLine, stop, outcome);
        if (app.source == AppSource::home) return moveHomeAppToTrash(app, appFiles, home, door, outcome);
        return moveBundleToTrash(app, appFiles.app, home, roots, door, outcome);
    }();
    if (!removed) {
        if (!items.isEmpty())
            outcome.failures.append(
                app.name + QStringLiteral(" could not be removed. Its data was left alone."));
        return outcome;
    }
    outcome.appMethod = method;
    outcome.freedBytes = app.sizeBytes;
    moveData(accepted, home, door, outcome);
    recordRemoval(names, home, outcome);
    return outcome;
}

TrashOutcome removeData(const QList<AppDataItem>& items, const QString& home, const TrashService::Steps& door)
{
    QList<AcceptedItem> accepted;
    QList<TrashFailure> refused;
    QSet<QString> seen;
    for (const AppDataItem& item : items) {
        if (seen.contains(item.url)) continue;
        seen.insert(item.url);
        const AcceptedItem found { item, FileIdentity::of(item.url) };
        // A vanished item can't be resolved, so it would read as lying outside the Library.
        if (!FileChecks::entryExists(item.url))
            refused.append({ item.url, TrashTexts::gone() });
        else if (dataFolderOf(item.url, home))
            accepted.append(found);
        else
            refused.append({ item.url, outsideLibraryText() });
    }
    TrashOutcome outcome = trashData(accepted, home, door);
    outcome.failures = refused + outcome.failures;
    return outcome;
}

QString permissionMessage(const QString& name, const TrashService::MoveError& error)
{
    if (error.code != EACCES && error.code != EPERM) return error.description;
    return QStringLiteral("%1 needs your permission to remove %2: use Show in %3 and drag it to the Trash.")
        .arg(capitalised(PlatformWords::operatingSystem()), name, PlatformWords::fileManager());
}

} // namespace vellumtide::AppRemover
