#include "archive/SSHArchiveService.h"

#include "archive/ArchiveCompletion.h"
#include "archive/ArchiveProof.h"
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/ArchivedModes.h"
#include "archive/CopiesInProgress.h"
#include "archive/CopyListing.h"
#include "archive/DriveDemands.h"
#include "archive/FolderCopy.h"
#include "archive/KeptModes.h"
#include "archive/RemoteDigest.h"
#include "archive/RemoteSync.h"
#include "archive/SshConnection.h"
#include "archive/StagedFolder.h"
#include "base/ByteCountFormatter.h"
#include "base/CancellationError.h"
#include "base/ErrnoText.h"
#include "base/Error.h"
#include "base/ProcessRunner.h"
#include "base/Shell.h"
#include "base/ToolPaths.h"
#include "git/CanonicalURL.h"
#include "trash/TrashService.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <chrono>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vellumtide::SSHArchiveService {

namespace {

constexpr double kPipelineTimeout = 14400;
constexpr int kSshFailed = SshConnection::sshFailed;
// The exit status of the remote command when the final name is taken already.
constexpr int kTaken = 95;
// The exit status of the rename when the folder that received the copy could not be written to disk.
constexpr int kUnsynced = 94;
// The exit status of the rename when the name of the list beside the copy is taken already.
constexpr int kListTaken = 93;
// The exit status of the rename when the copy took its name and the list beside it could not.
constexpr int kListLeft = 92;
// The exit status of the remote command when the server's folder refuses the copy's name, and takes a
// plain one.
constexpr int kNameRefused = 91;

std::optional<QString> basePathRefusal(const QString& basePath)
{
    if (basePath.startsWith(u'-') || SshConnection::hasControlCharacter(basePath))
        return QStringLiteral(
            "Refused: a remote folder must not begin with \"-\" or hold control characters");
    return std::nullopt;
}

std::optional<QString> refusal(
    const QString& user, const QString& host, const QString& basePath, const QString& name)
{
    if (auto refused = SshConnection::refusal(user, host)) return refused;
    if (auto refused = basePathRefusal(basePath)) return refused;
    if (!isUsableFolderName(name))
        return QStringLiteral(
            "Refused: a folder name must not be empty, \".\" or \"..\", or hold \"/\" or control characters");
    return std::nullopt;
}

QString trimmedBase(const QString& basePath)
{
    return basePath.endsWith(u'/') ? basePath.chopped(1) : basePath;
}

struct PipelineResult {
    bool succeeded = false;
    QString failure; // the reason, without the caller's ending
    int exitCode = 0;
    QString errorText; // trimmed
    QByteArray output; // what the pipeline wrote, unless it wrote into a file
    bool silent = false; // ssh gave up on the server, which had stopped answering
    bool unreached = false; // ssh never reached the server: nothing ran there
};

// What a pipeline reads and where its output goes. Its files are given as open descriptors, never by
// name: a file in the temporary folder whose name outlived a kill would stay there for good.
struct PipelineStreams {
    std::optional<QByteArray> input;
    int outputInto = -1; // an open file of this process, else the output is kept in the result
    // Told the bytes its tar has passed on so far, as tar tells them (tarCheckpoints()).
    std::function<void(qint64 bytes)> passed = {};
};

// How tar's lines that tell its progress begin, after its own name.
constexpr char kPassedMark[] = "mossgate-passed ";
// Every this many records of 10 KiB, about a quarter of a megabyte, tar tells how far it has come.
constexpr int kCheckpointRecords = 25;

// The options that have tar tell, now and then, the bytes it has written (`written`) or read so far.
QString tarCheckpoints(bool written)
{
    return QStringLiteral("--checkpoint=%1 %2")
        .arg(QString::number(kCheckpointRecords),
            Shell::quote(QStringLiteral("--checkpoint-action=echo=") + QLatin1String(kPassedMark)
                + (written ? QStringLiteral("%{w}T") : QStringLiteral("%{r}T"))));
}

// Takes tar's progress lines out of a pipeline's standard error as it comes, telling the bytes they
// count, and keeps every other line; when the last of them came.
class PassedLines {
public:
    explicit PassedLines(const std::function<void(qint64)>& passed)
        : m_passed(passed)
    {
    }

    QByteArray take(const QByteArray& piece)
    {
        m_partial += piece;
        QByteArray kept;
        for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n')) {
            const QByteArray line = m_partial.first(end + 1);
            m_partial.remove(0, end + 1);
            const qsizetype mark = line.indexOf(kPassedMark);
            if (mark < 0) {
                kept += line;
                continue;
            }
            // "<bytes> (…)" as tar writes, "r: <bytes> (…)" as it reads.
            bool counted = false;
            qint64 bytes = 0;
            for (const QByteArray& word : line.mid(mark + qsizetype(sizeof kPassedMark) - 1).split(' ')) {
                bytes = word.toLongLong(&counted);
                if (counted) break;
            }
            if (!counted) continue;
            m_lastMoved = std::chrono::steady_clock::now();
            if (m_passed) m_passed(bytes);
        }
        return kept;
    }

    // What came after the last line break.
    const QByteArray& rest() const { return m_partial; }
    // Seconds since tar last told of progress, or since the pipeline started.
    double quietSeconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_lastMoved).count();
    }

private:
    const std::function<void(qint64)>& m_passed;
    QByteArray m_partial;
    std::chrono::steady_clock::time_point m_lastMoved = std::chrono::steady_clock::now();
};

// Runs `left | right` with both exit statuses counted: a tar that failed to read a file fails the
// copy even when ssh exits 0. A stop ends the whole process group. Where ssh gave up on a server that
// went silent while nothing moved, or never reached it, the failure says that the server did not answer.
PipelineResult runPipeline(const QString& pipeline, const QHash<QString, QString>& environment,
    std::stop_token stop, const SshConnection& connection, const PipelineStreams& streams = {})
{
    PassedLines lines(streams.passed);
    try {
        const ProcessResult result = ProcessRunner::run(ToolPaths::path(ToolPaths::Tool::bash),
            { QStringLiteral("-c"), QStringLiteral("set -o pipefail; ") + pipeline }, streams.input,
            environment, kPipelineTimeout, stop, {}, streams.outputInto,
            [&lines](const QByteArray& piece) { return lines.take(piece); });
        const QString errorText = (result.errorText() + QString::fromUtf8(lines.rest())).trimmed();
        if (stop.stop_requested())
            return { false, QStringLiteral("Cancelled"), result.exitCode, errorText, {} };
        if (result.exitCode == 0) return { true, {}, 0, errorText, result.standardOutput };
        if (const std::optional<QString> words = connection.unreached(result.exitCode, errorText))
            return { false, *words, result.exitCode, errorText, {}, false, true };
        if (connection.wentSilent(result.exitCode, lines.quietSeconds(), errorText))
            return { false, connection.silenceMessage(), result.exitCode, errorText, {}, true };
        return { false, QStringLiteral("Copy failed (exit %1): %2").arg(result.exitCode).arg(errorText),
            result.exitCode, errorText, {} };
    } catch (const ProcessRunnerError& error) {
        return { false, error.message(), -1, {}, {} };
    }
}

