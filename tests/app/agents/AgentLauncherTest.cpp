/*
 * Checks where AgentLauncher sends a request: to a link opened by a desktop app, to a script
 * started in a terminal, to an editor, or back to the caller as a command to run by hand.
 * Temporary homes, desktop entries and fake tools decide what the launcher finds. Most tests use a
 * terminal that ignores its script, so the script can be read from the launcher folder; the
 * AgentLauncherInTerminal tests let it run and read what the tools logged. The last table tests
 * the choice of shell on its own.
 */
#include "agents/AgentLauncher.h"
#include "agents/LauncherScript.h"

#include "support/ApplicationFixtures.h"
#include "support/FakeTools.h"
#include "support/RecordingOpener.h"
#include "support/RefusedFacility.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace mossgate;
using mossgate::test::RecordingOpener;
using vellumtide::AgentKind;
using vellumtide::AgentSession;
using vellumtide::AgentWorkspace;
using vellumtide::test::FakeTools;
using vellumtide::test::TempHome;

namespace {

// A file that can't be opened reads as empty text, so a missing script or log shows up as a failed
// comparison.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The mask keeps the set-id and sticky bits as well as the permissions, so an unexpected one
// breaks the comparison with 0700. A path that can't be examined gives 0, which never equals 0700.
mode_t mode(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A home with its own desktop entries and launcher folder, and a tools folder without a terminal
// unless a test installs the fake one.
class AgentLauncherTest : public testing::Test {
protected:
    // A terminal that takes the script and never runs it, so that what was written stays to be read.
    AgentLauncherTest() { tools.add("x-terminal-emulator", "exit 0\n"); }

    // Built anew on each call, so it gets the application roots and environment as the test has
    // set them up by then.
    AgentLauncher launcher() const
    {
        return AgentLauncher(
            opener, vellumtide::ApplicationLookup::standardRoots(), QProcessEnvironment::systemEnvironment());
    }

    // For "codex" this writes codex-app.desktop with the line MimeType=x-scheme-handler/codex;,
    // which makes the scheme count as handled.
    void installHandler(const QString& scheme) const
    {
        testsupport::writeDesktopEntry(home.dataHome() + "/applications", scheme + "-app.desktop",
            testsupport::applicationEntry("/usr/bin/true %u") + "MimeType=x-scheme-handler/" + scheme.toUtf8()
                + ";\n");
    }

    QString launcherFolder() const { return home.runtimeDir() + "/MossgateLaunchers"; }

    // The scripts left in the launcher folder, which stay there when the terminal doesn't run them.
    QStringList leftScripts() const
    {
        // A folder that doesn't exist lists as empty, so "no script" covers "no folder" too.
        QStringList texts;
        for (const QString& name : QDir(launcherFolder()).entryList(QDir::Files))
            texts.append(readAll(launcherFolder() + '/' + name));
        return texts;
    }

    TempHome home;
    FakeTools tools;
    // Mutable because launcher() is const and still has to hand over an opener that records calls.
    mutable RecordingOpener opener;
};

// What one request led to: the links opened, else the last line of each script written.
struct RouteCase {
    const char* name;
    // Installed before the request; an empty list stands for a machine without the desktop apps.
    QStringList handledSchemes;
    std::function<void(const AgentLauncher&)> request;
    QStringList links;
    QStringList commands;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base next to the fixture's.
class AgentLauncherRoutes : public AgentLauncherTest, public testing::WithParamInterface<RouteCase> { };

// Doesn't have to exist, since the terminal in these cases never runs the script that enters it.
const QString kFolder = "/work/app";

// The desktop app can continue a session only through desktopID; with nullopt the terminal is used
// even if the app is installed.
AgentSession claudeSession(const QString& id, std::optional<QString> desktopID)
{
    return { AgentKind::claudeCode, id, desktopID, std::nullopt, kFolder, std::nullopt };
}

// Has no separate desktop id: the same id goes into the link and into the terminal command.
AgentSession codexSession(const QString& id)
{
    return { AgentKind::codex, id, std::nullopt, std::nullopt, kFolder, std::nullopt };
}

TEST_P(AgentLauncherRoutes, OpensTheLinkOrWritesTheTerminalScript)
{
    const RouteCase& c = GetParam();
    for (const QString& scheme : c.handledSchemes)
        installHandler(scheme);

    // Comes after the handlers are installed, so the launcher sees them.
    c.request(launcher());

    QStringList links;
    for (const QString& call : opener.calls)
        links.append(call.mid(QStringLiteral("url ").size()));
    // Links and commands are both compared in every case, so a request that takes one road must
    // leave nothing on the other.
    EXPECT_EQ(links, c.links);
    QStringList commands;
    // The first three lines of a script name the shell, delete the script and enter the folder.
    // Taking section 3 onwards leaves the command, such as "codex 'ship it'".
    for (const QString& script : leftScripts())
        commands.append(script.section('\n', 3));
    EXPECT_EQ(commands, c.commands);
}

// The slash and 199 letters make exactly 200 characters, the longest folder that still goes into a
// link; one more sends the request to the terminal.
const QString kFolder200 = "/" + QString(199, 'a');
// 200 characters as the user sees them, 399 code points: each 'e' carries a combining accent.
const QString kAccented200 = "/" + QString("e\u0301").repeated(199);

// Values in links are percent-encoded, so "local_9f?x=1&y" arrives as "local_9f%3Fx%3D1%26y" and
// can't add query parts of its own. The ids "-rf", "../x?y#z" and "a'b" lead to neither a link nor
// a script. A prompt of nullopt is left out, while an empty one is passed on, as "&prompt=" or as
// ''.
INSTANTIATE_TEST_SUITE_P(Table, AgentLauncherRoutes,
    testing::Values(
        RouteCase { "Claude session known to the desktop app continues there", { "claude" },
            [](const AgentLauncher& l) { l.resume(claudeSession("s1", "local_9f?x=1&y"), kFolder); },
            { "claude://code/continue?session=local_9f%3Fx%3D1%26y" }, {} },
        RouteCase { "Claude session without the desktop app resumes in the terminal", {},
            [](const AgentLauncher& l) { l.resume(claudeSession("s1", "local_9f"), kFolder); }, {},
            { "claude --resume 's1'" } },
        RouteCase { "Claude session unknown to the desktop app resumes in the terminal", { "claude" },
            [](const AgentLauncher& l) { l.resume(claudeSession("5c1b-a_2", std::nullopt), kFolder); }, {},
            { "claude --resume '5c1b-a_2'" } },
        RouteCase { "Claude id that reads as an option is not resumed", {},
            [](const AgentLauncher& l) { l.resume(claudeSession("-rf", std::nullopt), kFolder); }, {}, {} },
        RouteCase { "Codex thread opens in the desktop app", { "codex" },
            [](const AgentLauncher& l) { l.resume(codexSession("019a-77_b"), kFolder); },
            { "codex://threads/019a-77_b" }, {} },
        RouteCase { "Codex thread without the desktop app resumes in the terminal", {},
            [](const AgentLauncher& l) { l.resume(codexSession("019a"), kFolder); }, {},
            { "codex resume '019a'" } },
        RouteCase { "Codex id with a path or query is not resumed", { "codex" },
            [](const AgentLauncher& l) { l.resume(codexSession("../x?y#z"), kFolder); }, {}, {} },
        RouteCase { "Codex id with a quote is not resumed in the terminal", {},
            [](const AgentLauncher& l) { l.resume(codexSession("a'b"), kFolder); }, {}, {} },
        RouteCase { "new Claude session lists folder before prompt", { "claude" },
            [](const AgentLauncher& l) {
                // The slash, space, quote and ampersand must all be encoded: a bare & would end
                // the prompt at "it's " and start another query item.
                l.newSession(AgentKind::claudeCode, "/work/my app", "it's & more");
            },
            { "claude://code/new?folder=%2Fwork%2Fmy%20app&prompt=it%27s%20%26%20more" }, {} },
        RouteCase { "new Claude session without prompt carries only the folder", { "claude" },
            [](const AgentLauncher& l) { l.newSession(AgentKind::claudeCode, kFolder, std::nullopt); },
            { "claude://code/new?folder=%2Fwork%2Fapp" }, {} },
        RouteCase { "an empty prompt is still a prompt in the link", { "claude" },
            [](const AgentLauncher& l) { l.newSession(AgentKind::claudeCode, kFolder, QString()); },
            { "claude://code/new?folder=%2Fwork%2Fapp&prompt=" }, {} },
        RouteCase { "an empty prompt is still a prompt in the terminal", {},
            [](const AgentLauncher& l) { l.newSession(AgentKind::claudeCode, kFolder, QString()); }, {},
            { "claude ''" } },
        RouteCase { "a folder of 200 characters fits the link", { "claude" },
            [](const AgentLauncher& l) { l.newSession(AgentKind::claudeCode, kFolder200, std::nullopt); },
            { "claude://code/new?folder=%2F" + QString(199, 'a') }, {} },
        RouteCase { "a folder of 201 characters goes to the terminal", { "claude" },
            [](const AgentLauncher& l) { l.newSession(AgentKind::claudeCode, kFolder200 + "b", "go"); }, {},
            { "claude 'go'" } },
        RouteCase { "accents count as the characters the user sees", { "claude" },
            [](const AgentLauncher& l) { l.newSession(AgentKind::claudeCode, kAccented200, std::nullopt); },
            { "claude://code/new?folder=%2F" + QString("e%CC%81").repeated(199) }, {} },
        RouteCase { "new Codex session always runs in the terminal", { "codex", "claude" },
            [](const AgentLauncher& l) { l.newSession(AgentKind::codex, kFolder, "ship it"); }, {},
            { "codex 'ship it'" } },
        RouteCase { "new Codex session without prompt", {},
            [](const AgentLauncher& l) { l.newSession(AgentKind::codex, kFolder, std::nullopt); }, {},
            { "codex" } },
        RouteCase { "editors start and resume nothing", { "claude", "codex" },
            [](const AgentLauncher& l) {
                // Both schemes have a handler here, so nothing happening is due to the agent kind
                // and not to a missing app.
                l.newSession(AgentKind::cursor, kFolder, "x");
                l.resume(
                    { AgentKind::vscode, "id", std::nullopt, std::nullopt, kFolder, std::nullopt }, kFolder);
            },
            {}, {} }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(AgentLauncherTest, WithoutATerminalNoScriptIsWrittenAndTheCommandComesBack)
{
    // Takes away the fake terminal that the fixture's constructor installed.
    QFile::remove(tools.folder() + "/x-terminal-emulator");
    // On a machine with one of these, the case without a terminal can't be produced, so the test
    // is skipped.
    for (const char* terminal : { "/usr/bin/xdg-terminal-exec", "/usr/bin/x-terminal-emulator",
             "/usr/bin/gnome-terminal", "/usr/bin/konsole", "/usr/bin/xfce4-terminal", "/usr/bin/kitty",
             "/usr/bin/alacritty", "/usr/bin/xterm" })
        if (QFileInfo::exists(terminal)) GTEST_SKIP() << "this machine has a terminal: " << terminal;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable could name a terminal that the list above doesn't cover.
    environment.remove("TERMINAL");
    const AgentLauncher bare(opener, vellumtide::ApplicationLookup::standardRoots(), environment);

    // The command is returned for the user to run. A quote inside a quoted word is written as
    // '\'': it ends the word, adds an escaped quote and starts the word again, so "it's here"
    // becomes 'it'\''s here'. The && keeps codex from starting if the folder can't be entered.
    EXPECT_EQ(bare.newSession(AgentKind::codex, "/work/it's here", "ship it"),
        QStringLiteral("cd '/work/it'\\''s here' && codex 'ship it'"));
    EXPECT_EQ(
        bare.resume(codexSession("019a"), kFolder), QStringLiteral("cd '/work/app' && codex resume '019a'"));
    EXPECT_TRUE(leftScripts().isEmpty());
    // With the terminal back, the same kind of request returns nullopt: there is nothing left for
    // the user to do by hand.
    tools.add("x-terminal-emulator", "exit 0\n");
    EXPECT_EQ(launcher().newSession(AgentKind::codex, kFolder, std::nullopt), std::nullopt)
        << "with a terminal";
}

TEST_F(AgentLauncherTest, TwoLaunchesWriteTwoPrivateScripts)
{
    launcher().newSession(AgentKind::codex, kFolder, std::nullopt);
    launcher().newSession(AgentKind::codex, kFolder, std::nullopt);

    const QFileInfoList scripts = QDir(launcherFolder()).entryInfoList(QDir::Files);
    // Two equal requests must not share a file, or the second would overwrite a script that the
    // first terminal may not have read yet.
    ASSERT_EQ(scripts.size(), 2);
    // An upper-case UUID followed by .command.
    const QRegularExpression name("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.command$");
    for (const QFileInfo& script : scripts) {
        EXPECT_TRUE(name.match(script.fileName()).hasMatch()) << qPrintable(script.fileName());
        // The owner has to be able to run the script, while nobody else may read the prompt and
        // folder in it.
        EXPECT_EQ(mode(script.filePath()), 0700);
    }
    EXPECT_EQ(mode(launcherFolder()), 0700);
}

TEST_F(AgentLauncherTest, EditorWorkspaceOpensOnlyWhenItsEditorIsInstalled)
{
    const AgentWorkspace code { AgentKind::vscode, "/work/app", std::nullopt, "VS Code",
        "com.microsoft.VSCode" };
    // No desktop entry is written for this one, so it can be neither offered nor opened.
    const AgentWorkspace unknown { AgentKind::antigravity, "/work/app", std::nullopt, "Antigravity",
        "com.example.none" };
    // Returns the path of the entry, which the recorded call must name. The launcher has to get
    // from the workspace's application id to code.desktop by itself.
    const QString entry = testsupport::writeDesktopEntry(
        home.dataHome() + "/applications", "code.desktop", testsupport::applicationEntry("/usr/bin/true %F"));

    EXPECT_TRUE(launcher().canOpen(code));
    EXPECT_FALSE(launcher().canOpen(unknown));
    launcher().open(code);
    launcher().open(unknown);

    // One call in all: opening the unknown editor leaves no trace.
    EXPECT_EQ(opener.calls, QStringList { "open /work/app with " + entry });
}

TEST_F(AgentLauncherTest, SchemeHandlersComeFromTheDesktopEntriesAndTheirDefaults)
{
    EXPECT_FALSE(launcher().canOpenScheme("claude"));
    // Declares the scheme properly, so Hidden=true is the one reason for it not to count.
    testsupport::writeDesktopEntry(home.dataHome() + "/applications", "hidden.desktop",
        testsupport::applicationEntry("true") + "Hidden=true\nMimeType=x-scheme-handler/claude;\n");
    EXPECT_FALSE(launcher().canOpenScheme("claude")) << "a hidden entry handles nothing";

    // The default is set before its entry exists. The entry written next has no MimeType line, so
    // only this file links it to the scheme.
    home.writeFile(
        ".config/mimeapps.list", "[Default Applications]\nx-scheme-handler/claude=claude-app.desktop\n");
    testsupport::writeDesktopEntry(
        home.dataHome() + "/applications", "claude-app.desktop", testsupport::applicationEntry("true"));
    EXPECT_TRUE(launcher().canOpenScheme("claude")) << "the default named in mimeapps.list";

    installHandler("codex");
    EXPECT_TRUE(launcher().canOpenScheme("codex")) << "an entry declaring the scheme";
    // Spaces can't occur in a URL scheme.
    EXPECT_FALSE(launcher().canOpenScheme("not a scheme"));
}

// The whole road with a terminal that runs the script in a real login shell, and agents' tools that
// record their folder and arguments.
class AgentLauncherInTerminal : public AgentLauncherTest {
protected:
    void SetUp() override
    {
        // QFile::copy doesn't overwrite, so the terminal that ignores its script has to go before
        // the one that runs it is copied in.
        QFile::remove(tools.folder() + "/x-terminal-emulator");
        for (const char* fake : { "x-terminal-emulator", "claude", "codex" })
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(MOSSGATE_FAKES_DIR "/") + fake, tools.folder() + '/' + fake));
        // A login shell sets PATH afresh from the profiles, as it would to find the user's tools.
        const QByteArray profile = "PATH=\"$MOSSGATE_TOOLS_DIR:$PATH\"\n";
        // Which file is read depends on the login shell: .profile serves sh and bash, .zprofile
        // serves zsh. Without them the fresh PATH wouldn't lead to the fake tools.
        home.writeFile(".profile", profile);
        home.writeFile(".zprofile", profile);
    }

    // The tool's folder and arguments, once it has run.
    QStringList toolRun(const QString& tool) const
    {
        const QString log = tools.folder() + '/' + tool + ".log";
        // The tool runs in another process, so its log is awaited. After ten seconds the result is
        // an empty list, which fails the caller's comparison.
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(log); }, 10000)) return {};
        return readAll(log).split('\n', Qt::SkipEmptyParts);
    }

