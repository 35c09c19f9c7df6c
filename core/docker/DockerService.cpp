#include "docker/DockerService.h"

#include "docker/DockerReport.h"
#include "docker/DockerServiceError.h"
#include "docker/DockerValueTexts.h"

#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <numeric>

namespace vellumtide::DockerService {

namespace {

using Kind = DockerCommand::Kind;
using CommandFor = std::function<DockerCommand(const QString& key)>;
using Confirms = std::function<bool(const QString& key, const ProcessResult& result)>;

bool exitedCleanly(const QString&, const ProcessResult& result)
{
    return result.exitCode == 0;
}

std::optional<ProcessResult> runQuietly(
    const DockerCommand& command, const QString& executable, double timeout, std::stop_token stop)
{
    try {
        return run(command, executable, timeout, stop);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The output of a report that has to succeed.
ProcessResult requiredRun(
    const DockerCommand& command, const QString& executable, double timeout, std::stop_token stop)
{
    ProcessResult result = run(command, executable, timeout, stop);
    if (result.exitCode != 0) throw DockerServiceError::commandFailed(failureMessage(result));
    return result;
}

QString requiredExecutable(const Setup& setup)
{
    const std::optional<QString> executable = dockerExecutable(setup);
    if (!executable) throw DockerServiceError::notInstalled();
    return *executable;
}

std::optional<QHash<QString, QStringList>> listedNames(const QString& executable, const Setup& setup)
{
    const std::optional<ProcessResult> listing
        = runQuietly(DockerCommand::of(Kind::imageList), executable, setup.reportTimeout, setup.stop);
    if (!listing || listing->exitCode != 0) return std::nullopt;
    return parseImageReferences(listing->outputText());
}

DockerBatchResult runBatch(const QStringList& keys, const CommandFor& commandFor, const Confirms& confirms,
    const Setup& setup, const std::optional<QString>& executable)
{
    DockerBatchResult result;
    for (const QString& key : keys) {
        if (!executable) {
            result.failed.insert(key, DockerServiceError::notInstalled().message());
            continue;
        }
        const DockerCommand command = commandFor(key);
        if (const std::optional<QString> refusal = command.refusedOperand()) {
            result.failed.insert(key, *refusal);
            continue;
        }
        try {
            const ProcessResult run = DockerService::run(command, *executable, setup.itemTimeout, setup.stop);
            if (run.exitCode != 0)
                result.failed.insert(key, failureMessage(run));
            else if (confirms(key, run))
                result.succeeded.append(key);
        } catch (const Error& error) {
            result.failed.insert(key, error.message());
        }
    }
    return result;
}

DockerBatchResult runPerItem(const QStringList& keys, Kind kind, const Setup& setup)
{
    return runBatch(
        keys, [kind](const QString& key) { return DockerCommand::of(kind, { key }); }, exitedCleanly, setup,
        dockerExecutable(setup));
}

QString withoutDigestPrefix(const QString& id)
{
    return id.startsWith(QLatin1String("sha256:")) ? id.mid(7) : id;
}

// Whether rmi's output says it deleted the image with this id, not merely untagged a name.
bool deletedImage(const QString& id, const ProcessResult& result)
{
    const QString wanted = withoutDigestPrefix(id);
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    for (const QString& line : result.outputText().split(lineBreaks, Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("Deleted:")) && withoutDigestPrefix(line.mid(8).trimmed()) == wanted
            && !wanted.isEmpty())
            return true;
    return false;
}

// The engine's record of each image's parent, followed from `ids` up through the images docker hides
// (the steps of a classic build): one "image inspect" per level, all of a level's images at once. Docker
// prints what it found also when some id is gone, so its answer counts whatever the exit code.
QHash<QString, QString> parentsOf(const QStringList& ids, const QString& executable, const Setup& setup)
{
    // Far deeper than any chain of build steps; a loop in damaged records ends here too.
    constexpr int deepestChain = 256;
    QHash<QString, QString> parents;
    QStringList level = ids;
    for (int depth = 0; depth < deepestChain && !level.isEmpty(); ++depth) {
        const DockerCommand command = DockerCommand::of(Kind::imageInspect, level);
        if (command.refusedOperand()) break;
        const std::optional<ProcessResult> answer
            = runQuietly(command, executable, setup.reportTimeout, setup.stop);
        if (!answer) break;
        const QHash<QString, QString> found = parseImageParents(answer->outputText());
        parents.insert(found);
        QStringList next;
        for (const QString& parent : found)
            if (!parent.isEmpty() && !parents.contains(parent) && !next.contains(parent)) next.append(parent);
        level = next;
    }
    return parents;
}

// How many of the report's other images stand on each of its images, directly or through hidden steps.
void countChildImages(QList<DockerImage>& images, const QHash<QString, QString>& parents)
{
    QSet<QString> listed;
    for (const DockerImage& image : images)
        listed.insert(image.id);
    QHash<QString, qint64> children;
    for (const DockerImage& image : images) {
        QSet<QString> seen;
        for (QString at = parents.value(image.id); !at.isEmpty() && !seen.contains(at);
             at = parents.value(at)) {
            seen.insert(at);
            if (listed.contains(at) && at != image.id) ++children[at];
        }
    }
    for (DockerImage& image : images)
        image.childImageCount = children.value(image.id);
}

// A layer the build cache shares stays on disk when the image goes (BuildKit builds images so), so it is no
// part of what the removal frees. An image whose every layer the cache keeps frees nothing, whatever the
// report's rounding leaves over. Where the image's layers can't be read, every shared entry may be one of
// them: the figure then leaves them all out.
void leaveOutBuildCacheLayers(
    DockerImage& image, const QList<qint64>& sharedEntries, const QString& executable, const Setup& setup)
{
    if (image.uniqueBytes == 0) return;
    const auto sum = [](const QList<qint64>& sizes) {
        return std::accumulate(sizes.cbegin(), sizes.cend(), qint64 { 0 }, saturatingAdd);
    };
    const DockerCommand command = DockerCommand::of(Kind::imageHistory, { image.id });
    const std::optional<ProcessResult> history = command.refusedOperand()
        ? std::nullopt
        : runQuietly(command, executable, setup.reportTimeout, setup.stop);
    if (!history || history->exitCode != 0) {
        image.uniqueBytes = std::max<qint64>(0, image.uniqueBytes - sum(sharedEntries));
        return;
    }
    const QList<qint64> layers = parseLayerSizes(history->outputText());
    const qint64 kept = bytesKeptByBuildCache(layers, sharedEntries);
    image.uniqueBytes = kept == sum(layers) && kept > 0 ? 0 : std::max<qint64>(0, image.uniqueBytes - kept);
}

// The names to remove each image by: those the fresh listing still gives its id, else its id.
QHash<QString, QStringList> removalArguments(
    const QList<DockerImage>& images, const std::optional<QHash<QString, QStringList>>& listed)
{
    QHash<QString, QStringList> arguments;
    for (const DockerImage& image : images) {
        if (arguments.contains(image.id)) continue;
        QStringList names;
        for (const QString& name : image.references)
            if (listed && listed->value(image.id).contains(name)) names.append(name);
        arguments.insert(image.id, names.isEmpty() ? QStringList { image.id } : names);
    }
    return arguments;
}

// A client with no engine answering: where it looked, and how that engine starts here. A service manager
// starts only an engine on this computer, at its own socket.
DockerStatus stoppedEngine(const QString& executable, const Setup& setup)
{
    const std::optional<ProcessResult> context
        = runQuietly(DockerCommand::of(Kind::contextHost), executable, setup.contextTimeout, setup.stop);
    const QString address = context && context->exitCode == 0 ? context->outputText().trimmed() : QString();
    const bool systemSocket = address.isEmpty() || address == QLatin1String("unix:///var/run/docker.sock")
        || address == QLatin1String("unix:///run/docker.sock");
    return DockerStatus::notRunning(address, systemSocket ? engineStartCommand(setup.systemRoot) : QString());
}

} // namespace

QString engineStartCommand(const QString& systemRoot)
{
    const QDir root(systemRoot);
    // systemd runs where it made this folder at boot; a unit it can't find would only fail to start.
    if (QFileInfo(root.filePath(QStringLiteral("run/systemd/system"))).isDir()) {
        for (const char* folder : { "etc/systemd/system", "lib/systemd/system", "usr/lib/systemd/system" })
            if (QFileInfo::exists(root.filePath(QLatin1String(folder) + QStringLiteral("/docker.service"))))
                return QStringLiteral("sudo systemctl start docker");
        return {};
    }
    if (QFileInfo(root.filePath(QStringLiteral("etc/init.d/docker"))).isExecutable())
        return QStringLiteral("sudo service docker start");
    return {};
}

std::optional<QString> dockerExecutable(const Setup& setup)
{
    const QStringList candidates = setup.candidates.value_or(ToolPaths::candidates(ToolPaths::Tool::docker));
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.exists() && !info.isDir() && info.isExecutable()) return candidate;
    }
    return std::nullopt;
}

ProcessResult run(
    const DockerCommand& command, const QString& executable, double timeout, std::stop_token stop)
{
    const QString path = QFileInfo(executable).absolutePath()
        + QStringLiteral(":/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin");
    return ProcessRunner::run(
        executable, command.arguments(), std::nullopt, { { QStringLiteral("PATH"), path } }, timeout, stop);
}

QString failureMessage(const ProcessResult& result)
{
    const QString message = result.errorText().trimmed();
    if (!message.isEmpty()) return message;
    return QStringLiteral("docker exited with %1").arg(result.exitCode);
}

DockerStatus status(const Setup& setup)
{
    const std::optional<QString> executable = dockerExecutable(setup);
    if (!executable) return DockerStatus::notInstalled();
    const std::optional<ProcessResult> result
        = runQuietly(DockerCommand::of(Kind::version), *executable, setup.versionTimeout, setup.stop);
    // The client says so in these words when the engine's socket is there but closed to this account.
    if (result && result->exitCode != 0 && result->errorText().contains(QLatin1String("permission denied")))
        return DockerStatus::notPermitted();
    if (!result || result->exitCode != 0 || result->outputText().split(u'\n').value(0).trimmed().isEmpty())
        return stoppedEngine(*executable, setup);
    const QStringList lines = result->outputText().split(u'\n');
    const QString version = lines.value(0).trimmed();
    return DockerStatus::running(version, lines.value(1).trimmed());
}

DockerSnapshot snapshot(const Setup& setup)
{
    const QString executable = requiredExecutable(setup);
    DockerSnapshot snapshot = parseSystemDF(
        requiredRun(DockerCommand::of(Kind::systemDFVerbose), executable, setup.reportTimeout, setup.stop)
            .standardOutput);
    const QHash<QString, QStringList> names
        = listedNames(executable, setup).value_or(QHash<QString, QStringList> {});
    for (DockerImage& image : snapshot.images)
        image.references = names.value(image.id);
    QStringList ids;
    for (const DockerImage& image : snapshot.images)
        if (!image.id.isEmpty() && !image.id.startsWith(u'-')) ids.append(image.id);
    if (!ids.isEmpty()) countChildImages(snapshot.images, parentsOf(ids, executable, setup));
    if (!snapshot.buildCache.sharedEntryBytes.isEmpty()) {
        for (DockerImage& image : snapshot.images)
            leaveOutBuildCacheLayers(image, snapshot.buildCache.sharedEntryBytes, executable, setup);
        std::stable_sort(snapshot.images.begin(), snapshot.images.end(), imageComesFirst);
    }
    const std::optional<ProcessResult> summary
        = runQuietly(DockerCommand::of(Kind::systemDF), executable, setup.reportTimeout, setup.stop);
    if (summary && summary->exitCode == 0) snapshot.imageTotalBytes = parseImagesTotal(summary->outputText());
    return snapshot;
}

DockerBatchResult startContainers(const QStringList& ids, const Setup& setup)
{
    return runPerItem(ids, Kind::start, setup);
}

DockerBatchResult stopContainers(const QStringList& ids, const Setup& setup)
{
    return runPerItem(ids, Kind::stop, setup);
}

DockerBatchResult removeContainers(const QStringList& ids, const Setup& setup)
{
    return runPerItem(ids, Kind::rm, setup);
}

DockerBatchResult removeVolumes(const QStringList& names, const Setup& setup)
{
    return runPerItem(names, Kind::volumeRm, setup);
}

DockerBatchResult removeImages(const QList<DockerImage>& images, const Setup& setup)
{
    if (images.isEmpty()) return {};
    const std::optional<QString> executable = dockerExecutable(setup);
    const bool named = std::any_of(
        images.cbegin(), images.cend(), [](const DockerImage& image) { return !image.references.isEmpty(); });
    const std::optional<QHash<QString, QStringList>> listed
        = executable && named ? listedNames(*executable, setup) : std::nullopt;
    const QHash<QString, QStringList> arguments = removalArguments(images, listed);
    QStringList ids;
    for (const DockerImage& image : images)
        ids.append(image.id);
    DockerBatchResult result = runBatch(
        ids,
        [&arguments](const QString& id) { return DockerCommand::of(Kind::rmi, arguments.value(id, { id })); },
        deletedImage, setup, executable);
    // Docker answers a removal of an image others are built on by taking its names and keeping it.
    for (const QString& id : ids) {
        if (result.succeeded.contains(id) || result.failed.contains(id)) continue;
        result.untagged.append(id);
        if (!listed) continue;
        QStringList left = listed->value(id);
        left.removeIf([&](const QString& name) { return arguments.value(id).contains(name); });
        result.namesLeft.insert(id, left);
    }
    return result;
}

std::optional<qint64> pruneBuildCache(const Setup& setup)
{
    const QString executable = requiredExecutable(setup);
    return reclaimedBytes(
        requiredRun(DockerCommand::of(Kind::builderPrune), executable, setup.pruneTimeout, setup.stop)
            .outputText());
}

std::optional<qint64> reclaimedBytes(const QString& pruneOutput)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    const QStringList lines = pruneOutput.split(lineBreaks, Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(QLatin1String("Total"))) continue;
        const qsizetype colon = line->indexOf(u':');
        if (colon < 0) return std::nullopt;
        return parseSize(line->mid(colon + 1));
    }
    return std::nullopt;
}

} // namespace vellumtide::DockerService
