/*
 * Runs the catalog's ollama functions against shell scripts that record how they were called, so
 * both the outcome and the exact command line can be checked. fakeOllama() writes a script and
 * hands back a setup naming it as the sole candidate, and logged() reads what the script recorded.
 * Listing answers yes or no, while removal reports trouble by throwing, which removalError() turns
 * into a string to compare.
 */
#include "aimodels/AIModelCatalog.h"
#include "aimodels/OllamaError.h"
#include "base/ProcessRunnerError.h"
#include "support/FakeTools.h"
#include "support/TestNames.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using vellumtide::test::caseName;
using vellumtide::test::FakeTools;
namespace Catalog = vellumtide::AIModelCatalog;

namespace {

// An ollama that logs its arguments and PATH, then runs `script`. Its time limits are the tool's own, so
// that a busy machine never turns an answer into a time-out; a test of a hang shortens them.
Catalog::OllamaSetup fakeOllama(FakeTools& tools, const QByteArray& script)
{
    // Logging comes before `script`, so a call is recorded even when the script fails or hangs.
    // Arguments are appended in brackets, one to a line, which shows where each one begins and
    // ends; the PATH file is overwritten by each run.
    const QString binary = tools.add("ollama",
        "for a in \"$@\"; do echo \"[$a]\"; done >> \"$(dirname \"$0\")/args\"\necho \"$PATH\" > \"$(dirname "
        "\"$0\")/path\"\n"
            + script);
    return { { binary } };
}

// The same ollama with limits short enough for a test that it never answers.
Catalog::OllamaSetup hangingOllama(FakeTools& tools)
{
    // `exec` puts sleep in the shell's own process, so ending that process leaves no sleeping
    // child behind.
    Catalog::OllamaSetup setup = fakeOllama(tools, "exec sleep 30\n");
    setup.listTimeout = 0.5;
    setup.removeTimeout = 0.5;
    return setup;
}

// A missing log reads as an empty string, which is how a test can tell that the tool never ran.
QString logged(const FakeTools& tools, const char* name)
{
    QFile file(tools.folder() + "/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An empty string means the removal did not throw. Only Error and types derived from it are
// caught; anything else fails the test.
QString removalError(const QString& name, const Catalog::OllamaSetup& setup)
{
    try {
        Catalog::ollamaRemove(name, setup);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(OllamaToolTest, TheFirstExecutableCandidateIsTheTool)
{
    FakeTools tools;
    // A folder normally carries execute bits too, so checking permissions alone would pick this
    // one.
    QDir(tools.folder()).mkdir("dir-ollama");
    const QString plain = tools.addNonExecutable("plain-ollama");
    const QString binary = tools.add("ollama", "exit 0\n");
    EXPECT_EQ(Catalog::ollamaBinary(
                  { { tools.folder() + "/dir-ollama", plain, tools.folder() + "/none", binary } }),
        binary);
    EXPECT_EQ(Catalog::ollamaBinary({ { plain } }), std::nullopt);
}

TEST(OllamaToolTest, ListAnswersOnlyWithStatusZero)
{
    FakeTools tools;
    EXPECT_TRUE(Catalog::ollamaList(fakeOllama(tools, "echo NAME; exit 0\n")));
    // Read this before the next call: the log is appended to, so another run in the same folder
    // would add a second "[list]".
    EXPECT_EQ(logged(tools, "args"), "[list]\n");
    EXPECT_TRUE(
        logged(tools, "path").startsWith(tools.folder() + ":/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin"));
    EXPECT_FALSE(Catalog::ollamaList(fakeOllama(tools, "exit 1\n")));
    EXPECT_FALSE(Catalog::ollamaList(hangingOllama(tools)));
    EXPECT_FALSE(Catalog::ollamaList({ { tools.folder() + "/none" } }));
}

TEST(OllamaToolTest, RemovePassesTheNameAsOneArgument)
{
    FakeTools tools;
    EXPECT_EQ(removalError("hf.co/bartowski/Qwen:Q4_K_M", fakeOllama(tools, "exit 0\n")), QString());
    EXPECT_EQ(logged(tools, "args"), "[rm]\n[hf.co/bartowski/Qwen:Q4_K_M]\n");
}

struct RemovalCase {
    const char* name;
    QByteArray script;
    const char* error;
};

class OllamaRemovalFailureTest : public testing::TestWithParam<RemovalCase> { };

TEST_P(OllamaRemovalFailureTest, ReportsInWords)
{
    FakeTools tools;
    EXPECT_EQ(removalError("llama3:latest", fakeOllama(tools, GetParam().script)), GetParam().error);
}

// Standard error is trimmed before use. In the second case only blanks remain, so the message
// falls back to the exit status, 3.
INSTANTIATE_TEST_SUITE_P(Cases, OllamaRemovalFailureTest,
    testing::Values(RemovalCase { "stderr line", "echo '  Error: model not found ' >&2; exit 1\n",
                        "Error: model not found" },
        RemovalCase { "silent status", "echo '   ' >&2; exit 3\n", "ollama exited with 3" }),
    [](const auto& info) { return caseName(info.param.name); });

TEST(OllamaToolTest, HangingRemovalIsTheRunnersTimeOut)
{
    FakeTools tools;
    EXPECT_THROW(Catalog::ollamaRemove("a:b", hangingOllama(tools)), ProcessRunnerError);
}

TEST(OllamaToolTest, NoToolMeansNotInstalled)
{
    EXPECT_EQ(removalError("llama3:latest", { { "/nonexistent/ollama" } }), "Ollama is not installed");
}

class UnsafeOllamaNameTest : public testing::TestWithParam<const char*> { };

// The script would exit with 0, so an error here can only come from the check on the name, and the
// missing log confirms that nothing was started.
TEST_P(UnsafeOllamaNameTest, IsRefusedWithoutRunningAnything)
{
    FakeTools tools;
    EXPECT_EQ(removalError(QString::fromUtf8(GetParam()), fakeOllama(tools, "exit 0\n")),
        "Refused unsafe Ollama model name");
    EXPECT_EQ(logged(tools, "args"), QString());
}

// The names cover leading dashes, which a command line could take for options, then blanks,
// control characters and the empty name. The literal with \x7f is split because "b" is a hex digit
// and would be read as part of the escape. The index tells the cases apart whatever characters
// they hold.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeOllamaNameTest,
    testing::Values("--help:latest", "-rf", "a b:latest", "a\tb", "tag:x\n",
        "a\x7f"
        "b",
        ""),
    [](const auto& info) { return caseName(QString::number(info.index) + " " + info.param); });
