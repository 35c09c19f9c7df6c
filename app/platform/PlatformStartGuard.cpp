#include "platform/PlatformStartGuard.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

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

void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    StartState& state = *startState();
    if (type == QtFatalMsg) {
        std::fputs(state.unreachableText.toLocal8Bit().constData(), stderr);
        // Nothing half-built is worth tearing down: leave as an unset display does, without Qt's abort.
        std::_Exit(1);
    }
    state.held.append({ type, QByteArray(context.category), text });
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
        state.previous(message.type,
            QMessageLogContext(
                nullptr, 0, nullptr, message.category.isEmpty() ? nullptr : message.category.constData()),
            message.text);
}

} // namespace mossgate
