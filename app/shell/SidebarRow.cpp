/*
 * Composes the SystemRow of a feature page from what the models hold at the moment of the call;
 * nothing is cached here, so a caller sees a change only by asking again. of() picks the page and
 * either hands its model to a helper or puts the row together in place. The docker, aiModels and
 * android pages take their subtitle from their own model but their bytes from the overview's usage
 * figures.
 */
#include "shell/SidebarRow.h"

#include "aimodels/AIModelsModel.h"
#include "android/AndroidModel.h"
#include "apps/AppsModel.h"
#include "archive/ArchivesModel.h"
#include "docker/DockerModel.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewModel.h"
#include "shell/AppModels.h"
#include "simulators/SimulatorsModel.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "base/Plural.h"

#include <QCoreApplication>

#include <algorithm>

namespace mossgate::SidebarRow {

namespace {

using Kind = SidebarSelection::Kind;
using vellumtide::ByteCountFormatter::string;

// A namespace inherits no QObject::tr(), so the lookup names its translation context explicitly.
QString tr(const char* text)
{
    return QCoreApplication::translate("SidebarRow", text);
}

// An area the overview has no usage for counts as 0, the same value as a row without a figure.
qint64 toolBytes(const OverviewModel& overview, DevToolArea area)
{
    const std::optional<DevToolUsage> usage = overview.usage(area);
    return usage ? usage->totalBytes() : 0;
}

// Before the first listing, the caches the page lists first on this platform (Xcode's only exist on
// macOS); afterwards what the listing found, so that no cache is named that isn't there.
QString globalCachesSubtitle(const ScanSession& session)
{
    using vellumtide::PlatformWords::Platform;
    if (!session.hasListedCaches())
        return vellumtide::PlatformWords::thisPlatform == Platform::macOS
            ? QStringLiteral("DerivedData, package caches, \u2026")
            : QStringLiteral("npm, pip, Cargo, Gradle, \u2026");
    const QList<GlobalCacheItem>& caches = session.globalCaches();
    // If five caches are listed and two are clearable, the count is two. With none clearable, an
    // empty list and a list with nothing to clear get different words.
    const qsizetype clearable = std::count_if(
        caches.cbegin(), caches.cend(), [](const GlobalCacheItem& cache) { return cache.isClearable(); });
    if (clearable > 0) return vellumtide::Plural::counted(clearable, "cache", "caches");
    return caches.isEmpty() ? QStringLiteral("No caches found") : QStringLiteral("Nothing to clear");
}

SystemRow overview(const OverviewModel& overview)
{
    const std::optional<DiskSpace>& disk = overview.disk();
    return { QStringLiteral("gauge.with.dots.needle.33percent"), tr("Overview"),
        disk ? string(disk->available) + QStringLiteral(" free of ") + string(disk->total)
             : QStringLiteral("Disk and tools at a glance"),
        0 };
}

SystemRow simulators(const SimulatorsModel& simulators)
{
    // Where simulators don't run, the row stays in the sidebar with the notHereText() words and 0
    // bytes, and the model's figures are not read.
    if (!SimulatorsModel::runsHere())
        return { QStringLiteral("iphone.gen3"), tr("Simulators"), SimulatorsModel::notHereText(), 0 };
    // The loaded state changes only the subtitle; the byte sum is read either way, unlike in
    // apps(), which reports 0 until its model has loaded.
    return { QStringLiteral("iphone.gen3"), tr("Simulators"),
        simulators.hasLoaded() ? QString::number(simulators.runtimes().size()) + QStringLiteral(" runtimes")
                               : QStringLiteral("Xcode runtimes and devices"),
        simulators.totalRuntimeBytes() + simulators.totalDeviceBytes() };
}

SystemRow apps(const AppsModel& apps)
{
    return { QStringLiteral("square.grid.2x2"), tr("Apps"), apps.sidebarSubtitle(),
        apps.hasLoaded() ? apps.totalAppBytes() + apps.totalDataBytes() : 0 };
}

} // namespace

SystemRow of(Kind page, const AppModels& models)
{
    switch (page) {
    case Kind::overview:
        return overview(models.overview());
    case Kind::organize:
        return { QStringLiteral("square.stack.3d.down.right"), tr("Organize"),
            models.organize().sidebarSubtitle(), 0 };
    case Kind::archived:
        return { QStringLiteral("archivebox"), tr("Archived"), models.archives().summary(), 0 };
    case Kind::globalCaches:
        return { QStringLiteral("internaldrive.fill"), tr("Global Caches"),
            globalCachesSubtitle(models.session()), models.session().totalCacheBytes() };
    case Kind::simulators:
        return simulators(models.simulators());
    case Kind::docker:
        return { QStringLiteral("shippingbox"), tr("Docker"), models.docker().sidebarSubtitle(),
            toolBytes(models.overview(), DevToolArea::docker) };
    case Kind::aiModels:
        return { QStringLiteral("cpu"), tr("AI Models"), models.aiModels().subtitle(),
            toolBytes(models.overview(), DevToolArea::aiModels) };
    case Kind::android:
        return { QStringLiteral("smartphone"), tr("Android"), models.android().subtitle(),
            toolBytes(models.overview(), DevToolArea::android) };
    case Kind::apps:
        return apps(models.apps());
    // A project is drawn from its ProjectRow instead; asked for here, it yields an empty row.
    case Kind::project:
        break;
    }
    return {};
}

} // namespace mossgate::SidebarRow
