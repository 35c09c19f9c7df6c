/*
 * Turns a script path into the command line that opens it in a terminal. command() tries three
 * sources in turn and stops at the first hit, with firstFound() walking the fixed lists and
 * userTerminal() checking the user's variable.
 */
#include "agents/TerminalChoice.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace mossgate::TerminalChoice {

namespace {

using vellumtide::ToolPaths::Tool;

struct Known {
    Tool tool;
    QStringList before; // the words between the terminal and the program it runs
};

// A path must be absolute: /usr/bin/xterm is checked and used as it stands, bin/xterm is refused,
// and a bare xterm is searched for. A blank value, or one that starts like an option, counts as
// unset.
std::optional<QString> userTerminal(const QProcessEnvironment& environment)
{
    const QString named = environment.value(QStringLiteral("TERMINAL")).trimmed();
    if (named.isEmpty() || named.startsWith(u'-')) return std::nullopt;
    if (named.contains(u'/')) {
        const QFileInfo file(named);
        if (file.isAbsolute() && file.isFile() && file.isExecutable()) return named;
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable(
        named, environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts));
    if (found.isEmpty()) return std::nullopt;
    return found;
}

// List order is the preference. Konsole found at /usr/bin/konsole gives /usr/bin/konsole, -e,
// script.
std::optional<QStringList> firstFound(
    std::initializer_list<Known> terminals, const QString& script, const Finder& find)
{
    for (const Known& known : terminals)
        if (const std::optional<QString> program = find(known.tool))
            return QStringList { *program } + known.before + QStringList { script };
    return std::nullopt;
}

} // namespace

std::optional<QStringList> command(
    const QString& script, const QProcessEnvironment& environment, const Finder& find)
{
    const QString e = QStringLiteral("-e");
    if (auto chosen
        = firstFound({ { Tool::xdgTerminalExec, {} }, { Tool::xTerminalEmulator, { e } } }, script, find))
        return chosen;
    // The user's terminal can be any program, so it is given -e, the word most of the terminals
    // listed here take.
    if (const std::optional<QString> program = userTerminal(environment))
        return QStringList { *program, e, script };
    return firstFound({ { Tool::gnomeTerminal, { QStringLiteral("--") } }, { Tool::konsole, { e } },
                          { Tool::xfce4Terminal, { QStringLiteral("-x") } }, { Tool::kitty, {} },
                          { Tool::alacritty, { e } }, { Tool::xterm, { e } } },
        script, find);
}

} // namespace mossgate::TerminalChoice
