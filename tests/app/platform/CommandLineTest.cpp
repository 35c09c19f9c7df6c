/*
 * Checks what the program says and which code it exits with when it is asked for information,
 * given bad arguments or cannot open a window. Some tests start the real binary in a prepared
 * environment and read both output streams; others call the CommandLine functions directly with
 * made-up environments and plugin lists. Exit code 0 goes with help and version, 2 with bad
 * arguments, and 1 with a missing display or platform. A request without an exit code means that
 * the application goes on to start. The display and platform tests are left out on macOS.
 */
#include "platform/CommandLine.h"

#include "support/EnvironmentOf.h"
#include "support/TestNames.h"

#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mossgate {
namespace {

// One run of the program and the answer expected from it.
struct Answer {
    const char* name;
    QStringList arguments;
    // 0 for a question answered, 2 for arguments the program can't accept.
    int exitCode;
    const char* standardOutput; // a line the output must hold; empty for none at all
    // Follows the same rule as standardOutput: a part the text must hold, or empty where nothing
    // may be printed.
    const char* standardError;
};

// The real program, started with no display at all: each answer must come before Qt looks for one.
class ProgramAnswersWithoutADisplay : public testing::TestWithParam<Answer> { };

TEST_P(ProgramAnswersWithoutADisplay, PrintsAndExitsWithItsCode)
{
    // Starts from the real environment so that the program still finds its libraries and folders;
    // just the display settings are taken out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: left at a value such as offscreen, it would let Qt start without a
    // display and hide a late answer.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MOSSGATE_APP_BINARY), GetParam().arguments);
    // False when the program doesn't start or runs longer than 30 seconds. A program that opened
    // its window by mistake would end up here, and QProcess kills it when it is destroyed.
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());

    // Checked apart from the exit code, because after a crash the code has no meaning.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), GetParam().exitCode) << errors.toStdString();
    // Tests the first character, so an empty string selects the other branch. There any output
    // fails the case, including a stray warning from a library.
    if (*GetParam().standardOutput)
        EXPECT_TRUE(output.contains(QString::fromUtf8(GetParam().standardOutput))) << output.toStdString();
    else
        EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    // Keeps answers on their own stream: help and version must leave standard error empty, and
    // errors must leave standard output empty.
    if (*GetParam().standardError)
        EXPECT_TRUE(errors.contains(QString::fromUtf8(GetParam().standardError))) << errors.toStdString();
    else
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
}

// The "-h" row puts the option after a valid one, so help has to win wherever it stands. The last
// row uses the program's own path as a file that surely exists but is no folder.
INSTANTIATE_TEST_SUITE_P(CommandLine, ProgramAnswersWithoutADisplay,
    testing::Values(Answer { "help", { QStringLiteral("--help") }, 0, "--scan-root <folder>", "" },
        Answer { "help among other options",
            { QStringLiteral("--scan-root"), QStringLiteral("/tmp"), QStringLiteral("-h") }, 0,
            "Usage:", "" },
        Answer { "version", { QStringLiteral("--version") }, 0,
            "Mossgate Dadov " MOSSGATE_PROJECT_VERSION " (", "" },
        Answer {
            "unknown option", { QStringLiteral("--frobnicate") }, 2, "", "Unknown option 'frobnicate'." },
        Answer { "stray argument", { QStringLiteral("somewhere") }, 2, "", "Usage:" },
        Answer { "scan root that does not exist",
            { QStringLiteral("--scan-root"), QStringLiteral("/nonexistent/projects") }, 2, "",
            "Cannot scan /nonexistent/projects: there is no such folder." },
        Answer { "scan root that is a file",
            { QStringLiteral("--scan-root"), QStringLiteral(MOSSGATE_APP_BINARY) }, 2, "",
            "Cannot scan " MOSSGATE_APP_BINARY ": it is not a folder." }),
    [](const testing::TestParamInfo<Answer>& info) { return vellumtide::test::caseName(info.param.name); });

