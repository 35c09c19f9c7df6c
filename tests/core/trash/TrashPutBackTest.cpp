#include "trash/TrashService.h"

#include "support/EveryKindTree.h"
#include "support/TempHome.h"
#include "support/TrashInfoReader.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

using namespace vellumtide;

namespace {

// A project of every kind of item in a fresh home, sent to the Trash and put back as a file manager puts
// items back: each renamed from the Trash's "files" folder to the path its info file names.
class TrashPutBack : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        project = home.filePath("work/app");
        test::makeEveryKindTree(project, true);
        original = test::snapshotTree(project);
    }

    void putEverythingBack() const
    {
        const QString trash = home.dataHome() + "/Trash";
        ASSERT_FALSE(test::readTrash(trash).empty());
        EXPECT_EQ(test::putBackEverything(trash), QStringList());
    }

    test::TempHome home;
    QString project;
    QMap<QByteArray, QString> original;
};

} // namespace

TEST_F(TrashPutBack, TheWholeProjectComesBackExactly)
{
    const TrashOutcome outcome = TrashService::trash(
        { TrashService::itemAt(project, TrashService::Claim::project) }, home.filePath("work"));
    ASSERT_EQ(outcome.trashed, QStringList { project });
    ASSERT_FALSE(QFileInfo::exists(project));

    putEverythingBack();

    EXPECT_EQ(test::snapshotTree(project), original);
    EXPECT_EQ(test::everyKindGitStatus(project), "");
}

TEST_F(TrashPutBack, EachItemComesBackUnderItsOwnNameAndMode)
{
    // Every item of the project's top folder, one at a time as a user picks them, but the two links that
    // lead out of it or nowhere, which the Trash refuses to follow and so never takes; the relative link
    // goes before the folder it points into.
    QStringList trashed;
    const QStringList names
        = QDir(project).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name == "system" || name == "dangling" || name == ".git") continue;
        const TrashOutcome outcome
            = TrashService::trash({ TrashService::itemAt(project + "/" + name) }, project);
        ASSERT_TRUE(outcome.failures.isEmpty()) << outcome.failures.constFirst().url.toStdString() << ": "
                                                << outcome.failures.constFirst().message.toStdString();
        trashed += outcome.trashed;
    }
    ASSERT_EQ(trashed.size(), 9);
    ASSERT_LT(names.indexOf("latest"), names.indexOf("src"));

    putEverythingBack();

    EXPECT_EQ(test::snapshotTree(project), original);
    EXPECT_EQ(test::everyKindGitStatus(project), "");
}
