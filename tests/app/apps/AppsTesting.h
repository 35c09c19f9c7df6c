#pragma once

#include "apps/AppsModel.h"
#include "core/apps/FakeBrew.h"
#include "core/apps/FakeFlatpak.h"
#include "platform/AlertPresenter.h"
#include "services/ToastCenter.h"
#include "support/ApplicationFixtures.h"
#include "support/PatientBounds.h"
#include "support/RecordingOpener.h"
#include "support/TempHome.h"

#include "platform/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace mossgate::test {

// Answers every alert with one button and keeps what it was shown.
class ScriptedAlerts final : public AlertPresenter {
public:
    AlertResponse run(const Alert& alert) override
    {
        shown.append(alert);
        return { answer, false };
    }
    qsizetype answer = 1;
    QList<Alert> shown;
};

// brew as the tests drive it: an upgrade announces itself, leaves "<name>.started" in the go-ahead
// folder and waits there for a file called <name>; "needs-password" then asks for a password and
// "broken" fails. `info` always lists the fake's own casks (Firefox.app is "firefox"), whatever JSON the
// test gives `outdated`.
class TestBrew {
public:
    explicit TestBrew(vellumtide::test::FakeTools& tools)
        : m_brew(tools)
    {
        m_brew.set("APPS_TEST_GO", m_go.path());
        QFile script(m_brew.path());
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n"
                     "for last in \"$@\"; do :; done\n"
                     "if [ \"$1\" = upgrade ]; then\n"
                     "  echo \"==> Upgrading $last\"\n"
                     "  touch \"$APPS_TEST_GO/$last.started\"\n"
                     "  while [ ! -e \"$APPS_TEST_GO/$last\" ]; do sleep 0.05; done\n"
                     "  case \"$last\" in needs-password) export FAKE_BREW_SCENARIO=password;;"
                     " broken) export FAKE_BREW_SCENARIO=fail;; esac\n"
                     "fi\n"
                     "[ \"$1\" = info ] && unset FAKE_BREW_JSON\n"
                     "exec /usr/bin/python3 '" MOSSGATE_FAKES_DIR "/brew' \"$@\"\n");
    }

    // `outdated` lists these formulae (none pinned) and no cask.
    void outdatedFormulae(const QStringList& names)
    {
        QJsonArray formulae;
        for (const QString& name : names)
            formulae.append(QJsonObject { { "name", name }, { "installed_versions", QJsonArray { "1.0" } },
                { "current_version", "2.0" }, { "pinned", false } });
        QFile file(m_go.filePath("outdated.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QJsonDocument(QJsonObject { { "formulae", formulae }, { "casks", QJsonArray() } }).toJson());
        m_brew.set("FAKE_BREW_JSON", file.fileName());
    }
    void goAhead(const QString& name) const { QFile(m_go.filePath(name)).open(QIODevice::WriteOnly); }
    bool started(const QString& name) const { return QFileInfo::exists(m_go.filePath(name + ".started")); }
    vellumtide::test::FakeBrew& fake() { return m_brew; }
    // The argument lists brew was run with, in order.
    QList<QStringList> runs() const
    {
        QList<QStringList> argvs;
        for (const QJsonObject& record : m_brew.log())
            if (record.contains("argv")) argvs.append(record.value("argv").toVariant().toStringList());
        return argvs;
    }

private:
    QTemporaryDir m_go;
    vellumtide::test::FakeBrew m_brew;
};

// A fresh home with an Applications folder, flatpak with nothing installed, and the Apps model over them.
class AppsFixture : public ::testing::Test {
protected:
    vellumtide::test::TempHome home;
    vellumtide::test::FakeTools tools;
    vellumtide::test::FakeFlatpak flatpak { tools };
    QString root = home.makeDir("root/Applications");
    QString library = home.makeDir("Library");
    QString systemFlatpaks = home.makeDir("system/flatpak");
    ToastCenter toasts;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    std::unique_ptr<AppsModel> model;

    void makeModel()
    {
        AppsModelOptions options;
        options.home = home.path();
        options.roots = { root };
        options.platform = { [](const QString&) { return std::optional<QString>(); },
            [](const QString&) { return std::optional<QDateTime>(); }, [](const QString&) { return false; } };
        options.platform.systemFlatpaks = systemFlatpaks;
        options.isRunning = [](const vellumtide::InstalledApp& app) {
            return vellumtide::RunningProcesses::isRunningFrom(app.url);
        };
        options.opener = opener;
        options.alerts = alerts;
        options.door = vellumtide::test::patientTrashSteps();
        model = std::make_unique<AppsModel>(&toasts, options);
    }

    static void await(const QFuture<void>& future)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    }
    void loadModel()
    {
        if (!model) makeModel();
        await(model->load());
    }

    QString lib(const QString& relative) const { return library + u'/' + relative; }
    void fill(const QString& path, qint64 bytes) const
    {
        ASSERT_FALSE(
            home.writeFile(QDir(home.path()).relativeFilePath(path), QByteArray(bytes, 'x')).isEmpty());
    }
    // A bundle in the root with a program of `bytes`.
    QString bundle(
        const QString& name, const QString& identifier, qint64 bytes, const QString& shortVersion = {}) const
    {
        QList<std::pair<QString, QString>> keys { { "CFBundleIdentifier", identifier },
            { "CFBundleName", name } };
        if (!shortVersion.isEmpty()) keys.append({ "CFBundleShortVersionString", shortVersion });
        const QString path = testsupport::writeInfoPlist(root + u'/' + name + ".app", keys);
        fill(path + "/Contents/MacOS/" + name.toLower(), bytes);
        return path;
    }
    // Editor (2.1) with a cache, preferences and a folder only named like it; Viewer, small and bare; and
    // the data of two removed apps, one of them under 1 MB.
    void writeFixture()
    {
        bundle("Editor", "org.example.editor", 400'000, "2.1");
        fill(lib("Caches/org.example.editor/cache.db"), 300'000);
        fill(lib("Preferences/org.example.editor.plist"), 1000);
        fill(lib("Application Support/Editor/state"), 2000);
        bundle("Viewer", "org.example.viewer", 50'000);
        fill(lib("Caches/com.gone.tool/blob"), 2'000'000);
        fill(lib("Preferences/com.gone.tool.plist"), 1000);
        fill(lib("Application Support/com.gone.tool/state"), 4000);
        fill(lib("Caches/com.old.thing/x"), 3000);
    }
    // A Flatpak deployed in its installation's folder, with a sandbox of `dataBytes` when that is not 0.
    QString flatpakApp(const QString& id, const QString& name, const QString& version,
        const QString& installation, qint64 bytes, qint64 dataBytes = 0)
    {
        if (dataBytes > 0) fill(home.filePath(".var/app/" + id + "/data/state"), dataBytes);
        return flatpak.deploy(id, name, version, installation,
            installation == "user" ? home.filePath(".local/share/flatpak") : systemFlatpaks, bytes);
    }
    // Notes (3.2, the user's) with its sandbox and Paint (the system's) as Flatpaks; the Editor AppImage with
    // a launcher, its settings, a cache and a folder only named like it; a bare Viewer AppImage; Studio
    // unpacked into ~/.local/opt with a launcher and a link in ~/.local/bin; and the sandbox and settings of
    // a removed Flatpak.
    void writeLinuxFixture()
    {
        flatpakApp("org.example.Notes", "Notes", "3.2", "user", 900'000, 2'500'000);
        flatpakApp("org.example.Paint", "Paint", "", "system", 4'000'000);
        const QString editor = home.filePath("Applications/Editor-2.1-x86_64.AppImage");
        fill(editor, 1'200'000);
        home.writeFile(".local/share/applications/org.example.Editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=\"" + editor.toUtf8() + "\" %U\n");
        fill(home.filePath(".config/org.example.Editor/settings.json"), 3000);
        fill(home.filePath(".cache/org.example.Editor/blob"), 400'000);
        fill(home.filePath(".local/share/Editor/recent"), 2000);
        fill(home.filePath("Applications/Viewer-1.0.AppImage"), 300'000);
        const QString studio = home.filePath(".local/opt/Studio");
        fill(studio + "/bin/studio", 1000);
        fill(studio + "/lib/core.so", 3'000'000);
        const QString link = home.makeSymlink(".local/bin/studio", studio + "/bin/studio");
        home.writeFile(".local/share/applications/studio.desktop",
            "[Desktop Entry]\nType=Application\nName=Studio\nExec=" + link.toUtf8() + "\n");
        fill(home.filePath(".var/app/org.gone.Game/data/save"), 1'500'000);
        fill(home.filePath(".config/org.gone.Game/settings"), 1000);
    }
    const vellumtide::InstalledApp& app(const QString& name) const
    {
        for (const vellumtide::InstalledApp& found : model->inventory().apps)
            if (found.name == name) return found;
        ADD_FAILURE() << "no app " << name.toStdString();
        static const vellumtide::InstalledApp none;
        return none;
    }
    QString toast() const { return toasts.current() ? toasts.current()->message : QString(); }
    // Asks to remove the bundle `name` while a program of its own runs.
    void beginRemovalWhileRunning(const QString& name)
    {
        const QString program = app(name).url + "/Contents/MacOS/sleep";
        ASSERT_TRUE(QFile::copy("/bin/sleep", program));
        QProcess running;
        running.start(program, { "30" });
        ASSERT_TRUE(running.waitForStarted());
        model->beginRemoval(app(name));
        running.kill();
        running.waitForFinished();
    }
    QStringList trashContents() const
    {
        return QDir(home.dataHome() + "/Trash/files")
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
    }
};

} // namespace mossgate::test