// macOS shows windows without a display server.
#ifndef Q_OS_MACOS
struct NoWindowCase {
    // Turned into the test's name by caseName, so it must stay unique within the suite.
    const char* name;
    bool display; // whether DISPLAY names a display nobody listens on
    const char* standardError; // %1 stands for that display
};

// Whether the X server of display `number` is there: its socket (in the file system or the abstract
// one) or its lock file.
bool displayTaken(int number)
{
    // X servers name their socket after the display number, so display 77 has /tmp/.X11-unix/X77.
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    QFile sockets(QStringLiteral("/proc/net/unix"));
    // This list marks abstract sockets with "@". The space before and the line end after make the
    // match exact: a search for X77 must not hit X770. Where the list can't be opened, the two
    // file checks decide alone.
    const bool abstract = sockets.open(QIODevice::ReadOnly)
        && sockets.readAll().contains(QByteArray(" @") + QFile::encodeName(socket) + '\n');
    // The lock file counts by itself, since a server may hold the number without a socket in the
    // file system.
    return abstract || QFileInfo::exists(socket)
        || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number));
}

// A display nobody listens on here: a number fixed in the test would be another check's display on a
// machine that runs one there.
QString unusedDisplay()
{
    // Begins well above the low numbers that desktop sessions usually take and moves up to the
    // first free one. If 77 and 78 are taken, the result is ":79".
    int number = 77;
    while (displayTaken(number))
        ++number;
    return u':' + QString::number(number);
}

// A parameterised suite gets its parameter type from its fixture, so each kind of case has a class
// of its own, even an empty one.
class ProgramWithoutAWindow : public testing::TestWithParam<NoWindowCase> { };

TEST_P(ProgramWithoutAWindow, SaysSoInOneLineAndExitsWithOne)
{
    // A session's own folder, as every login has: without it a Qt that can try Wayland first has the
    // Wayland library complain on standard error before the window system falls back to X.
    const QTemporaryDir runtime;
    // An invalid folder would have an empty path, and the program would then run without a runtime
    // folder.
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString()); // set but empty names none
    // Asked for once and kept, so the environment and the expected message name the same display.
    const QString display = GetParam().display ? unusedDisplay() : QString();
    // In the other case DISPLAY stays absent altogether, which is what the message "neither
    // DISPLAY nor WAYLAND_DISPLAY is set" describes.
    if (GetParam().display) environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(environment);
    // The scan root is valid, so the arguments give no reason to exit and the missing display is
    // what stops the program.
    program.start(
        QStringLiteral(MOSSGATE_APP_BINARY), { QStringLiteral("--scan-root"), QStringLiteral("/tmp") });
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // 1 sets a display failure apart from bad arguments, which give 2.
    EXPECT_EQ(program.exitCode(), 1);
    const QString expected = QString::fromUtf8(GetParam().standardError);
    // The whole text is compared, so one extra warning from Qt or a window system library fails
    // the case. The placeholder is filled in just where the expected text has one.
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()),
        GetParam().display ? expected.arg(display) : expected);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