QString sshCommandLine(const SshConnection& connection, const QString& remoteCommand)
{
    QStringList words { Shell::quote(ToolPaths::path(ToolPaths::Tool::ssh)) };
    for (const QString& argument : connection.arguments(remoteCommand))
        words.append(Shell::quote(argument));
    return words.join(u' ');
}

// What both directions share: the account, the run's events, stop and seams, and the hidden folder the
// copy travels under.
class SshRun {
protected:
    SshRun(const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit,
        const QString& user, const QString& host, const Seams& seams)
        : m_emit(emit)
        , m_stop(stop)
        , m_commit(commit)
        , m_seams(seams)
        , m_connection(user, host, seams.silence)
    {
    }

    void failed(const QString& message) const { m_emit(ArchiveEvents::Failed { asSentence(message) }); }

    // Said before the first command, so that a server that does not answer shows something waiting on it.
    void connecting() const
    {
        m_emit(
            ArchiveEvents::Progress { 0, 0, QStringLiteral("Connecting to %1…").arg(m_connection.host()) });
    }

    void reached(const char* step) const
    {
        if (m_seams.afterStep) m_seams.afterStep(step);
    }

    const ArchiveEventSink& m_emit;
    std::stop_token m_stop;
    const ArchiveTask::Commit& m_commit;
    const Seams& m_seams;
    SshConnection m_connection;
    QString m_name;
    QString m_stage;
};

class Upload : SshRun {
public:
    Upload(const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit,
        const QString& user, const QString& host, const QString& basePath, const CopiesInProgress& copies,
        const RecordArchive& record, const Seams& seams)
        : SshRun(emit, stop, commit, user, host, seams)
        , m_basePath(basePath)
        , m_copies(copies)
        , m_record(record)
    {
    }

    void run(const QString& given)
    {
        const QString source = QFileInfo(given).canonicalFilePath();
        if (source.isEmpty()) return failed(QStringLiteral("Source no longer exists"));
        m_original = TrashService::itemAt(source, TrashService::Claim::project);
        const QString name = QFileInfo(source).fileName();
        if (auto refused = refusal(m_connection.user(), m_connection.host(), m_basePath, name))
            return failed(*refused);
        m_name = name;
        m_remoteFolder = trimmedBase(m_basePath) + u'/' + name;
        m_stage = StagedFolder::pathFor(m_remoteFolder);
        m_description = m_connection.login() + u':' + m_remoteFolder;
        // A copy an earlier run of this archive left under the name, unrecorded, is finished or taken
        // back first, as the next start would, so that it never blocks the retry.
        m_copies.settle(m_remoteFolder, m_connection.user(), m_connection.host(), m_stop);
        FolderMeasure measured;
        try {
            measured = ArchiveService::measure(source, m_stop, {}, {}, &m_demands);
        } catch (const Error& e) {
            return failed(QStringLiteral("Cannot measure source: ") + e.message());
        }
        connecting();
        if (!m_answer.open())
            return failed(QStringLiteral("Cannot make a temporary file: ") + m_answer.errorString());
        // Only the open file is needed: without its name, a kill leaves nothing in the temporary folder.
        ::unlink(QFile::encodeName(m_answer.fileName()).constData());
        if (!record()) return;
        m_trials = m_demands.trials();
        if ((measured.links > 0 || m_demands.hasHardLinks() || !m_trials.isEmpty()) && !probeDrive()) return;
        if (!m_drive.keepsLinks && !listMembers(source)) return;
        if (const std::optional<CopyDigest> local = send(source, measured)) finish(source, *local, measured);
    }

private:
    // The hidden folder is recorded before it is made, so the next start removes what a run cut short
    // left on the server.
    bool record()
    {
        try {
            m_hold = m_copies.add(stageRecord());
            return true;
        } catch (const Error& e) {
            return failed(e.message()), false;
        }
    }

    // A project with links is sent without them to a server folder that cannot hold them, and one with
    // hard links as separate files, as a local copy on such a drive is made; one with names the folder
    // cannot hold is refused before anything is sent. Only a project with links or names other than
    // plain ones costs this connection of its own, which makes the hidden folder (unless the final name
    // is taken), makes and reads back a link and a hard link in it, and tries the names there.
    bool probeDrive()
    {
        m_probed = true;
        const SshConnection::Answer answer = m_connection.run(
            QStringLiteral("mkdir -p -- %1 || exit; if [ -e %2 ]; then exit %3; fi; %6"
                           "l=%4/.link-probe; if ln -s link-probe-target \"$l\" 2>/dev/null && "
                           "[ \"$(readlink -- \"$l\")\" = link-probe-target ]; then k=1; else k=0; fi; "
                           "rm -f -- \"$l\" || exit; echo \"LINKS $k\"; "
                           "h=%4/.hard-probe; : >\"$h\" || exit; if ln -- \"$h\" \"$h.2\" 2>/dev/null; "
                           "then k=1; else k=0; fi; rm -f -- \"$h\" \"$h.2\" || exit; echo \"HARD $k\"; %5")
                .arg(shellQuote(m_basePath), shellQuote(m_remoteFolder), QString::number(kTaken),
                    shellQuote(m_stage),
                    m_trials.isEmpty() ? QString() : DriveDemands::trialsCommand(shellQuote(m_stage)),
                    makeStageCommand()),
            m_stop, SshConnection::commandTimeout, m_demands.trialsInput());
        const std::optional<QList<bool>> found
            = answer.output ? DriveDemands::parseTrials(*answer.output, m_trials.size()) : std::nullopt;
        if (answer.output && answer.output->contains(QLatin1String("HARD "))
            && (found || m_trials.isEmpty())) {
            m_drive.keepsLinks = answer.output->contains(QLatin1String("LINKS 1"));
            m_hardLinksKept = answer.output->contains(QLatin1String("HARD 1"));
            const std::optional<QString> refused = found ? m_demands.refusal(m_drive, *found) : std::nullopt;
            if (!refused) return true;
            discardStage();
            return failed(*refused), false;
        }
        // The probe's command never ran where the server was never reached: nothing is there to remove.
        if (!m_stop.stop_requested() && m_connection.unreached(answer.exitCode, answer.errorText)) {
            m_copies.remove(stageRecord());
            return failed(answer.failure
                       + QStringLiteral(". Nothing was archived, and the original is untouched.")),
                   false;
        }
        const bool taken = answer.exitCode == kTaken;
        discardStage(!taken);
        if (taken) return failed(ArchiveCompletion::nameTaken(m_description)), false;
        if (answer.exitCode == kNameRefused) return failed(DriveDemands::nameRefusal(m_name)), false;
        if (answer.exitCode != kSshFailed && !answer.errorText.isEmpty())
            return failed(QStringLiteral("The server could not prepare the copy: ") + answer.errorText),
                   false;
        return failed(answer.output ? QStringLiteral("Unexpected answer from the server") : answer.failure),
               false;
    }

