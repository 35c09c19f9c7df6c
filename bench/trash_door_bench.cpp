// Times a cleanup's batch through the Trash's door (TrashService::trash: each item's first checks, its record
// written and the batch's records synced once, who works inside asked of each short run of items, the scan's
// look riding on the walk that measures it, and the move) beside a plain `mv` of each item from a shell loop,
// with and without a "directorysizes" cache in the Trash.
//
//     trash_door_bench ROOT [--items N] [--files 20] [--rounds 3]
//
// ROOT must not exist; it is made on the file system of the temporary folder and removed at the end. HOME and
// XDG_DATA_HOME point at a folder inside it, so the Trash is its own. Without --items it measures 1,000,
// 3,000 and 10,000 items, each a project's node_modules of --files files in packages of five. Each round
// makes the items anew for each of the three ways and prints their wall times; the end prints each way's
// median and its ratio to the mv loop, and how many processes the system had.

#include "trash/TrashService.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::millisecondsSince;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The projects and their node_modules; the items' paths, or none where a file could not be written.
QStringList makeItems(const QString& projects, int items, int files)
{
    QStringList made;
    for (int project = 0; project < items; ++project) {
        const QString folder = projects + QStringLiteral("/p%1").arg(project, 5, 10, QChar(u'0'));
        if (!writeFile(folder + QStringLiteral("/package.json"), "{}\n")) return {};
        for (int file = 0; file < files; ++file) {
            const QString package = folder + QStringLiteral("/node_modules/pkg%1").arg(file / 5);
            if (file % 5 == 0 && !writeFile(package + QStringLiteral("/package.json"), "{}\n")) return {};
            if (!writeFile(package + QStringLiteral("/f%1.js").arg(file), QByteArray(300, 'j'))) return {};
        }
        made.append(folder + QStringLiteral("/node_modules"));
    }
    return made;
}

enum Way { mvLoop, door, doorWithSizes, ways };

const char* const wayNames[ways] = { "mv loop", "door", "door, directorysizes kept" };

// Moves every item with one `mv` each, as a shell loop does; false when one failed.
bool moveWithMv(const QStringList& paths, const QString& into)
{
    QDir().mkpath(into);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
        QStringList { QStringLiteral("-c"),
            QStringLiteral(
                "into=$1; shift; i=0; for d; do i=$((i+1)); mv \"$d\" \"$into/$i\" || exit 1; done"),
            QStringLiteral("sh"), into }
            + paths);
    return shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// Moves every item through the door, each a cleanup's item looked at again; false when one stayed.
bool moveThroughTheDoor(const QStringList& paths, const QString& within)
{
    QList<vellumtide::TrashService::Item> batch;
    for (const QString& path : paths) {
        vellumtide::TrashService::Item item
            = vellumtide::TrashService::itemAt(path, vellumtide::TrashService::Claim::project);
        item.lookAgain = true;
        batch.append(item);
    }
    const vellumtide::TrashOutcome outcome = vellumtide::TrashService::trash(batch, within);
    for (const vellumtide::TrashFailure& failure : outcome.failures.mid(0, 3))
        std::printf("  %s: %s\n", qPrintable(failure.url), qPrintable(failure.message));
    return outcome.failures.isEmpty();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: trash_door_bench ROOT [--items N] [--files N] [--rounds N]\n");
        return 2;
    }
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    int items = 0;
    int files = 20;
    int rounds = 3;
    bench::readNumbers(
        argc, argv, 2, { { "--items", &items }, { "--files", &files }, { "--rounds", &rounds } });
    const QList<int> counts = items > 0 ? QList<int> { items } : QList<int> { 1000, 3000, 10000 };
    if (QFileInfo::exists(root) || !QDir().mkpath(root + QStringLiteral("/home/.local/share"))) {
        std::fprintf(stderr, "%s exists or can't be made\n", qPrintable(root));
        return 2;
    }
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
    const QString projects = root + QStringLiteral("/projects");
    const QString trash = root + QStringLiteral("/home/.local/share/Trash");
    int status = 0;
    for (const int count : counts) {
        std::vector<double> times[ways];
        for (int round = 1; round <= rounds && status == 0; ++round) {
            for (int way = 0; way < ways && status == 0; ++way) {
                const QStringList paths = makeItems(projects, count, files);
                if (paths.isEmpty()) {
                    std::fprintf(stderr, "can't write in %s\n", qPrintable(projects));
                    status = 1;
                    break;
                }
                if (way == doorWithSizes) writeFile(trash + QStringLiteral("/directorysizes"), {});
                const auto begun = Clock::now();
                const bool moved = way == mvLoop ? moveWithMv(paths, root + QStringLiteral("/moved"))
                                                 : moveThroughTheDoor(paths, projects);
                times[way].push_back(millisecondsSince(begun));
                std::printf(
                    "%d items, round %d, %s: %.0f ms\n", count, round, wayNames[way], times[way].back());
                if (!moved) status = 1;
                QDir(projects).removeRecursively();
                QDir(root + QStringLiteral("/moved")).removeRecursively();
                QDir(trash).removeRecursively();
            }
        }
        const double mv = median(times[mvLoop]);
        for (int way = 0; way < ways && status == 0; ++way)
            std::printf("%d items of %d files, %s: median %.0f ms, %.2f × the mv loop, %.2f ms per item\n",
                count, files, wayNames[way], median(times[way]), median(times[way]) / mv,
                median(times[way]) / count);
    }
    std::printf("%d processes\n", bench::processCount());
    QDir(root).removeRecursively();
    return status;
}
