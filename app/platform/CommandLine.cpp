/*
 * Reads the command line before any window exists and words the messages for a window system that
 * cannot start. The functions that decide something answer with a Request: an empty one means
 * start, any other carries an exit code and a text, and printing and leaving are up to the caller.
 * Platform names come from -platform or QT_QPA_PLATFORM and are looked up in one table of Debian
 * packages, which also settles whether a name is one of Qt's. The process environment is handed in
 * as an argument, so nothing is remembered between calls.
 */
#include "platform/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

#include <algorithm>

#include <sys/stat.h>

namespace mossgate::CommandLine {

namespace {

// One row of the table that parse registers. An option missing from the table makes parse fail
// with exit code 2, so an option read elsewhere, by the application or by Qt, needs a row here
// too.
struct Known {
    // Without leading dashes: the parser takes "platform" as both -platform and --platform.
    const char* name;
    const char* valueName; // nullptr for a switch
    const char* description; // nullptr for an option kept out of the help
};

// The options the application reads, and those QGuiApplication and QApplication take for themselves.
constexpr Known knownOptions[] = {
    { "scan-root", "folder", "Scan this folder at start." },
    { "home", "folder", "Use this folder as the home folder." },
    { "show-welcome", nullptr, "Show the welcome window again." },
    { "update-feed", "address", nullptr },
    { "installed-from-volume", "volume", nullptr },
    { "installer", "path", nullptr },
    { "moved-from", "path", nullptr },
    { "move-destination", "folder", nullptr },
    { "docker-dry-run", nullptr, nullptr },
    { "simulator-dry-run", nullptr, nullptr },
    { "ai-models-dry-run", nullptr, nullptr },
    { "android-dry-run", nullptr, nullptr },
    { "platform", "name", nullptr },
    { "platformpluginpath", "path", nullptr },
    { "platformtheme", "name", nullptr },
    { "plugin", "name", nullptr },
    { "qwindowgeometry", "geometry", nullptr },
    { "geometry", "geometry", nullptr },
    { "qwindowicon", "icon", nullptr },
    { "qwindowtitle", "title", nullptr },
    { "title", "title", nullptr },
    { "display", "display", nullptr },
    { "session", "session", nullptr },
    { "name", "name", nullptr },
    { "style", "style", nullptr },
    { "stylesheet", "file", nullptr },
    { "reverse", nullptr, nullptr },
    { "widgetcount", nullptr, nullptr },
    { "nograb", nullptr, nullptr },
    { "dograb", nullptr, nullptr },
    { "sync", nullptr, nullptr },
};

// Turns a table row into a parser option. Hidden options are still accepted; they are only absent
// from the usage text.
QCommandLineOption optionFor(const Known& known)
{
    const QString name = QString::fromLatin1(known.name);
    QCommandLineOption option(name);
    if (known.description)
        option.setDescription(QString::fromLatin1(known.description));
    else
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    // With a value name the parser demands a value and reports an error when none follows; without
    // one the option is a plain switch.
    if (known.valueName) option.setValueName(QString::fromLatin1(known.valueName));
    return option;
}

// The platforms a list names for Qt to try in turn, without their options ("wayland;xcb:x=1" is wayland
// and xcb), each as it stands: Qt reads "wayland; xcb" as wayland and " xcb".
QStringList platformsOfList(const QString& list)
{
    QStringList names;
    // Empty entries are dropped, so "xcb;;wayland" gives two names, but spaces are kept because Qt
    // keeps them.
    for (const QString& entry : list.split(u';', Qt::SkipEmptyParts))
        names << entry.section(u':', 0, 0);
    return names;
}

// The platforms QT_QPA_PLATFORM lists; empty where it names none.
QStringList listedPlatforms(const QProcessEnvironment& environment)
{
    return platformsOfList(environment.value(QStringLiteral("QT_QPA_PLATFORM")));
}

// The platforms Qt tries: those Qt's -platform option names, which QT_QPA_PLATFORM gives way to.
QStringList namedPlatforms(const QStringList& arguments, const QProcessEnvironment& environment)
{
    // The option wins as soon as it has a value, even an empty one; the variable is not merged in.
    if (const std::optional<QString> option = argumentValue(QStringLiteral("-platform"), arguments))
        return platformsOfList(*option);
    return listedPlatforms(environment);
}

// How the display was named, each as it was given ("DISPLAY=:0", "-platform offscreen"); empty when none was.
// A display variable no listed platform reads is left out: with QT_QPA_PLATFORM=wayland an X display is
// not what failed.
QStringList givenDisplay(const QStringList& arguments, const QProcessEnvironment& environment)
{
    const QStringList platforms = listedPlatforms(environment);
    // With no list, either display variable may matter, so both are kept. Wayland goes by prefix,
    // so "wayland-egl" keeps WAYLAND_DISPLAY as well. With QT_QPA_PLATFORM=offscreen and
    // DISPLAY=:0, only "QT_QPA_PLATFORM=offscreen" is given.
    const bool readsX = platforms.isEmpty() || platforms.contains(QLatin1String("xcb"));
    const bool readsWayland = platforms.isEmpty()
        || std::any_of(platforms.cbegin(), platforms.cend(),
            [](const QString& name) { return name.startsWith(QLatin1String("wayland")); });
    QStringList given;
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" }) {
        const QLatin1String name(variable);
        if ((name == QLatin1String("DISPLAY") && !readsX)
            || (name == QLatin1String("WAYLAND_DISPLAY") && !readsWayland))
            continue;
        // A variable set to nothing counts as unset.
        if (const QString value = environment.value(name); !value.isEmpty()) given << name + u'=' + value;
    }
    // Each spelling is looked up on its own, so that the message can repeat what was typed. An
    // option in last place has no value and adds nothing.
    for (const char* option : { "-platform", "--platform", "-display", "--display" })
        if (const std::optional<QString> value = argumentValue(QLatin1String(option), arguments))
            given << QLatin1String(option) + u' ' + *value;
    return given;
}

// The Debian package that brings each platform plugin Qt ships; a platform missing from here is none of Qt's.
QString packageOfPlatform(const QString& name)
{
    // Compared exactly apart from the Wayland prefix, so " xcb" with its space finds no package.
    // The empty result is what unknownPlatform and missingPlatform take as "not one of Qt's".
    if (name.startsWith(QLatin1String("wayland"))) return QStringLiteral("qt6-wayland");
    for (const char* builtIn :
        { "xcb", "eglfs", "linuxfb", "minimal", "minimalegl", "offscreen", "vnc", "vkkhrdisplay" })
        if (name == QLatin1String(builtIn)) return QStringLiteral("libqt6gui6");
    return {};
}

// The quotes make a stray space visible in the message, as in " xcb".
QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << u'"' + name + u'"';
    return quoted.join(QStringLiteral(", "));
}

} // namespace