    // Gathers the names tar sends when links stay behind: the folder and everything below it that is
    // neither a link nor a socket, NUL-separated, as tar reads them.
    bool listMembers(const QString& source)
    {
        const QByteArray top = QFile::encodeName(m_name);
        m_members = top + '\0';
        QString failure;
        try {
            FolderWalk::walk(source, {}, m_stop, [&](const WalkItem& item) {
                if (!item.relativePath.isEmpty() && m_drive.holds(item))
                    m_members += top + '/' + item.relativePath + '\0';
            });
            return true;
        } catch (const CancellationError&) {
            failure = QStringLiteral("Cancelled");
        } catch (const Error& e) {
            failure = QStringLiteral("Cannot measure source: ") + e.message();
        }
        discardStage();
        return failed(failure), false;
    }

    // One command on the server makes the hidden folder (unless the final name is taken), finds out
    // whether it keeps permissions, unpacks the tar stream into it, writes it to disk and hashes it, so
    // that the whole copy costs one connection. Where permissions can't be kept, tar sets none and no
    // owners, which such drives refuse or ignore. Its answer goes to a private file, read back piece by
    // piece, so that the memory it takes does not grow with the files.
    QString receiveCommand(const FolderMeasure& measured) const
    {
        return QStringLiteral("mkdir -p -- %1 || exit; if [ -e %2 ]; then exit %3; fi; "
                              "[ -d %4 ] || %7%5if [ \"$m\" = 1 ]; then tar -C %4 -xpf -; "
                              "else tar -C %4 --no-same-permissions --no-same-owner -xf -; fi || exit; %6")
            .arg(shellQuote(m_basePath), shellQuote(m_remoteFolder), QString::number(kTaken),
                shellQuote(m_stage), RemoteDigest::modesProbeCommand(shellQuote(m_stage)),
                RemoteDigest::command(shellQuote(m_stage + u'/' + m_name), measured.files),
                makeStageCommand());
    }

    // Makes the hidden folder. Where the server's folder refuses it and yet takes a folder of a plain
    // name beside it (made and removed at once), the copy's name is the cause, whatever the server's
    // drive said, and the command ends with kNameRefused.
    QString makeStageCommand() const
    {
        return QStringLiteral("mkdir -- %1 || { p=%2/.name-probe.partial-$$; if mkdir -- \"$p\" 2>/dev/null; "
                              "then rmdir -- \"$p\"; exit %3; fi; exit 1; }; ")
            .arg(shellQuote(m_stage), shellQuote(trimmedBase(m_basePath)), QString::number(kNameRefused));
    }

