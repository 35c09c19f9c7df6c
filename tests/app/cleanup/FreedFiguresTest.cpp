/*
 * Checks the space that a removal would free when every file is also hard-linked from elsewhere,
 * with too many links to count at once. The fixture builds the folders on disk, measures them and
 * feeds the result to the session as scan events. The test then reads figures that start at zero
 * and waits for the background count to fill them in, first for the project and then for the
 * selection.
 */
#include "app/cleanup/ScanSessionFakes.h"

#include "scan/FreedSpace.h"
#include "scan/SizeCalculator.h"
#include "support/AllocatedBytes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {

// A node_modules whose files are all hard links into a store beside the project, more of them than the
// window counts at once.
class FreedFiguresOfManyLinks : public ScanSessionTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString root = QDir(dir.path()).canonicalPath();
        modules = root + "/app/node_modules";
        ASSERT_TRUE(QDir().mkpath(root + "/store") && QDir().mkpath(modules));
        // The bound is inclusive, so there is one file more than the limit: with a limit of 10, i
        // runs from 0 to 10 and makes 11 links.
        for (qsizetype i = 0; i <= FreedFigures::linksCountedAtOnce; ++i) {
            const QString stored = QStringLiteral("%1/store/%2").arg(root).arg(i);
            QFile file(stored);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
            file.close();
            ASSERT_EQ(::link(QFile::encodeName(stored).constData(),
                          QFile::encodeName(QStringLiteral("%1/%2").arg(modules).arg(i)).constData()),
                0);
        }
        project = makeProject(root + "/app");
        item = makeItem(project, "node_modules");
        measured = SizeCalculator::measurement(modules);
        ASSERT_GT(measured.linked.size(), FreedFigures::linksCountedAtOnce);
        scan(root,
            { Events::ProjectDiscovered { project }, Events::ItemsClassified { project.id, { item } },
                Events::SizeUpdated { item.id, measured.bytes, measured.linked } });
    }

    // Every file stays linked from the store: moving node_modules frees its folder's own blocks alone.
    qint64 folderOnly() const
    {
        // The files' blocks stay in use through the store's links, so they are taken off the
        // total.
        return vellumtide::test::allocatedBytes(modules) - vellumtide::test::contentBytes(modules);
    }

    QTemporaryDir dir;
    QString modules;
    Project project;
    CleanableItem item;
    Measurement measured;
};

TEST_F(FreedFiguresOfManyLinks, AreCountedOffTheWindowsThreadAndAnnouncedOnceIn)
{
    // Listens before the first read, so that an announcement of the finished count can't be
    // missed.
    QSignalSpy announced(&session, &ScanSession::sizeByItemChanged);
    EXPECT_EQ(session.reclaimableBytes(project.id), 0) << "a read never waits for the count";
    ASSERT_TRUE(settle([this] { return session.reclaimableBytes(project.id) != 0; }));
    EXPECT_GE(announced.count(), 1);
    EXPECT_EQ(session.reclaimableBytes(project.id), folderOnly());
    EXPECT_EQ(session.totalReclaimableBytes(), folderOnly());
    const std::optional<FreedSpace::Alone> alone = session.freed(item.id);
    ASSERT_TRUE(alone);
    // The last value is the number of linked files, all of which keep their content after the
    // removal.
    EXPECT_EQ(*alone, (FreedSpace::Alone { folderOnly(), 0, 0, measured.linked.size() }));

    session.toggleItem(item);
    const TrashScope everything = TrashScope::everything();
    // A changed selection is counted anew in the background too, so its figure is waited for after
    // each toggle.
    ASSERT_TRUE(settle([&] { return session.selectedBytes(everything) != 0; }));
    EXPECT_EQ(session.selectedBytes(everything), folderOnly());
    EXPECT_EQ(session.selectedBytes(TrashScope::project(project.id)), folderOnly());
    session.toggleItem(item);
    ASSERT_TRUE(settle([&] { return session.selectedBytes(everything) == 0; }));
}

} // namespace
