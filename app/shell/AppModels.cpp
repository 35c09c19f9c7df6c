#include "shell/AppModels.h"

#include "agents/AgentsModel.h"
#include "aimodels/AIModelsModel.h"
#include "android/AndroidModel.h"
#include "apps/AppsModel.h"
#include "archive/ArchivesModel.h"
#include "archive/DestinationsStore.h"
#include "archive/InterruptedArchives.h"
#include "docker/DockerModel.h"
#include "onboarding/OnboardingModel.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewModel.h"
#include "services/HomeDirectory.h"
#include "services/ToastCenter.h"
#include "services/UpdaterModel.h"
#include "settings/RulesStore.h"
#include "shell/SupportFolderNotices.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/AsyncSteps.h"
#include "widgets/FeatureLoader.h"

#include "base/CancellationError.h"
#include "git/CanonicalURL.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

namespace mossgate {

namespace {

// A step of a callback that awaits a model operation, skipped when the model is gone.
template <typename Model> AsyncSteps::Step ifAlive(QPointer<Model> model, QFuture<void> (Model::*operation)())
{
    return [model, operation] { return model ? ((*model).*operation)() : AsyncSteps::done(); };
}

QStringList topLevelProjectPaths(const ScanSession& session)
{
    QStringList paths;
    for (const vellumtide::Project& project : session.projects())
        if (!project.parentProjectID) paths << project.url;
    return paths;
}

QStringList stillArchivedPaths(const ArchivesModel& archives)
{
    QStringList paths;
    for (const vellumtide::ArchiveRecord& record : archives.records())
        if (!record.restoredAt) paths << record.originalPath;
    return paths;
}

} // namespace

AppModels::AppModels(Options options, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(options.arguments))
    , m_archivePlatform(std::move(options.archivePlatform))
    , m_toasts(new ToastCenter(this))
    , m_session(new ScanSession(*m_toasts, std::move(options.scanDependencies), this))
    , m_agents(new AgentsModel(std::move(options.agentIndexLoader), this))
    , m_organize(new OrganizeModel(m_toasts, OrganizeModel::Options::standard(), this))
{
    wireOrganize();
    m_simulators = new SimulatorsModel(m_toasts, m_arguments, this);
    m_docker = new DockerModel(m_toasts, m_arguments, std::move(options.docker), this);
    m_overview = new OverviewModel(resolvedHomeDirectory(), this);
    m_aiModels = new AIModelsModel(
        m_toasts, m_arguments, AIModelsModelOptions::standard(resolvedHomeDirectory()), this);
    m_android = new AndroidModel(m_toasts, m_arguments, AndroidModelOptions::standard(), this);
    m_apps = new AppsModel(m_toasts, AppsModelOptions::standard(resolvedHomeDirectory()), this);
    wireRemovals();
    wireScans();
    wireFigures();
    m_archives = options.archives ? new ArchivesModel(m_toasts, std::move(*options.archives), this)
                                  : new ArchivesModel(m_toasts, this);
    m_supportFolderNotices = new SupportFolderNotices(this);
    wireArchives();
}

AppModels::~AppModels() = default;

void AppModels::wireOrganize()
{
    const QPointer<ScanSession> session = m_session;
    const QPointer<AgentsModel> agents = m_agents;
    m_organize->onFilesystemChanged = [this, session, agents] {
        return AsyncSteps::sequence(
            this, { rescanBeforeOrganizeRefresh(session), ifAlive(agents, &AgentsModel::reload) });
    };
    m_organize->selectAfterMove = [session](const QString& path) {
        if (session) session->setNextSelectionPath(vellumtide::canonicalURL(path));
    };
    m_organize->inputs = [session, agents] {
        return OrganizeModel::Inputs { .index = agents ? agents->index() : vellumtide::AgentHistoryIndex {},
            .projectPaths = session ? topLevelProjectPaths(*session) : QStringList {} };
    };
}

void AppModels::wireRemovals()
{
    // Skipped once the holder, the overview or the session is gone.
    const auto readAgainAfter
        = [self = QPointer<AppModels>(this), overview = QPointer<OverviewModel>(m_overview),
              session = QPointer<ScanSession>(m_session)](const QObject* origin) {
              return [self, overview, session, origin] {
                  return self && overview && session ? self->readAfterDiskChange(origin) : AsyncSteps::done();
              };
          };
    m_aiModels->onRemoved = readAgainAfter(m_aiModels);
    m_android->onRemoved = readAgainAfter(m_android);
    m_apps->onRemoved = readAgainAfter(m_apps);
    connect(m_session, &ScanSession::isTrashingChanged, this, [this] {
        if (!m_session->isTrashing()) readAfterDiskChange(m_session);
    });
}

// Whichever page changed the disk, every figure is read again off the window's thread: the tools' folders
// and the disk, the global caches, and every other page that has loaded (the one that changed the disk
// reads itself again).
QFuture<void> AppModels::readAfterDiskChange(const QObject* origin)
{
    for (FeatureLoader* page : std::initializer_list<FeatureLoader*> { m_aiModels, m_android, m_apps })
        if (page != origin && page->hasLoaded()) page->load();
    listCachesAgain();
    return m_overview->refresh();
}

void AppModels::listCachesAgain()
{
    // A listing under way may have read the disk before the change: one more follows it.
    if (m_session->isCacheScanning())
        m_cachesAgain = true;
    else
        m_session->listGlobalCachesAgain();
}

// A page that has loaded gives its tool's figures: the sidebar and the overview show the same ones, and
// follow each of its reloads.
void AppModels::wireFigures()
{
    m_overview->takeFigureFromPage(DevToolArea::aiModels);
    m_overview->takeFigureFromPage(DevToolArea::android);
    connect(m_aiModels, &FeatureLoader::changed, this, [this] {
        if (m_aiModels->hasLoaded()) m_overview->setPageUsage(m_aiModels->usage());
    });
    connect(m_android, &FeatureLoader::changed, this, [this] {
        if (m_android->hasLoaded()) m_overview->setPageUsage(m_android->usage());
    });
}

// Every figure the overview shows follows the disk as the latest scan left it: each scan that ends measures
// the disk again (the tools' folders, which no scan changes, only when the window starts and when asked),
// lists and measures the global caches again (once more after a listing under way, which may have read
// the disk before the scan's end) and looks for scattered projects again, whichever page is on screen, once
// the agents' history is read too. The window's start-up does so itself after the first scan; a rescan
// that a move or a restore asks for leaves Organize to its own steps, which refresh it once the agents'
// history is read again.
void AppModels::wireScans()
{
    auto firstScan = std::make_shared<bool>(false);
    auto hadFolder = std::make_shared<bool>(m_session->rootURL().has_value());
    connect(m_session, &ScanSession::rootURLChanged, this, [this, firstScan, hadFolder] {
        if (!m_session->rootURL()) return;
        *firstScan = !std::exchange(*hadFolder, true);
        m_scannedFolders.add(*m_session->rootURL());
    });
    connect(m_session, &ScanSession::isCacheScanningChanged, this, [this] {
        if (!m_session->isCacheScanning() && std::exchange(m_cachesAgain, false))
            m_session->listGlobalCachesAgain();
    });
    connect(m_session, &ScanSession::isScanningChanged, this, [this, firstScan] {
        if (m_session->isScanning()) return;
        m_overview->measureDisk();
        listCachesAgain();
        if (!std::exchange(*firstScan, false) && m_rescansOrganizeFollows == 0) refreshOrganizeOnceRead();
    });
    connect(
        m_agents, &AgentsModel::isLoadingChanged, this, [this, session = QPointer<ScanSession>(m_session)] {
            if (session && m_organizeAwaitsReading) refreshOrganizeOnceRead();
        });
}

void AppModels::refreshOrganizeOnceRead()
{
    m_organizeAwaitsReading = m_session->isScanning() || m_agents->isLoading();
    if (!m_organizeAwaitsReading) m_organize->refreshAgain();
}

AsyncSteps::Step AppModels::rescanBeforeOrganizeRefresh(const QPointer<ScanSession>& session)
{
    return [this, session] {
        if (!session) return AsyncSteps::done();
        ++m_rescansOrganizeFollows;
        const QFuture<void> scan = session->rescanAndWait();
        AsyncSteps::whenEnded(scan, this, [this] { --m_rescansOrganizeFollows; });
        return scan;
    };
}

void AppModels::wireArchives()
{
    const QPointer<ScanSession> session = m_session;
    const QPointer<AgentsModel> agents = m_agents;
    const QPointer<OrganizeModel> organize = m_organize;
    const QPointer<ArchivesModel> archives = m_archives;
    m_archives->onFilesystemChanged = [this, session, agents, organize] {
        return AsyncSteps::sequence(this,
            { rescanBeforeOrganizeRefresh(session), ifAlive(agents, &AgentsModel::reload),
                ifAlive(organize, &OrganizeModel::refreshAgain) });
    };
    m_archives->sessionCount = [agents](const QString& path) -> qint64 {
        return agents ? agents->index().sessionsUnder(path).size() : 0;
    };
    m_session->setRecordArchive(
        [archives](const vellumtide::Project& project, const vellumtide::ArchiveLocation& location,
            const vellumtide::KeptBeside& kept) {
            // With no list to write to, the original stays where it is.
            if (!archives) throw vellumtide::CancellationError();
            return archives->recordArchived(project, location, kept);
        });
    m_session->setOnArchived(
        [this, organize](const vellumtide::Project&, const vellumtide::ArchiveLocation&) {
            QMetaObject::invokeMethod(
                this, [organize] { ifAlive(organize, &OrganizeModel::refresh)(); }, Qt::QueuedConnection);
        });
    m_organize->archivedPaths
        = [archives] { return archives ? stillArchivedPaths(*archives) : QStringList {}; };
    InterruptedArchives::start(
        this, m_archivePlatform.cleanUpInterrupted,
        // What became of a copy on a drive changes what the user looks for there: said whole, until read.
        // A restore it tells of may have been marked in the archive list only now.
        [toasts = QPointer<ToastCenter>(m_toasts), archives](const QString& text) {
            if (archives) archives->reload();
            if (toasts) toasts->postNotice(text);
        },
        [archives](const QString& text) {
            if (archives) archives->setInterruptedAlert(text);
        });
}

RulesStore& AppModels::rulesStore()
{
    if (!m_rulesStore) m_rulesStore = new RulesStore(this);
    return *m_rulesStore;
}

DestinationsStore& AppModels::destinationsStore()
{
    if (!m_destinationsStore) m_destinationsStore = new DestinationsStore(this);
    return *m_destinationsStore;
}

UpdaterModel& AppModels::updater()
{
    if (!m_updater) m_updater = new UpdaterModel(this);
    return *m_updater;
}

OnboardingModel& AppModels::onboarding()
{
    if (!m_onboarding)
        m_onboarding = new OnboardingModel(m_arguments, OnboardingModel::standardAccessProbe(), this,
            OnboardingModel::canOpenFullDiskAccessSettings(), updater().isAvailable());
    return *m_onboarding;
}

} // namespace mossgate