// The two rows cover different failures: no display is named at all, or one is named but nothing
// answers there.
INSTANTIATE_TEST_SUITE_P(CommandLine, ProgramWithoutAWindow,
    testing::Values(NoWindowCase { "no display", false,
                        "Mossgate Dadov needs a display to show its window: start it from a terminal of "
                        "your desktop session, or over ssh -X (neither DISPLAY nor WAYLAND_DISPLAY is "
                        "set).\n" },
        // A stale DISPLAY, as an ended ssh -X session leaves: no X server listens there.
        NoWindowCase { "a display that cannot be reached", true,
            "Mossgate Dadov cannot reach the display it was given (DISPLAY=%1): start it from a terminal of "
            "your desktop session, which names a display that is there.\n" }),
    [](const testing::TestParamInfo<NoWindowCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// A platform Qt can't start is said in one line with what to do, never with Qt's abort and its advice to
// reinstall. Whether the Wayland plugin is there depends on the machine; each way has its own line.
struct PlatformCase {
    const char* name;
    const char* platform; // QT_QPA_PLATFORM
    const char* waylandDisplay; // WAYLAND_DISPLAY, or none
    // A function instead of a string, so what this machine has installed is looked up when the
    // case runs.
    QString (*expected)(); // the line on standard error, or its start where it lists what this Qt has
    // False where the line goes on with a list or a reason that differs between machines; then
    // just its beginning is compared.
    bool wholeLine;
    bool (*applies)() = nullptr; // whether this machine can show the case; none: every machine
};

// Looks in the plugin folder of the Qt this test runs with, so the answer fits the program as long
// as both use the same Qt.
bool waylandPluginInstalled()
{
    return QFileInfo::exists(
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so"));
}

class ProgramWithoutItsPlatform : public testing::TestWithParam<PlatformCase> { };

TEST_P(ProgramWithoutItsPlatform, SaysWhatIsMissingInOneLineAndExitsWithOne)
{
    // The pointer is tested first because most rows leave it null, meaning that the case applies
    // everywhere.
    if (GetParam().applies && !GetParam().applies()) GTEST_SKIP() << "this machine has what the case lacks";
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_DEBUG_PLUGINS makes Qt log its plugin search on standard error, which would break the
    // check for a single line.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_DEBUG_PLUGINS" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(GetParam().platform));
    // A fresh, empty folder: a relative WAYLAND_DISPLAY is looked up in here, so
    // "mossgate-no-compositor" can't lead to a socket.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Null leaves the variable unset, which is not the same as setting it to an empty text.
    if (GetParam().waylandDisplay)
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(GetParam().waylandDisplay));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MOSSGATE_APP_BINARY), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString standardError = QString::fromLocal8Bit(program.readAllStandardError());

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << standardError.toStdString();
    EXPECT_EQ(program.exitCode(), 1) << standardError.toStdString();
    // One line end in all, and the next check puts it last: together they mean exactly one
    // complete line.
    EXPECT_EQ(standardError.count(u'\n'), 1) << standardError.toStdString();
    EXPECT_TRUE(standardError.endsWith(u'\n')) << standardError.toStdString();
    if (GetParam().wholeLine)
        EXPECT_EQ(standardError, GetParam().expected());
    else
        EXPECT_TRUE(standardError.startsWith(GetParam().expected())) << standardError.toStdString();
    // Qt's own message before it aborts says that reinstalling the application may help. Finding
    // that word would mean Qt was started before the problem was caught.
    EXPECT_FALSE(standardError.contains(QStringLiteral("Reinstalling"))) << standardError.toStdString();
}

// Rows with a changeable ending stop at the opening parenthesis, behind which the line lists this
// Qt's platforms or gives a reason.
INSTANTIATE_TEST_SUITE_P(CommandLine, ProgramWithoutItsPlatform,
    testing::Values(PlatformCase { "a platform Qt has no plugin for", "no-such-platform", nullptr,
                        [] {
                            return QStringLiteral(
                                "Mossgate Dadov cannot open its window: Qt has no platform named "
                                "\"no-such-platform\"; name one it has (");
                        },
                        false },
        PlatformCase { "wayland without a compositor", "wayland", "mossgate-no-compositor",
            [] {
                // Both outcomes are complete lines, so the row is compared in full either way.
                // With the plugin, the display is what can't be reached; without it, the plugin
                // has to be installed first.
                return waylandPluginInstalled()
                    ? QStringLiteral(
                        "Mossgate Dadov cannot reach the display it was given "
                        "(WAYLAND_DISPLAY=mossgate-no-compositor, QT_QPA_PLATFORM=wayland): start "
                        "it from a terminal of your desktop session, which names a display that "
                        "is there.\n")
                    : QStringLiteral(
                        "Mossgate Dadov cannot open its window: Qt's \"wayland\" platform plugin "
                        "is not installed (install it with: sudo apt-get install qt6-wayland).\n");
            },
            true },
        // Qt takes each name as it stands, so a space after the separator is a name of its own: the slip
        // is named before Qt starts, never blamed on the display.
        PlatformCase { "a space after the separator of a platform list", "wayland; xcb",
            "mossgate-no-compositor",
            [] {
                // The list "wayland; xcb" splits at the semicolon into "wayland" and " xcb". The
                // quotes in the message make the leading space visible.
                return QStringLiteral("Mossgate Dadov cannot open its window: Qt has no platform named "
                                      "\" xcb\"; name one it has (");
            },
            false },
        PlatformCase { "a misspelt platform beside one Qt has", "xcb;xbc", nullptr,
            [] {
                // The list "xcb;xbc" has one good name, and still the program stops and quotes the
                // bad one alone.
                return QStringLiteral("Mossgate Dadov cannot open its window: Qt has no platform named "
                                      "\"xbc\"; name one it has (");
            },
            false },
        PlatformCase { "a platform that draws on a graphics device the machine lacks", "eglfs", nullptr,
            [] {
                // Applies just where /dev/dri/card0 is absent. On a machine with that device the
                // platform might start, so the case is skipped there.
                return QStringLiteral("Mossgate Dadov cannot open its window: Qt's \"eglfs\" platform "
                                      "would not start here (");
            },
            false, [] { return !QFileInfo::exists(QStringLiteral("/dev/dri/card0")); } }),
    [](const testing::TestParamInfo<PlatformCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// Covers the wording for missing platforms without starting the program, so the result doesn't
// depend on the plugins of this machine.
struct MissingPlatformCase {
    const char* name;
    // The platforms reported as missing, in the order the message must quote them.
    QStringList platforms;
    const char* expected;
};

class MissingPlatformText : public testing::TestWithParam<MissingPlatformCase> { };

TEST_P(MissingPlatformText, NamesWhatToInstallOrWhatToNameInstead)
{
    // The first list is taken as missing just as it stands: one row passes xcb there although the
    // second list holds it too. The second list is what the message offers as alternatives.
    const CommandLine::Request request = CommandLine::missingPlatform(
        GetParam().platforms, { QStringLiteral("offscreen"), QStringLiteral("xcb") });
    // The exit code is an optional, so this also fails when none is set.
    EXPECT_EQ(request.exitCode, 1);
    EXPECT_EQ(request.text, QString::fromUtf8(GetParam().expected));
}

// The advice depends on whether each name belongs to a known package. "wayland" and "xcb" both do,
// so both packages are listed, in the plural. "waylnd" belongs to none, and that one name turns
// the whole message into "no platform named", with no advice to install anything.
INSTANTIATE_TEST_SUITE_P(CommandLine, MissingPlatformText,
    testing::Values(
        MissingPlatformCase { "wayland's own plugin", { "wayland-egl" },
            "Mossgate Dadov cannot open its window: Qt's \"wayland-egl\" platform plugin is not installed "
            "(install it with: sudo apt-get install qt6-wayland).\n" },
        MissingPlatformCase { "two plugins of two packages", { "wayland", "xcb" },
            "Mossgate Dadov cannot open its window: Qt's \"wayland\", \"xcb\" platform plugins are not "
            "installed (install them with: sudo apt-get install qt6-wayland libqt6gui6).\n" },
        MissingPlatformCase { "a name no package brings", { "wayland", "waylnd" },
            "Mossgate Dadov cannot open its window: Qt has no platform named \"wayland\", \"waylnd\"; name "
            "one it has (offscreen, xcb) in QT_QPA_PLATFORM or -platform.\n" }),
    [](const testing::TestParamInfo<MissingPlatformCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// One combination of variables and options, and whether it is enough for showing a window.
struct DisplayCase {
    const char* name;
    QStringList environment; // NAME=value
    QStringList arguments;
    // True when the program may go on, which the request shows by having no exit code.
    bool starts;
};

class DisplayCheck : public testing::TestWithParam<DisplayCase> { };

TEST_P(DisplayCheck, StartsWhereAWindowCanBeShown)
{
    // Built from the row's entries, so a display of the machine running the tests doesn't decide
    // the result.
    const QProcessEnvironment environment = vellumtide::test::environmentOf(GetParam().environment);
    // The program name goes first, as in the arguments a real program receives, so each row needs
    // to list just its options.
    const CommandLine::Request request = CommandLine::requireDisplay(
        QStringList { QStringLiteral("app") } + GetParam().arguments, environment);
    EXPECT_EQ(!request.exitCode.has_value(), GetParam().starts) << request.text.toStdString();
}

// "DISPLAY=" counts like no display, and "-platform" without a name doesn't count as a choice. One
// usable setting is enough: either display variable, a platform from the variable or the option,
// or a display option, here written with two dashes.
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

// Qt tries the platforms QT_QPA_PLATFORM lists in turn; the line names the displays those read, never an X
// display beside "wayland" alone.
struct UnreachableCase {
    // Says which displays the row sets and which platforms it lists; the expected text depends on
    // how the two fit together.
    const char* name;
    QStringList environment; // NAME=value
    const char* named; // what the parentheses hold
};

class UnreachableDisplayText : public testing::TestWithParam<UnreachableCase> { };

TEST_P(UnreachableDisplayText, NamesTheDisplaysTheListedPlatformsRead)
{
    // No connection is tried here: the function is called directly and words the message from the
    // environment it is given.
    const CommandLine::Request request = CommandLine::unreachableDisplay(
        { QStringLiteral("app") }, vellumtide::test::environmentOf(GetParam().environment));
    EXPECT_EQ(request.exitCode, 1);
    // The sentence around the parentheses is the same in each row, so the rows hold just the part
    // that varies.
    EXPECT_EQ(request.text,
        QStringLiteral("Mossgate Dadov cannot reach the display it was given (%1): start it from a terminal "
                       "of your desktop session, which names a display that is there.\n")
            .arg(QLatin1String(GetParam().named)));
}

// X displays belong to xcb and Wayland displays to the wayland platforms, and a display that no
// listed platform reads is left out. In "wayland-egl:x=1;xcb" the part after the colon is an
// option and doesn't hide the platform's name, so both displays are given and the variable is
// quoted whole. With no platform listed, both displays are named as well.
INSTANTIATE_TEST_SUITE_P(CommandLine, UnreachableDisplayText,
    testing::Values(UnreachableCase { "wayland alone beside an x display",
                        { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-1", "QT_QPA_PLATFORM=wayland" },
                        "WAYLAND_DISPLAY=wayland-1, QT_QPA_PLATFORM=wayland" },
        UnreachableCase { "xcb alone beside a wayland display",
            { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-1", "QT_QPA_PLATFORM=xcb" },
            "DISPLAY=:0, QT_QPA_PLATFORM=xcb" },
        UnreachableCase { "a list with options",
            { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-1", "QT_QPA_PLATFORM=wayland-egl:x=1;xcb" },
            "DISPLAY=:0, WAYLAND_DISPLAY=wayland-1, QT_QPA_PLATFORM=wayland-egl:x=1;xcb" },
        UnreachableCase { "no platform named", { "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-1" },
            "DISPLAY=:0, WAYLAND_DISPLAY=wayland-1" }),
    [](const testing::TestParamInfo<UnreachableCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// Goes through the lookup step by step in one runtime folder. The order matters: the first check
// needs the folder empty, and later ones need the server listening.
TEST(CommandLine, AWaylandSocketListensWhereQtLooksForIt)
{
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString in = QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path();
    // The runtime folder exists but holds no socket yet, so the folder alone must not count.
    EXPECT_FALSE(CommandLine::waylandSocketListens(vellumtide::test::environmentOf({ in })));
    // Stands in for a compositor: on Unix a QLocalServer listens on a real local socket, and it
    // stays open until the test ends.
    QLocalServer compositor;
    ASSERT_TRUE(compositor.listen(runtime.filePath(QStringLiteral("wayland-0"))));
    EXPECT_TRUE(CommandLine::waylandSocketListens(vellumtide::test::environmentOf({ in })))
        << "wayland-0 where WAYLAND_DISPLAY is unset";
    // The socket wayland-0 still listens, but the variable names another one. A named display must
    // not fall back to the default.
    EXPECT_FALSE(CommandLine::waylandSocketListens(
        vellumtide::test::environmentOf({ in, QStringLiteral("WAYLAND_DISPLAY=wayland-1") })));
    // An absolute path is used as it is, so XDG_RUNTIME_DIR is left out on purpose.
    EXPECT_TRUE(CommandLine::waylandSocketListens(vellumtide::test::environmentOf(
        { QStringLiteral("WAYLAND_DISPLAY=") + runtime.filePath(QStringLiteral("wayland-0")) })))
        << "a path needs no runtime folder";
    // With neither variable there is no folder to look in, even though the server is still
    // listening.
    EXPECT_FALSE(CommandLine::waylandSocketListens(vellumtide::test::environmentOf({})));
    // Creates an ordinary file under a fitting name, so a check that merely asks whether the path
    // exists would be fooled.
    QFile plain(runtime.filePath(QStringLiteral("wayland-2")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    EXPECT_FALSE(CommandLine::waylandSocketListens(
        vellumtide::test::environmentOf({ in, QStringLiteral("WAYLAND_DISPLAY=wayland-2") })))
        << "a file that is no socket";
}
#endif

// The version line ends with the build in parentheses; this checks that the place is filled,
// whatever the build is called.
TEST(CommandLine, VersionNamesABuildNeverAQuestionMark)
{
    QProcess program;
    program.start(QStringLiteral(MOSSGATE_APP_BINARY), { QStringLiteral("--version") });
    ASSERT_TRUE(program.waitForFinished(30000));
    // Trimming removes the line end. Without it the text would end in a line break, and the check
    // for "()" at the end could not fail.
    const QString line = QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed();
    EXPECT_FALSE(line.contains(u'?')) << line.toStdString();
    EXPECT_FALSE(line.endsWith(QStringLiteral("()"))) << line.toStdString();
}

TEST(CommandLine, QtOptionsAndTheApplicationsOwnStartTheApplication)
{
    // Mixes options of Qt with the program's own. The parser has to let Qt's pass and take
    // "offscreen" as the value of -platform; read as a stray argument, it would end the program
    // with code 2.
    const CommandLine::Request request = CommandLine::parse(
        { QStringLiteral("app"), QStringLiteral("-platform"), QStringLiteral("offscreen"),
            QStringLiteral("-reverse"), QStringLiteral("--scan-root"), QStringLiteral("/tmp"),
            QStringLiteral("--docker-dry-run") },
        QStringLiteral("x"));
    // No exit code means that the application starts. On failure the request's text says which
    // argument was refused.
    EXPECT_FALSE(request.exitCode.has_value()) << request.text.toStdString();
}

// Qt's -platform option overrides QT_QPA_PLATFORM: a slip in the variable is then none of Qt's business.
TEST(CommandLine, AnUnknownPlatformIsNamedOnlyWhereQtWouldTryIt)
{
    // A default constructed environment is empty, so the variable set next is the only one in it.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland; xcb"));
    // A fixed list in place of the machine's plugins. It holds "xcb" but not " xcb", so the space
    // alone makes that name unknown.
    const QStringList installed { QStringLiteral("offscreen"), QStringLiteral("xcb") };
    const CommandLine::Request fromVariable
        = CommandLine::unknownPlatform({ QStringLiteral("prog") }, environment, installed);
    EXPECT_EQ(fromVariable.exitCode, 1);
    // The quotes are part of the search, so the message must show the name with its leading space.
    EXPECT_TRUE(fromVariable.text.contains(QStringLiteral("\" xcb\""))) << fromVariable.text.toStdString();
    // The environment still holds the faulty list; just the option is new, and its platform is in
    // the installed list.
    const CommandLine::Request overridden = CommandLine::unknownPlatform(
        { QStringLiteral("prog"), QStringLiteral("-platform"), QStringLiteral("offscreen") }, environment,
        installed);
    // Stopping here would refuse a start that Qt itself would manage, as it wouldn't read the
    // variable.
    EXPECT_FALSE(overridden.exitCode) << overridden.text.toStdString();
}

} // namespace
} // namespace mossgate
