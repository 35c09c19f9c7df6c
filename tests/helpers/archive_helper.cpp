// Stands in for the application in tests that kill it mid-copy: runs one archive the way the
// application does (its record of copies in progress in the application-support folder of $HOME) and
// prints "copying" once data is on its way. A folder archive then holds its copy where it is, so the
// test kills it in the middle of the copy, never after it.
//
//     archive_helper folder SOURCE DESTINATION
//     archive_helper ssh SOURCE USER HOST BASE

#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/SSHArchiveService.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

using namespace vellumtide;

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"folder") {
        ArchiveService::transfer(args[2], args[3], true, [](const ArchiveEvent& event) {
            const auto* progress = std::get_if<ArchiveEvents::Progress>(&event);
            if (!progress || progress->currentPath.isEmpty()) return;
            say("copying");
            ::pause();
        })->wait();
        return 0;
    }
    if (args.size() == 6 && args[1] == u"ssh") {
        SSHArchiveService::archive(args[2], args[3], args[4], args[5], [](const ArchiveEvent& event) {
            if (std::holds_alternative<ArchiveEvents::Progress>(event)) say("copying");
        })->wait();
        return 0;
    }
    std::fprintf(stderr, "usage: archive_helper folder SOURCE DESTINATION | ssh SOURCE USER HOST BASE\n");
    return 2;
}
