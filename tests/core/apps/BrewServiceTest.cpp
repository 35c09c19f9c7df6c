/*
 * Tests how brew commands are put together and how brew's answers are read. One part checks pure
 * functions: arguments, time limits, environment, failure texts and JSON parsing. The other runs a
 * fake brew that records its arguments and environment, which shows what really reaches the
 * program, or that nothing did.
 */
#include "apps/BrewService.h"

#include "FakeBrew.h"
#include "apps/BrewError.h"
#include "support/TestNames.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace vellumtide;
using Command = BrewService::Command;
using ItemKind = BrewOutdatedItem::Kind;

namespace {

const BrewOutdatedItem caskItem { ItemKind::cask, "firefox", "125.0.1", "126.0", false };
// The last field says whether the item is pinned; the parser tests compare against these two
// records.
const BrewOutdatedItem formulaItem { ItemKind::formula, "python@3.12", "3.12.2", "3.12.3", true };

QStringList strings(const QJsonValue& array)
{
    QStringList list;
    for (const QJsonValue& value : array.toArray())
        list.append(value.toString());
    return list;
}

} // namespace

struct CommandCase {
    const char* name;
    Command command;
    QStringList arguments;
    // The line shown to a person, which leaves out the "--" that the real argument list puts
    // before a name.
    QString terminal;
    double limit;
    bool collects;
};

class BrewCommandTest : public ::testing::TestWithParam<CommandCase> { };

TEST_P(BrewCommandTest, ArgumentsTerminalLineLimitAndCollection)
{
    const CommandCase& c = GetParam();
    EXPECT_EQ(BrewService::arguments(c.command), c.arguments);
    EXPECT_EQ(BrewService::terminalCommand(c.command), c.terminal);
    EXPECT_EQ(BrewService::timeLimit(c.command), c.limit);
    EXPECT_EQ(BrewService::collectsOutput(c.command), c.collects);
}

