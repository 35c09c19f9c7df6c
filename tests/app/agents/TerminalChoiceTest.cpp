/*
 * Checks which terminal is chosen to run a script and with which words it is called. The table
 * test fakes the set of installed terminals through a lookup function and compares the whole
 * command line. A second test covers values of the TERMINAL variable that must be passed over.
 */
#include "agents/TerminalChoice.h"

#include "support/FakeTools.h"
#include "support/TestNames.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace mossgate;
using vellumtide::ToolPaths::Tool;

namespace {

// One row of the table. The expected list is the complete command, or the single word "none" when
// no terminal is found.
struct ChoiceCase {
    const char* name;
    QSet<Tool> installed;
    bool userTerminal; // $TERMINAL names an installed program
    QStringList expected; // "<mine>" stands for the path of the program $TERMINAL names
};

class TerminalChoiceOrder : public testing::TestWithParam<ChoiceCase> { };

TEST_P(TerminalChoiceOrder, TheFirstInstalledTerminalRunsTheScriptWithItsOwnWords)
{
    vellumtide::test::FakeTools tools;
    const QString mine = tools.add("my-term", "exit 0\n");
    // Starts empty, so the TERMINAL of the machine running the tests has no influence, and PATH
    // leads only to the fake program.
    QProcessEnvironment environment;
    environment.insert("PATH", tools.folder());
    if (GetParam().userTerminal) environment.insert("TERMINAL", "my-term");
    // Stands in for the search on disk: a tool in the set gets a path under /bin, whether or not
    // such a file exists.
    const auto find = [this](Tool tool) -> std::optional<QString> {
        if (!GetParam().installed.contains(tool)) return std::nullopt;
        return "/bin/" + vellumtide::ToolPaths::name(tool);
    };
    QStringList expected = GetParam().expected;
    // The program's path is known only at run time, so the table holds a placeholder that is
    // filled in here.
    expected.replaceInStrings("<mine>", mine);
    EXPECT_EQ(TerminalChoice::command("/run/s.command", environment, find).value_or(QStringList { "none" }),
        expected);
}

// Several rows also install a terminal of lower rank, so that they check the order too: the first
// has the system's emulator and TERMINAL available, yet xdg-terminal-exec wins. The names contain
// spaces, which gtest does not accept, hence caseName.
INSTANTIATE_TEST_SUITE_P(Table, TerminalChoiceOrder,
    testing::Values(
        ChoiceCase { "xdg terminal exec comes first", { Tool::xdgTerminalExec, Tool::xTerminalEmulator },
            true, { "/bin/xdg-terminal-exec", "/run/s.command" } },
        ChoiceCase { "then the system's terminal emulator", { Tool::xTerminalEmulator, Tool::xterm }, true,
            { "/bin/x-terminal-emulator", "-e", "/run/s.command" } },
        ChoiceCase {
            "then the user's TERMINAL", { Tool::gnomeTerminal }, true, { "<mine>", "-e", "/run/s.command" } },
        ChoiceCase { "gnome terminal takes a double dash", { Tool::gnomeTerminal, Tool::xterm }, false,
            { "/bin/gnome-terminal", "--", "/run/s.command" } },
        ChoiceCase {
            "konsole", { Tool::konsole, Tool::xterm }, false, { "/bin/konsole", "-e", "/run/s.command" } },
        ChoiceCase { "xfce terminal takes x", { Tool::xfce4Terminal }, false,
            { "/bin/xfce4-terminal", "-x", "/run/s.command" } },
        ChoiceCase { "kitty takes the program alone", { Tool::kitty, Tool::alacritty }, false,
            { "/bin/kitty", "/run/s.command" } },
        ChoiceCase { "alacritty", { Tool::alacritty, Tool::xterm }, false,
            { "/bin/alacritty", "-e", "/run/s.command" } },
        ChoiceCase { "xterm last", { Tool::xterm }, false, { "/bin/xterm", "-e", "/run/s.command" } },
        ChoiceCase { "none at all", {}, false, { "none" } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(TerminalChoice, ATerminalVariableThatReadsAsAnOptionOrNamesNothingIsPassedOver)
{
    const auto none = [](Tool) -> std::optional<QString> { return std::nullopt; };
    // An option, a name not on PATH, an absolute path without a file and a relative path. With no
    // tool installed either, the result must be empty.
    for (const char* value : { "-e", "no-such-terminal-here", "/no/such/terminal", "relative/term" }) {
        QProcessEnvironment environment;
        environment.insert("PATH", "/nonexistent");
        environment.insert("TERMINAL", value);
        EXPECT_FALSE(TerminalChoice::command("/s", environment, none)) << value;
    }
}

} // namespace
