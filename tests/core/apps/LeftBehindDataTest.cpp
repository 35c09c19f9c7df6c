/*
 * Checks which data folders the inventory offers as left by an app that is gone, and which it must
 * withhold because they look like the user's own work or something present still names them. A row
 * writes files through LeftBehindHome, a scan runs over that home, and the row's identifier is
 * looked up among the groups returned. PATH is shared by the whole process: the fixture changes it
 * while it lives and restores it when destroyed, so the scan has to run within that lifetime. The
 * table runs with the fake flatpak, the last test without it.
 */
#include "apps/AppInventory.h"

#include "FakeFlatpak.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vellumtide;

namespace {

// A home whose left-behind data a case arranges, with flatpak (a fake listing no app) or without it, and a
// folder of programs put before the PATH.
class LeftBehindHome {
public:
    // m_path is declared last and so is read after m_tools and m_flatpak are built; a change
    // either makes to PATH is part of the value kept here.
    explicit LeftBehindHome(bool withFlatpak)
        : m_flatpak(withFlatpak ? std::make_unique<test::FakeFlatpak>(m_tools) : nullptr)
        , m_path(qgetenv("PATH"))
    {
        // The fixture's folder goes first so that its programs are found first. The old value
        // stays behind it, as the repository row still has to find git.
        qputenv("PATH", QFile::encodeName(m_programs.path()) + ':' + m_path);
    }
    // The body runs before the members are destroyed, so PATH no longer names the m_programs
    // folder when that folder is deleted.
    ~LeftBehindHome() { qputenv("PATH", m_path); }
    LeftBehindHome(const LeftBehindHome&) = delete;
    LeftBehindHome& operator=(const LeftBehindHome&) = delete;

