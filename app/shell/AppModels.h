#pragma once

#include "agents/AgentsModel.h"
#include "archive/ArchivePlatform.h"
#include "archive/ArchivesModel.h"
#include "cleanup/ScanSession.h"
#include "docker/DockerModelOptions.h"
#include "widgets/AsyncSteps.h"

#include "scan/ScannedFolders.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace mossgate {

class AIModelsModel;
class AndroidModel;
class AppsModel;
class DestinationsStore;
class DockerModel;
class OnboardingModel;
class OrganizeModel;
class OverviewModel;
class RulesStore;
class SimulatorsModel;
class SupportFolderNotices;
class ToastCenter;
class UpdaterModel;

// Every model of the application, created once at start-up and wired to each other, then handed to the views
// through their constructors. The stores, the updater and the onboarding model are made on first use. Apart
// from the toast center, no model holds another; the callbacks that connect them hold their targets weakly
// and skip a step whose target is gone.
class AppModels : public QObject {
    Q_OBJECT
public:
    struct Options {
        QStringList arguments; // the process's command line, read by the models
                               // that take options
        ScanSession::Dependencies scanDependencies = ScanSession::Dependencies::standard();
        AgentsModel::IndexLoader agentIndexLoader = AgentsModel::standardIndexLoader();
        DockerModelOptions docker = DockerModelOptions::standard();
        ArchivePlatform archivePlatform = ArchivePlatform::standard();
        // The archive list's catalog and restores; the home's own when none is given.
        std::optional<ArchivesModel::Options> archives = std::nullopt;
    };

    explicit AppModels(Options options, QObject* parent = nullptr);
    ~AppModels() override;

    ToastCenter& toasts() const { return *m_toasts; }
    ScanSession& session() const { return *m_session; }
    SimulatorsModel& simulators() const { return *m_simulators; }
    AgentsModel& agents() const { return *m_agents; }
    OrganizeModel& organize() const { return *m_organize; }
    ArchivesModel& archives() const { return *m_archives; }
    OverviewModel& overview() const { return *m_overview; }
    DockerModel& docker() const { return *m_docker; }
    AIModelsModel& aiModels() const { return *m_aiModels; }
    AndroidModel& android() const { return *m_android; }
    AppsModel& apps() const { return *m_apps; }
    SupportFolderNotices& supportFolderNotices() const { return *m_supportFolderNotices; }

    RulesStore& rulesStore();
    DestinationsStore& destinationsStore();
    UpdaterModel& updater();
    OnboardingModel& onboarding();

    const QStringList& arguments() const { return m_arguments; }
    // Where the archive menus and pages find volumes, ask for folders and reveal copies.
    const ArchivePlatform& archivePlatform() const { return m_archivePlatform; }

private:
    void wireOrganize();
    void wireRemovals();
    void wireScans();
    void wireFigures();
    // Reads every figure again after `origin` changed the disk; the future ends with the tools' measurement.
    QFuture<void> readAfterDiskChange(const QObject* origin);
    // Lists the global caches again, after the listing under way when there is one.
    void listCachesAgain();
    void wireArchives();
    // A step that rescans the projects folder, for a sequence that refreshes Organize itself afterwards;
    // none once `session` (watched from when it was made: a pointer to a deleted session can't be) is gone.
    AsyncSteps::Step rescanBeforeOrganizeRefresh(const QPointer<ScanSession>& session);
    // Organize plans from the scanned projects and the agents' history: it looks again once neither is
    // being read any more.
    void refreshOrganizeOnceRead();

    QStringList m_arguments;
    ArchivePlatform m_archivePlatform;
    ToastCenter* m_toasts;
    ScanSession* m_session;
    AgentsModel* m_agents;
    OrganizeModel* m_organize;
    SimulatorsModel* m_simulators;
    DockerModel* m_docker;
    OverviewModel* m_overview;
    AIModelsModel* m_aiModels;
    AndroidModel* m_android;
    AppsModel* m_apps;
    ArchivesModel* m_archives;
    SupportFolderNotices* m_supportFolderNotices;
    RulesStore* m_rulesStore = nullptr;
    DestinationsStore* m_destinationsStore = nullptr;
    UpdaterModel* m_updater = nullptr;
    OnboardingModel* m_onboarding = nullptr;
    // Every folder scanned in this window, kept from the Trash while the models live.
    vellumtide::ScannedFolders m_scannedFolders;
    // How many rescans run whose sequences refresh Organize after them: their ends leave Organize alone.
    int m_rescansOrganizeFollows = 0;
    // A refresh of Organize waits for the scan or the history under way.
    bool m_organizeAwaitsReading = false;
    // The caches are listed once more when the listing under way ends.
    bool m_cachesAgain = false;
};

} // namespace mossgate