QStringList installedPlatforms()
{
    QStringList names;
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    for (QString name : plugins.entryList({ QStringLiteral("libq*") }, QDir::Files, QDir::Name)) {
        // "libqxcb.so" loses its first four characters, "libq", and everything from the first dot
        // on, which leaves "xcb".
        name = name.mid(4).section(u'.', 0, 0);
        // The generic Wayland plugin's file is named apart from the platform it serves.
        if (name == QLatin1String("wayland-generic")) name = QStringLiteral("wayland");
        names << name;
    }
    return names;
}

// With no platform named, the loop finds nothing and the start goes ahead. "xbc;wayland;xbc" gives
// the single unknown name "xbc", although wayland is known.
Request unknownPlatform(
    const QStringList& arguments, const QProcessEnvironment& environment, const QStringList& installed)
{
    const QStringList named = namedPlatforms(arguments, environment);
    QStringList unknown;
    for (const QString& name : std::as_const(named))
        if (packageOfPlatform(name).isEmpty() && !unknown.contains(name)) unknown << name;
    if (unknown.isEmpty()) return {};
    // None of these names has a package, so missingPlatform takes its "no platform named" answer
    // at the first one.
    return missingPlatform(unknown, installed);
}

Request failedPlatform(
    const QStringList& arguments, const QProcessEnvironment& environment, const QString& reason)
{
    // Without a named platform the sentence reads "Qt's window system would not start here".
    const QStringList named = namedPlatforms(arguments, environment);
    const QString platform
        = named.isEmpty() ? QStringLiteral("window system") : quotedList(named) + QStringLiteral(" platform");
    // Both values go into one arg call, so a "%2" inside a platform name is not replaced in turn.
    // Simplifying the reason folds its line breaks, which keeps the message on one line.
    return { 1,
        QStringLiteral("Mossgate Dadov cannot open its window: Qt's %1 would not start here (%2).\n")
            .arg(platform, reason.simplified()) };
}

