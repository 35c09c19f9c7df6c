/*
 * Starts the ollama server against fake `ollama` and `systemctl` scripts and a temporary home, and
 * checks which of the two gets called. With no unit file in the home, `serve` is run directly and
 * its session id turns up in the fake's state folder. With a unit file, the start goes through
 * `systemctl` and `serve` is not called. A nullopt result means the start went through, and a
 * failure comes back as text to show.
 */
#include "aimodels/OllamaServer.h"

#include "ModelStoreFixture.h"
#include "support/FakeTools.h"
#include "support/TempHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vellumtide;

namespace {

// The contents of a file another process writes in one rename, once it is there.
QByteArray awaited(const QString& path)
{
    // A detached server may write its file after start() has returned, hence the polling. If the
    // deadline passes, the open below fails and the empty result trips the caller's assertion.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(10);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

class OllamaServerTest : public testing::Test {
protected:
    void addUserUnit()
    {
        const QString folder = OllamaServer::userUnitFolders(home.path()).constFirst();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile unit(folder + "/ollama.service");
        ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
        unit.write("[Service]\nExecStart=/usr/bin/ollama serve\n");
    }

    test::TempHome home;
    // Must stay below `home`: members are built in declaration order and this initializer reads
    // home.path(). The `false` leaves out the fake's `running` flag file.
    test::FakeOllama ollama { home.path() + "/models", false };
};

TEST_F(OllamaServerTest, WithoutAUserServiceServeRunsDetachedInASessionOfItsOwn)
{
    EXPECT_EQ(OllamaServer::start(AIModelCatalog::OllamaSetup::standard(), home.path()), std::nullopt);

    const QByteArray session = awaited(ollama.statePath("serve.sid"));
    ASSERT_FALSE(session.isEmpty()) << "ollama serve never ran";
    // getsid(0) is the test's own session, so an equal id would mean the server was still tied to
    // it.
    EXPECT_NE(session.toLong(), long(getsid(0)));
    EXPECT_TRUE(ollama.calls().contains("serve"));
}

TEST_F(OllamaServerTest, AUserServiceIsStartedThroughTheServiceManager)
{
    addUserUnit();
    const QString log = ollama.statePath("systemctl.log");
    ollama.tools().add("systemctl", "echo \"$*\" >> '" + QFile::encodeName(log) + "'\n");

    EXPECT_EQ(OllamaServer::start(AIModelCatalog::OllamaSetup::standard(), home.path()), std::nullopt);

    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    // The script appends one line per call, so an exact match also proves there was a single call.
    EXPECT_EQ(calls.readAll(), "--user start ollama\n");
    EXPECT_FALSE(ollama.calls().contains("serve"));
}

TEST_F(OllamaServerTest, FailuresAreTheirOwnWords)
{
    addUserUnit();
    ollama.tools().add("systemctl", "echo 'Failed to connect to bus: No medium found' >&2\nexit 1\n");
    EXPECT_EQ(OllamaServer::start(AIModelCatalog::OllamaSetup::standard(), home.path()),
        QStringLiteral("Failed to connect to bus: No medium found"));

    EXPECT_EQ(OllamaServer::start({ { home.path() + "/no-such-ollama" } }, home.path()),
        QStringLiteral(
            "The ollama tool was not found. Install Ollama, or start its server another way, then reload."));
}

} // namespace
