// git for-each-ref output (branches and tags with their upstreams and commit dates), read as part of one
// repository's state, through the reader's public entry point. A stand-in git answers each run from the
// input: the configuration listing, the status, the log's date and the listing of refs, separated by NUL
// bytes; the listing comes last because its fields are NUL-separated themselves.
#include "base/ToolPaths.h"
#include "git/GitDetails.h"
#include "git/GitStatusReader.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

#include <QFile>

using namespace vellumtide;
using namespace mossgate::fuzz;

namespace {

// Answers config, status, for-each-ref and log from the file of that name beside it.
constexpr char fakeGit[] = R"(#!/bin/sh
answers="$(dirname "$0")/answers"
for argument in "$@"; do
    case "$argument" in
    config|status|for-each-ref|log) exec cat "$answers/$argument" ;;
    esac
done
exit 128
)";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString git = FuzzFolder::shared().write(QStringLiteral("tools/git"), fakeGit);
    QFile::setPermissions(git, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(ToolPaths::toolsFolderVariable,
        QFile::encodeName(FuzzFolder::shared().filePath(QStringLiteral("tools"))));
    FuzzFolder::shared().folder(QStringLiteral("repository/.git"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = partsOf(bytesOf(data, size), 4);
    FuzzFolder::shared().write(QStringLiteral("tools/answers/config"), parts[0]);
    FuzzFolder::shared().write(QStringLiteral("tools/answers/status"), parts[1]);
    FuzzFolder::shared().write(QStringLiteral("tools/answers/log"), parts[2]);
    FuzzFolder::shared().write(QStringLiteral("tools/answers/for-each-ref"), parts[3]);
    const GitReading reading
        = GitStatusReader::details(FuzzFolder::shared().filePath(QStringLiteral("repository")));
    const auto* answer = std::get_if<GitReading::Answer>(&reading.outcome);
    require(answer != nullptr, "git answering every run gives an answer");
    require(answer->details.changes.size() <= GitDetails::maxChanges, "at most maxChanges changes");
    if (answer->facts.localBranches) {
        for (const QString& line : answer->facts.localBranches->split(QChar(u'\n'), Qt::SkipEmptyParts))
            require(line.count(QChar(u'\0')) == 2, "a branch line holds name, upstream and tracking");
        require(answer->facts.localBranches->isEmpty() || answer->facts.localBranches->endsWith(QChar(u'\n')),
            "every branch line ends");
    }
    return 0;
}