    // Sends the folder as one tar stream, while the source is hashed beside it; gives the source's
    // digest once both are done and the server's answer is in.
    std::optional<CopyDigest> send(const QString& source, const FolderMeasure& measured)
    {
        const QString copying = QStringLiteral("Copying %1 over SSH to %2…")
                                    .arg(ByteCountFormatter::string(measured.bytes), m_connection.host());
        m_emit(ArchiveEvents::Progress { 0, 0, copying });
        std::stop_source hashing;
        const std::stop_callback follow(m_stop, [&hashing] { hashing.request_stop(); });
        auto local = std::async(std::launch::async, [&source, stop = hashing.get_token(), drive = m_drive] {
            return CopyDigest::ofTree(source, stop, {}, {}, CopyDigest::Detail::Items, drive);
        });
        // A failed local tar counts even when the server did its part, but a taken name or a failed
        // connection (which ends the local tar too) is told by ssh.
        // Without links, tar takes the listed names only, as they are written (one may begin with "-"),
        // from its input. The server's answer goes into the open answer file.
        const QString members = (m_hardLinksKept ? QString() : QStringLiteral("--hard-dereference "))
            + (m_drive.keepsLinks ? QStringLiteral("-- ") + Shell::quote(m_name)
                                  : QStringLiteral("--null --verbatim-files-from --no-recursion -T -"));
        const QString pipeline
            = QStringLiteral("%1 -C %2 %8 -cf - %3 | %4; s=(\"${PIPESTATUS[@]}\"); "
                             "case ${s[1]} in %5|%6|%7) exit ${s[1]};; esac; "
                             "[ \"${s[0]}\" = 0 ] || exit \"${s[0]}\"; exit \"${s[1]}\"")
                  .arg(Shell::quote(ToolPaths::path(ToolPaths::Tool::tar)),
                      Shell::quote(QFileInfo(source).path()), members,
                      sshCommandLine(m_connection, receiveCommand(measured)), QString::number(kTaken),
                      QString::number(kSshFailed), QString::number(kNameRefused), tarCheckpoints(true));
        // What has gone into the pipe shows while it goes, so that a server that stops taking it is seen
        // before it is said.
        const PipelineResult result = runPipeline(pipeline,
            { { QStringLiteral("COPYFILE_DISABLE"), QStringLiteral("1") } }, m_stop, m_connection,
            { m_drive.keepsLinks ? std::nullopt : std::optional(m_members), m_answer.handle(),
                [&](qint64 bytes) {
                    m_emit(ArchiveEvents::Progress {
                        0, 0, copying + u' ' + ByteCountFormatter::string(bytes) + QStringLiteral(" sent") });
                } });
        if (!result.succeeded) hashing.request_stop();
        std::optional<CopyDigest> digest;
        QString hashFailure;
        try {
            digest = local.get();
        } catch (const Error& e) {
            hashFailure = e.message();
        }
        if (result.succeeded && digest) return digest;
        if (!m_stop.stop_requested() && RemoteDigest::isDigestFailure(result.exitCode)) {
            m_emit(ArchiveEvents::Verifying {});
            const QString step = result.exitCode == RemoteDigest::cannotSync
                ? QStringLiteral("The server could not write the copy to disk: ")
                : QStringLiteral("Verification failed: ");
            failed(step + (result.errorText.isEmpty() ? result.failure : result.errorText) + keptNote());
            return std::nullopt;
        }
        // A server never reached made nothing of this copy, unless the drive's probe made its hidden
        // folder before.
        if (!m_stop.stop_requested() && result.unreached && !m_probed) {
            m_copies.remove(stageRecord());
            failed(result.failure + QStringLiteral(". Nothing was archived, and the original is untouched."));
            return std::nullopt;
        }
        // A server that does not answer is not asked to remove the partial copy, which would only wait
        // for it again: the copy stays recorded, for a later start to remove.
        if (!m_stop.stop_requested() && (result.silent || result.unreached)) {
            failed(result.failure
                + QStringLiteral(". Nothing was archived, and the original is untouched; the partial copy on "
                                 "the server is removed at a later start, once the server answers."));
            return std::nullopt;
        }
        const bool taken = !m_stop.stop_requested() && result.exitCode == kTaken;
        // The hidden folder may be there even when the name was taken: the drive's probe made it.
        discardStage(!taken || m_probed);
        if (taken)
            failed(ArchiveCompletion::nameTaken(m_description));
        else if (!m_stop.stop_requested() && result.exitCode == kNameRefused)
            failed(DriveDemands::nameRefusal(m_name));
        else
            failed(result.succeeded ? asSentence(hashFailure) + QStringLiteral(" Nothing was archived.")
                                    : result.failure);
        return std::nullopt;
    }

    // Compares the server's answer with the source's digest; only a copy that holds the same may take
    // its name.
    void finish(const QString& source, const CopyDigest& local, const FolderMeasure& measured)
    {
        m_emit(ArchiveEvents::Verifying {});
        m_answer.reset();
        const std::optional<RemoteDigest::Answer> remote = RemoteDigest::parse(m_answer);
        if (!remote)
            return failed(
                QStringLiteral("Verification failed: unexpected answer from the server") + keptNote());
        if (!local.sameAs(remote->digest, remote->modesKept))
            return failed(QStringLiteral("Verification failed: ") + firstDifference(source) + keptNote());
        m_keptBeside = { !remote->modesKept, m_drive.keepsLinks ? 0 : measured.links };
        if (m_keptBeside.any() && !sendKeptModes(source, local)) return;
        // The record keeps what the copy was proved to hold, where nobody who can write on the server can
        // reach it.
        m_keptBeside.proof = ArchiveProof::of(local, m_kept ? &*m_kept : nullptr);
        // What the server proved holds what the source holds, as the digests agree.
        CopyListing proved;
        try {
            proved = CopyListing::of(source, m_stop, m_drive);
        } catch (const Error& e) {
            return failed(e.message() + keptNote());
        }
        reached("proved");
        // The last moment a cancellation can still leave everything as it was.
        if (!m_commit()) {
            discardStage();
            return failed(QStringLiteral("Cancelled"));
        }
        if (!recordPlacement()) return;
        reached("placing recorded");
        if (!place(proved)) return;
        reached("looked at");
        const std::optional<ArchiveCompletion::Failure> failure
            = ArchiveCompletion::recordAndTrash(m_record, m_keptBeside, m_original, m_description);
        if (!failure) reached("trashed");
        // The copy bears its name: from here the record of its placement goes, once what happened is
        // in the archive list or about to be told; one the list lacks stays for the retry to settle.
        if (!failure || failure->recorded) m_copies.remove(stageRecord());
        if (failure) return failed(failure->message);
        m_emit(ArchiveEvents::Finished { .destinationDescription = m_description,
            .permissionsKept = remote->modesKept,
            .linksLeftOut = m_drive.keepsLinks ? 0 : measured.links,
            .keptBeside = m_keptBeside.any(),
            .hardLinksSplit = !m_hardLinksKept && m_demands.hasHardLinks(),
            .specialModesLeftOut = ArchivedModes::specialBitsIn(m_keptBeside.proof->modes()) });
    }

    // Where the server's folder keeps no permissions or links, their list goes into the hidden folder
    // beside the copy, is written to disk there and read back, and takes its name with the copy.
    bool sendKeptModes(const QString& source, const CopyDigest& copied)
    {
        QByteArray list;
        try {
            m_kept = KeptModes::ofCopy(source, copied, m_drive, m_stop);
            list = m_kept->encode();
            // The record keeps what tells this list from any other the server might hold under its name.
            m_keptBeside.list = m_kept->identity();
        } catch (const Error& e) {
            return failed(e.message() + keptNote()), false;
        }
        const QString there = shellQuote(m_stage + u'/' + KeptModes::pathFor(m_name));
        const QString pipeline = sshCommandLine(m_connection,
            QStringLiteral("cat >%1 || exit; %2 || exit; cat -- %1")
                .arg(there, RemoteSync::command(there, false)));
        const PipelineResult result = runPipeline(pipeline, {}, m_stop, m_connection, { list });
        if (m_stop.stop_requested()) {
            discardStage();
            return failed(QStringLiteral("Cancelled")), false;
        }
        if (!result.succeeded)
            return failed(QStringLiteral("Cannot keep the permissions and links beside the copy: ")
                       + result.failure + keptNote()),
                   false;
        if (result.output != list)
            return failed(QStringLiteral("The list of permissions and links does not read back from the "
                                         "server as it was sent")
                       + keptNote()),
                   false;
        return true;
    }

