#pragma once

#include "base/Descriptor.h"

#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <utility>

namespace vellumtide {

// How children of the application are started: with argument lists, never through a shell, detached
// from the application's own process group, and with no descriptor but their three standard ones.
namespace ChildSpawn {

struct Pipe {
    Descriptor readEnd;
    Descriptor writeEnd;
};

// A pipe whose ends are both close-on-exec, so that concurrent launches never hand one run's pipe to
// another run's child (which would keep it open and withhold end of file). Throws
// ProcessRunnerError::launchFailed naming `executable` when the system has no descriptors left.
Pipe openPipe(const QString& executable);

void setNonBlocking(const Descriptor& fd);

// The application's environment minus the variables named in `removed`, with `overrides` set over it.
QByteArrayList inheritedEnvironment(const QHash<QString, QString>& overrides, const QStringList& removed);

// An environment made of exactly these variables.
QByteArrayList environment(const QHash<QString, QString>& variables);

enum class Detachment {
    // A process group of its own: ending the group reaches the grandchildren too.
    processGroup,
    // A session of its own as well, so that nothing it starts can open the terminal the application
    // was started from (sudo would otherwise ask for a password there, where nobody reads its prompt).
    session,
};

struct Streams {
    int input = -1;
    int output = -1;
    int error = -1;
};

// Starts `executable` (used as is, never looked up in PATH) with `arguments` and exactly `environment`,
// its standard streams on the given descriptors, default signal dispositions and an empty signal mask.
// The child's process id is also the id of its group. Throws ProcessRunnerError::launchFailed.
//
// The group ends with the application, however the application ends (a kill -9 included): until
// forget() is called for it, a guard process the application starts once sends the group SIGTERM
// when the application is gone, and SIGKILL a second later.
pid_t spawn(const QString& executable, const QStringList& arguments, const QByteArrayList& environment,
    const Streams& streams, Detachment detachment);

// Takes the group of a child that spawn() started out of the guard's care; called before the child is
// reaped, after which its id may name another process that the application's end must not reach.
void forget(pid_t group);

} // namespace ChildSpawn

} // namespace vellumtide
