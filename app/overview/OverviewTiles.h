#pragma once

#include "overview/OverviewTile.h"

#include "footprint/DevToolUsage.h"

#include <functional>
#include <optional>

namespace mossgate::OverviewTiles {

// What each tile of the overview says, from the figures the page reads off its models. An action
// passed empty (or one the figures make pointless) leaves the tile inert.

struct Projects {
    qint64 reclaimable = 0;
    bool scanning = false;
    qsizetype topLevelCount = 0;
    QString folderLabel; // empty when no folder is set
};
OverviewTile::Content projectArtifacts(const Projects& figures, std::function<void()> selectLargest);

struct Caches {
    qint64 bytes = 0;
    bool scanning = false;
    qsizetype count = 0;
};
OverviewTile::Content globalCaches(const Caches& figures, std::function<void()> select);

struct Simulators {
    bool hasLoaded = false;
    qint64 bytes = 0;
    qsizetype runtimes = 0;
    qsizetype devices = 0;
    qsizetype olderThanSDK = 0;
};
OverviewTile::Content simulators(const Simulators& figures, std::function<void()> select);

// The tile of a tool area: its footprint when measured (Docker with the Docker model's subtitle), a
// "Measuring…" placeholder before the first measurement, and no tile once measured with nothing on disk.
std::optional<OverviewTile::Content> tool(vellumtide::DevToolArea area,
    const std::optional<vellumtide::DevToolUsage>& usage, bool hasLoaded, const QString& dockerSubtitle,
    std::function<void()> open);

// Organize's rows as it counts them (OrganizeModel::counts).
struct Scattered {
    bool hasLoaded = false;
    qsizetype scattered = 0; // outside every projects folder, ready or not
    QString destination; // shown path
    qsizetype orphans = 0;
    qsizetype needingAttention = 0; // can't move as they are
};
OverviewTile::Content scatteredProjects(const Scattered& figures, std::function<void()> select);

OverviewTile::Content unsyncedProjects(qsizetype count, bool scanning, std::function<void()> show);

// `summary` is the archive list's own words (ArchivesModel::summary), said while nothing is archived now.
OverviewTile::Content archivedProjects(
    qsizetype stillArchived, const QString& summary, std::function<void()> select);

} // namespace mossgate::OverviewTiles
