#include "platform/PlatformStartGuard.h"

#include <QByteArray>
#include <QList>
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

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    StartState& state = *startState();
    if (type != QtFatalMsg) {
        state.held.append({ type, QByteArray(context.category), text });
        return;
    }
    if (displayUnreachable(state.held)) {
        std::fputs(state.unreachableText.toLocal8Bit().constData(), stderr);
        // Nothing half-built is worth tearing down: leave as an unset display does, without Qt's abort.
        std::_Exit(1);
    }
    // Any other reason (a library the window system needs is missing) is Qt's to tell, with what it said
    // before; Qt aborts once the handler returns.
    for (const HeldMessage& message : std::as_const(state.held))
        passOn(state.previous, message);
    passOn(state.previous, { type, QByteArray(context.category), text });
}

} // namespace

PlatformStartGuard::PlatformStartGuard(QString text)
{
    startState().emplace();
    startState()->unreachableText = std::move(text);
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
