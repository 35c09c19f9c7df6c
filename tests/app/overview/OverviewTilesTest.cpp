/*
 * Checks the two mappings behind the overview page without creating a widget: figures to tile
 * texts, and figures to disk bar segments. Each tile row builds its content through a lambda, and
 * the test compares the value, the detail and whether an action is set. Each segment row goes
 * through OverviewView::segments and is flattened to "name bytes" strings, so one comparison
 * covers order, amounts and segments left out. A separate test covers tool(), whose result is
 * optional because a tool may deserve no tile.
 */
#include "overview/OverviewTiles.h"
#include "overview/OverviewView.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

namespace mossgate {

namespace {

using vellumtide::DevToolArea;
using vellumtide::ByteCountFormatter::string;

// A std::function holding an empty lambda still converts to true, so a tile given this one counts
// as clickable. A default constructed function converts to false.
const std::function<void()> someAction = [] {};

struct TileCase {
    const char* name;
    // Called in the test body, so the content is built while the case runs and a failure there
    // belongs to that case.
    std::function<OverviewTile::Content()> make;
    // Empty means that no figure is known yet. That differs from "0 bytes" or "0", which state a
    // measured zero.
    std::optional<QString> value;
    QString detail;
    // Whether the content carries an action; the action itself is not run by these cases.
    bool clickable;
};

class TileTexts : public testing::TestWithParam<TileCase> { };

TEST_P(TileTexts, SayWhatTheFiguresShow)
{
    const OverviewTile::Content tile = GetParam().make();
    EXPECT_EQ(tile.value, GetParam().value);
    EXPECT_EQ(tile.detail, GetParam().detail);
    // Two std::function objects can't be compared with each other, so the check is for presence
    // alone. The explicit bool is needed because the conversion is explicit.
    EXPECT_EQ(bool(tile.action), GetParam().clickable);
}

using namespace OverviewTiles;

const TileCase tileCases[] = {
    { "projects scanning the home with nothing measured",
        [] {
            // Zero bytes during a scan gives no value, while the same zero after the scan reads "0
            // bytes" two rows of finished scans further down.
            return projectArtifacts({ 0, true, 0, "your home folder" }, someAction);
        },
        std::nullopt, QStringLiteral("Scanning your home folder\u2026"), true },
    { "projects scanning with a size measured",
        [] {
            // A sum above zero is shown even though the scan still runs: 1'500'000 bytes read "1.5
            // MB", so units step by 1000.
            return projectArtifacts({ 1'500'000, true, 0, "~/Code" }, someAction);
        },
        QStringLiteral("1.5 MB"), QStringLiteral("Scanning ~/Code\u2026"), true },
    { "projects after a scan of one top level project",
        [] {
            // A count of 1 must give "1 project"; both 0 and 2 take the plural in the rows below.
            return projectArtifacts({ 2'000, false, 1, "~/Code" }, someAction);
        },
        QStringLiteral("2 KB"), "Reclaimable in ~/Code, 1 project", true },
    { "projects after a scan with nothing reclaimable",
        [] {
            return projectArtifacts({ 0, false, 2, "~/Code" }, someAction);
        },
        QStringLiteral("0 bytes"), "Reclaimable in ~/Code, 2 projects", true },
    { "projects without any project",
        [] {
            // The empty function passed as the action is what makes this tile not clickable; the
            // zero figures play no part, as the row above shows.
            return projectArtifacts({ 0, false, 0, "" }, {});
        },
        QStringLiteral("0 bytes"), "Reclaimable in , 0 projects", false },
    { "caches while the first measurement runs",
        [] {
            // Zero bytes while measuring means no value, but the number of caches is already known
            // and fills the detail.
            return globalCaches({ 0, true, 3 }, someAction);
        },
        std::nullopt, "3 caches; their tools rebuild them when needed", true },
    { "caches measured",
        [] {
            // With one cache the whole sentence turns singular: "its tool rebuilds it" in place of
            // "their tools rebuild them".
            return globalCaches({ 30'000, false, 1 }, someAction);
        },
        QStringLiteral("30 KB"), "1 cache; its tool rebuilds it when needed", true },
    { "simulators not loaded", [] { return simulators({}, someAction); }, std::nullopt,
        QStringLiteral("Asking Xcode\u2026"), true },
    { "simulators with older runtimes",
        [] {
            // After the loaded flag and the bytes come 2 runtimes, 3 devices and 1 older runtime,
            // in the order the detail names them.
            return simulators({ true, 5'000'000'000, 2, 3, 1 }, someAction);
        },
        QStringLiteral("5 GB"), "2 runtimes, 3 devices; 1 older than the current SDK", true },
    { "simulators loaded without older runtimes",
        [] {
            // Zero older runtimes drops the clause after the semicolon, and loaded zeros give "0
            // bytes" instead of a missing value.
            return simulators({ true, 0, 0, 0, 0 }, someAction);
        },
        QStringLiteral("0 bytes"), "0 runtimes, 0 devices", true },
    { "simulators with one runtime and one device",
        [] {
            return simulators({ true, 1'000, 1, 1, 0 }, someAction);
        },
        QStringLiteral("1 KB"), "1 runtime, 1 device", true },
    { "docker lowercases the first letter of its subtitle",
        [] {
            // tool() returns an optional that is dereferenced unchecked, so a row may use it this
            // way only where a tile is due. The subtitle follows "; " within a sentence, hence
            // "Docker Desktop" becomes "docker Desktop".
            return *tool(DevToolArea::docker,
                DevToolUsage { DevToolArea::docker, { { "Colima", "/c", 7'000 } } }, true,
                "Docker Desktop is not running", someAction);
        },
        QStringLiteral("7 KB"),
        "Disk image on " + vellumtide::PlatformWords::thisComputer() + "; docker Desktop is not running",
        true },
    { "ai models list each folder in order",
        [] {
            // The value is the sum, 2'000 + 1'000'000 = 1'002'000, which rounds to "1 MB". The
            // detail keeps the order given, with the smaller Ollama first, so sorting by size
            // would fail here.
            return *tool(DevToolArea::aiModels,
                DevToolUsage { DevToolArea::aiModels,
                    { { "Ollama", "/o", 2'000 }, { "Hugging Face", "/h", 1'000'000 } } },
                true, "", someAction);
        },
        QStringLiteral("1 MB"), QStringLiteral("Ollama 2 KB \u00b7 Hugging Face 1 MB"), true },
    { "a tool before the first measurement",
        [] { return *tool(DevToolArea::android, std::nullopt, false, "", someAction); }, std::nullopt,
        QStringLiteral("Measuring\u2026"), false },
    { "scattered projects not loaded",
        [] {
            // Until the list is loaded there is no value, but the target folder can already be
            // named.
            return scatteredProjects({ false, 0, "~/Projects", 0 }, someAction);
        },
        std::nullopt, "Ready to gather into ~/Projects", true },
    { "scattered projects with orphans",
        [] {
            return scatteredProjects({ true, 4, "~/Projects", 2 }, someAction);
        },
        QStringLiteral("4"), "Ready to gather into ~/Projects; 2 agent histories to relink", true },
    { "scattered projects needing attention",
        [] {
            // The fifth figure counts projects needing attention. Rows that leave it out expect no
            // such clause.
            return scatteredProjects({ true, 3, "/media/stick/Code", 0, 3 }, someAction);
        },
        QStringLiteral("3"), "Ready to gather into /media/stick/Code; 3 need attention", true },
    { "scattered projects with one orphan",
        [] {
            return scatteredProjects({ true, 1, "~/Projects", 1 }, someAction);
        },
        QStringLiteral("1"), "Ready to gather into ~/Projects; 1 agent history to relink", true },
    { "unsynced while scanning with none found", [] { return unsyncedProjects(0, true, someAction); },
        std::nullopt, "Uncommitted changes or commits not pushed yet", false },
    { "unsynced none after a scan", [] { return unsyncedProjects(0, false, someAction); },
        QStringLiteral("0"), "Uncommitted changes or commits not pushed yet", false },
    { "unsynced found", [] { return unsyncedProjects(3, true, someAction); }, QStringLiteral("3"),
        "Uncommitted changes or commits not pushed yet", true },
    { "nothing archived", [] { return archivedProjects(0, "Nothing archived yet", someAction); },
        QStringLiteral("0"), "Nothing archived yet", true },
    { "every archived project restored", [] { return archivedProjects(0, "2 restored", someAction); },
        QStringLiteral("0"), "2 restored", true },
    { "archived projects", [] { return archivedProjects(2, "2 projects", someAction); }, QStringLiteral("2"),
        "On drives and servers, restorable any time", true },
};

// GoogleTest takes only letters, digits and underscores in generated names and wants them unique,
// so the sentences go through caseName first.
INSTANTIATE_TEST_SUITE_P(Overview, TileTexts, testing::ValuesIn(tileCases),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(ToolTiles, AToolWithNothingOnDiskHasNoTileOnceMeasured)
{
    // With the measured flag true, missing usage means no tile for each area. With the flag false,
    // the same missing usage gives the "Measuring…" tile in the table above.
    for (const DevToolArea area : vellumtide::allDevToolAreas)
        EXPECT_EQ(tool(area, std::nullopt, true, "Not installed", someAction), std::nullopt);
    // A single byte is enough to earn a tile.
    const OverviewTile::Content android = *tool(DevToolArea::android,
        DevToolUsage { DevToolArea::android, { { "Android SDK", "/s", 1 } } }, true, "", someAction);
    EXPECT_EQ(android.title, "Android");
    EXPECT_EQ(android.icon, "smartphone");
    // The swatch must be the kind the bar uses for the same tool, or tile and segment would not
    // match.
    EXPECT_EQ(android.swatch, SegmentKind::tool(DevToolArea::android));
}

struct SegmentCase {
    const char* name;
    // In order: project artifacts, global caches, simulators, the tools, and the disk as total,
    // available and optionally reserved bytes.
    OverviewView::SegmentFigures figures;
    QStringList expected; // "name bytes"
};

class Segments : public testing::TestWithParam<SegmentCase> { };

TEST_P(Segments, SplitTheVolumeInChartOrder)
{
    // Plain strings make a failed comparison readable and cover names, bytes and order together.
    QStringList found;
    for (const DiskSegment& segment : OverviewView::segments(GetParam().figures))
        found << segment.name + u' ' + QString::number(segment.bytes);
    EXPECT_EQ(found, GetParam().expected);
}

// These figures must stay above the instantiation: objects in one source file are initialised from
// top to bottom, and the rows copy them.
const DevToolUsage docker { DevToolArea::docker, { { "Colima", "/c", 50 } } };
const DevToolUsage android { DevToolArea::android, { { "Android SDK", "/s", 30 } } };
// A tool with zero bytes, used to show that it gets no segment.
const DevToolUsage emptyAI { DevToolArea::aiModels, { { "Ollama", "/o", 0 } } };

// With 1000 total and 400 available, 600 are used; less 100 and 50 known, 450 is everything else,
// or 400 once 50 are reserved. Known parts of 500 against 400 used would give -100, so that
// segment is dropped instead of going negative.
INSTANTIATE_TEST_SUITE_P(Overview, Segments,
    testing::Values(SegmentCase { "nothing known without a disk", {}, {} },
        SegmentCase { "without a disk the list ends after the tools",
            { 10, 20, 30, { docker, android }, std::nullopt },
            { "Project artifacts 10", "Global caches 20", "Simulators 30", "Docker 50", "Android 30" } },
        SegmentCase { "everything else is what the known parts leave of the used space",
            { 100, 0, 0, { docker, emptyAI }, vellumtide::DiskSpace { 1000, 400 } },
            { "Project artifacts 100", "Docker 50", "Everything else 450", "Free 400" } },
        SegmentCase { "blocks the system keeps back are their own segment, as df leaves them out",
            { 100, 0, 0, { docker }, vellumtide::DiskSpace { 1000, 400, 50 } },
            { "Project artifacts 100", "Docker 50", "Everything else 400", "Reserved by the system 50",
                "Free 400" } },
        SegmentCase { "known parts above the used space leave no everything else",
            { 500, 0, 0, {}, vellumtide::DiskSpace { 1000, 600 } }, { "Project artifacts 500", "Free 600" } },
        SegmentCase { "available above total counts no used space",
            { 0, 0, 0, {}, vellumtide::DiskSpace { 100, 200 } }, { "Free 200" } },
        SegmentCase { "no free space leaves out free", { 0, 0, 0, {}, vellumtide::DiskSpace { 1000, 0 } },
            { "Everything else 1000" } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace

} // namespace mossgate
