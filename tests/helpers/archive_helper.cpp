// Stands in for the application in tests that kill it mid-copy: runs one archive the way the
// application does (its record of copies in progress in the application-support folder of $HOME) and
// prints "copying" once data is on its way. A folder archive then holds its copy where it is until a
// line comes on its standard input, so the test kills it in the middle of the copy, never after it, or
// lets it go on. At the end it prints "finished " and where the copy is, or "failed " and why.
//
// Cut short at STEP, it archives as the application does to a drive that keeps no permissions (so that
// a list goes beside the copy), writes the archive into the catalog of $HOME's support folder, and
// kills itself (SIGKILL) once STEP (one of the transfer's steps, or "recorded") has been taken.
//
// Cut short at STEP over SSH, it archives to BASE on HOST and writes the archive into the catalog, and
// kills itself once STEP has been taken: one of the archive's own steps, "recorded", or a step of the
// server's renaming command, which then ends there as though the connection were lost.
//
// Cut short at STEP of a restore, it restores ARCHIVE, an archive that the catalog of $HOME's support
// folder records (a folder, or a folder on a server named by its path there), into DESTINATION as the
// application does, and kills itself once STEP (one of the restore's steps, "restored" the last) has
// been taken.
//
// As a second window of the application, it adds COUNT records to an archive catalog or runs to an
// Organize journal, one update each, named "<TAG> <n>": it prints "copying" and waits for a line
// first, so that the test lets two of them go at once.
//
//     archive_helper folder SOURCE DESTINATION
//     archive_helper ssh SOURCE USER HOST BASE
//     archive_helper cut STEP SOURCE DESTINATION
//     archive_helper cut-ssh STEP SOURCE USER HOST BASE
//     archive_helper cut-restore STEP ARCHIVE DESTINATION
//     archive_helper catalog|journal FILE COUNT TAG
//
// As the application's start, it cleans up what runs cut short left (CopiesInProgress::cleanUp) and prints
// "finished clean-up", then each copy it removed and each it left, one a line ("removed …", "left …").
//
//     archive_helper clean-up

#include "archive/ArchiveCatalog.h"
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "archive/SSHArchiveService.h"
#include "base/AppSupport.h"
#include "organize/OrganizeJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>

#include <cstdio>
#include <utility>

using namespace vellumtide;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void holdUntilALine()
{
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) { }
}

// The end of a run, as the test reads it.
class Outcome {
public:
    void take(const ArchiveEvent& event)
    {
        if (const auto* done = std::get_if<ArchiveEvents::Finished>(&event))
            m_line = "finished " + done->destinationDescription;
        if (const auto* failed = std::get_if<ArchiveEvents::Failed>(&event))
            m_line = "failed " + failed->message;
    }
    int told() const
    {
        say(m_line);
        return 0;
    }

private:
    QString m_line = QStringLiteral("failed without an end");
};

