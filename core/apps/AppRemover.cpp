#include "apps/AppRemover.h"

#include "apps/BrewError.h"
#include "apps/FileChecks.h"
#include "base/PlatformWords.h"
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
    return QStringLiteral("Only data inside your Library can be removed here.");
}

QString libraryOf(const QString& home)
{
    return QDir::cleanPath(home + QStringLiteral("/Library"));
}

bool isPreselectedLaunchAgent(const AppDataItem& item, const InstalledApp& app)
{
    if (item.kind != Kind::launchAgents) return true;
    const QString name = lastComponent(item.url);
    const QString identifier = app.bundleIdentifier.value_or(QString());
    return !identifier.isEmpty() && (name == identifier || name.startsWith(identifier + QLatin1Char('.')));
}

// A ticked item that may go, and the file that was there when that was decided: only it may move.
struct AcceptedItem {
    AppDataItem record;
    std::optional<FileIdentity> identity;
};

// The app's own records of the ticked items that may go, in the order given; a line for each refused one.
QList<AcceptedItem> acceptedItems(
    const InstalledApp& app, const QList<AppDataItem>& items, const QString& library, QStringList& failures)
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
        } else if (!isInside(item.url, library)) {
            failures.append(name + QStringLiteral(": ") + outsideLibraryText());
        } else {
            accepted.append({ *own, identity });
        }
    }
    return accepted;
}

// brew's uninstall; whether the bundle is gone afterwards.
bool uninstallWithHomebrew(const InstalledApp& app, const BrewService::LineCallback& onLine,
    std::stop_token stop, AppRemovalOutcome& outcome)
{
    try {
        BrewService::run(BrewService::Command::uninstall(*app.caskToken), onLine, stop);
    } catch (const BrewError& error) {
        if (error.kind() != BrewError::Kind::needsPassword) {
            outcome.failures.append(app.name + QStringLiteral(": ") + error.message());
            return false;
        }
        outcome.failures.append(app.name
            + QStringLiteral(" needs %1 password. Run it in Terminal: ").arg(PlatformWords::yourComputer())
            + error.payload());
        outcome.terminalCommand = error.payload();
        return false;
    } catch (const Error& error) {
        outcome.failures.append(app.name + QStringLiteral(": ") + error.message());
        return false;
    }
    // brew removes the cask's own copy, which need not be this one: its data must not follow a bundle
    // that is still there.
    if (!FileChecks::entryExists(app.url)) return true;
    outcome.failures.append(app.name + QStringLiteral(": Homebrew finished, but the app is still at ")
        + app.url + QLatin1Char('.'));
    return false;
}

bool moveBundleToTrash(const InstalledApp& app, const TrashService::Item& bundle, const QString& home,
    const QStringList& roots, AppRemovalOutcome& outcome)
{
    const std::optional<QString> folder = applicationFolder(app, home, roots);
    if (!folder) {
        outcome.failures.append(outsideFoldersText());
        return false;
    }
    const TrashOutcome moved = TrashService::trash({ bundle }, *folder,
        [&app](const TrashService::MoveError& error) { return permissionMessage(app.name, error); });
    for (const TrashFailure& failure : moved.failures)
        outcome.failures.append(failure.message);
    return moved.trashed.contains(app.url);
}

void moveData(const QList<AcceptedItem>& accepted, const QString& library, AppRemovalOutcome& outcome)
{
    QList<TrashService::Item> items;
    for (const AcceptedItem& item : accepted)
        items.append({ item.record.url, item.identity });
    const TrashOutcome moved = TrashService::trash(items, library);
    for (const TrashFailure& failure : moved.failures)
        outcome.failures.append(lastComponent(failure.url) + QStringLiteral(": ") + failure.message);
    outcome.trashedData = moved.trashed;
    for (const AcceptedItem& item : accepted)
        if (moved.trashed.contains(item.record.url)) outcome.freedBytes += item.record.sizeBytes;
}

} // namespace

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
    if (!applicationFolder(app, home, roots)) return outsideFoldersText();
    return std::nullopt;
}

