#include "archive/CopiesInProgress.h"
#include "base/AppSupport.h"
#include "base/ByteCountFormatter.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

class CopiesInProgressTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // A hidden copy with one file of `bytes` in it.
    QString partialCopy(const QString& relative, qint64 bytes) const
    {
        const QString path = home.makeDir(relative);
        makeFile(path + "/src.bin", bytes);
        return path;
    }

    QString recordPath() const { return AppSupport::folder(home.path()) + "/" + CopiesInProgress::fileName; }

    QJsonArray stored() const
    {
        QFile file(recordPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).array();
    }

    TempHome home;
};

} // namespace

TEST_F(CopiesInProgressTest, ACopyHeldInThisProcessIsLeftAloneUntilItsHoldGoes)
{
    const QString partial = partialCopy("USB/.demo.partial-0123456789ab", 3000);
    const CopiesInProgress copies;
    std::optional<CopiesInProgress::Hold> hold = copies.add({ partial, {}, {} });

    const QJsonObject owner = stored().at(0).toObject().value("owner").toObject();
    EXPECT_EQ(owner.value("process").toInteger(), QCoreApplication::applicationPid());
    EXPECT_FALSE(owner.value("computer").toString().isEmpty());
    EXPECT_EQ(stored().at(0).toObject().value("path").toString(), partial);

    const CopiesInProgress::Cleanup whileHeld = copies.cleanUp();
    EXPECT_TRUE(whileHeld.removed.isEmpty() && whileHeld.left.isEmpty() && whileHeld.unowned.isEmpty());
    EXPECT_TRUE(QFile::exists(partial + "/src.bin"));
    EXPECT_EQ(copies.copies().size(), 1);

    hold.reset();
    const CopiesInProgress::Cleanup afterwards = copies.cleanUp();
    EXPECT_EQ(afterwards.removed, QStringList { partial + " (" + ByteCountFormatter::string(3000) + ")" });
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(copies.copies().isEmpty());
    EXPECT_TRUE(QDir(recordPath() + ".owners").isEmpty()) << "no lock file is left behind";
}

TEST_F(CopiesInProgressTest, ACopyIsRemovedOnlyOnceTheProcessMakingItIsKilled)
{
    const QString project = makeProject(home.filePath("projects"));
    const QString volume = home.filePath("volume");
    ArchiveHelper application({ "folder", project, volume });
    ASSERT_TRUE(application.waitUntilCopying());
    const QList<CopiesInProgress::Copy> recorded = CopiesInProgress().copies();
    ASSERT_EQ(recorded.size(), 1);
    const QString partial = recorded.first().path;

    const CopiesInProgress::Cleanup whileRunning = CopiesInProgress().cleanUp();

    EXPECT_TRUE(whileRunning.removed.isEmpty()) << whileRunning.removed.join("\n").toStdString();
    EXPECT_TRUE(whileRunning.left.isEmpty()) << whileRunning.left.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(partial + "/big.bin"));
    EXPECT_EQ(CopiesInProgress().copies(), recorded);

    application.killEverything();
    const CopiesInProgress::Cleanup afterKill = CopiesInProgress().cleanUp();

    ASSERT_EQ(afterKill.removed.size(), 1);
    EXPECT_TRUE(afterKill.removed.first().startsWith(partial + " ("))
        << afterKill.removed.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
}

// An earlier version wrote no owner, and it may still be running (it took no lock of its own): its
// copies are named once, never removed.
TEST_F(CopiesInProgressTest, AnEntryWithoutAnOwnerIsNamedOnceAndNeverRemoved)
{
    const QString partial = partialCopy("USB/.old.partial-0123456789ab", 2000);
    const QJsonArray earlier { QJsonObject { { "path", partial } },
        QJsonObject { { "path", home.filePath("USB/.gone.partial-0123456789ab") } },
        QJsonObject { { "path", "/srv/.old.partial-0123456789ab" }, { "user", "me" }, { "host", "nas" } } };
    home.writeFile(QDir(home.path()).relativeFilePath(recordPath()), QJsonDocument(earlier).toJson());

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    EXPECT_EQ(cleanup.unowned,
        (QStringList { partial + " (" + ByteCountFormatter::string(2000) + ")",
            "me@nas:/srv/.old.partial-0123456789ab" }));
    EXPECT_TRUE(cleanup.removed.isEmpty());
    EXPECT_TRUE(cleanup.left.isEmpty());
    EXPECT_TRUE(QFile::exists(partial + "/src.bin"));
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    EXPECT_TRUE(CopiesInProgress().cleanUp().unowned.isEmpty()) << "named once";
}

TEST_F(CopiesInProgressTest, AnOwnerKeyThatIsNoLockNameCountsAsNoOwner)
{
    const QString partial = partialCopy("USB/.odd.partial-0123456789ab", 10);
    const QJsonArray written { QJsonObject { { "path", partial },
        { "owner", QJsonObject { { "lock", "../../escape" }, { "process", 1 }, { "computer", "x" } } } } };
    home.writeFile(QDir(home.path()).relativeFilePath(recordPath()), QJsonDocument(written).toJson());

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    EXPECT_EQ(cleanup.unowned.size(), 1);
    EXPECT_TRUE(QFile::exists(partial + "/src.bin"));
}