// Only the two commands that return JSON collect their output, and they have the shortest limit,
// 120. Commands that install or remove get 3600. Upgrading a formula passes no kind option, unlike
// a cask.
INSTANTIATE_TEST_SUITE_P(Commands, BrewCommandTest,
    ::testing::Values(CommandCase { "update", Command::update(), { "update" }, "brew update", 600, false },
        CommandCase { "outdated", Command::outdated(), { "outdated", "--json=v2" }, "brew outdated --json=v2",
            120, true },
        CommandCase { "info", Command::info(), { "info", "--json=v2", "--installed", "--cask" },
            "brew info --json=v2 --installed --cask", 120, true },
        CommandCase { "uninstall", Command::uninstall("firefox"), { "uninstall", "--cask", "--", "firefox" },
            "brew uninstall --cask firefox", 3600, false },
        CommandCase { "cask upgrade", Command::upgrade(caskItem), { "upgrade", "--cask", "--", "firefox" },
            "brew upgrade --cask firefox", 3600, false },
        CommandCase { "formula upgrade", Command::upgrade(formulaItem), { "upgrade", "--", "python@3.12" },
            "brew upgrade python@3.12", 3600, false }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(BrewServiceTest, EnvironmentStartsPathAtBrewAndAllowsAutoUpdateOnlyForUpdate)
{
    const QHash<QString, QString> base { { "PATH", "/somewhere" }, { "SUDO_ASKPASS", "/bin/askpass" },
        { "HOMEBREW_NO_AUTO_UPDATE", "1" }, { "LANG", "C.UTF-8" } };
    const auto update = BrewService::environment("/usr/local/bin/brew", Command::update(), base);
    // PATH is replaced, not extended: brew's own folder comes first, then fixed system folders,
    // and the inherited "/somewhere" is gone.
    EXPECT_EQ(update.value("PATH"), "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    EXPECT_FALSE(update.contains("SUDO_ASKPASS"));
    // The inherited value is taken out for update, where it has no place, while other commands
    // such as info set it to "1". Unrelated variables such as LANG pass through.
    EXPECT_FALSE(update.contains("HOMEBREW_NO_AUTO_UPDATE"));
    EXPECT_EQ(update.value("LANG"), "C.UTF-8");
    for (const char* name : { "HOMEBREW_NO_ENV_HINTS", "HOMEBREW_NO_COLOR", "NONINTERACTIVE" })
        EXPECT_EQ(update.value(name), "1") << name;
    EXPECT_EQ(BrewService::environment("/opt/homebrew/bin/brew", Command::info(), {})
                  .value("HOMEBREW_NO_AUTO_UPDATE"),
        "1");
}

TEST(BrewServiceTest, PasswordMarkersAndFailureText)
{
    // The markers are found anywhere in the text and in either case, so "SUDO: x" counts, while
    // "pass word" with a space does not.
    for (const char* text : { "SUDO: x", "Password:", "sorry, A password is required", "no askpass program",
             "sudo: a terminal is required to read the password" })
        EXPECT_TRUE(BrewService::needsPassword(text)) << text;
    EXPECT_FALSE(BrewService::needsPassword("pass word"));
    // Each line is trimmed, empty ones are dropped, and U+2028 counts as a line break. The exit
    // code appears only when no text is left, as in the next check.
    EXPECT_EQ(BrewService::failureText("  one \r\n\n two\u2028three ", 1), "one\ntwo\nthree");
    EXPECT_EQ(BrewService::failureText(" \n\t", 2), "brew exited with 2");
}

TEST(BrewServiceTest, ParsesOutdatedFormulaeThenCasks)
{
    const QByteArray json = R"({"formulae":[{"name":"git","installed_versions":["2.43.0","2.44.0"],
        "current_version":"2.45.1"},{"name":"zlib","installed_versions":[],"current_version":"1.3","pinned":true}],
        "casks":[{"name":"firefox","installed_versions":["125.0.1"],"current_version":"126.0","pinned":true}]})";
    // Of several installed versions the last is taken, so git shows 2.44.0; an empty list gives an
    // empty version. A missing "pinned" means false. The cask is marked pinned in the JSON, yet
    // caskItem expects false: the mark is read for formulae only.
    const QList<BrewOutdatedItem> expected { { ItemKind::formula, "git", "2.44.0", "2.45.1", false },
        { ItemKind::formula, "zlib", "", "1.3", true }, caskItem };
    EXPECT_EQ(BrewService::parseOutdated(json), expected);
    EXPECT_TRUE(BrewService::parseOutdated("{}").isEmpty());
    EXPECT_EQ(caskItem.id(), "cask:firefox");
    // A missing section is fine, but one entry with a missing or wrongly typed field rejects the
    // whole answer.
    for (const QByteArray& bad : { QByteArray(R"({"formulae":[{"name":"git","installed_versions":[]}]})"),
             QByteArray(R"({"casks":[{"name":1,"installed_versions":[],"current_version":"1"}]})"),
             QByteArray("not json") })
        EXPECT_THROW(BrewService::parseOutdated(bad), Error) << bad.toStdString();
}

TEST(BrewServiceTest, ParsesInstalledCasksByApplicationFileName)
{
    const QByteArray json = R"({"casks":[
        {"token":"suite","artifacts":[{"app":["/opt/Suite/Suite.app",{"target":"Suite Renamed.APP"},{}]},
            {"binary":["suite"]},{"app":null}]},
        {"token":"later","artifacts":[{"app":["Suite.app","readme.txt"]}]},
        {"token":"bare"}]})";
    // A path is cut down to its file name, and an object counts by its "target". Suite.app is
    // claimed by both casks and the later one wins. The empty object, the null, the binary and
    // readme.txt add nothing.
    const QHash<QString, QString> expected { { "Suite.app", "later" }, { "Suite Renamed.APP", "suite" } };
    EXPECT_EQ(BrewService::parseInstalledCasks(json), expected);
    EXPECT_THROW(
        BrewService::parseInstalledCasks(R"({"casks":[{"token":"x","artifacts":[{"app":[7]}]}]})"), Error);
    EXPECT_THROW(BrewService::parseInstalledCasks(R"({"casks":[{"artifacts":[]}]})"), Error);
}