    // The sums told that the copy differs; lists of both sides' items tell where: the server's answer
    // is read again from its file, the source once more.
    QString firstDifference(const QString& source)
    {
        m_answer.reset();
        const std::optional<RemoteDigest::Answer> remote
            = RemoteDigest::parse(m_answer, CopyDigest::Detail::Items);
        try {
            const CopyDigest listed
                = CopyDigest::ofTree(source, m_stop, {}, {}, CopyDigest::Detail::Items, m_drive);
            if (const std::optional<QString> difference
                = remote ? listed.differenceFrom(remote->digest, remote->modesKept) : std::nullopt)
                return *difference;
        } catch (const Error& e) {
            return e.message();
        }
        return QStringLiteral("the original changed while it was being copied");
    }

    // Renames the verified copy to its final name, unless something took that name meanwhile, and writes
    // the folder that holds it to disk. Only this process does it, after both tars have succeeded, so a
    // copy whose sender was killed stays hidden. `mv -T` renames onto the name itself, never into a
    // folder of that name that appeared in between. A rename or a sync the server refuses is told in
    // the server's own words, and the original stays.
    bool place(const CopyListing& proved)
    {
        const QString base = trimmedBase(m_basePath);
        // The list of permissions and links, where there is one, takes its name right after the copy.
        const QString stagedList = m_stage + u'/' + KeptModes::pathFor(m_name);
        const QString list = KeptModes::pathFor(m_remoteFolder);
        const QString listTaken = m_keptBeside.any()
            ? QStringLiteral("if [ -e %1 ] || [ -L %1 ]; then exit %2; fi; ")
                  .arg(shellQuote(list), QString::number(kListTaken))
            : QString();
        const QString placeList = m_keptBeside.any()
            ? QStringLiteral("mv -T -- %1 %2 || exit %3; ")
                    .arg(shellQuote(stagedList), shellQuote(list), QString::number(kListLeft))
                + endsAfter("list placed")
            : QString();
        // The copy is listed again under its final name, which is what the user will rely on.
        const SshConnection::Answer answer = m_connection.run(
            QStringLiteral("if [ -e %1 ]; then exit %2; fi; %3mv -T -- %4 %1 || exit; ")
                .arg(shellQuote(m_remoteFolder), QString::number(kTaken), listTaken,
                    shellQuote(m_stage + u'/' + m_name))
            + endsAfter("copy placed") + placeList
            + QStringLiteral("rmdir -- %1 2>/dev/null; ").arg(shellQuote(m_stage))
            + endsAfter("folder removed")
            + QStringLiteral("%1 || exit %2; ")
                  .arg(RemoteSync::command(shellQuote(base.isEmpty() ? QStringLiteral("/") : base), false),
                      QString::number(kUnsynced))
            + endsAfter("synced")
            + QStringLiteral("printf 'PLACED\\0'; (%1) || true")
                  .arg(CopyListing::command(shellQuote(m_remoteFolder))));
        reached("server answered");
        const QByteArray placed("PLACED\0", 7);
        if (answer.output && answer.bytes.contains(placed)) {
            const std::optional<CopyListing> listed
                = CopyListing::parse(answer.bytes.mid(answer.bytes.indexOf(placed) + placed.size()));
            const std::optional<QString> difference = listed
                ? proved.differenceFrom(*listed)
                : std::optional(QStringLiteral("the server's listing of it cannot be read"));
            if (!difference) return true;
            // The copy bears its name already: it is the user's now, never the next start's to remove.
            m_copies.remove(stageRecord());
            failed(CopyListing::changed(m_description, *difference)
                + QStringLiteral(" Original left untouched. The copy stays there for you to look at."));
            return false;
        }
        if (answer.exitCode == kUnsynced) {
            // The copy bears its name already: it is the user's now, never the next start's to remove.
            m_copies.remove(stageRecord());
            failed(QStringLiteral("The server could not write the copy to disk: %1. The copy is at %2, "
                                  "original untouched")
                       .arg(answer.errorText, m_description));
            return false;
        }
        // The copy bears its name, but the hidden folder still holds the list: it stays recorded, as
        // it is still the program's own, but no longer as a placement, which the failure tells.
        if (answer.exitCode == kListLeft) {
            try {
                m_copies.placing(stageRecord(), std::nullopt);
            } catch (const Error&) {
                // The next start then finishes the placement, as after a kill.
            }
            return failed(
                       QStringLiteral("The server could not name the list of permissions and links %1: %2. "
                                      "The copy is at %3; the list stays at %4 until the next start "
                                      "removes it. Original left untouched.")
                           .arg(m_connection.login() + u':' + list, answer.errorText, m_description,
                               m_connection.login() + u':' + stagedList)),
                   false;
        }
        // The connection was lost, or the server ended its command half-way: whether the copy took its
        // name can't be told from here, so its placement stays recorded for the next start.
        if (answer.exitCode == kSshFailed || answer.exitCode < 0 || answer.output)
            return failed(
                       (answer.output ? QStringLiteral("Unexpected answer from the server") : answer.failure)
                       + QStringLiteral(". Whether the copy at %1 took its name is not known: the next start "
                                        "finishes its placement or takes it back. Original left untouched.")
                             .arg(m_description)),
                   false;
        QString reason = answer.failure;
        if (answer.exitCode == kTaken)
            reason = m_description + QStringLiteral(" already exists");
        else if (answer.exitCode == kListTaken)
            reason = m_connection.login() + u':' + list + QStringLiteral(" already exists");
        else if (!answer.errorText.isEmpty())
            reason = QStringLiteral("The server could not rename the copy: ") + answer.errorText;
        return failed(reason + keptNote()), false;
    }

    // What ends the server's renaming command after `step` where a test asks for it; nothing else.
    QString endsAfter(const char* step) const
    {
        return m_seams.serverEndsAfter == QLatin1String(step) ? QStringLiteral("exit 0; ") : QString();
    }