    void write(const QString& relative, const QByteArray& contents = "x") const
    {
        // A failed assertion leaves this function only: the test is marked as failed, but the row
        // goes on arranging its home.
        ASSERT_FALSE(home.writeFile(relative, contents).isEmpty()) << relative.toStdString();
    }
    void program(const QString& name) const
    {
        QFile file(m_programs.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        // A lookup on the PATH passes over a file without the execute bit, so the mode matters
        // more here than the contents.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The identifiers offered as left behind.
    QStringList offered() const
    {
        // These callbacks answer nothing, or false, to whatever they are asked. Together with the
        // two folders named below, which no row writes, they keep what is installed on the machine
        // running the test from coming in by these routes.
        AppInventory::Platform platform { [](const QString&) { return std::optional<QString>(); },
            [](const QString&) { return std::optional<QDateTime>(); }, [](const QString&) { return false; } };
        platform.systemFlatpaks = home.filePath("system/flatpak");
        QStringList identifiers;
        for (const OrphanedAppData& orphan :
            AppInventory::scan(home.path(), {}, { home.filePath("no-applications") }, platform).orphans)
            identifiers.append(orphan.bundleIdentifier);
        // Sorted so that a comparison with a whole list does not depend on the order of the scan.
        identifiers.sort();
        return identifiers;
    }

    test::TempHome home;

private:
    // Has to stand before m_flatpak, which is built from it: members are built in this order and
    // destroyed in reverse, so the tools outlive the fake.
    test::FakeTools m_tools;
    // Null when the home is made without flatpak.
    std::unique_ptr<test::FakeFlatpak> m_flatpak;
    QTemporaryDir m_programs;
    QByteArray m_path;
};

struct LeftBehindCase {
    const char* name;
    std::function<void(const LeftBehindHome&)> arrange;
    const char* identifier;
    bool offered;
};

class LeftBehindDataTest : public ::testing::TestWithParam<LeftBehindCase> { };

TEST_P(LeftBehindDataTest, OffersOnlyAnAppsDataThatNothingInstalledNames)
{
    const LeftBehindHome leftBehind(true);
    GetParam().arrange(leftBehind);
    // Looks for the row's identifier alone; other groups the scan may offer do not fail the row.
    EXPECT_EQ(leftBehind.offered().contains(GetParam().identifier), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftBehindDataTest,
    ::testing::Values(LeftBehindCase { "a removed app's settings",
                          [](const LeftBehindHome& home) { home.write(".config/com.gone.tool/settings"); },
                          "com.gone.tool", true },
        LeftBehindCase { "a removed Flatpak's sandbox",
            [](const LeftBehindHome& home) { home.write(".var/app/org.gone.Game/data/save"); },
            "org.gone.Game", true },
        LeftBehindCase { "a git repository of the user's notes",
            [](const LeftBehindHome& home) {
                // The row runs git init and commits nothing, so a repository without history has
                // to be enough to withhold the folder.
                home.write(".local/share/com.example.mynotes/todo.md");
                ASSERT_EQ(QProcess::execute("git",
                              { "init", "-q", home.home.filePath(".local/share/com.example.mynotes") }),
                    0);
            },
            "com.example.mynotes", false },
        LeftBehindCase { "a project one folder down",
            [](const LeftBehindHome& home) { home.write(".config/io.gone.builder/site/package.json", "{}"); },
            "io.gone.builder", false },
        LeftBehindCase { "a backup named with dots",
            [](const LeftBehindHome& home) { home.write(".config/db.backup.2024/dump.sql"); },
            "db.backup.2024", false },
        LeftBehindCase { "old stuff named with dots",
            [](const LeftBehindHome& home) { home.write(".local/share/my.old.stuff/x"); }, "my.old.stuff",
            false },
        LeftBehindCase { "the data of an app the user builds",
            [](const LeftBehindHome& home) {
                // The identifier in this project file equals the name of the data folder written
                // next, and nothing else in the row links the two.
                home.write("Code/myapp/src-tauri/tauri.conf.json", R"({"identifier": "com.acme.myapp"})");
                home.write(".local/share/com.acme.myapp/state.json");
            },
            "com.acme.myapp", false },
        LeftBehindCase { "the data of an app built with an older Tauri",
            [](const LeftBehindHome& home) {
                // Here the identifier lies under tauri and then bundle, not at the top level as in
                // the row above, and the project lies in work instead of Code. It has to be found
                // all the same.
                home.write("work/old/src-tauri/tauri.conf.json",
                    R"({"tauri": {"bundle": {"identifier": "io.acme.Old"}}})");
                home.write(".config/io.acme.Old/settings");
            },
            "io.acme.Old", false },
        LeftBehindCase { "a command-line tool's login",
            [](const LeftBehindHome& home) { home.write(".local/share/com.vercel.cli/auth.json"); },
            "com.vercel.cli", false },
        LeftBehindCase { "a program on the PATH",
            [](const LeftBehindHome& home) {
                // Only the last part of io.acme.acmesync equals the program's name, and that has
                // to be enough to withhold the folder.
                home.program("acmesync");
                home.write(".config/io.acme.acmesync/token");
            },
            "io.acme.acmesync", false },
        LeftBehindCase { "GNOME's data",
            [](const LeftBehindHome& home) { home.write(".local/share/org.gnome.Boxes/x"); },
            "org.gnome.Boxes", false },
        LeftBehindCase { "freedesktop's data",
            [](const LeftBehindHome& home) { home.write(".cache/org.freedesktop.problems.applet/x"); },
            "org.freedesktop.problems.applet", false },
        LeftBehindCase { "KDE's data",
            [](const LeftBehindHome& home) { home.write(".config/org.kde.kdeconnect/x"); },
            "org.kde.kdeconnect", false },
        LeftBehindCase { "an app whose launcher carries its vendor's suffix",
            [](const LeftBehindHome& home) {
                // The file name is the data folder's name followed by a further part that starts
                // with an underscore, so comparing the two names whole would miss the match and
                // offer an installed app's settings.
                home.write(".local/share/applications/org.telegram.desktop._8b2f06c2e1d5f0a6.desktop",
                    "[Desktop Entry]\nType=Application\nName=Telegram\n"
                    "Exec=/opt/telegram/Telegram -- %u\nIcon=telegram\n");
                home.write(".config/org.telegram.desktop/settings");
            },
            "org.telegram.desktop", false },
        LeftBehindCase { "a removed Flatpak's sandbox whose id holds an underscore",
            [](const LeftBehindHome& home) { home.write(".var/app/io.github.the_author.Tool/config/x"); },
            "io.github.the_author.Tool", true },
        LeftBehindCase { "a removed Flatpak's sandbox under any domain",
            [](const LeftBehindHome& home) {
                // In .var/app an id is offered under a domain such as md too. The place alone does
                // not suffice, though: the last row puts a folder named backup there, without
                // dots, and expects no offer.
                home.write(".var/app/md.obsidian.Obsidian/config/obsidian.json");
            },
            "md.obsidian.Obsidian", true },
        LeftBehindCase { "a backup named after a short domain word",
            [](const LeftBehindHome& home) { home.write(".config/me.backup.2024/x"); }, "me.backup.2024",
            false },
        LeftBehindCase { "tax papers named with dots",
            [](const LeftBehindHome& home) { home.write(".config/de.steuer.2024/x"); }, "de.steuer.2024",
            false },
        LeftBehindCase { "old settings named with dots",
            [](const LeftBehindHome& home) { home.write(".local/share/app.settings.old/x"); },
            "app.settings.old", false },
        LeftBehindCase { "minutes named with dots",
            [](const LeftBehindHome& home) { home.write(".local/share/co.op.minutes/x"); }, "co.op.minutes",
            false },
        LeftBehindCase { "a sandbox folder that is no app id",
            [](const LeftBehindHome& home) { home.write(".var/app/backup/x"); }, "backup", false }),
    [](const ::testing::TestParamInfo<LeftBehindCase>& info) { return test::caseName(info.param.name); });

TEST(LeftBehindSandboxTest, WithoutFlatpakNoSandboxIsOffered)
{
    const LeftBehindHome leftBehind(false);
    // The table expects this same sandbox to be offered when flatpak is there, so its absence is
    // what changes the answer.
    leftBehind.write(".var/app/org.gone.Game/data/save");
    // Shows that the scan still offers ordinary data. The whole list is compared, so the sandbox
    // under any identifier would fail the test.
    leftBehind.write(".config/com.gone.tool/settings");
    EXPECT_EQ(leftBehind.offered(), QStringList { "com.gone.tool" });
}

} // namespace