    // Read from the tools folder because the script in the launcher folder deletes itself when it
    // runs.
    QString terminalScript() const { return readAll(tools.folder() + "/terminal.script"); }
};

TEST_F(AgentLauncherInTerminal, ScriptEntersTheFolderAndHandsThePromptOverIntact)
{
    const QString folder = home.makeDir("it's a project");
    // Holds the characters a shell would act on: both kinds of quotes, a variable and a command in
    // backticks.
    const QString prompt = "Don't push \"main\"; ask $USER first `now`";

    launcher().newSession(AgentKind::codex, folder, prompt);

    // Exactly two entries: the folder the tool ran in and the prompt as one argument, with nothing
    // expanded or split.
    EXPECT_EQ(toolRun("codex"), (QStringList { folder, prompt }));
    // The script removes itself before anything else, then leaves with an error if the folder
    // can't be entered, so the tool never starts in a wrong place. "Don't" appears as 'Don'\''t,
    // the same quoting as in the folder name.
    EXPECT_EQ(terminalScript(),
        "#!" + LauncherScript::shell() + " -l\n" + "rm -f -- \"$0\"\n" + "cd '" + home.path()
            + "/it'\\''s a project' || exit 1\n" + "codex 'Don'\\''t push \"main\"; ask $USER first `now`'");
    EXPECT_TRUE(terminalScript().startsWith("#!/"));
    EXPECT_TRUE(QDir(launcherFolder()).isEmpty()) << "the script deletes itself";
}

