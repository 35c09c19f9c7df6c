/*
 * Fills a trial home with data that is named like an app identifier but has an owner, removes
 * whatever is listed as left behind, and holds the result against a digest taken beforehand. A
 * table row supplies the build step and the paths that must survive. The test body adds one folder
 * without an owner, so an empty list would fail too.
 */
#include "HomeAppTrial.h"

#include "support/TestNames.h"

#include <functional>

using namespace vellumtide;

namespace {

struct OrphanNeighbourCase {
    const char* name;
    std::function<void(test::HomeAppTrial&)> build;
    QStringList kept; // relative to the home: none may leave
    QStringList groups; // the identifiers listed as left behind
};

} // namespace

class LeftBehindNeighboursTest : public ::testing::TestWithParam<OrphanNeighbourCase> { };

// Data named like an app's identifier is offered as left behind only when it is nobody's: removing every
// group listed leaves the user's and the installed apps' files, and the Trash gives the home back.
TEST_P(LeftBehindNeighboursTest, RemovingEveryGroupListedLeavesOthersFilesAndTheTrashGivesTheHomeBack)
{
    test::HomeAppTrial trial;
    GetParam().build(trial);
    // What is certainly left behind, so that the removal has something to take.
    trial.file(".local/share/com.example.Gone/state.db", QByteArray(2000, 'g'));
    // Taken after the last file is written and before the removal: it is the state the home must
    // come back to, the folder without an owner included.
    const QMap<QString, QByteArray> before = trial.digest();

    EXPECT_EQ(trial.removeEveryLeftBehindGroup(), GetParam().groups + QStringList { "com.example.Gone" });

    // Fixed rather than taken from the row, which fits the rows below because their groups are
    // empty. A row with groups of its own would need this line to change too.
    EXPECT_EQ(trial.trashed(), QStringList { ".local/share/com.example.Gone" });
    trial.expectKeptAndHomeBack(GetParam().kept, before);
}

INSTANTIATE_TEST_SUITE_P(Homes, LeftBehindNeighboursTest,
    ::testing::Values(OrphanNeighbourCase { "data that is a link to the user's Documents",
                          [](test::HomeAppTrial& trial) {
                              trial.file("Documents/thesis.tex", "\\documentclass{article}\n");
                              // Both ends are listed as kept: the link itself, and the thesis
                              // behind it, which a removal that followed the link would take.
                              trial.link(".config/com.example.Notes", trial.path("Documents"));
                          },
                          { ".config/com.example.Notes", "Documents/thesis.tex" }, {} },
        OrphanNeighbourCase { "data that is a repository",
            [](test::HomeAppTrial& trial) { trial.repository(".config/com.example.Dotfiles"); },
            { ".config/com.example.Dotfiles/.git/HEAD" }, {} },
        OrphanNeighbourCase { "data holding a repository one folder down",
            [](test::HomeAppTrial& trial) { trial.repository(".local/share/com.example.Notes/vault"); },
            { ".local/share/com.example.Notes/vault/.git/HEAD" }, {} },
        OrphanNeighbourCase { "data holding a project one folder down",
            [](test::HomeAppTrial& trial) {
                trial.file(".local/share/com.example.Studio/site/package.json", "{}\n");
            },
            { ".local/share/com.example.Studio/site/package.json" }, {} },
        OrphanNeighbourCase { "a Flatpak's data under its id in another case",
            [](test::HomeAppTrial& trial) {
                trial.flatpak.deploy(
                    "org.other.Viewer", "Viewer", "1.0", "user", trial.path(".local/share/flatpak"), 3000);
                trial.file(".var/app/org.other.Viewer/config/viewer.conf");
                // Differs from the deployed id org.other.Viewer in letter case alone, so an exact
                // comparison of names would find no owner.
                trial.file(".config/org.Other.viewer/viewer.conf");
            },
            { ".var/app/org.other.Viewer/config/viewer.conf", ".config/org.Other.viewer/viewer.conf" }, {} },
        OrphanNeighbourCase { "a launcher's id with a vendor's suffix",
            [](test::HomeAppTrial& trial) {
                // The folder below lacks the last part of this id, so a search for a launcher
                // named exactly org.example.Chat finds nothing.
                trial.launcher("org.example.Chat._8b2f06c2e1d5f0a6", "Chat", "/usr/bin/true");
                trial.file(".local/share/org.example.Chat/key");
            },
            { ".local/share/org.example.Chat/key" }, {} },
        OrphanNeighbourCase { "a home app's data under the reverse-DNS id of its program's name",
            [](test::HomeAppTrial& trial) {
                trial.program("opt/quillnote/quillnote");
                // This id has no dots; the last part of com.example.quillnote is what ties the
                // folder to the program.
                trial.launcher("quillnote", "Quillnote", '"' + trial.path("opt/quillnote/quillnote") + '"');
                trial.file(".config/com.example.quillnote/settings.json");
            },
            { ".config/com.example.quillnote/settings.json" }, {} }),
    [](const auto& info) { return test::caseName(info.param.name); });