std::optional<QString> applicationFolder(
    const InstalledApp& app, const QString& home, const QStringList& roots)
{
    const std::optional<QString> bundle = FileChecks::resolvedPath(app.url);
    if (!bundle || QFileInfo(*bundle).suffix().toLower() != QLatin1String("app")) return std::nullopt;
    const QString parent = QFileInfo(*bundle).path();
    if (FileChecks::resolvedPath(home + QStringLiteral("/Applications")) == parent) return parent;
    const QString grandparent = QFileInfo(parent).path();
    for (const QString& root : roots) {
        const std::optional<QString> resolvedRoot = FileChecks::resolvedPath(root);
        if (resolvedRoot && (*resolvedRoot == parent || *resolvedRoot == grandparent)) return parent;
    }
    return std::nullopt;
}

QSet<QString> defaultSelection(const InstalledApp& app)
{
    QSet<QString> selection;
    for (const AppDataItem& item : app.data)
        if (item.isExactMatch && preselectedKinds().contains(item.kind)
            && isPreselectedLaunchAgent(item, app))
            selection.insert(item.id());
    return selection;
}

AppRemovalOutcome remove(const InstalledApp& app, const QList<AppDataItem>& items, const QString& home,
    bool isRunning, const BrewService::LineCallback& onLine, const QStringList& roots, std::stop_token stop)
{
    AppRemovalOutcome outcome;
    const TrashService::Item bundle = TrashService::itemAt(app.url);
    if (const std::optional<QString> refused = refusal(app, home, isRunning, roots)) {
        outcome.failures.append(*refused);
        return outcome;
    }
    const QString library = libraryOf(home);
    const QList<AcceptedItem> accepted = acceptedItems(app, items, library, outcome.failures);

    const bool viaHomebrew = app.source == AppSource::homebrew && app.caskToken;
    const bool removed = viaHomebrew ? uninstallWithHomebrew(app, onLine, stop, outcome)
                                     : moveBundleToTrash(app, bundle, home, roots, outcome);
    if (!removed) {
        if (!items.isEmpty())
            outcome.failures.append(
                app.name + QStringLiteral(" could not be removed. Its data was left alone."));
        return outcome;
    }
    outcome.appMethod = viaHomebrew ? AppRemovalOutcome::Method::homebrew : AppRemovalOutcome::Method::trash;
    outcome.freedBytes = app.sizeBytes;
    moveData(accepted, library, outcome);
    return outcome;
}

TrashOutcome removeData(const QList<AppDataItem>& items, const QString& home)
{
    const QString library = libraryOf(home);
    QList<TrashService::Item> accepted;
    QList<TrashFailure> refused;
    QSet<QString> seen;
    for (const AppDataItem& item : items) {
        if (seen.contains(item.url)) continue;
        seen.insert(item.url);
        const TrashService::Item found = TrashService::itemAt(item.url);
        // A vanished item can't be resolved, so it would read as lying outside the Library.
        if (!FileChecks::entryExists(item.url))
            refused.append({ item.url, TrashTexts::gone() });
        else if (isInside(item.url, library))
            accepted.append(found);
        else
            refused.append({ item.url, outsideLibraryText() });
    }
    TrashOutcome outcome = TrashService::trash(accepted, library);
    outcome.failures = refused + outcome.failures;
    return outcome;
}

QString permissionMessage(const QString& name, const TrashService::MoveError& error)
{
    if (error.code != EACCES && error.code != EPERM) return error.description;
    return QStringLiteral("%1 needs your permission to remove %2: use Show in %3 and drag it to the Trash.")
        .arg(capitalised(PlatformWords::operatingSystem()), name, PlatformWords::fileManager());
}

bool isInside(const QString& path, const QString& folder)
{
    const std::optional<QString> resolvedPath = FileChecks::resolvedPath(path);
    const std::optional<QString> resolvedFolder = FileChecks::resolvedPath(folder);
    if (!resolvedPath || !resolvedFolder) return false;
    return resolvedPath->startsWith(*resolvedFolder + QLatin1Char('/'));
}

} // namespace vellumtide::AppRemover
