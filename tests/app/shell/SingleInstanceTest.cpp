#include "shell/SingleInstance.h"

#include "app/shell/ProgramOnTheHome.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace std::chrono_literals;

TEST(SingleInstanceTest, ALaterStartHandsItsFolderToTheRunningInstanceAndEnds)
{
    vellumtide::test::TempHome home;
    const QString code = home.makeDir(QStringLiteral("Code"));
    SingleInstance running(home.path());
    ASSERT_EQ(running.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first);
    QSignalSpy started(&running, &SingleInstance::laterStart);

    ProgramOnTheHome later({ QStringLiteral("--scan-root"), QStringLiteral("Code") }, home.path());

    ASSERT_TRUE(later.endsWithin(60s));
    EXPECT_EQ(later.exitCode(), 0);
    ASSERT_EQ(started.size(), 1);
    const QStringList arguments = started.at(0).at(0).toStringList();
    EXPECT_EQ(arguments.mid(1), (QStringList { QStringLiteral("--scan-root"), QStringLiteral("Code") }));
    EXPECT_EQ(started.at(0).at(1).toString(), home.path());
}

TEST(SingleInstanceTest, AKilledInstanceDoesNotKeepTheNextStartOut)
{
    vellumtide::test::TempHome home;
    const QString server = SingleInstance(home.path()).serverPath();
    ProgramOnTheHome first({}, home.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(server); }, 60000)) << "the program listens";
    first.killHard();

    SingleInstance next(home.path());
    EXPECT_EQ(next.claim({ QStringLiteral("Mossgate_Clean") }, 2s), SingleInstance::Role::first);
    EXPECT_TRUE(QFileInfo::exists(server)) << "and listens in the killed one's place";
}

TEST(SingleInstanceTest, EachHomeHasAnInstanceOfItsOwn)
{
    vellumtide::test::TempHome home;
    SingleInstance one(home.filePath(QStringLiteral("one")));
    SingleInstance other(home.filePath(QStringLiteral("other")));

    EXPECT_EQ(one.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first);
    EXPECT_EQ(other.claim({ QStringLiteral("Mossgate_Clean") }), SingleInstance::Role::first);
    EXPECT_NE(one.serverPath(), other.serverPath());
}
