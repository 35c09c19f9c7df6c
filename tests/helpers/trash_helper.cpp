// Stands in for the application in tests that kill a batch to the Trash midway: moves each ITEM (a project's
// folder inside WITHIN) through the door as a cleanup does, in runs of RUN items, and kills itself (SIGKILL)
// right before its MOVE-th move (counted from 1), as a crash or a kill -9 of the application would end it:
// the run's records are written by then, and the moves before it made; a MOVE of -N kills it right after its
// N-th move instead. Its Trash and support folder are those of $HOME and $XDG_DATA_HOME. It ends with 0 when
// every item moved (MOVE past the last), else 1.
//
//     trash_helper MOVE RUN WITHIN ITEM...

#include "trash/TrashService.h"

#include <QCoreApplication>

#include <csignal>
#include <unistd.h>

using namespace vellumtide;

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 5) return 2;
    const int killedAt = arguments[1].toInt();
    TrashService::Steps steps;
    steps.itemsPerReading = arguments[2].toInt();
    int moves = 0;
    steps.beforeMove = [&moves, killedAt](const QString&) {
        if (++moves == killedAt) ::kill(::getpid(), SIGKILL);
    };
    steps.rename = [&moves, killedAt](int from, const char* name, int to, const char* newName) {
        const int renamed = TrashService::renameIntoTrash(from, name, to, newName);
        if (renamed == 0 && moves == -killedAt) ::kill(::getpid(), SIGKILL);
        return renamed;
    };
    QList<TrashService::Item> items;
    for (const QString& path : arguments.mid(4))
        items.append(TrashService::itemAt(path, TrashService::Claim::project));
    return TrashService::trash(items, arguments[3], {}, steps).failures.isEmpty() ? 0 : 1;
}