TEST_F(AgentLauncherInTerminal, SessionWhoseFolderIsGoneResumesInTheProjectFolder)
{
    const QString project = home.makeDir("Code/app");
    AgentSession session = claudeSession("8d2e-41", std::nullopt);
    // This path is never created, so the launcher has to fall back on the project folder passed to
    // resume().
    session.cwd = home.filePath("Code/app/removed");

    launcher().resume(session, project);

    EXPECT_EQ(toolRun("claude"), (QStringList { project, "--resume", "8d2e-41" }));
}

// A launcher folder someone else could have prepared: the launch writes nothing and runs nothing.
struct UnsafeFolderCase {
    const char* name;
    // Sets up the launcher folder that the launch must refuse; it runs after any change to the
    // environment.
    std::function<void(const TempHome&)> prepare;
    // False moves the case to the temporary folder, which is used when no runtime folder is set.
    bool runtimeDir = true;
};

// Uses the terminal that really runs scripts, so a launch that wasn't refused would have an
// effect.
class UnsafeLauncherFolder : public AgentLauncherInTerminal,
                             public testing::WithParamInterface<UnsafeFolderCase> { };

TEST_P(UnsafeLauncherFolder, IsRefused)
{
    const UnsafeFolderCase& c = GetParam();
    const QString elsewhere = home.makeDir("elsewhere");
    // TMPDIR belongs to the whole process, so its value is kept here and put back after the
    // launch. A flag is needed as well, because qgetenv alone doesn't tell unset from empty.
    const bool hadTemporaryFolder = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    if (!c.runtimeDir) {
        qunsetenv("XDG_RUNTIME_DIR");
        // Points into the test's home, so the shared temporary folder of the machine is left
        // alone.
        qputenv("TMPDIR", QFile::encodeName(home.makeDir("tmp")));
    }
    c.prepare(home);
    if (IsSkipped() || HasFatalFailure()) return; // no case that can fail to prepare changes TMPDIR

    launcher().newSession(AgentKind::codex, home.path(), "x");
    if (hadTemporaryFolder)
        qputenv("TMPDIR", temporaryFolder);
    else
        qunsetenv("TMPDIR");

    // This is where the planted links lead, so a file here would mean that one was followed.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // In cases that use the runtime folder, tmp was never made and lists as empty.
    EXPECT_TRUE(QDir(home.filePath("tmp")).entryList(QDir::Files).isEmpty());
    // A terminal only ever starts with a script written first: with none anywhere, none started.
    EXPECT_TRUE(leftScripts().isEmpty());
}

