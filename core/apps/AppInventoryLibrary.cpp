/*
 * Finds the Library data of one installed application and returns it as matches marked exact or
 * not. Paths built from the bundle identifier are tested on disk, while launch agents, per-host
 * preferences and group containers are picked out of the caller's listing. Guesses by the app's
 * name come last, as they depend on the matches gathered before them.
 */
#include "apps/AppInventory.h"

#include "apps/FileChecks.h"

#include <QStringView>

namespace vellumtide {

namespace {

using Kind = AppDataItem::Kind;
using DataMatch = AppInventory::DataMatch;

// Called for every listed entry of two folders per application, so it copies nothing.
QStringView fileName(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the view starts at 0 and covers the whole path. The
    // view points into `path` and must not outlive it.
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList launchAgentNames(const QString& identifier, const AppInventory::LibraryListing& listing)
{
    QStringList names;
    for (const QString& entry : listing.folders.value(Kind::launchAgents)) {
        const QStringView name = fileName(entry);
        // No dot is asked for after the identifier: "com.acme.tool" takes
        // "com.acme.tool-helper.plist" too. AppRemover preselects only the names that equal it or
        // go on with a dot.
        if (name.startsWith(identifier) && !FileChecks::isFolderEntry(entry)) names.append(name.toString());
    }
    return names;
}

QStringList candidateNames(Kind kind, const QString& identifier, const AppInventory::LibraryListing& listing)
{
    switch (kind) {
    case Kind::groupContainers:
        // These are named after the team, not the app, so matchGroupContainers looks for them.
        return {};
    case Kind::preferences:
        return { identifier + QStringLiteral(".plist") };
    case Kind::savedState:
        return { identifier + QStringLiteral(".savedState") };
    case Kind::httpStorages:
        return { identifier, identifier + QStringLiteral(".binarycookies") };
    case Kind::launchAgents:
        return launchAgentNames(identifier, listing);
    default:
        return { identifier };
    }
}

void matchByIdentifier(const QString& identifier, const QString& library,
    const AppInventory::LibraryListing& listing, QList<DataMatch>& matches)
{
    for (const auto& [kind, folder] : AppInventory::libraryFolders()) {
        for (const QString& name : candidateNames(kind, identifier, listing)) {
            const QString candidate = library + QLatin1Char('/') + folder + QLatin1Char('/') + name;
            if (FileChecks::exists(candidate)) matches.append({ kind, candidate, true });
        }
    }
}

void matchByHost(
    const QString& identifier, const AppInventory::LibraryListing& listing, QList<DataMatch>& matches)
{
    const QString prefix = identifier + QLatin1Char('.');
    for (const QString& entry : listing.byHost) {
        const QStringView name = fileName(entry);
        if (!name.endsWith(QLatin1String(".plist"))) continue;
        // Dropping the six characters of ".plist" first makes the prefix's dot count:
        // "com.acme.tool.plist" leaves "com.acme.tool" and fails, "com.acme.tool.1A2B.plist"
        // leaves "com.acme.tool.1A2B" and passes.
        if (!name.chopped(6).startsWith(prefix) || FileChecks::isFolderEntry(entry)) continue;
        matches.append({ Kind::preferences, entry, true });
    }
}

void matchGroupContainers(
    const QString& team, const AppInventory::LibraryListing& listing, QList<DataMatch>& matches)
{
    // The dot keeps team "AB12" from taking the containers of "AB123".
    const QString prefix = team + QLatin1Char('.');
    for (const QString& entry : listing.folders.value(Kind::groupContainers))
        if (fileName(entry).startsWith(prefix)) matches.append({ Kind::groupContainers, entry, true });
}

bool hasExactMatch(const QList<DataMatch>& matches, Kind kind)
{
    return std::any_of(
        matches.begin(), matches.end(), [kind](const DataMatch& m) { return m.exact && m.kind == kind; });
}

void matchByName(const QString& name, const QString& library, QList<DataMatch>& matches)
{
    for (const auto& [kind, folder] : AppInventory::libraryFolders()) {
        if (kind != Kind::applicationSupport && kind != Kind::caches && kind != Kind::logs) continue;
        // Data found by identifier settles its kind, so the name is tried only for kinds still
        // without an exact match.
        if (hasExactMatch(matches, kind)) continue;
        const QString candidate = library + QLatin1Char('/') + folder + QLatin1Char('/') + name;
        // Marked inexact, since another app may share the name; AppRemover::remove refuses such
        // items.
        if (FileChecks::exists(candidate)) matches.append({ kind, candidate, false });
    }
}

} // namespace

QList<AppInventory::DataMatch> AppInventory::matchLibraryData(const InstalledApp& app, const QString& library,
    const LibraryListing& listing, const QHash<QString, int>& teamAppCounts)
{
    QList<DataMatch> matches;
    if (app.bundleIdentifier && isSafePathComponent(*app.bundleIdentifier)) {
        matchByIdentifier(*app.bundleIdentifier, library, listing, matches);
        matchByHost(*app.bundleIdentifier, listing, matches);
    }
    // A team shared by several installed applications cannot tell whose group containers are whose.
    if (app.teamIdentifier && teamAppCounts.value(*app.teamIdentifier) == 1)
        matchGroupContainers(*app.teamIdentifier, listing, matches);
    // Must stay after the identifier matches, which hasExactMatch looks for in the same list.
    if (isSafePathComponent(app.name)) matchByName(app.name, library, matches);
    return matches;
}

bool AppInventory::isSafePathComponent(const QString& text)
{
    // The text becomes one step of a path, so a slash or ".." would lead out of the folder it is
    // appended to.
    return !text.isEmpty() && text != QLatin1String(".") && text != QLatin1String("..")
        && !text.contains(QLatin1Char('/')) && !text.contains(QChar(u'\0'));
}

} // namespace vellumtide