// Only a separate element matches: "-platform=xcb" is another text and is not found. In { "app",
// "-platform", "xcb" } the index is 1 and the value is element 2.
std::optional<QString> argumentValue(const QString& option, const QStringList& arguments)
{
    const qsizetype index = arguments.indexOf(option);
    if (index < 0 || index + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(index + 1);
}

Request scanRootMistake(const QString& folder)
{
    const QFileInfo given(folder);
    // Links are followed, so a link to a folder is accepted.
    if (given.isDir()) return {};
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    // For a dangling link exists() is false, but something is there; the link test sends it to the
    // "not a folder" message instead.
    if (!given.exists() && !given.isSymLink())
        return { 2, QStringLiteral("Cannot scan %1: there is no such folder.\n").arg(shown) };
    return { 2, QStringLiteral("Cannot scan %1: it is not a folder.\n").arg(shown) };
}

// Registers the options, builds the usage text, then checks in a fixed order: errors, stray
// arguments, help, version, scan root. The usage text comes first because the error answers end
// with it.
Request parse(const QStringList& arguments, const QString& versionText)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds and reclaims the disk space software development leaves behind."));
    // Qt's own options are single-dash words ("-platform offscreen"), never clusters of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser's own help option would add a --help-all that needs a running application.
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help."));
    const QCommandLineOption version(
        { QStringLiteral("v"), QStringLiteral("version") }, QStringLiteral("Show the version and build."));
    parser.addOption(help);
    parser.addOption(version);
    for (const Known& known : knownOptions)
        parser.addOption(optionFor(known));

    // Without a running application the parser can't name the program itself.
    const QString usage = parser.helpText().replace(QStringLiteral("<executable_name>"),
        QFileInfo(arguments.value(0, QStringLiteral("mossgate-dadov"))).fileName());
    // parse only reports failure, where QCommandLineParser::process would print and leave by
    // itself. As errors are checked before help, "--help --bogus" leaves with 2, not 0.
    if (!parser.parse(arguments)) return { 2, parser.errorText() + u'\n' + usage };
    if (!parser.positionalArguments().isEmpty())
        return { 2,
            QStringLiteral("Unexpected argument '") + parser.positionalArguments().constFirst()
                + QStringLiteral("'.\n") + usage };
    if (parser.isSet(help)) return { 0, usage };
    if (parser.isSet(version)) return { 0, versionText + u'\n' };
    // A relative folder is resolved against the working folder, while an absolute one stays as it
    // is. When the option is repeated, the parser gives the last value.
    if (parser.isSet(QStringLiteral("scan-root")))
        return scanRootMistake(QDir::current().absoluteFilePath(parser.value(QStringLiteral("scan-root"))));
    return {};
}

Request requireDisplay(const QStringList& arguments, const QProcessEnvironment& environment)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(arguments);
    Q_UNUSED(environment);
    return {};
#else
    // Any given name is enough: QT_QPA_PLATFORM=offscreen passes with no display at all. A DISPLAY
    // that givenDisplay leaves out cannot cause a refusal, because QT_QPA_PLATFORM is then in the
    // list itself.
    if (!givenDisplay(arguments, environment).isEmpty()) return {};
    return { 1,
        QStringLiteral("Mossgate Dadov needs a display to show its window: start it from a terminal of your "
                       "desktop session, or over ssh -X (neither DISPLAY nor WAYLAND_DISPLAY is set).\n") };
#endif
}

bool waylandSocketListens(const QProcessEnvironment& environment)
{
    QString socket = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (socket.isEmpty()) socket = QStringLiteral("wayland-0");
    // An absolute path stands alone; a name needs the runtime folder, and without that there is
    // nowhere to look. With XDG_RUNTIME_DIR=/run/user/1000 and no WAYLAND_DISPLAY, the path is
    // /run/user/1000/wayland-0.
    if (!socket.startsWith(u'/')) {
        const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        if (runtime.isEmpty()) return false;
        socket = runtime + u'/' + socket;
    }
    struct stat status { };
    // Only the kind of file is tested, following links; no connection is made.
    return ::stat(QFile::encodeName(socket).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

Request unreachableDisplay(const QStringList& arguments, const QProcessEnvironment& environment)
{
    return { 1,
        QStringLiteral("Mossgate Dadov cannot reach the display it was given (%1): start it from a terminal "
                       "of your desktop session, which names a display that is there.\n")
            .arg(givenDisplay(arguments, environment).join(QStringLiteral(", "))) };
}

Request missingPlatform(const QStringList& names, const QStringList& installed)
{
    QStringList packages;
    // One name that is not Qt's decides the whole answer, since no package would bring it; the
    // packages gathered so far are then dropped.
    for (const QString& name : names) {
        const QString package = packageOfPlatform(name);
        if (package.isEmpty())
            return { 1,
                QStringLiteral("Mossgate Dadov cannot open its window: Qt has no platform named %1; name "
                               "one it has (%2) in QT_QPA_PLATFORM or -platform.\n")
                    .arg(quotedList(names), installed.join(QStringLiteral(", "))) };
        // Platforms can share a package: "xcb" and "eglfs" both need libqt6gui6, which is listed
        // once.
        if (!packages.contains(package)) packages << package;
    }
    const QString text = names.size() == 1
        ? QStringLiteral("Mossgate Dadov cannot open its window: Qt's %1 platform plugin is not installed "
                         "(install it with: sudo apt-get install %2).\n")
        : QStringLiteral("Mossgate Dadov cannot open its window: Qt's %1 platform plugins are not installed "
                         "(install them with: sudo apt-get install %2).\n");
    // Both wordings keep the platforms in %1 and the packages in %2, so one call fills either.
    return { 1, text.arg(quotedList(names), packages.join(u' ')) };
}

// Kept apart from missingPlatform because installing a package is no remedy when the plugin is
// already there.
Request unloadablePlatform(const QStringList& names)
{
    return { 1,
        QStringLiteral("Mossgate Dadov cannot open its window: Qt's %1 platform plugin is installed but "
                       "would not start (QT_DEBUG_PLUGINS=1 shows what it lacks).\n")
            .arg(quotedList(names)) };
}

} // namespace mossgate::CommandLine