    // Writes down, before the first rename on the server, where the copy and its list are to be named,
    // where the original is and which file the copy is there, so that the next start finishes a
    // placement cut short, or takes it back.
    bool recordPlacement()
    {
        const QString list = KeptModes::pathFor(m_remoteFolder);
        const SshConnection::Answer answer = m_connection.run(
            QStringLiteral("ls -di -- %1").arg(shellQuote(m_stage + u'/' + m_name)), m_stop);
        static const QRegularExpression inodeAtStart(QStringLiteral("^\\s*(\\d+)\\s"));
        const QRegularExpressionMatch inode
            = answer.output ? inodeAtStart.match(*answer.output) : QRegularExpressionMatch();
        if (!inode.hasMatch())
            return failed(QStringLiteral("Cannot look at the copy at %1:%2: %3")
                              .arg(m_connection.login(), m_stage,
                                  answer.output ? QStringLiteral("unexpected answer from the server")
                                                : answer.failure)
                       + keptNote()),
                   false;
        try {
            m_copies.placing(stageRecord(),
                CopiesInProgress::Placement { m_remoteFolder,
                    m_keptBeside.any() ? m_stage + u'/' + KeptModes::pathFor(m_name) : QString(),
                    m_keptBeside.any() ? list : QString(), m_original.url, 0, inode.captured(1).toLongLong(),
                    QString() });
        } catch (const Error& e) {
            return failed(e.message() + keptNote()), false;
        }
        return true;
    }

    // A cancelled or failed upload leaves nothing: its hidden folder goes, where it was made, whatever
    // it held, and is forgotten. One the server did not remove stays recorded, for the next start to
    // try again and name.
    void discardStage(bool made = true) const
    {
        if (made && isUsableFolderName(QFileInfo(m_stage).fileName())
            && !m_connection.run(removalCommand(shellQuote(m_stage))).output)
            return;
        m_copies.remove(stageRecord());
    }

    // A copy that is kept for the user to look at is no longer the next start's to remove.
    QString keptNote() const
    {
        m_copies.remove(stageRecord());
        return QStringLiteral(". Remote copy kept at %1:%2, original untouched.")
            .arg(m_connection.login(), m_stage);
    }

    CopiesInProgress::Copy stageRecord() const
    {
        return { m_stage, m_connection.user(), m_connection.host() };
    }

    QString m_basePath;
    QString m_remoteFolder;
    QString m_description;
    const CopiesInProgress& m_copies;
    const RecordArchive& m_record;
    QTemporaryFile m_answer; // what the server said of its copy
    KeptBeside m_keptBeside; // what the list beside the copy keeps, where the server's folder could not
    std::optional<KeptModes> m_kept; // that list, where there is one
    DestinationDrive m_drive; // whether the server's folder holds links, asked only when there are some
    bool m_hardLinksKept = true; // asked with the links
    bool m_probed = false; // whether the drive's probe made the hidden folder
    DriveDemands m_demands; // what the copy asks of the server folder's names
    QList<DriveDemands::Trial> m_trials;
    QByteArray m_members; // the names sent when links stay behind
    TrashService::Item m_original; // the folder measured and sent: only it may go to the Trash
    CopiesInProgress::Hold m_hold;
};

class Download : SshRun {
public:
    Download(const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit,
        const QString& user, const QString& host, const CopiesInProgress& copies,
        const std::optional<KeptBeside>& recorded, const QUuid& record, const Seams& seams)
        : SshRun(emit, stop, commit, user, host, seams)
        , m_copies(copies)
        , m_recorded(recorded)
        , m_record(record)
    {
    }

    void run(const QString& basePath, const QString& name, const QString& destination)
    {
        if (auto refused = refusal(m_connection.user(), m_connection.host(), basePath, name))
            return failed(*refused);
        m_name = name;
        QString folder = canonicalURL(QFileInfo(destination).absoluteFilePath());
        if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
        const QString target = folder + u'/' + name;
        struct stat info { };
        if (::lstat(QFile::encodeName(target).constData(), &info) == 0)
            return failed(target + QStringLiteral(" already exists"));
        // The archive is looked at before anything is counted or copied, never through a link in its place.
        connecting();
        if (!findArchivedModes(trimmedBase(basePath) + u'/' + name)) return;
        const SshConnection::CountsAnswer remote
            = m_connection.counts(shellQuote(trimmedBase(basePath) + u'/' + name), m_stop);
        if (!remote.counts)
            return failed(
                QStringLiteral("The archive is not reachable on %1: %2. The archived copy is untouched.")
                    .arg(m_connection.host(), remote.failure));
        std::error_code error;
        std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
        if (error)
            return failed(
                QStringLiteral("Cannot create %1: %2").arg(folder, QString::fromStdString(error.message())));
        m_stage = StagedFolder::pathFor(target);
        try {
            m_hold = m_copies.add({ m_stage, {}, {} }, CopiesInProgress::Run::restore);
            DriveDemands::createStaged(m_stage, name, m_copies);
            m_drive = DestinationDrive::probe(m_stage);
        } catch (const Error& e) {
            discard();
            return failed(e.message());
        }
        m_archived = shellQuote(trimmedBase(basePath) + u'/' + name);
        if (receive(basePath, *remote.counts)) finish(target, *remote.counts);
    }

private:
    bool receive(const QString& basePath, const SshConnection::Counts& remote)
    {
        const QString copying = QStringLiteral("Copying %1 from %2…")
                                    .arg(ByteCountFormatter::string(remote.bytes), m_connection.host());
        m_emit(ArchiveEvents::Progress { 0, 0, copying });
        const QString send
            = QStringLiteral("tar -C %1 -cf - -- %2").arg(shellQuote(basePath), Shell::quote(m_name));
        // Only the named folder is taken from the stream, whatever else the server sends. The restored
        // copy is the restoring user's, never the server account's (tar run as root would keep that
        // owner). None of the permissions the archive shows is taken: the copy gets those its record
        // vouches for once it is proved. Where ssh gave up, its status is the pipeline's, not that of
        // the tar whose stream it cut short.
        const QString pipeline
            = QStringLiteral("%1 | %2 -C %3 %5 --no-same-owner --no-same-permissions -xf - -- %4; "
                             "s=(\"${PIPESTATUS[@]}\"); [ \"${s[0]}\" = %6 ] && exit %6; "
                             "[ \"${s[1]}\" = 0 ] || exit \"${s[1]}\"; exit \"${s[0]}\"")
                  .arg(sshCommandLine(m_connection, send),
                      Shell::quote(ToolPaths::path(ToolPaths::Tool::tar)), Shell::quote(m_stage),
                      Shell::quote(m_name), tarCheckpoints(false), QString::number(kSshFailed));
        const PipelineResult result = runPipeline(pipeline, {}, m_stop, m_connection,
            { std::nullopt, -1, [&](qint64 bytes) {
                 m_emit(ArchiveEvents::Progress { 0, 0,
                     copying + u' ' + ByteCountFormatter::string(bytes) + QStringLiteral(" received") });
             } });
        if (result.succeeded) return true;
        discard();
        const bool cancelled = m_stop.stop_requested();
        failed(cancelled ? result.failure
                         : asSentence(result.failure) + QStringLiteral(" The archived copy is untouched."));
        return false;
    }

