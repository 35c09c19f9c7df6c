/*
 * Checks how git configuration is screened for settings that would make git start a program. Three
 * static functions of RepositoryCommands are tested from the smallest piece up: runsCommand judges
 * one key and value, isConfiguration judges a relative path by its text, and firstIn reads listed
 * files under a project folder and returns a sentence about the first finding, or nullopt. The
 * first two tests need no files; the last one writes real configuration files into a temporary
 * home.
 */
#include "archive/RepositoryCommands.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

struct ConfigKeyCase {
    const char* key;
    const char* value;
    // Expected verdict, which can hang on the value as well as the key: alias.st is true with
    // "!touch /tmp/x" but false with "status -s".
    bool runs;
};

class ConfigKeyTest : public testing::TestWithParam<ConfigKeyCase> { };

} // namespace

TEST_P(ConfigKeyTest, TellsWhatMakesGitRunAProgram)
{
    EXPECT_EQ(RepositoryCommands::runsCommand(GetParam().key, GetParam().value), GetParam().runs);
}

// The last part of a key matters too: filter.lfs.smudge counts, filter.lfs.required does not.
// include.path counts although it names a file, since git reads further settings from there.
INSTANTIATE_TEST_SUITE_P(Keys, ConfigKeyTest,
    testing::Values(ConfigKeyCase { "core.fsmonitor", "touch /tmp/x", true },
        ConfigKeyCase { "core.hookspath", "/tmp/hooks", true },
        ConfigKeyCase { "core.sshcommand", "x", true }, ConfigKeyCase { "core.editor", "vim", true },
        ConfigKeyCase { "core.pager", "less", true }, ConfigKeyCase { "core.askpass", "x", true },
        ConfigKeyCase { "diff.external", "x", true },
        ConfigKeyCase { "diff.Pdf Files.textconv", "pdftotext", true },
        ConfigKeyCase { "filter.lfs.smudge", "git-lfs smudge", true },
        ConfigKeyCase { "filter.lfs.process", "git-lfs filter-process", true },
        ConfigKeyCase { "credential.helper", "store", true },
        ConfigKeyCase { "credential.https://example.com.helper", "x", true },
        ConfigKeyCase { "include.path", "../elsewhere", true },
        ConfigKeyCase { "includeif.gitdir:~/.path", "x", true }, ConfigKeyCase { "pager.status", "x", true },
        ConfigKeyCase { "alias.st", "!touch /tmp/x", true }, ConfigKeyCase { "alias.st", "status -s", false },
        ConfigKeyCase { "submodule.lib.update", "!sh x", true },
        ConfigKeyCase { "submodule.lib.update", "rebase", false },
        ConfigKeyCase { "core.filemode", "true", false }, ConfigKeyCase { "core.bare", "false", false },
        ConfigKeyCase { "remote.origin.url", "git@example.com:x.git", false },
        ConfigKeyCase { "filter.lfs.required", "true", false },
        ConfigKeyCase { "branch.main.merge", "refs/heads/main", false }),
    [](const auto& info) {
        // Test names must be unique within a suite, and alias.st and submodule.lib.update each
        // occur twice, so the value joins the key.
        return vellumtide::test::caseName(QString(info.param.key) + " " + info.param.value);
    });

TEST(RepositoryConfigurationTest, IsEveryFileGitReadsAsARepositorysConfiguration)
{
    for (const char* path : { ".git/config", "vendor/lib/.git/config", ".git/config.worktree",
             ".git/worktrees/feature/config.worktree", ".git/modules/libs/json/config" })
        EXPECT_TRUE(RepositoryCommands::isConfiguration(path)) << path;
    // Near misses: no .git folder above the file, a folder in between, or a dot missing or
    // misplaced.
    for (const char* path : { "config", "src/config", ".git/hooks/config", ".gitconfig", "git/config" })
        EXPECT_FALSE(RepositoryCommands::isConfiguration(path)) << path;
}

// git reads the files, in whatever spelling they hold: a key on its section's line, a section in
// capitals, a subsection; a file git refuses is named too.
TEST(RepositoryConfigurationTest, NamesTheFirstSettingThatRunsAProgramAsGitReadsIt)
{
    vellumtide::test::TempHome home;
    const QString project = home.filePath("project");
    ASSERT_TRUE(QDir().mkpath(project + "/.git") && QDir().mkpath(project + "/vendor/.git"));
    // Opening with WriteOnly empties an existing file, so a second call for the same path replaces
    // its text. Parent folders must exist already.
    const auto write = [&](const QString& path, const QByteArray& text) {
        QFile file(project + "/" + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    };
    write(".git/config",
        "[core]\n\trepositoryformatversion = 0\n\tfilemode = true\n[remote \"origin\"]\n"
        "\turl = git@example.com:x.git\n");
    write("vendor/.git/config", "[CORE] FSMonitor = \"touch /tmp/planted\"\n");

    // The vendor file is already on disk with its planted setting, yet the result is empty because
    // that path is not in the list.
    EXPECT_EQ(RepositoryCommands::firstIn(project, { ".git/config" }), std::nullopt);
    EXPECT_EQ(RepositoryCommands::firstIn(project, { ".git/config", "vendor/.git/config" }),
        "vendor/.git/config sets core.fsmonitor, which makes git run a program (touch /tmp/planted)");

    // A section header without its closing bracket is a syntax error to git.
    write("vendor/.git/config", "[core\n");
    const std::optional<QString> refused = RepositoryCommands::firstIn(project, { "vendor/.git/config" });
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith("git cannot read vendor/.git/config (")) << refused->toStdString();
}
