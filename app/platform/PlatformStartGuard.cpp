#include "platform/PlatformStartGuard.h"

#include "platform/CommandLine.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace mossgate {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

struct StartState {
    QString unreachableText;
    QStringList arguments;
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> held;
};

// Qt calls a message handler as a plain function, so the guard's state is the one this file keeps.
std::optional<StartState>& startState()
{
    static std::optional<StartState> state;
    return state;
}

void passOn(QtMessageHandler handler, const HeldMessage& message)
{
    handler(message.type,
        QMessageLogContext(
            nullptr, 0, nullptr, message.category.isEmpty() ? nullptr : message.category.constData()),
        message.text);
}

// What the window systems say when their display server does not answer.
bool displayUnreachable(const QList<HeldMessage>& held)
{
    return std::any_of(held.cbegin(), held.cend(), [](const HeldMessage& message) {
        return message.text.contains(QLatin1String("could not connect to display"))
            || message.text.contains(QLatin1String("Failed to create wl_display"));
    });
}

// The platforms Qt names in its lines that begin with `opening` ("Could not find the Qt platform plugin
// \"wayland\" in \"\""), each once.
QStringList platformsNamed(const QList<HeldMessage>& held, QLatin1String opening)
{
    QStringList names;
    for (const HeldMessage& message : held) {
        if (!message.text.startsWith(opening)) continue;
        const qsizetype start = message.text.indexOf(u'"', opening.size());
        const qsizetype end = message.text.indexOf(u'"', start + 1);
        if (start < 0 || end < 0) continue;
        const QString name = message.text.mid(start + 1, end - start - 1);
        if (!names.contains(name)) names << name;
    }
    return names;
}

// The plugins Qt lists in its fatal message ("Available platform plugins are: eglfs, xcb.").
QStringList platformsQtLists(const QString& fatalText)
{
    const QLatin1String opening("Available platform plugins are: ");
    const qsizetype start = fatalText.indexOf(opening);
    if (start < 0) return {};
    QString list = fatalText.mid(start + opening.size()).trimmed();
    if (list.endsWith(u'.')) list.chop(1);
    return list.split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

// Nothing half-built is worth tearing down: leave as an unset display does, without Qt's abort.
[[noreturn]] void leaveWith(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::_Exit(1);
}

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    StartState& state = *startState();
    if (type != QtFatalMsg) {
        state.held.append({ type, QByteArray(context.category), text });
        return;
    }
    const QStringList missing
        = platformsNamed(state.held, QLatin1String("Could not find the Qt platform plugin"));
    // With a compositor listening, a missing Wayland plugin is what failed, not the X display Qt fell
    // back to.
    const bool compositorWithoutPlugin
        = std::any_of(missing.cbegin(), missing.cend(),
              [](const QString& name) { return name.startsWith(QLatin1String("wayland")); })
        && CommandLine::waylandSocketListens(QProcessEnvironment::systemEnvironment());
    if (displayUnreachable(state.held) && !compositorWithoutPlugin) leaveWith(state.unreachableText);
    if (!missing.isEmpty()) leaveWith(CommandLine::missingPlatform(missing, platformsQtLists(text)).text);
    if (const QStringList unloadable
        = platformsNamed(state.held, QLatin1String("Could not load the Qt platform plugin"));
        !unloadable.isEmpty())
        leaveWith(CommandLine::unloadablePlatform(unloadable).text);
    // Any other reason (eglfs without a graphics device) only Qt can tell: its words, in one line, and no
    // abort, which would leave a core dump behind.
    leaveWith(
        CommandLine::failedPlatform(state.arguments, QProcessEnvironment::systemEnvironment(), text).text);
}

} // namespace

PlatformStartGuard::PlatformStartGuard(QString text, QStringList arguments)
{
    startState().emplace();
    startState()->unreachableText = std::move(text);
    startState()->arguments = std::move(arguments);
    startState()->previous = qInstallMessageHandler(holdStartMessage);
}

PlatformStartGuard::~PlatformStartGuard()
{
    StartState state = std::move(*startState());
    startState().reset();
    qInstallMessageHandler(state.previous);
    for (const HeldMessage& message : std::as_const(state.held))
        passOn(state.previous, message);
}

} // namespace mossgate