    void finish(const QString& target, const SshConnection::Counts& remote)
    {
        m_emit(ArchiveEvents::Verifying { 0, remote.bytes });
        const QString copy = m_stage + u'/' + m_name;
        if (const std::optional<QString> failure = mismatch(copy, remote)) {
            discard();
            return failed(*failure);
        }
        CopyListing proved;
        try {
            if (const std::optional<QString> command
                = m_archivedModes.unvouchedCommand(copy, m_given.modes, m_stop))
                throw Error(*command);
            m_given.modes.putBack(copy, m_drive, m_stop);
            proved = CopyListing::of(copy, m_stop);
        } catch (const Error& e) {
            discard();
            return failed(asSentence(e.message()) + QStringLiteral(" The archived copy is untouched."));
        }
        reached("proved");
        if (!m_commit()) {
            discard();
            return failed(QStringLiteral("Cancelled"));
        }
        if (const std::optional<QString> failure = recordPlacement(copy, target)) {
            discard();
            return failed(*failure + QStringLiteral(" The archived copy is untouched."));
        }
        reached("placing recorded");
        if (const int code = StagedFolder::place(copy, target)) {
            discard();
            return failed(code == EEXIST ? target + QStringLiteral(" already exists") : errnoText(code));
        }
        reached("copy placed");
        ::rmdir(QFile::encodeName(m_stage).constData());
        if (const std::optional<QString> changed = proved.lookAt(target, m_stop)) {
            m_copies.remove({ m_stage, {}, {} });
            return failed(*changed
                + QStringLiteral(
                    " The archived copy is untouched. The copy stays there for you to look at."));
        }
        reached("looked at");
        if (m_record.isNull()) {
            m_copies.remove({ m_stage, {}, {} });
        } else {
            // The archive list says the project is back before the copy is forgotten; where it can't be
            // saved now, the next start marks it.
            try {
                m_copies.restored({ m_stage, {}, {} });
            } catch (const Error&) {
            }
            reached("restored");
        }
        m_emit(m_given.finished(target, m_drive));
    }

    // The archive's permissions and links come from what its record vouches for (ArchivedModes): the
    // list beside it on the server, sent only where the record says one was kept and only when it is a
    // regular file there. The server lists the archive first (names, kinds, sizes, permissions, links,
    // without following a link in its place), and that listing must be what the archive proved before
    // a byte of it is sent.
    bool findArchivedModes(const QString& archived)
    {
        const QString where = KeptModes::pathFor(archived);
        const QString list = shellQuote(where);
        const QByteArray listedEnd("LISTED", 6);
        const SshConnection::Answer answer = m_connection.run(
            QStringLiteral(
                "%1 || exit; printf '%2\\0'; "
                "if [ -L %3 ]; then printf 'BESIDE other\\0'; elif [ -d %3 ]; then printf "
                "'BESIDE folder\\0'; elif [ -f %3 ]; then printf 'BESIDE file\\0'; %4elif [ -e %3 ]; "
                "then printf 'BESIDE other\\0'; else printf 'BESIDE nothing\\0'; fi")
                .arg(RemoteDigest::listingCommand(shellQuote(archived)), QString::fromLatin1(listedEnd), list,
                    // Never more than the list the record names can hold, however large the file is.
                    m_recorded && m_recorded->any()
                        ? QStringLiteral("printf 'LIST\\0'; head -c %2 -- %1; ")
                              .arg(list, QString::number(KeptModes::mostBytes(m_recorded->list) + 1))
                        : QString()),
            m_stop);
        if (!answer.output)
            return failed((m_connection.unreached(answer.exitCode, answer.errorText)
                                  ? answer.failure
                                  : QStringLiteral("The archive is not reachable on %1: %2")
                                        .arg(m_connection.host(), answer.failure))
                       + QStringLiteral(". The archived copy is untouched.")),
                   false;
        // The listing's records come in pairs (an item, its link text) up to its end; only then comes
        // what lies beside the archive.
        qsizetype end = 0;
        while (end >= 0 && end < answer.bytes.size()
            && answer.bytes.mid(end, answer.bytes.indexOf('\0', end) - end) != listedEnd) {
            const qsizetype text = answer.bytes.indexOf('\0', end);
            end = text < 0 ? -1 : answer.bytes.indexOf('\0', text + 1);
            if (end >= 0) ++end;
        }
        const std::optional<CopyDigest> listed
            = end >= 0 ? RemoteDigest::parseListing(answer.bytes.left(end)) : std::nullopt;
        if (!listed || end >= answer.bytes.size())
            return failed(QStringLiteral("Unexpected answer from the server")), false;
        const QByteArray rest = answer.bytes.mid(end + listedEnd.size() + 1);
        const QString archiveShown = m_connection.login() + u':' + archived;
        const ItemDigest top = listed->items().value(QByteArray());
        if (top.kind == 'l')
            return failed(ArchivedModes::linkInPlace(archiveShown, top.content)
                       + QStringLiteral(" The archived copy is untouched.")),
                   false;
        const QString shown = m_connection.login() + u':' + where;
        const QByteArray listMark("LIST\0", 5);
        const qsizetype listAt = rest.indexOf(listMark);
        const QByteArray beside = rest.left(rest.indexOf('\0'));
        const QHash<QByteArray, ArchivedModes::Beside> kinds {
            { "BESIDE nothing", ArchivedModes::Beside::nothing },
            { "BESIDE folder", ArchivedModes::Beside::folder },
            { "BESIDE file", ArchivedModes::Beside::file }, { "BESIDE other", ArchivedModes::Beside::other }
        };
        if (!kinds.contains(beside))
            return failed(QStringLiteral("Unexpected answer from the server")), false;
        try {
            m_archivedModes = ArchivedModes::fromRecord(
                m_recorded, shown, kinds.value(beside), [&](const std::optional<KeptBeside::List>& bound) {
                    try {
                        if (listAt < 0)
                            throw Error(QStringLiteral("it is not a regular file, so not the list"));
                        return KeptModes::decode(rest.mid(listAt + listMark.size()), bound);
                    } catch (const Error& e) {
                        throw Error(QStringLiteral("Cannot read the list of permissions and links at %1: %2")
                                        .arg(shown, e.message()));
                    }
                });
            if (const std::optional<QString> difference
                = m_archivedModes.differenceFrom(*listed, { .links = true, .content = false, .modes = true }))
                throw Error(*difference);
            m_given = m_archivedModes.given(KeptModes::of(*listed));
            return true;
        } catch (const Error& e) {
            return failed(asSentence(e.message()) + QStringLiteral(" The archived copy is untouched.")),
                   false;
        }
    }

