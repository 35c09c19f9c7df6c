/*
 * Maps app sources to text and back through one table, adds up the sizes of data items, and hashes
 * apps and orphaned data. The hashes feed each result into the next as its seed, so the order of
 * fields and items counts.
 */
#include "apps/InstalledApp.h"

#include "base/EnumNames.h"

#include <numeric>

namespace vellumtide {

namespace {

constexpr EnumNames<AppSource, 6> sourceNames { {
    { AppSource::appStore, "appStore" },
    { AppSource::homebrew, "homebrew" },
    { AppSource::apple, "apple" },
    { AppSource::other, "other" },
    { AppSource::flatpak, "flatpak" },
    { AppSource::home, "home" },
} };

qint64 sumOfSizes(const QList<AppDataItem>& items)
{
    // The qint64(0) sets the type of the running total; a plain 0 would make it an int, which ends
    // at about 2 GB. An empty list gives 0.
    return std::accumulate(items.begin(), items.end(), qint64(0),
        [](qint64 total, const AppDataItem& item) { return total + item.sizeBytes; });
}

} // namespace

QString toString(AppSource source)
{
    return enumToString(sourceNames, source);
}

std::optional<AppSource> appSourceFromString(const QString& raw)
{
    return enumFromString(sourceNames, raw);
}

size_t qHash(AppSource source, size_t seed)
{
    return qHash(toString(source), seed);
}

qint64 InstalledApp::dataBytes() const
{
    return sumOfSizes(data);
}

size_t qHash(const InstalledApp& app, size_t seed)
{
    // A missing value hashes like an empty one although equality tells them apart: that is only a
    // collision. Nothing may enter the hash that equality ignores, or equal apps could hash
    // differently.
    seed = qHashMulti(seed, app.url, app.name, app.bundleIdentifier.value_or(QString()),
        app.version.value_or(QString()), app.teamIdentifier.value_or(QString()), app.source,
        app.caskToken.value_or(QString()), app.sizeBytes);
    seed = qHash(app.lastUsedAt.value_or(QDateTime()), seed);
    seed = qHashRange(app.data.begin(), app.data.end(), seed);
    return qHashMulti(seed, app.flatpakInstallation.value_or(QString()), app.desktopEntries, app.commandLinks,
        app.launchScripts, app.sharedFolder.value_or(QString()), app.leavesPartsInSharedFolder,
        app.mayBeUsers);
}

qint64 OrphanedAppData::totalBytes() const
{
    return sumOfSizes(items);
}

size_t qHash(const OrphanedAppData& orphan, size_t seed)
{
    return qHashRange(orphan.items.begin(), orphan.items.end(), qHash(orphan.bundleIdentifier, seed));
}

} // namespace vellumtide