// Writes the archive of `source` at `location` into the catalog of $HOME's support folder, as the
// application does.
void recordArchive(const QString& source, const ArchiveLocation& location, const KeptBeside& kept)
{
    ArchiveCatalog { AppSupport::folder(QDir::homePath()) + u'/' + QLatin1String(ArchiveCatalog::fileName) }
        .update([&](QList<ArchiveRecord>& records) {
            records.prepend({ .id = QUuid::createUuid(),
                .name = QFileInfo(source).fileName(),
                .originalPath = source,
                .location = location,
                .archivedAt = QDateTime::currentDateTimeUtc(),
                .agentSessionCount = 0,
                .restoredAt = std::nullopt,
                .restoredPath = std::nullopt,
                .keptBeside = kept });
        });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Outcome outcome;
    if (args.size() == 4 && args[1] == u"folder") {
        bool held = false;
        ArchiveService::transfer(args[2], args[3], true, [&](const ArchiveEvent& event) {
            outcome.take(event);
            const auto* progress = std::get_if<ArchiveEvents::Progress>(&event);
            if (!progress || progress->currentPath.isEmpty() || std::exchange(held, true)) return;
            say(QStringLiteral("copying"));
            holdUntilALine();
        })->wait();
        return outcome.told();
    }
    if (args.size() == 7 && args[1] == u"cut-ssh") {
        static const QStringList serverSteps { QStringLiteral("copy placed"), QStringLiteral("list placed"),
            QStringLiteral("folder removed"), QStringLiteral("synced") };
        SSHArchiveService::Seams cut;
        if (serverSteps.contains(args[2])) cut.serverEndsAfter = args[2];
        const QByteArray step = cut.serverEndsAfter.isEmpty() ? args[2].toUtf8() : "server answered";
        cut.afterStep = [step](const char* reached) {
            if (step == reached) ::raise(SIGKILL);
        };
        const RecordArchive record = [&](const KeptBeside& kept) {
            recordArchive(args[3], ArchiveLocations::Ssh { args[4], args[5], args[6] }, kept);
            cut.afterStep("recorded");
        };
        SSHArchiveService::archive(
            args[3], args[4], args[5], args[6], [&](const ArchiveEvent& event) { outcome.take(event); }, {},
            record, cut)
            ->wait();
        return outcome.told();
    }
    if (args.size() == 5 && args[1] == u"cut") {
        const QByteArray step = args[2].toUtf8();
        const auto cutAt = [step](const char* reached) {
            if (step == reached) ::raise(SIGKILL);
        };
        ArchiveService::TransferSeams seams;
        seams.setMode = [](const char*, mode_t) { return 0; };
        seams.afterStep = cutAt;
        seams.record = [&](const KeptBeside& kept) {
            recordArchive(
                args[3], ArchiveLocations::Folder { args[4] + u'/' + QFileInfo(args[3]).fileName() }, kept);
            cutAt("recorded");
        };
        ArchiveService::transfer(
            args[3], args[4], true, [&](const ArchiveEvent& event) { outcome.take(event); }, seams)
            ->wait();
        return outcome.told();
    }
    if (args.size() == 5 && args[1] == u"cut-restore") {
        const QByteArray step = args[2].toUtf8();
        const auto cutAt = [step](const char* reached) {
            if (step == reached) ::raise(SIGKILL);
        };
        ArchiveService::TransferSeams seams;
        seams.afterStep = cutAt;
        SSHArchiveService::Seams sshSeams;
        sshSeams.afterStep = cutAt;
        const auto sink = [&](const ArchiveEvent& event) { outcome.take(event); };
        const QList<ArchiveRecord> records = ArchiveCatalog { AppSupport::folder(QDir::homePath()) + u'/'
            + QLatin1String(ArchiveCatalog::fileName) }
                                                 .load()
                                                 .records;
        for (const ArchiveRecord& record : records) {
            if (const auto* folder = std::get_if<ArchiveLocations::Folder>(&record.location)) {
                if (folder->path == args[3])
                    ArchiveService::transfer(
                        args[3], args[4], false, sink, seams, record.keptBeside, record.id)
                        ->wait();
            } else if (const auto* ssh = std::get_if<ArchiveLocations::Ssh>(&record.location)) {
                if (ssh->basePath + u'/' + record.name == args[3])
                    SSHArchiveService::restore(ssh->user, ssh->host, ssh->basePath, record.name, args[4],
                        sink, {}, record.keptBeside, record.id, sshSeams)
                        ->wait();
            }
        }
        return outcome.told();
    }
    if (args.size() == 6 && args[1] == u"ssh") {
        SSHArchiveService::archive(args[2], args[3], args[4], args[5], [&](const ArchiveEvent& event) {
            outcome.take(event);
            if (std::holds_alternative<ArchiveEvents::Progress>(event)) say(QStringLiteral("copying"));
        })->wait();
        return outcome.told();
    }
    if (args.size() == 2 && args[1] == u"clean-up") {
        const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();
        say(QStringLiteral("finished clean-up"));
        for (const QString& line : cleanup.removed)
            say(QStringLiteral("removed ") + line);
        for (const QString& line : cleanup.left)
            say(QStringLiteral("left ") + line);
        return 0;
    }
    if (args.size() == 5 && (args[1] == u"catalog" || args[1] == u"journal")) {
        say(QStringLiteral("copying"));
        holdUntilALine();
        const qsizetype count = args[3].toLongLong();
        for (qsizetype n = 0; n < count; ++n) {
            const QString name = args[4] + u' ' + QString::number(n);
            if (args[1] == u"catalog")
                ArchiveCatalog { args[2] }.update([&](QList<ArchiveRecord>& records) {
                    records.prepend({ QUuid::createUuid(), name, u'/' + name,
                        ArchiveLocations::Folder { QStringLiteral("/archive/") + name },
                        QDateTime::currentDateTimeUtc(), 0, std::nullopt, std::nullopt });
                });
            else
                OrganizeJournal { args[2] }.put({ QUuid::createUuid(), QDateTime::currentDateTimeUtc(),
                    { MoveRecord { u'/' + name, QStringLiteral("/moved/") + name, {}, {}, true } }, {},
                    std::nullopt });
        }
        say(QStringLiteral("finished ") + QString::number(count));
        return 0;
    }
    std::fprintf(stderr,
        "usage: archive_helper folder SOURCE DESTINATION | ssh SOURCE USER HOST BASE | cut STEP SOURCE "
        "DESTINATION | cut-ssh STEP SOURCE USER HOST BASE | cut-restore STEP ARCHIVE DESTINATION | "
        "catalog|journal FILE COUNT TAG | clean-up\n");
    return 2;
}
