#include "agents/AgentsModel.h"
#include "app/agents/HeldIndexBuilds.h"
#include "app/shell/ShellFixture.h"
#include "archive/FolderCopy.h"
#include "organize/OrganizeModel.h"
#include "overview/OverviewModel.h"
#include "overview/OverviewTile.h"
#include "overview/OverviewView.h"
#include "shell/SidebarModel.h"

#include "base/ByteCountFormatter.h"
#include "scan/ScanEngine.h"
#include "scan/SizeCalculator.h"
#include "support/AllocatedBytes.h"

#include "footprint/DiskSpace.h"
#include "support/NpmRecord.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"

#include <QDir>
#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// The overview's figures describe the latest scan and the disk as it is when that scan ends, not the
// first scan of the window.
using OverviewFigures = ShellFixture;

bool holdsProjectIn(const QList<vellumtide::OrganizeEntry>& entries, const QString& folder)
{
    return std::any_of(entries.cbegin(), entries.cend(), [&folder](const vellumtide::OrganizeEntry& entry) {
        return entry.candidate.path.startsWith(folder + u'/');
    });
}

TEST_F(OverviewFigures, ASecondScanOfAnotherFolderMeasuresTheDiskAndTheScatteredProjectsAgain)
{
    // Deeper than Organize's own walk of the home looks: only the scans bring these projects to it.
    const QString deep = QStringLiteral("Deep/one/two/three/");
    for (const char* project : { "First/alpha", "First/beta", "Second/gamma" })
        home.writeFile(deep + QString::fromLatin1(project) + QStringLiteral("/package.json"), "{}\n");
    const QString first = QDir(home.path()).canonicalPath() + u'/' + deep + QStringLiteral("First");
    const QString second = QDir(home.path()).canonicalPath() + u'/' + deep + QStringLiteral("Second");
    OverviewModel& overview = models->overview();
    OrganizeModel& organize = models->organize();

    models->session().startScan(first);
    finishScan({ vellumtide::ScanEvents::ProjectDiscovered { makeProject(first + QStringLiteral("/alpha")) },
        vellumtide::ScanEvents::ProjectDiscovered { makeProject(first + QStringLiteral("/beta")) } });
    // As the window's start-up does once the first scan has ended.
    overview.refresh();
    organize.refresh();
    ASSERT_TRUE(
        settle([&] { return overview.hasLoaded() && !overview.isLoading() && !organize.isRefreshing(); }));
    ASSERT_TRUE(overview.disk());
    EXPECT_TRUE(holdsProjectIn(organize.readyEntries(), first));
    EXPECT_FALSE(holdsProjectIn(organize.readyEntries(), second));

    // The disk changes between the scans: 64 MB less is free.
    home.writeFile(QStringLiteral("filler.bin"), QByteArray(64'000'000, 'f'));
    // Written back, so that the disk's free space shows it; only this file system is asked to.
    ASSERT_EQ(vellumtide::FolderCopy::syncFileSystem(home.path()), 0);
    const qint64 freeBefore = overview.disk()->available;

    models->session().startScan(second);
    finishScan(
        { vellumtide::ScanEvents::ProjectDiscovered { makeProject(second + QStringLiteral("/gamma")) } });
    ASSERT_TRUE(settle([&] { return !overview.isLoading() && !organize.isRefreshing(); }));
    drainWork();
    ASSERT_TRUE(settle([&] {
        return !overview.isLoading() && !organize.isRefreshing() && overview.disk()
            && overview.disk()->available != freeBefore;
    }));

    const std::optional<vellumtide::DiskSpace> now = vellumtide::DiskSpace::current(QDir::homePath());
    ASSERT_TRUE(now && overview.disk());
    // Read again after the scan: the figure stored before the file was written is gone. Other programs
    // write to the same disk meanwhile, so the figure is the one of the moment only give or take.
    EXPECT_NE(overview.disk()->available, freeBefore);
    EXPECT_LT(std::llabs(overview.disk()->available - now->available), 256'000'000)
        << "shows " << overview.disk()->available << ", the disk has " << now->available;
    EXPECT_TRUE(holdsProjectIn(organize.readyEntries(), second));
}

