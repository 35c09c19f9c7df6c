#include "platform/CommandLine.h"

#include "support/EnvironmentOf.h"
#include "support/TestNames.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace mossgate {
namespace {

struct Answer {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* standardOutput; // a line the output must hold; empty for none at all
    const char* standardError;
};

// The real program, started with no display at all: each answer must come before Qt looks for one.
class ProgramAnswersWithoutADisplay : public testing::TestWithParam<Answer> { };

TEST_P(ProgramAnswersWithoutADisplay, PrintsAndExitsWithItsCode)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MOSSGATE_APP_BINARY), GetParam().arguments);
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), GetParam().exitCode) << errors.toStdString();
    if (*GetParam().standardOutput)
        EXPECT_TRUE(output.contains(QString::fromUtf8(GetParam().standardOutput))) << output.toStdString();
    else
        EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    if (*GetParam().standardError)
        EXPECT_TRUE(errors.contains(QString::fromUtf8(GetParam().standardError))) << errors.toStdString();
    else
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ProgramAnswersWithoutADisplay,
    testing::Values(Answer { "help", { QStringLiteral("--help") }, 0, "--scan-root <folder>", "" },
        Answer { "help among other options",
            { QStringLiteral("--scan-root"), QStringLiteral("/tmp"), QStringLiteral("-h") }, 0,
            "Usage:", "" },
        Answer { "version", { QStringLiteral("--version") }, 0,
            "Mossgate Dadov " MOSSGATE_PROJECT_VERSION " (", "" },
        Answer {
            "unknown option", { QStringLiteral("--frobnicate") }, 2, "", "Unknown option 'frobnicate'." },
        Answer { "stray argument", { QStringLiteral("somewhere") }, 2, "", "Usage:" }),
    [](const testing::TestParamInfo<Answer>& info) { return vellumtide::test::caseName(info.param.name); });

// macOS shows windows without a display server.
#ifndef Q_OS_MACOS
struct NoWindowCase {
    const char* name;
    const char* display; // DISPLAY, or none
    const char* standardError;
};

class ProgramWithoutAWindow : public testing::TestWithParam<NoWindowCase> { };

TEST_P(ProgramWithoutAWindow, SaysSoInOneLineAndExitsWithOne)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString()); // set but empty names none
    if (GetParam().display)
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(GetParam().display));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(
        QStringLiteral(MOSSGATE_APP_BINARY), { QStringLiteral("--scan-root"), QStringLiteral("/tmp") });
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()), GetParam().standardError);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ProgramWithoutAWindow,
    testing::Values(NoWindowCase { "no display", nullptr,
                        "Mossgate Dadov needs a display (set DISPLAY, or QT_QPA_PLATFORM=offscreen).\n" },
        // A stale DISPLAY, as an ended ssh -X session leaves: no X server listens there.
        NoWindowCase { "a display that cannot be reached", ":77",
            "Mossgate Dadov cannot reach the display it was given (DISPLAY=:77); start it from a desktop "
            "session, or with QT_QPA_PLATFORM=offscreen.\n" }),
    [](const testing::TestParamInfo<NoWindowCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// A window system that fails for another reason than an absent display server is Qt's to explain: the
// program never claims the display could not be reached.
TEST(ProgramWithoutAWindowTest, AWindowSystemThatFailsForAnotherReasonKeepsQtsOwnWords)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MOSSGATE_APP_BINARY), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString standardError = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0);
    EXPECT_TRUE(standardError.contains(QStringLiteral("\"no-such-platform\"")))
        << standardError.toStdString();
    EXPECT_FALSE(standardError.contains(QStringLiteral("cannot reach the display")))
        << standardError.toStdString();
}

struct DisplayCase {
    const char* name;
    QStringList environment; // NAME=value
    QStringList arguments;
    bool starts;
};

class DisplayCheck : public testing::TestWithParam<DisplayCase> { };

TEST_P(DisplayCheck, StartsWhereAWindowCanBeShown)
{
    const QProcessEnvironment environment = vellumtide::test::environmentOf(GetParam().environment);
    const CommandLine::Request request = CommandLine::requireDisplay(
        QStringList { QStringLiteral("app") } + GetParam().arguments, environment);
    EXPECT_EQ(!request.exitCode.has_value(), GetParam().starts) << request.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(CommandLine, DisplayCheck,
    testing::Values(DisplayCase { "nothing at all", {}, {}, false },
        DisplayCase { "empty display", { "DISPLAY=" }, {}, false },
        DisplayCase { "platform option without a name", {}, { "-platform" }, false },
        DisplayCase { "x display", { "DISPLAY=:0" }, {}, true },
        DisplayCase { "wayland display", { "WAYLAND_DISPLAY=wayland-0" }, {}, true },
        DisplayCase { "platform variable", { "QT_QPA_PLATFORM=offscreen" }, {}, true },
        DisplayCase { "platform option", {}, { "-platform", "offscreen" }, true },
        DisplayCase { "display option", {}, { "--display", ":1" }, true }),
    [](const testing::TestParamInfo<DisplayCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });
#endif

TEST(CommandLine, VersionNamesABuildNeverAQuestionMark)
{
    QProcess program;
    program.start(QStringLiteral(MOSSGATE_APP_BINARY), { QStringLiteral("--version") });
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString line = QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed();
    EXPECT_FALSE(line.contains(u'?')) << line.toStdString();
    EXPECT_FALSE(line.endsWith(QStringLiteral("()"))) << line.toStdString();
}

TEST(CommandLine, QtOptionsAndTheApplicationsOwnStartTheApplication)
{
    const CommandLine::Request request = CommandLine::parse(
        { QStringLiteral("app"), QStringLiteral("-platform"), QStringLiteral("offscreen"),
            QStringLiteral("-reverse"), QStringLiteral("--scan-root"), QStringLiteral("/tmp"),
            QStringLiteral("--docker-dry-run") },
        QStringLiteral("x"));
    EXPECT_FALSE(request.exitCode.has_value()) << request.text.toStdString();
}

} // namespace
} // namespace mossgate