    // Reads the restored copy back once it is on disk and compares it with the server's digest of the
    // archive; the reason when they differ or cannot be compared.
    std::optional<QString> mismatch(const QString& copy, const SshConnection::Counts& remote) const
    {
        const QString differs = QStringLiteral("Verification failed: the restored copy does not match the "
                                               "archive. The archived copy is untouched.");
        try {
            if (const int code = FolderCopy::syncFileSystem(m_stage))
                return QStringLiteral("Verification failed: Cannot write the copy to disk: %1. The archived "
                                      "copy is untouched.")
                    .arg(errnoText(code));
            const CopyDigest::Detail detail
                = m_archivedModes.proof ? CopyDigest::Detail::Items : CopyDigest::Detail::Sum;
            const CopyDigest local = CopyDigest::ofTree(
                copy, m_stop, {},
                [&](qint64 bytes) {
                    m_emit(ArchiveEvents::Verifying { bytes, remote.bytes });
                },
                detail);
            const SshConnection::Answer answer
                = m_connection.run(RemoteDigest::command(m_archived, remote.files), m_stop, kPipelineTimeout);
            if (!answer.output)
                return QStringLiteral("Verification failed: ") + asSentence(answer.failure)
                    + QStringLiteral(" The archived copy is untouched.");
            QBuffer said;
            said.setData(answer.bytes);
            said.open(QIODevice::ReadOnly);
            const std::optional<RemoteDigest::Answer> archived = RemoteDigest::parse(said, detail);
            if (!archived) return differs;
            // The server's digest, and the copy that came over item by item, must be what the archive
            // proved, which names what differs; the copy has none of the permissions yet.
            for (const auto& [read, modes] :
                { std::pair { &archived->digest, true }, std::pair { &local, false } })
                if (const std::optional<QString> difference = m_archivedModes.differenceFrom(
                        *read, { .links = m_drive.keepsLinks, .content = true, .modes = modes }))
                    return asSentence(*difference) + QStringLiteral(" The archived copy is untouched.");
            if (!archived->digest.sameAs(local, false)) return differs;
            return std::nullopt;
        } catch (const Error& e) {
            return QStringLiteral("Verification failed: ") + asSentence(e.message())
                + QStringLiteral(" The archived copy is untouched.");
        }
    }

    // Writes down, before the copy takes its name, where it goes, which folder it is, and the record it
    // gives back, so that the next start knows a restore cut short after the rename and marks the
    // record. A failure in words.
    std::optional<QString> recordPlacement(const QString& copy, const QString& target) const
    {
        struct stat staged { };
        if (::lstat(QFile::encodeName(copy).constData(), &staged) != 0)
            return QStringLiteral("Cannot look at the copy at %1: %2.").arg(copy, errnoText(errno));
        try {
            m_copies.placing({ m_stage, {}, {} },
                CopiesInProgress::Placement { target, {}, {}, {}, qint64(staged.st_dev),
                    qint64(staged.st_ino),
                    m_record.isNull() ? QString() : m_record.toString(QUuid::WithoutBraces).toUpper() });
        } catch (const Error& e) {
            return asSentence(e.message());
        }
        return std::nullopt;
    }

    // The restored copy is the program's own, and the archive is whole: it is removed, not trashed.
    void discard() const
    {
        CopiesInProgress::removeLocal(m_stage);
        m_copies.remove({ m_stage, {}, {} });
    }

    const CopiesInProgress& m_copies;
    std::optional<KeptBeside> m_recorded; // what the archive's record says its list keeps
    QUuid m_record; // the record the restore gives back, where it names one
    QString m_archived;
    DestinationDrive m_drive; // what the restored copy's drive keeps, as it showed before the copy
    ArchivedModes m_archivedModes; // where the permissions and links come from
    ArchivedModes::Given m_given; // what the restored copy gets
    CopiesInProgress::Hold m_hold;
};

} // namespace

std::shared_ptr<ArchiveTask> archive(const QString& folder, const QString& user, const QString& host,
    const QString& basePath, ArchiveEventSink sink, const CopiesInProgress& copies, RecordArchive record,
    const Seams& seams)
{
    return ArchiveTask::start(std::move(sink),
        [=](const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit) {
            Upload(emit, stop, commit, user, host, basePath, copies, record, seams).run(folder);
        });
}

std::shared_ptr<ArchiveTask> restore(const QString& user, const QString& host, const QString& basePath,
    const QString& name, const QString& destination, ArchiveEventSink sink, const CopiesInProgress& copies,
    const std::optional<KeptBeside>& recorded, const QUuid& record, const Seams& seams)
{
    return ArchiveTask::start(std::move(sink),
        [=](const ArchiveEventSink& emit, std::stop_token stop, const ArchiveTask::Commit& commit) {
            Download(emit, stop, commit, user, host, copies, recorded, record, seams)
                .run(basePath, name, destination);
        });
}

QString shellQuote(const QString& path)
{
    const bool home = path == u"~" || path.startsWith(QLatin1String("~/"));
    const QString rest = home ? path.mid(1) : path;
    return (home ? QStringLiteral("\"$HOME\"") : QString())
        + (rest.isEmpty() ? QString() : Shell::quote(rest));
}

QString removalCommand(const QString& quoted)
{
    // chmod follows a link named as its operand, never one it meets below it.
    return QStringLiteral("{ [ -L %1 ] || chmod -R u+rwX -- %1 2>/dev/null; rm -rf -- %1; }").arg(quoted);
}

bool isUsableFolderName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/')
        && !SshConnection::hasControlCharacter(name);
}

} // namespace vellumtide::SSHArchiveService
