/*
 * Builds the pages, sheets and menus of the features, handing each one just the models it works
 * with, so that the shell needs to know only AppModels and plain widget types. Nothing is cached:
 * each page or sheet function makes a new widget and passes it the given parent, which then owns
 * it under Qt's rules. Asking for a view can also create a model, because the destinations store
 * and the updater are made on first use.
 */
#include "shell/FeatureViews.h"

#include "aimodels/AIModelsView.h"
#include "android/AndroidView.h"
#include "apps/AppsView.h"
#include "archive/ArchiveMenu.h"
#include "archive/ArchiveProgressSheet.h"
#include "archive/ArchivedView.h"
#include "archive/DestinationsStore.h"
#include "cleanup/GlobalCachesView.h"
#include "cleanup/ProjectDetailView.h"
#include "cleanup/ScanProgressView.h"
#include "docker/DockerView.h"
#include "onboarding/OnboardingView.h"
#include "organize/MoveProjectMenu.h"
#include "organize/OrganizeView.h"
#include "overview/OverviewView.h"
#include "shell/AppModels.h"
#include "simulators/SimulatorsView.h"

#include <QCoreApplication>
#include <QMenu>

namespace mossgate::FeatureViews {

namespace {

using Kind = SidebarSelection::Kind;

// Free functions have no class to supply a translation context, so it is named here; translations
// are looked up under "FeatureViews".
QString tr(const char* text)
{
    return QCoreApplication::translate("FeatureViews", text);
}

} // namespace

// Gives null for a kind without a page of its own here, so the caller has to check the result.
QWidget* page(Kind kind, AppModels& models, QWidget* parent)
{
    if (kind == Kind::overview)
        return new OverviewView(models.session(), models.simulators(), models.organize(), models.archives(),
            models.overview(), models.docker(), parent);
    if (kind == Kind::globalCaches) return new GlobalCachesView(models.session(), parent);
    if (kind == Kind::docker) return new DockerView(models.docker(), models.overview(), parent);
    if (kind == Kind::aiModels) return new AIModelsView(models.aiModels(), parent);
    if (kind == Kind::simulators) return new SimulatorsView(models.simulators(), parent);
    if (kind == Kind::android) return new AndroidView(models.android(), parent);
    if (kind == Kind::apps) return new AppsView(models.apps(), parent);
    // The folder chooser goes in as a function, which lets the view ask for a folder without
    // depending on a particular dialog.
    if (kind == Kind::organize) return new OrganizeView(models.organize(), chooseOrganizeFolder, parent);
    if (kind == Kind::archived) return new ArchivedView(models.archives(), models.archivePlatform(), parent);
    return nullptr;
}

QWidget* projectPage(const vellumtide::Project& project, AppModels& models, QWidget* parent)
{
    auto* page = new ProjectDetailView(
        models.session(), models.agents(), models.organize(), models.destinationsStore(), project, parent);
    // The page may have no archive menu, hence the check; the platform is handed over after
    // construction because the page's constructor doesn't take it.
    if (ArchiveMenu* archive = page->archiveMenu()) archive->setPlatform(models.archivePlatform());
    return page;
}

QWidget* scanProgress(AppModels& models, QWidget* parent)
{
    return new ScanProgressView(models.session(), parent);
}

QWidget* onboarding(AppModels& models, QWidget* parent)
{
    return new OnboardingView(models.onboarding(), models.updater(), parent);
}

// Archiving runs in the scan session and restoring in the archives model; the same sheet class
// serves both, told apart by the model it receives.
QWidget* archiveProgress(AppModels& models, QWidget* parent)
{
    return new ArchiveProgressSheet(models.session(), parent);
}

QWidget* restoreProgress(AppModels& models, QWidget* parent)
{
    return new ArchiveProgressSheet(models.archives(), parent);
}

QMenu* moveProjectMenu(const vellumtide::Project& project, AppModels& models, QWidget* parent)
{
    return MoveProjectMenu::contextSubmenu(models.organize(), models.session(), project, parent);
}

QMenu* archiveMenu(const vellumtide::Project& project, AppModels& models, QWidget* parent)
{
    // The menu belongs to the parent and lives as long as it does, unless the caller deletes it
    // sooner.
    auto* menu = new QMenu(tr("Archive to"), parent);
    menu->setObjectName(QStringLiteral("archiveToMenu"));
    ArchiveMenu::fill(menu, models.session(), models.destinationsStore(), project, models.archivePlatform());
    return menu;
}

// Works on a menu the caller already has and takes no project, unlike archiveMenu, which builds a
// menu for a given one.
void addArchiveTo(QMenu* projectMenu, AppModels& models)
{
    ArchiveMenu::addArchiveTo(
        projectMenu, models.session(), models.destinationsStore(), models.archivePlatform());
}

} // namespace mossgate::FeatureViews