class BrewServiceRunTest : public ::testing::Test {
protected:
    test::FakeBrew brew;
};

TEST_F(BrewServiceRunTest, RunsTheFakeWithNamesAfterDoubleDashAndTheServiceEnvironment)
{
    // Set in the test's own process to prove that the variable is withheld from brew, then removed
    // so that later tests do not inherit it.
    qputenv("SUDO_ASKPASS", "/bin/askpass");
    QStringList lines;
    BrewService::upgrade(caskItem, [&](const QString& line) { lines.append(line); });
    qunsetenv("SUDO_ASKPASS");
    EXPECT_EQ(lines, QStringList({ "Already up-to-date." }));
    // value(0) yields an empty record if brew never ran, so the checks below fail without
    // crashing.
    const QJsonObject record = brew.log().value(0);
    EXPECT_EQ(strings(record.value("argv")), QStringList({ "upgrade", "--cask", "--", "firefox" }));
    const QJsonObject environment = record.value("env").toObject();
    EXPECT_FALSE(environment.contains("SUDO_ASKPASS"));
    EXPECT_TRUE(environment.value("PATH").toString().startsWith(QFileInfo(brew.path()).path() + ":/usr/bin"));
    EXPECT_EQ(environment.value("HOMEBREW_NO_AUTO_UPDATE").toString(), "1");
}

TEST_F(BrewServiceRunTest, ReadsOutdatedAndInstalledCasksFromBrew)
{
    const QList<BrewOutdatedItem> expected { { ItemKind::formula, "git", "2.44.0", "2.45.1", false },
        formulaItem, caskItem };
    EXPECT_EQ(BrewService::outdated(), expected);
    const QHash<QString, QString> casks { { "Firefox.app", "firefox" },
        { "Visual Studio Code.app", "visual-studio-code" } };
    EXPECT_EQ(BrewService::installedCasks(), casks);
    brew.set("FAKE_BREW_SCENARIO", "password");
    // If brew fails, the list of casks is simply empty and no error is thrown, so a caller cannot
    // tell this from having no casks.
    EXPECT_TRUE(BrewService::installedCasks().isEmpty());
}

class BrewNameTest : public BrewServiceRunTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(BrewNameTest, NameBrewCouldMisreadIsRefusedWithoutRunningBrew)
{
    // Caught by hand because the kind of the error matters, not just that one is thrown. The empty
    // log then shows that the name was refused before a process started.
    try {
        BrewService::run(Command::uninstall(GetParam()), [](const QString&) {});
        FAIL() << "ran";
    } catch (const BrewError& error) {
        EXPECT_EQ(error.kind(), BrewError::Kind::failed);
    }
    EXPECT_TRUE(brew.log().isEmpty());
}

// Names that start with a dash or a dot, are empty, or contain a space or a semicolon.
INSTANTIATE_TEST_SUITE_P(Names, BrewNameTest,
    ::testing::Values("--force", "", "a b", "-x", "tok;rm", ".hidden"),
    [](const auto& info) { return test::caseName(info.param); });

TEST(BrewServiceMissingTest, WithoutBrewEveryCommandSaysSoAndNoCasksAreKnown)
{
    // Uses no fake, since that would provide a brew, so it can run only where none is installed.
    if (BrewService::brewExecutable()) GTEST_SKIP() << "brew is installed on this machine";
    try {
        BrewService::update([](const QString&) {});
        FAIL() << "ran";
    } catch (const BrewError& error) {
        EXPECT_EQ(error, BrewError::notInstalled());
        EXPECT_EQ(error.message(), "Homebrew is not installed.");
    }
    EXPECT_TRUE(BrewService::installedCasks().isEmpty());
}
