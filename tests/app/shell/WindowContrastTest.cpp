#include "app/shell/ShellFixture.h"
#include "overview/OverviewModel.h"
#include "settings/SettingsWindow.h"
#include "shell/MainSplitView.h"
#include "shell/SidebarModel.h"
#include "shell/SidebarView.h"

#include "support/WidgetTesting.h"

#include <QTabWidget>
#include <QTreeView>

using namespace mossgate;
using namespace mossgate::test;
using Kind = SidebarSelection::Kind;

namespace {

// Every page of the window and every tab of the Settings window: saveScreenshot writes each in the
// light and the dark appearance and lists, by page and widget, each visible text, icon and checkbox
// that does not read against what is drawn behind it.
using WindowContrast = ShellFixture;

TEST_F(WindowContrast, EveryPageAndSettingsTabReadsInBothAppearances)
{
    const QString root = folder(QStringLiteral("Code"));
    models->session().startScan(root);
    finishScan(ProjectsFixture(root).events());
    MainSplitView view(
        *models, [] {}, nullptr);
    view.resize(1200, 760);
    view.show();
    // The overview's disk bar and legend, free space among them, are drawn once the disk is measured.
    ASSERT_TRUE(settle([this] { return models->overview().disk() && !models->overview().isLoading(); }));

    SidebarModel& sidebar = *view.sidebar()->model();
    const std::pair<SidebarSelection, const char*> pages[] = {
        { SidebarSelection(Kind::overview), "overview" },
        { SidebarSelection(Kind::globalCaches), "global-caches" },
        { SidebarSelection(Kind::simulators), "simulators" },
        { SidebarSelection(Kind::docker), "docker" },
        { SidebarSelection(Kind::aiModels), "ai-models" },
        { SidebarSelection(Kind::android), "android" },
        { SidebarSelection(Kind::apps), "apps" },
        { SidebarSelection(Kind::organize), "organize" },
        { SidebarSelection(Kind::archived), "archived" },
        { SidebarSelection::project(models->session().projects().constFirst().id), "project" },
    };
    for (const auto& [selection, page] : pages) {
        view.sidebar()->list()->setCurrentIndex(sidebar.indexOf(selection));
        saveScreenshot(view, QStringLiteral("window-") + QLatin1String(page));
    }

    SettingsWindow settings(
        { models->updater(), models->rulesStore(), models->session(), models->destinationsStore() },
        [] { return vellumtide::FullDiskAccess::Status::unknown; }, 30);
    settings.resize(620, 560);
    settings.show();
    for (int tab = 0; tab < settings.tabs()->count(); ++tab) {
        settings.tabs()->setCurrentIndex(tab);
        saveScreenshot(settings, QStringLiteral("window-settings-%1").arg(tab + 1));
    }
}

} // namespace
