#include "app/cleanup/ScanSessionFakes.h"
#include "archive/DestinationsStore.h"
#include "settings/ConnectionTest.h"
#include "settings/DestinationsSettingsView.h"
#include "settings/SettingsWindow.h"
#include "shell/AppModels.h"

#include "base/PlatformWords.h"
#include "base/UserDefaults.h"
#include "support/FakeTools.h"
#include "support/FullDisk.h"
#include "support/SshServer.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"
#include "widgets/Palette.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::ProcessResult;
using vellumtide::SavedDestination;

namespace {

const QString target = QStringLiteral("ann@nas.local");

SettingsWindow::Models settingsModels(AppModels& models)
{
    return { models.updater(), models.rulesStore(), models.session(), models.destinationsStore() };
}

ProcessResult failed(const char* standardError, int exitCode = 255)
{
    return { exitCode, {}, QByteArray(standardError) };
}

struct StatusCase {
    const char* name;
    std::optional<ProcessResult> result;
    QString status;
};

class ConnectionStatus : public testing::TestWithParam<StatusCase> { };

TEST_P(ConnectionStatus, TurnsSshsAnswerIntoOneLine)
{
    EXPECT_EQ(ConnectionTest::status(target, GetParam().result), GetParam().status);
}

const QString keyMessage
    = QStringLiteral("Key auth missing. Run once in a terminal: ssh-copy-id ann@nas.local");

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionStatus,
    testing::Values(
        StatusCase { "connected_whatever_it_printed", ProcessResult { 0, "OK\n", "warning\n" }, "Connected" },
        StatusCase {
            "permission_denied", failed("ann@nas.local: Permission denied (publickey).\n"), keyMessage },
        StatusCase { "permission_denied_in_capitals", failed("PERMISSION DENIED"), keyMessage },
        StatusCase { "both_phrases", failed("No route to host; permission denied"), keyMessage },
        StatusCase { "no_route_to_host_is_generic_here",
            failed("ssh: connect to host nas.local port 22: No route to host\n"),
            vellumtide::PlatformWords::thisPlatform == vellumtide::PlatformWords::Platform::macOS
                ? ConnectionTest::status(target, failed("no route to host"))
                : QStringLiteral("Failed: ssh: connect to host nas.local port 22: No route to host") },
        StatusCase { "blank_lines_trimmed", failed("\n\n  Host key verification failed.\n\n"),
            "Failed: Host key verification failed." },
        StatusCase { "empty_error", failed(""), "Failed: " },
        StatusCase { "did_not_run_or_end", std::nullopt, "Failed: no response" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(ConnectionTest, CutsTheErrorAfterNinetyUserPerceivedCharacters)
{
    const QString accented = QStringLiteral("e\u0301"); // one character, two code units
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    QString error;
    for (int i = 0; i < 60; ++i)
        error += accented + family;
    const QString status = ConnectionTest::status(target, ProcessResult { 1, {}, error.toUtf8() });
    QString expected;
    for (int i = 0; i < 45; ++i)
        expected += accented + family;
    EXPECT_EQ(status, QStringLiteral("Failed: ") + expected);
    EXPECT_EQ(ConnectionTest::firstCharacters(QStringLiteral("short"), 90), QStringLiteral("short"));
}

struct FieldCase {
    const char* name;
    QString user;
    QString host;
    bool refused;
};

class ConnectionFields : public testing::TestWithParam<FieldCase> { };

TEST_P(ConnectionFields, RefuseWhatWouldChangeSshsCommandLine)
{
    const std::optional<QString> refusal = ConnectionTest::refusal(GetParam().user, GetParam().host);
    EXPECT_EQ(refusal.has_value(), GetParam().refused);
    if (refusal) {
        EXPECT_TRUE(refusal->startsWith(QStringLiteral("Failed: ")));
        EXPECT_TRUE(refusal->contains(
            GetParam().user != QStringLiteral("ann") ? QStringLiteral("user") : QStringLiteral("host")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionFields,
    testing::Values(FieldCase { "plain", "ann", "nas.local", false },
        FieldCase { "ipv6_host", "ann", "[fe80::1]", false }, FieldCase { "empty_user", "", "nas", true },
        FieldCase { "empty_host", "ann", "", true },
        FieldCase { "user_as_option", "-oProxyCommand=touch /tmp/x", "nas", true },
        FieldCase { "user_with_at", "ann@evil", "nas", true },
        FieldCase { "user_with_colon", "ann:pw", "nas", true },
        FieldCase { "user_with_space", "ann smith", "nas", true },
        FieldCase { "user_with_newline", "ann\n", "nas", true },
        FieldCase { "host_as_option", "ann", "-oProxyCommand=x", true },
        FieldCase { "host_with_space", "ann", "nas -p 1", true },
        FieldCase { "host_with_control", "ann", QStringLiteral("nas\u0001"), true }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// A stand-in for ssh that logs each run's arguments and process id (run n writes argv.n and pid.n),
// then hangs when hang.n exists, else prints the file "stderr" to standard error and exits with 255.
class FakeSsh {
public:
    FakeSsh()
    {
        tools.add(QStringLiteral("ssh"), QByteArray(R"(d=')") + tools.folder().toUtf8() + R"('
n=$(( $(cat "$d/count" 2>/dev/null || echo 0) + 1 )); echo $n > "$d/count"
printf '%s\n' "$@" > "$d/argv.$n"
echo $$ > "$d/pid.$n"
[ -f "$d/hang.$n" ] && exec sleep 30
cat "$d/stderr" >&2 2>/dev/null
exit 255
)");
    }
    void hangOnRun(int n) const { write(QStringLiteral("hang.%1").arg(n), {}); }
    void answer(const QByteArray& standardError) const { write(QStringLiteral("stderr"), standardError); }
    std::optional<QStringList> arguments(int n) const
    {
        QFile file(tools.folder() + QStringLiteral("/argv.%1").arg(n));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Whether run n started and its process is still alive.
    bool isRunning(int n) const
    {
        QFile file(tools.folder() + QStringLiteral("/pid.%1").arg(n));
        if (!file.open(QIODevice::ReadOnly)) return false;
        return ::kill(file.readAll().trimmed().toInt(), 0) == 0;
    }

private:
    void write(const QString& name, const QByteArray& content) const
    {
        QFile file(tools.folder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    vellumtide::test::FakeTools tools;
};

class DestinationsTab : public testing::Test {
protected:
    SavedDestination addServer(const QString& user, const QString& host)
    {
        store.add(SavedDestination::Kind::ssh);
        SavedDestination server = store.destinations().last();
        server.user = user;
        server.host = host;
        store.update(server);
        return server;
    }
    QString waitForResult(const SavedDestination& server)
    {
        settle([&] { return tab->testResult(server.id) != QStringLiteral("Testing…"); });
        return tab->testResult(server.id);
    }

    vellumtide::test::TempHome home;
    FakeSsh ssh;
    DestinationsStore store;
    std::unique_ptr<DestinationsSettingsView> tab = std::make_unique<DestinationsSettingsView>(store, 0.5);
};

TEST_F(DestinationsTab, AddsEditsAndRemovesCardsInOrder)
{
    tab->show();
    EXPECT_TRUE(child<QWidget>(*tab, QStringLiteral("noDestinationsCard"))->isVisible());
    child<QAbstractButton>(*tab, QStringLiteral("addSMBButton"))->click();
    child<QAbstractButton>(*tab, QStringLiteral("addSSHButton"))->click();
    EXPECT_FALSE(child<QWidget>(*tab, QStringLiteral("noDestinationsCard"))->isVisible());
    ASSERT_EQ(store.destinations().size(), 2);
    EXPECT_EQ(store.destinations().last().remotePath, QStringLiteral("~/MossgateArchive"));
    EXPECT_EQ(
        child<QLineEdit>(*tab, QStringLiteral("remoteFolder"))->text(), QStringLiteral("~/MossgateArchive"));

    auto* host = child<QLineEdit>(*tab, QStringLiteral("sshHost"));
    QTest::keyClicks(host, QStringLiteral("nas"));
    EXPECT_EQ(store.destinations().last().host, QStringLiteral("nas"));
    EXPECT_EQ(host->text(), QStringLiteral("nas"));
    QTest::keyClicks(
        child<QLineEdit>(*tab, QStringLiteral("smbAddress")), QStringLiteral("smb://nas/Backups"));
    EXPECT_EQ(store.destinations().first().smbURL, QStringLiteral("smb://nas/Backups"));
    saveScreenshot(*tab, QStringLiteral("settings-destinations"));

    const QUuid sshID = store.destinations().last().id;
    tab->findChildren<QWidget*>(QStringLiteral("destinationCard"))
        .first()
        ->findChild<QAbstractButton*>(QStringLiteral("removeDestinationButton"))
        ->click();
    ASSERT_EQ(store.destinations().size(), 1);
    EXPECT_EQ(store.destinations().first().id, sshID);
}

TEST_F(DestinationsTab, ADestinationThatCannotBeKeptStaysForNowAndTheTabSaysSo)
{
    vellumtide::test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path()));
    tab->show();
    child<QAbstractButton>(*tab, QStringLiteral("addSSHButton"))->click();
    QFile file(disk.filePath("com.mossgate.dadov.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(disk.fill());

    child<QAbstractButton>(*tab, QStringLiteral("addSMBButton"))->click();

    EXPECT_EQ(store.destinations().size(), 2);
    const auto* alert = child<QMessageBox>(*tab, QStringLiteral("saveFailedAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Could not save the archive destinations. Nothing was changed."));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(DestinationsTab, TypedValuesSurviveReopeningWithoutAPassword)
{
    tab->show();
    child<QAbstractButton>(*tab, QStringLiteral("addSMBButton"))->click();
    QTest::keyClicks(
        child<QLineEdit>(*tab, QStringLiteral("smbAddress")), QStringLiteral("smb://ann:secret@nas/Backups"));
    QTest::keyClicks(child<QLineEdit>(*tab, QStringLiteral("destinationName")), QStringLiteral("NAS"));

    const DestinationsStore reopened;
    ASSERT_EQ(reopened.destinations().size(), 1);
    EXPECT_EQ(reopened.destinations().first().name, QStringLiteral("NAS"));
    EXPECT_EQ(reopened.destinations().first().smbURL, QStringLiteral("smb://ann@nas/Backups"));
    const auto defaults = vellumtide::UserDefaults::standard();
    for (const QString& key : defaults->allKeys())
        EXPECT_FALSE(defaults->value(key).toByteArray().contains("secret")) << key;
}

TEST_F(DestinationsTab, RunsSshWithExactlyTheLoginTestsArguments)
{
    ssh.answer("ssh: connect to host nas port 22: No route to host\n");
    const SavedDestination server = addServer(QStringLiteral("ann"), QStringLiteral("nas"));
    tab->testConnection(server);
    EXPECT_EQ(tab->testResult(server.id), QStringLiteral("Testing…"));
    const QString result = waitForResult(server);
    EXPECT_EQ(ssh.arguments(1),
        (QStringList { "-o", "BatchMode=yes", "-o", "ConnectTimeout=5", "ann@nas", "echo OK" }));
    if (vellumtide::PlatformWords::thisPlatform != vellumtide::PlatformWords::Platform::macOS) {
        EXPECT_EQ(result, QStringLiteral("Failed: ssh: connect to host nas port 22: No route to host"));
    }
}

TEST_F(DestinationsTab, ShowsTheFirstNinetyCharactersOfALongComplaint)
{
    ssh.answer(QByteArray(120, 'x') + "\n");
    const SavedDestination server = addServer(QStringLiteral("ann"), QStringLiteral("nas"));
    tab->show();
    tab->findChild<QAbstractButton*>(QStringLiteral("testConnectionButton"))->click();
    EXPECT_EQ(waitForResult(server), QStringLiteral("Failed: ") + QString(90, u'x'));
    EXPECT_EQ(child<QLabel>(*tab, QStringLiteral("testStatus"))->text(), tab->testResult(server.id));
}

TEST_F(DestinationsTab, AHostileUserOrHostNeverReachesSsh)
{
    for (const auto& [user, host] : { std::pair { "-oProxyCommand=touch /tmp/owned", "nas" },
             std::pair { "ann", "-oProxyCommand=x" }, std::pair { "ann@evil", "nas" } }) {
        const SavedDestination server = addServer(QLatin1String(user), QLatin1String(host));
        tab->testConnection(server);
        EXPECT_TRUE(waitForResult(server).startsWith(QStringLiteral("Failed: an SSH ")))
            << user << " " << host;
    }
    EXPECT_FALSE(ssh.arguments(1)) << "ssh never ran";
}

TEST_F(DestinationsTab, AHangGivesNoResponse)
{
    ssh.hangOnRun(1);
    const SavedDestination server = addServer(QStringLiteral("ann"), QStringLiteral("nas"));
    tab->testConnection(server);
    EXPECT_EQ(waitForResult(server), QStringLiteral("Failed: no response"));
    EXPECT_TRUE(settle([&] { return !ssh.isRunning(1); }));
}

TEST_F(DestinationsTab, TestingAgainEndsTheEarlierSshAndTheNewerTestDecides)
{
    ssh.hangOnRun(1);
    ssh.answer("Connection refused\n");
    const SavedDestination server = addServer(QStringLiteral("ann"), QStringLiteral("nas"));
    tab->testConnection(server);
    ASSERT_TRUE(settle([&] { return ssh.isRunning(1); }));
    tab->testConnection(server);
    EXPECT_EQ(waitForResult(server), QStringLiteral("Failed: Connection refused"));
    EXPECT_TRUE(settle([&] { return !ssh.isRunning(1); }));
    drainWork(); // the ended test's late answer, if any, has come
    EXPECT_EQ(tab->testResult(server.id), QStringLiteral("Failed: Connection refused"));
}

TEST_F(DestinationsTab, RemovingOrDestroyingEndsTheRunningSsh)
{
    ssh.hangOnRun(1);
    ssh.hangOnRun(2);
    const SavedDestination first = addServer(QStringLiteral("ann"), QStringLiteral("nas"));
    const SavedDestination second = addServer(QStringLiteral("bob"), QStringLiteral("nas"));
    tab->show();
    tab->testConnection(first);
    ASSERT_TRUE(settle([&] { return ssh.isRunning(1); }));
    tab->testConnection(second);
    ASSERT_TRUE(settle([&] { return ssh.isRunning(2); }));

    tab->findChildren<QWidget*>(QStringLiteral("destinationCard"))
        .first()
        ->findChild<QAbstractButton*>(QStringLiteral("removeDestinationButton"))
        ->click();
    EXPECT_TRUE(settle([&] { return !ssh.isRunning(1); }));
    tab.reset();
    EXPECT_TRUE(settle([&] { return !ssh.isRunning(2); }));
    drainWork(); // a late result has no widget to reach
}

class RealServer : public testing::Test {
protected:
    QString test(const QString& user)
    {
        SavedDestination server = store.destinations().value(0);
        if (store.destinations().isEmpty()) {
            store.add(SavedDestination::Kind::ssh);
            server = store.destinations().first();
        }
        server.user = user;
        server.host = sshd.host();
        store.update(server);
        tab.testConnection(server);
        settle([&] { return tab.testResult(server.id) != QStringLiteral("Testing…"); });
        return tab.testResult(server.id);
    }

    vellumtide::test::TempHome home;
    vellumtide::test::SshServer sshd;
    vellumtide::test::FakeTools tools;
    DestinationsStore store { DestinationsStore::Storage {}, nullptr };
    DestinationsSettingsView tab { store, 15 };
};

TEST_F(RealServer, AnAuthorisedKeyConnects)
{
    ASSERT_TRUE(sshd.isRunning()) << sshd.log().toStdString();
    sshd.installClient(tools);
    EXPECT_EQ(test(sshd.user()), QStringLiteral("Connected")) << sshd.log().toStdString();
}

TEST_F(RealServer, ConnectedReadsInTheSuccessColourOnceTheTestEnds)
{
    ASSERT_TRUE(sshd.isRunning()) << sshd.log().toStdString();
    sshd.installClient(tools);
    tab.resize(620, 400);
    tab.show();
    ASSERT_EQ(test(sshd.user()), QStringLiteral("Connected")) << sshd.log().toStdString();
    auto* status = child<QLabel>(tab, QStringLiteral("testStatus"));
    ASSERT_NE(status, nullptr);
    // Painting is when a stale binding for "Testing…" would put its colour back.
    status->grab();
    EXPECT_EQ(status->palette().color(QPalette::WindowText), Palette::color(Color::success));
}

TEST_F(RealServer, ALoginTheServerRefusesAsksForTheKeyToBeCopied)
{
    ASSERT_TRUE(sshd.isRunning()) << sshd.log().toStdString();
    sshd.installClient(tools);
    // No account of that name, so the server accepts no key for it.
    EXPECT_EQ(test(QStringLiteral("mossgate-nobody")),
        QStringLiteral("Key auth missing. Run once in a terminal: ssh-copy-id mossgate-nobody@127.0.0.1"));
}

TEST_F(RealServer, AnUnknownHostKeyFails)
{
    ASSERT_TRUE(sshd.isRunning()) << sshd.log().toStdString();
    sshd.installClient(tools);
    QFile client(tools.folder() + QStringLiteral("/ssh"));
    ASSERT_TRUE(client.open(QIODevice::ReadOnly));
    // The same client with no known hosts: batch mode cannot ask about the server's key.
    tools.add(
        QStringLiteral("ssh"), client.readAll().replace("\"$@\"", "-o UserKnownHostsFile=/dev/null \"$@\""));
    const QString status = test(sshd.user());
    EXPECT_TRUE(status.startsWith(QStringLiteral("Failed: "))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("host key"), Qt::CaseInsensitive)) << status.toStdString();
}

TEST(SettingsWindow, ClosingTheWindowMidTestLeavesNoSshRunning)
{
    vellumtide::test::TempHome home;
    FakeSsh ssh;
    ssh.hangOnRun(1);
    AppModels models(AppModels::Options { .arguments = { QStringLiteral("app") } });
    SettingsWindow window(
        settingsModels(models), [] { return vellumtide::FullDiskAccess::Status::unknown; }, 30);
    window.show();
    models.destinationsStore().add(SavedDestination::Kind::ssh);
    SavedDestination server = models.destinationsStore().destinations().first();
    server.user = QStringLiteral("ann");
    server.host = QStringLiteral("nas");
    models.destinationsStore().update(server);
    window.tabs()->setCurrentIndex(2);
    child<QAbstractButton>(window, QStringLiteral("testConnectionButton"))->click();
    ASSERT_TRUE(settle([&] { return ssh.isRunning(1); }));

    window.close();
    EXPECT_TRUE(settle([&] { return !ssh.isRunning(1); }));
    const QUuid id = models.destinationsStore().destinations().first().id;
    EXPECT_EQ(window.destinations().testResult(id), QString()) << "no stale \"Testing…\" on reopening";

    for (int tab = 0; tab < window.tabs()->count(); ++tab) {
        window.show();
        window.tabs()->setCurrentIndex(tab);
        saveScreenshot(window, QStringLiteral("settings-window-tab-%1").arg(tab + 1));
    }
}

struct CloseKeysCase {
    const char* name;
    QKeySequence keys;
};

class SettingsWindowKeys : public testing::TestWithParam<CloseKeysCase> { };

TEST_P(SettingsWindowKeys, CloseTheWindowFromAnyField)
{
    vellumtide::test::TempHome home;
    AppModels models(AppModels::Options { .arguments = { QStringLiteral("app") } });
    SettingsWindow window(
        settingsModels(models), [] { return vellumtide::FullDiskAccess::Status::unknown; }, 30);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    models.destinationsStore().add(SavedDestination::Kind::ssh);
    window.tabs()->setCurrentIndex(2);
    auto* field = window.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keySequence(field, GetParam().keys);
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Keys, SettingsWindowKeys,
    testing::Values(CloseKeysCase { "escape", QKeySequence(Qt::Key_Escape) },
        CloseKeysCase { "ctrl_w", QKeySequence(Qt::CTRL | Qt::Key_W) }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
