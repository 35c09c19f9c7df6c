/*
 * Turns plain figures into the contents of the overview's tiles, one function per section, without
 * keeping any state. Each function picks the texts and decides whether there is a value, since a
 * missing one makes the tile show its spinner. Figures that grow during a scan appear as soon as
 * they are above zero, while those that arrive at once wait for hasLoaded. The caller's callback
 * moves into the content and becomes the tile's click action.
 */
#include "overview/OverviewTiles.h"

#include "overview/ToolTile.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "base/Plural.h"

namespace mossgate::OverviewTiles {

using vellumtide::DevToolArea;
using vellumtide::ByteCountFormatter::string;
using vellumtide::Plural::counted;

namespace {

QString count(qsizetype value)
{
    return QString::number(value);
}

// Lets a sentence continue after a semicolon: "Two images" becomes "two images". The check is
// needed because an empty string has no first character to write to.
QString lowercasedFirst(QString text)
{
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

} // namespace

OverviewTile::Content projectArtifacts(const Projects& figures, std::function<void()> selectLargest)
{
    // A zero means "not known yet" only while the scan runs. The first bytes found replace the
    // spinner with a growing figure, and a finished scan that found nothing shows zero.
    const bool measuring = figures.scanning && figures.reclaimable == 0;
    const QString detail = figures.scanning
        ? QStringLiteral("Scanning %1\u2026").arg(figures.folderLabel)
        : QStringLiteral("Reclaimable in %1, %2")
              .arg(figures.folderLabel, counted(figures.topLevelCount, "project", "projects"));
    return { QStringLiteral("Project artifacts"), QStringLiteral("folder"),
        SegmentKind::of(SegmentKind::Case::projects),
        measuring ? std::nullopt : std::optional(string(figures.reclaimable)), detail,
        std::move(selectLargest) };
}

OverviewTile::Content globalCaches(const Caches& figures, std::function<void()> select)
{
    // The same rule as for the project artifacts: a spinner only while a scan runs and nothing has
    // been counted.
    const bool measuring = figures.scanning && figures.bytes == 0;
    return { QStringLiteral("Global caches"), QStringLiteral("archivebox"),
        SegmentKind::of(SegmentKind::Case::caches),
        measuring ? std::nullopt : std::optional(string(figures.bytes)),
        figures.count == 1
            ? QStringLiteral("1 cache; its tool rebuilds it when needed")
            : count(figures.count) + QStringLiteral(" caches; their tools rebuild them when needed"),
        std::move(select) };
}

OverviewTile::Content simulators(const Simulators& figures, std::function<void()> select)
{
    // Stands until the figures have loaded, so that counts of zero aren't shown as facts. The part
    // about older ones is added only when there are some.
    QString detail = QStringLiteral("Asking Xcode\u2026");
    if (figures.hasLoaded) {
        detail = counted(figures.runtimes, "runtime", "runtimes") + QStringLiteral(", ")
            + counted(figures.devices, "device", "devices");
        if (figures.olderThanSDK > 0)
            detail += QStringLiteral("; ") + count(figures.olderThanSDK)
                + QStringLiteral(" older than the current SDK");
    }
    return { QStringLiteral("Simulators"), QStringLiteral("iphone"),
        SegmentKind::of(SegmentKind::Case::simulators),
        figures.hasLoaded ? std::optional(string(figures.bytes)) : std::nullopt, detail, std::move(select) };
}

// Every branch returns, so `open` is moved at most once. A known usage always gives a tile.
// Without one, hasLoaded decides between no tile at all, because nothing was found, and a
// placeholder that is still waiting.
std::optional<OverviewTile::Content> tool(DevToolArea area,
    const std::optional<vellumtide::DevToolUsage>& usage, bool hasLoaded, const QString& dockerSubtitle,
    std::function<void()> open)
{
    // Docker comes before the general case because its detail joins the place of the disk image
    // with the subtitle passed in.
    if (usage && area == DevToolArea::docker) {
        return OverviewTile::Content { ToolTile::title(area), ToolTile::icon(area), SegmentKind::tool(area),
            string(usage->totalBytes()),
            QStringLiteral("Disk image on %1; %2")
                .arg(vellumtide::PlatformWords::thisComputer(), lowercasedFirst(dockerSubtitle)),
            std::move(open) };
    }
    if (usage) return ToolTile::content(*usage, std::move(open));
    if (hasLoaded) return std::nullopt;
    // No value and no action: the tile shows the spinner and can't be clicked until there is a
    // usage.
    return OverviewTile::Content { ToolTile::title(area), ToolTile::icon(area), SegmentKind::tool(area),
        std::nullopt, QStringLiteral("Measuring\u2026"), {} };
}

// Each part is added only when its count is above zero. With 1 needing attention and no orphans,
// the detail ends in "; 1 needs attention"; with 3 it ends in "; 3 need attention". Only the value
// waits for hasLoaded, the detail doesn't.
OverviewTile::Content scatteredProjects(const Scattered& figures, std::function<void()> select)
{
    QString detail = QStringLiteral("Ready to gather into ") + figures.destination;
    if (figures.needingAttention > 0)
        detail += QStringLiteral("; ") + QString::number(figures.needingAttention)
            + QLatin1String(figures.needingAttention == 1 ? " needs attention" : " need attention");
    if (figures.orphans > 0)
        detail += QStringLiteral("; ") + counted(figures.orphans, "agent history", "agent histories")
            + QStringLiteral(" to relink");
    return { QStringLiteral("Scattered projects"), QStringLiteral("square.stack.3d.down.right"), std::nullopt,
        figures.hasLoaded ? std::optional(count(figures.scattered)) : std::nullopt, detail,
        std::move(select) };
}

OverviewTile::Content unsyncedProjects(qsizetype unsynced, bool scanning, std::function<void()> show)
{
    // With a scan running, 0 gives the spinner and 2 gives "2"; once the scan has ended, 0 is
    // shown as "0".
    const bool measuring = scanning && unsynced == 0;
    return { QStringLiteral("Unsynced projects"), QStringLiteral("arrow.triangle.2.circlepath"), std::nullopt,
        measuring ? std::nullopt : std::optional(count(unsynced)),
        QStringLiteral("Uncommitted changes or commits not pushed yet"),
        unsynced > 0 ? std::move(show) : std::function<void()> {} };
}

OverviewTile::Content archivedProjects(
    qsizetype stillArchived, const QString& summary, std::function<void()> select)
{
    // The value is always present, so this tile never shows a spinner. With a count of 0 the
    // caller's summary takes the place of the fixed text, which speaks of projects that can be
    // restored.
    return { QStringLiteral("Archived projects"), QStringLiteral("archivebox.circle"), std::nullopt,
        count(stillArchived),
        stillArchived == 0 ? summary : QStringLiteral("On drives and servers, restorable any time"),
        std::move(select) };
}

} // namespace mossgate::OverviewTiles