// The fallback folder's name ends in the user id, so a planted link has to carry the same one to
// be met.
const auto uid = QString::number(::geteuid());

INSTANTIATE_TEST_SUITE_P(Table, UnsafeLauncherFolder,
    testing::Values(
        UnsafeFolderCase { "a link planted in the runtime folder",
            [](const TempHome& h) { h.makeSymlink(".run/MossgateLaunchers", h.filePath("elsewhere")); } },
        UnsafeFolderCase { "a folder others can write to",
            [](const TempHome& h) {
                // The folder belongs to the right user here; write access for others is its one
                // flaw.
                ASSERT_EQ(::chmod(QFile::encodeName(h.makeDir(".run/MossgateLaunchers")), 0777), 0);
            } },
        UnsafeFolderCase { "a folder owned by another user",
            [](const TempHome& h) {
                const QByteArray path = QFile::encodeName(h.makeDir(".run/MossgateLaunchers"));
                // With the mode set to 0700, ownership is the one thing left that can cause the
                // refusal.
                ASSERT_EQ(::chmod(path, 0700), 0);
                // Giving a folder away normally takes privileges. If the system refuses, the case
                // is skipped, since the folder would still be the user's own.
                if (const std::string why = vellumtide::test::refusalOf(
                        ::chown(path, ::geteuid() + 4242, ::getegid()), "chown to another user");
                    !why.empty())
                    MOSSGATE_SKIP_WHEN_REFUSED(why);
            } },
        UnsafeFolderCase { "a link planted in the temporary folder",
            [](const TempHome& h) { h.makeSymlink("tmp/MossgateLaunchers-" + uid, h.filePath("elsewhere")); },
            false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

struct ShellCase {
    const char* name;
    // The path where zsh was found, or nullopt if there is none.
    std::optional<QString> zsh;
    QString loginShell;
    QString expected;
};

class LauncherShell : public testing::TestWithParam<ShellCase> { };

// The choice takes both inputs as arguments, so no case depends on the shell of the user running
// the tests.
TEST_P(LauncherShell, IsZshElseAPosixLoginShellElseSh)
{
    EXPECT_EQ(LauncherScript::chooseShell(GetParam().zsh, GetParam().loginShell), GetParam().expected);
}

// A zsh wins even over a usable login shell. Otherwise the login shell is taken if it is an
// absolute path to an existing shell that can read the script, as with /bin/bash; "bash" fails for
// being relative and "/nowhere/bash" for not existing, and both end at /bin/sh. The bash case
// needs /bin/bash on the machine.
INSTANTIATE_TEST_SUITE_P(Table, LauncherShell,
    testing::Values(ShellCase { "zsh wherever it is", "/usr/bin/zsh", "/bin/bash", "/usr/bin/zsh" },
        ShellCase { "the user's bash", std::nullopt, "/bin/bash", "/bin/bash" },
        ShellCase { "fish cannot read the script", std::nullopt, "/usr/bin/fish", "/bin/sh" },
        ShellCase { "nologin", std::nullopt, "/usr/sbin/nologin", "/bin/sh" },
        ShellCase { "a relative shell", std::nullopt, "bash", "/bin/sh" },
        ShellCase { "a missing shell", std::nullopt, "/nowhere/bash", "/bin/sh" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
