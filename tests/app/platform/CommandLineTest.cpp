#include "platform/CommandLine.h"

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
