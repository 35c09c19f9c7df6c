// The home as the projects folder, scanned by the real engine through the session: the home is no project,
// nothing of its own is an item or pre-ticked, and ticking everything and moving it to the Trash takes only
// the real project's items, which the Trash gives back exactly.

#include "app/cleanup/ScanSessionFakes.h"

#include "base/UserDefaults.h"
#include "scan/HomeMap.h"

#include "support/HomesLikeProjects.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;

namespace {

// The home as a snapshot, without the Trash the run fills.
QMap<QByteArray, QString> homeWithoutTrash(const vellumtide::test::TempHome& home)
{
    QMap<QByteArray, QString> tree = vellumtide::test::snapshotTree(home.path());
    // Keys are compared as paths relative to the home. The run leaves its own entries under this
    // prefix, so the before and after snapshots could not match with them in.
    tree.removeIf([](const auto& entry) { return entry.key().startsWith(".local/share/Trash"); });
    return tree;
}

// Each test runs once per HomeMark. SetUp builds an ordinary home, applies the mark on top and
// then names that same home as the projects folder.
class HomeProjectsSessionTest : public ::testing::TestWithParam<vellumtide::test::HomeMark> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        vellumtide::test::fillOrdinaryHome(home);
        GetParam().apply(home);
        UserDefaults::standard()->setValue(QLatin1String(HomeMap::projectsFolderKey), home.path());
    }
    // The setting sits in the shared standard defaults, so it has to go before another test reads
    // a path into this temporary home.
    void TearDown() override { UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey)); }

    vellumtide::test::TempHome home;
    ToastCenter toasts;
    ScanSession session { toasts };
};

TEST_P(HomeProjectsSessionTest, SelectAllAndTrashTakesOnlyTheProjectsItemsAndPutsBackExactly)
{
    const QMap<QByteArray, QString> before = homeWithoutTrash(home);
    session.startScan(home.path());
    ASSERT_TRUE(settle([this] { return !session.isScanning(); }));

    // Paths are compared as strings below, so symlinks are resolved here and cleanPath drops a
    // trailing slash there: "/h/app/" becomes "/h/app".
    const QString app = QDir(home.filePath("app")).canonicalPath();
    QStringList projects;
    for (const Project& project : session.projects())
        projects.append(QDir::cleanPath(project.url));
    EXPECT_EQ(projects, QStringList { app });
    for (const QList<CleanableItem>& items : session.itemsByProject())
        for (const CleanableItem& item : items) {
            // The added slash keeps a sibling such as "app-old" from passing as part of "app".
            EXPECT_TRUE(item.url.startsWith(app + "/")) << qPrintable(item.url);
            // Toggling flips the tick, so an item the scan already ticked is skipped; toggling it
            // would leave it out of the run.
            if (!session.selectedItemIDs().contains(item.id)) session.toggleItem(item);
        }

    const QFuture<void> run = session.trash(TrashScope::everything());
    ASSERT_TRUE(settle([&run] { return run.isFinished(); }));

    EXPECT_TRUE(session.trashFailures().isEmpty());
    QStringList trashed;
    for (const vellumtide::test::TrashEntry& entry :
        vellumtide::test::readTrash(home.dataHome() + "/Trash")) {
        EXPECT_TRUE(entry.valid);
        trashed.append(QString::fromUtf8(entry.originalPath));
    }
    // Every listed item was ticked, so a second path here means the scan offered something more
    // than node_modules.
    EXPECT_EQ(trashed, QStringList { app + "/node_modules" });
    EXPECT_EQ(vellumtide::test::putBackEverything(home.dataHome() + "/Trash"), QStringList {});
    EXPECT_EQ(homeWithoutTrash(home), before);
}

INSTANTIATE_TEST_SUITE_P(Homes, HomeProjectsSessionTest,
    ::testing::Values(vellumtide::test::HomeMark { "a package.json of an install run in the home",
                          vellumtide::test::markWithAnInstallRun },
        vellumtide::test::HomeMark {
            "a dotfiles repository ignoring everything", vellumtide::test::markAsDotfilesRepository }),
    [](const ::testing::TestParamInfo<vellumtide::test::HomeMark>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, while the marks'
        // names hold spaces and a dot.
        return vellumtide::test::caseName(info.param.name);
    });

} // namespace