// Between two scans of the same folder the disk changes: a cache grows. When the second scan ends, the
// overview's caches and free space are the disk's as they are then, without Measure again.
TEST_F(OverviewFigures, TheCachesAndTheDiskFollowWhenTheSameFolderIsScannedAgain)
{
    const QString deep = QStringLiteral("Deep/one/two/three/Work");
    home.writeFile(deep + QStringLiteral("/alpha/package.json"), "{}\n");
    home.writeFile(QStringLiteral(".cache/pip/http/first.whl"), QByteArray(100'000, 'p'));
    const QString root = QDir(home.path()).canonicalPath() + u'/' + deep;
    OverviewModel& overview = models->overview();
    OrganizeModel& organize = models->organize();
    ScanSession& session = models->session();
    const OverviewView page(
        session, models->simulators(), organize, models->archives(), overview, models->docker());
    const auto tileValue = [&page](const QString& title) {
        return mossgate::test::child<OverviewTile>(page, title)->content().value.value_or(QString());
    };
    const auto settled = [&] {
        return settle([&] {
            return !session.isScanning() && !session.isCacheScanning() && !overview.isLoading()
                && !organize.isRefreshing();
        });
    };

    session.scanGlobalCaches();
    session.startScan(root);
    finishScan(
        { vellumtide::ScanEvents::ProjectDiscovered { makeProject(root + QStringLiteral("/alpha")) } });
    overview.refresh();
    ASSERT_TRUE(settled());
    drainWork();
    ASSERT_TRUE(settled());
    const qint64 cachesBefore = session.totalCacheBytes();
    EXPECT_EQ(cachesBefore, vellumtide::test::contentBytes(home.filePath(QStringLiteral(".cache/pip"))));
    ASSERT_TRUE(overview.disk());
    const qint64 freeBefore = overview.disk()->available;

    home.writeFile(QStringLiteral(".cache/pip/http/second.whl"), QByteArray(3'000'000, 'q'));
    home.writeFile(QStringLiteral("filler.bin"), QByteArray(64'000'000, 'f'));
    ASSERT_EQ(vellumtide::FolderCopy::syncFileSystem(home.path()), 0);

    session.startScan(root);
    finishScan({
        vellumtide::ScanEvents::ProjectDiscovered { makeProject(root + QStringLiteral("/alpha")) },
    });
    ASSERT_TRUE(settle([&] {
        return session.totalCacheBytes() != cachesBefore && overview.disk()
            && overview.disk()->available != freeBefore;
    }));
    ASSERT_TRUE(settled());

    const qint64 caches = vellumtide::test::contentBytes(home.filePath(QStringLiteral(".cache/pip")));
    EXPECT_EQ(session.totalCacheBytes(), caches);
    const std::optional<vellumtide::DiskSpace> now = vellumtide::DiskSpace::current(QDir::homePath());
    ASSERT_TRUE(now && overview.disk());
    EXPECT_LT(std::llabs(overview.disk()->available - now->available), 256'000'000);
    drainWork();
    // The page follows its models a few times a second while a scan runs: it shows the figure a moment later.
    const QString expected = vellumtide::ByteCountFormatter::string(caches);
    EXPECT_TRUE(settle([&] { return tileValue(QStringLiteral("Global caches")) == expected; }))
        << tileValue(QStringLiteral("Global caches")).toStdString() << " where the caches hold "
        << expected.toStdString();
}

// Two projects in a folder deeper than Organize's own walk of the home looks (only the scans bring them to
// it), one of them a git repository with nothing to commit, and a pip cache; the models scan with the real
// engine, so what a scan finds is what the disk holds. The window's start-up is done by hand after the first
// scan; the disk then changes: a project appears with its dependencies, one more appears, one goes, the
// cache grows and the repository gets a file not yet committed.
class SecondScan : public ShellFixture {
protected:
    SecondScan()
    {
        writeProject(QStringLiteral("alpha"), 40'000);
        writeProject(QStringLiteral("beta"), 20'000);
        home.writeFile(QStringLiteral(".cache/pip/http/first.whl"), QByteArray(100'000, 'p'));
        root = QDir(home.path()).canonicalPath() + QStringLiteral("/Deep/one/two/three/Work");
        const QString alpha = root + QStringLiteral("/alpha");
        home.writeFile(QStringLiteral("Deep/one/two/three/Work/alpha/.gitignore"), "node_modules/\n");
        git(alpha, { QStringLiteral("init"), QStringLiteral("-q") });
        git(alpha, { QStringLiteral("add"), QStringLiteral(".") });
        git(alpha,
            { QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
                QStringLiteral("user.email=test@example.com"), QStringLiteral("commit"),
                QStringLiteral("-qm"), QStringLiteral("start") });
        ScanSession::Dependencies scans = scanDependencies();
        scans.startScan = vellumtide::ScanEngine::scanWithOptionsFrom;
        models = std::make_unique<AppModels>(
            AppModels::Options { .arguments = { QStringLiteral("Mossgate_Clean") },
                .scanDependencies = std::move(scans),
                .agentIndexLoader = indexBuilds.loader(),
                .docker = DockerModelOptions { .service = { .candidates = QStringList {} } } });
        sidebar = std::make_unique<SidebarModel>(*models);
    }
    // The history builds are let go and the models end before the builds they wait for do.
    ~SecondScan() override
    {
        indexBuilds.releaseAll();
        sidebar.reset();
        drainWork();
        models.reset();
    }

    void writeProject(const QString& name, qsizetype dependencyBytes)
    {
        const QString folder = QStringLiteral("Deep/one/two/three/Work/") + name;
        home.writeFile(folder + QStringLiteral("/package.json"), "{}\n");
        if (dependencyBytes > 0) {
            home.writeFile(
                folder + QStringLiteral("/node_modules/lib/index.js"), QByteArray(dependencyBytes, 'j'));
            home.writeFile(folder + QStringLiteral("/node_modules/.package-lock.json"),
                vellumtide::test::hiddenLockfile({ "lib" }));
        }
    }
    static void git(const QString& folder, const QStringList& arguments)
    {
        ASSERT_EQ(QProcess::execute(
                      QStringLiteral("git"), QStringList { QStringLiteral("-C"), folder } + arguments),
            0);
    }

    bool settled()
    {
        ScanSession& session = models->session();
        return settle([&] {
            drainWork();
            return !session.isScanning() && !session.isCacheScanning() && !models->overview().isLoading()
                && !models->organize().isRefreshing() && !models->agents().isLoading();
        });
    }
    // The first scan, then what the window's start-up does once it has ended.
    void scanFirst()
    {
        models->session().scanGlobalCaches();
        models->session().startScan(root);
        ASSERT_TRUE(settled());
        models->overview().refresh();
        models->organize().refresh();
        ASSERT_TRUE(settled());
    }
    void changeTheDisk()
    {
        writeProject(QStringLiteral("gamma"), 70'000);
        writeProject(QStringLiteral("delta"), 0);
        ASSERT_TRUE(QDir(root + QStringLiteral("/beta")).removeRecursively());
        home.writeFile(QStringLiteral(".cache/pip/http/second.whl"), QByteArray(3'000'000, 'q'));
        home.writeFile(QStringLiteral("Deep/one/two/three/Work/alpha/notes.txt"), "not committed\n");
        // A project outside the folder the user scans: the one to gather, unticked, as no agent worked in it.
        // Those in it are in place.
        home.writeFile(QStringLiteral("Strays/omega/package.json"), "{}\n");
    }

public:
    // What the disk holds now.
    QStringList projectsOnDisk() const
    {
        QStringList projects;
        for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (QFileInfo::exists(root + u'/' + name + QStringLiteral("/package.json")))
                projects << root + u'/' + name;
        return projects;
    }
    // The projects outside the scanned folder: those in it lie in the projects folder the user chose.
    QStringList scatteredOnDisk() const
    {
        QStringList projects;
        const QString strays = QDir(home.path()).canonicalPath() + QStringLiteral("/Strays");
        for (const QString& name : QDir(strays).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (QFileInfo::exists(strays + u'/' + name + QStringLiteral("/package.json")))
                projects << strays + u'/' + name;
        return projects;
    }
    // Every project Organize lists is left unticked: no agent worked in any.
    QString toGatherOnDisk() const
    {
        const qsizetype count = projectsOnDisk().size() + scatteredOnDisk().size();
        return count == 0 ? QStringLiteral("Everything in place") : QStringLiteral("%1 unticked").arg(count);
    }
    // What Organize offers: the scattered ones, and those already in place, unticked.
    QString offeredOnDisk() const
    {
        QStringList offered = projectsOnDisk() + scatteredOnDisk();
        offered.sort();
        return offered.join(u'\n');
    }
    qint64 dependencyBytesOnDisk() const
    {
        qint64 bytes = 0;
        for (const QString& project : projectsOnDisk())
            if (QFileInfo::exists(project + QStringLiteral("/node_modules")))
                bytes += vellumtide::SizeCalculator::size(project + QStringLiteral("/node_modules"));
        return bytes;
    }
    qint64 cacheBytesOnDisk() const
    {
        return vellumtide::test::contentBytes(home.filePath(QStringLiteral(".cache/pip")));
    }
    qsizetype uncommittedOnDisk() const
    {
        qsizetype count = 0;
        for (const QString& project : projectsOnDisk()) {
            QProcess status;
            status.start(QStringLiteral("git"),
                { QStringLiteral("-C"), project, QStringLiteral("status"), QStringLiteral("--porcelain") });
            status.waitForFinished();
            if (status.exitCode() == 0 && !status.readAllStandardOutput().isEmpty()) ++count;
        }
        return count;
    }

    // What the window shows now.
    QString tile(const QString& title) const
    {
        // The page as it is drawn from the models now; it follows them a few times a second.
        const OverviewView page(models->session(), models->simulators(), models->organize(),
            models->archives(), models->overview(), models->docker());
        return mossgate::test::child<OverviewTile>(page, title)->content().value.value_or(QString());
    }
    QVariant sidebarRow(SidebarSelection::Kind kind, SidebarModel::Role role) const
    {
        return sidebar->data(sidebar->indexOf(SidebarSelection(kind)), role);
    }
    int projectRows() const
    {
        sidebar->flush();
        return sidebar->rowCount(sidebar->projectsSection());
    }
    QStringList scatteredListed() const
    {
        QStringList paths;
        for (const vellumtide::OrganizeEntry& entry : models->organize().readyEntries())
            paths << entry.candidate.path;
        paths.sort();
        return paths;
    }

protected:
    HeldIndexBuilds indexBuilds;
    QString root;
    std::unique_ptr<SidebarModel> sidebar;
};

// A figure of the overview or the sidebar: how the window shows it and what the disk says it is.
struct SecondScanFigure {
    const char* name;
    std::function<QString(const SecondScan&)> shown;
    std::function<QString(const SecondScan&)> onDisk;
};

class SecondScanOfTheSameFolder : public SecondScan, public testing::WithParamInterface<SecondScanFigure> { };

TEST_P(SecondScanOfTheSameFolder, ShowsTheFigureOfTheDiskAsItIsNow)
{
    scanFirst();
    const QString first = GetParam().shown(*this);
    ASSERT_EQ(first, GetParam().onDisk(*this)) << "the first scan already shows the disk";

    changeTheDisk();
    ASSERT_EQ(vellumtide::FolderCopy::syncFileSystem(home.path()), 0);
    ASSERT_NE(GetParam().onDisk(*this), first) << "the change moves the figure";
    models->session().startScan(root);
    ASSERT_TRUE(settled());

    EXPECT_EQ(GetParam().shown(*this), GetParam().onDisk(*this));
}

INSTANTIATE_TEST_SUITE_P(Figures, SecondScanOfTheSameFolder,
    testing::Values(SecondScanFigure { "the scattered projects on the overview",
                        [](const SecondScan& at) { return at.tile(QStringLiteral("Scattered projects")); },
                        [](const SecondScan& at) { return QString::number(at.scatteredOnDisk().size()); } },
        SecondScanFigure { "the projects Organize offers",
            [](const SecondScan& at) { return at.scatteredListed().join(u'\n'); },
            [](const SecondScan& at) { return at.offeredOnDisk(); } },
        SecondScanFigure { "the projects to gather in the sidebar",
            [](const SecondScan& at) {
                return at.sidebarRow(SidebarSelection::Kind::organize, SidebarModel::SubtitleRole).toString();
            },
            [](const SecondScan& at) { return at.toGatherOnDisk(); } },
        SecondScanFigure { "the project artifacts on the overview",
            [](const SecondScan& at) { return at.tile(QStringLiteral("Project artifacts")); },
            [](const SecondScan& at) {
                return vellumtide::ByteCountFormatter::string(at.dependencyBytesOnDisk());
            } },
        SecondScanFigure { "the projects in the sidebar",
            [](const SecondScan& at) { return QString::number(at.projectRows()); },
            [](const SecondScan& at) { return QString::number(at.projectsOnDisk().size()); } },
        SecondScanFigure { "the global caches on the overview",
            [](const SecondScan& at) { return at.tile(QStringLiteral("Global caches")); },
            [](const SecondScan& at) {
                return vellumtide::ByteCountFormatter::string(at.cacheBytesOnDisk());
            } },
        SecondScanFigure { "the global caches in the sidebar",
            [](const SecondScan& at) {
                return at.sidebarRow(SidebarSelection::Kind::globalCaches, SidebarModel::BytesRole)
                    .toString();
            },
            [](const SecondScan& at) { return QString::number(at.cacheBytesOnDisk()); } },
        SecondScanFigure { "the unsynced projects on the overview",
            [](const SecondScan& at) { return at.tile(QStringLiteral("Unsynced projects")); },
            [](const SecondScan& at) { return QString::number(at.uncommittedOnDisk()); } }),
    [](const testing::TestParamInfo<SecondScanFigure>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

using ScatteredProjectsAfterARescan = SecondScan;

// The sidebar's Rescan reads the agents' history again beside the scan. Organize plans from both, so it
// waits for the history when the scan ends first, and then shows what the disk holds.
TEST_F(ScatteredProjectsAfterARescan, WaitForTheHistoryReadBesideTheScan)
{
    scanFirst();
    changeTheDisk();
    std::optional<bool> refreshedWhileIndexing;
    QObject::connect(&models->organize(), &OrganizeModel::changed, &models->organize(), [&] {
        if (models->organize().isRefreshing()) refreshedWhileIndexing = models->agents().isLoading();
    });

    models->session().startScan(root);
    models->agents().reload();
    ASSERT_TRUE(settle([this] { return !models->session().isScanning(); }));
    drainWork();
    EXPECT_EQ(refreshedWhileIndexing, std::nullopt) << "Organize waits for the history";

    indexBuilds.release(0);
    ASSERT_TRUE(settled());
    EXPECT_EQ(refreshedWhileIndexing, false);
    EXPECT_EQ(scatteredListed().join(u'\n'), offeredOnDisk());
    EXPECT_EQ(tile(QStringLiteral("Scattered projects")), QString::number(scatteredOnDisk().size()));
}

} // namespace
