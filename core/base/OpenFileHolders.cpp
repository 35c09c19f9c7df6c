#include "base/OpenFileHolders.h"

#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace vellumtide::OpenFileHolders {

namespace {

struct Doubt {
    QString reason;
};

ProcessResult run(const std::optional<QString>& tool, const char* name, const QStringList& arguments,
    const Setup& setup, std::stop_token stop)
{
    if (!tool) throw Doubt { QStringLiteral("%1 is not installed").arg(QLatin1String(name)) };
    ProcessResult result;
    try {
        result = ProcessRunner::run(*tool, arguments, std::nullopt, {}, setup.timeout, stop);
    } catch (const ProcessRunnerError& error) {
        throw Doubt { error.message() };
    }
    if (stop.stop_requested()) throw Doubt { QStringLiteral("the check was stopped") };
    return result;
}

QString firstLine(const QString& text)
{
    return text.trimmed().section(u'\n', 0, 0).trimmed();
}

QSet<QString> processIDs(const QStringList& paths, const Setup& setup, std::stop_token stop)
{
    if (!setup.lsof) throw Doubt { QStringLiteral("lsof is not installed") };
    Listing found;
    try {
        found = listing(*setup.lsof, { QStringLiteral("-t") }, paths, setup.timeout, stop);
    } catch (const ProcessRunnerError& error) {
        throw Doubt { error.message() };
    }
    if (stop.stop_requested()) throw Doubt { QStringLiteral("the check was stopped") };
    if (found.doubt) throw Doubt { *found.doubt };
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList pieces = QString::fromUtf8(found.output).split(whitespace, Qt::SkipEmptyParts);
    return QSet<QString>(pieces.cbegin(), pieces.cend());
}

// Adds what `folder` holds, and what its folders hold, to `paths`; false when a folder can't be read.
bool addPathsBelow(const QByteArray& folder, QStringList& paths)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.constData()), ::closedir);
    if (!directory) return false;
    while (const dirent* entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        const QByteArray path = folder + '/' + name;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::lstat(path.constData(), &status) != 0) return false;
            type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_LNK) continue;
        paths << QFile::decodeName(path);
        if (type == DT_DIR && !addPathsBelow(path, paths)) return false;
    }
    return true;
}

QString commandName(const QString& piece, const Setup& setup, std::stop_token stop)
{
    bool ok = false;
    const int id = piece.toInt(&ok, 10);
    if (!ok || id <= 0)
        throw Doubt { QStringLiteral("lsof printed an unexpected process id \u201C%1\u201D").arg(piece) };
    const ProcessResult ps = run(setup.ps, "ps",
        { QStringLiteral("-o"), QStringLiteral("comm="), QStringLiteral("-p"), QString::number(id) }, setup,
        stop);
    const QString command = ps.outputText().trimmed();
    if (ps.exitCode != 0 || command.isEmpty())
        throw Doubt { QStringLiteral("ps could not name process %1").arg(id) };
    return command.section(u'/', -1);
}

} // namespace

Setup Setup::standard()
{
    return { ToolPaths::find(ToolPaths::Tool::lsof), ToolPaths::find(ToolPaths::Tool::ps) };
}

Answer of(const QStringList& paths, const Setup& setup, std::stop_token stop)
{
    try {
        QSet<QString> names;
        for (const QString& piece : processIDs(paths, setup, stop))
            names.insert(commandName(piece, setup, stop));
        QStringList sorted(names.cbegin(), names.cend());
        std::sort(sorted.begin(), sorted.end());
        return { sorted, std::nullopt };
    } catch (const Doubt& doubt) {
        return { {}, doubt.reason };
    }
}

std::optional<QStringList> pathsIn(const QString& folder)
{
    QStringList paths { folder };
    if (!addPathsBelow(QFile::encodeName(folder), paths)) return std::nullopt;
    std::sort(paths.begin(), paths.end());
    return paths;
}

Listing listing(const QString& lsof, const QStringList& options, const QStringList& paths, double timeout,
    std::stop_token stop)
{
    // Far below any command-line limit, and few enough that lsof's one pass over every process's files
    // is shared by many paths.
    constexpr qsizetype batchSize = 256;
    Listing answer;
    for (qsizetype first = 0; first < paths.size(); first += batchSize) {
        const ProcessResult run = ProcessRunner::run(lsof,
            options + QStringList { QStringLiteral("--") } + paths.mid(first, batchSize), std::nullopt, {},
            timeout, stop);
        if (!run.standardError.isEmpty())
            return { {}, QStringLiteral("lsof reported: ") + firstLine(run.errorText()) };
        // Status 1 also says that some of the files nobody has open, whatever it printed for the others.
        if (run.exitCode != 0 && run.exitCode != 1)
            return { {}, QStringLiteral("lsof exited with %1").arg(run.exitCode) };
        answer.output += run.standardOutput;
    }
    return answer;
}

} // namespace vellumtide::OpenFileHolders
