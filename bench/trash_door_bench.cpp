// Times the Trash's second look at the items of a cleanup, right before they move: who uses each item
// (FileUsers, every process read once for the batch), the scan's look at what it holds (ItemLook) and its
// measurement, and then the whole batch through the door into the Trash.
//
//     trash_door_bench ROOT [--items 3000] [--files 20] [--rounds 3]
//
// ROOT must not exist; it is made on the file system of the temporary folder, with --items projects each
// holding a node_modules of --files files in packages of five, and removed at the end. HOME and
// XDG_DATA_HOME point at a folder inside it, so the Trash is its own. Prints, per round, the wall time of
// the second look alone (the in-use check of every item, then the look and the measurement of each) and of
// the whole batch through TrashService::trash (the look included, with the moves), and how many processes
// the system had.

#include "base/FileUsers.h"
#include "scan/look/ItemLook.h"
#include "scan/SizeCalculator.h"
#include "trash/TrashService.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using bench::Clock;
using bench::millisecondsSince;
using bench::processCount;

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: trash_door_bench ROOT [--items N] [--files N] [--rounds N]\n");
        return 2;
    }
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    int items = 3000;
    int files = 20;
    int rounds = 3;
    bench::readNumbers(
        argc, argv, 2, { { "--items", &items }, { "--files", &files }, { "--rounds", &rounds } });
    if (QFileInfo::exists(root) || !QDir().mkpath(root + QStringLiteral("/home/.local/share"))) {
        std::fprintf(stderr, "%s exists or can't be made\n", qPrintable(root));
        return 2;
    }
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
    const QString projects = root + QStringLiteral("/projects");
    int status = 0;
    for (int round = 1; round <= rounds && status == 0; ++round) {
        auto begun = Clock::now();
        const QStringList paths = makeItems(projects, items, files);
        if (paths.isEmpty()) {
            std::fprintf(stderr, "can't write in %s\n", qPrintable(projects));
            status = 1;
            break;
        }
        const double making = millisecondsSince(begun);

        begun = Clock::now();
        const QList<vellumtide::FileUsers::Answer> users = vellumtide::FileUsers::ofEach(paths);
        const double inUse = millisecondsSince(begun);
        begun = Clock::now();
        int heldBack = 0;
        qint64 bytes = 0;
        for (const QString& path : paths) {
            if (vellumtide::ItemLook::whyHeldBack(path)) ++heldBack;
            bytes += vellumtide::SizeCalculator::measurement(path).bytes;
        }
        const double looked = millisecondsSince(begun);
        int busy = 0;
        for (const vellumtide::FileUsers::Answer& answer : users)
            if (answer.doubt || !answer.users.isEmpty()) ++busy;

        QList<vellumtide::TrashService::Item> batch;
        for (const QString& path : paths) {
            vellumtide::TrashService::Item item
                = vellumtide::TrashService::itemAt(path, vellumtide::TrashService::Claim::project);
            item.lookAgain = true;
            batch.append(item);
        }
        begun = Clock::now();
        const vellumtide::TrashOutcome outcome = vellumtide::TrashService::trash(batch, projects);
        const double door = millisecondsSince(begun);

        std::printf("round %d: %d items made in %.0f ms; second look %.0f ms (in use %.0f ms, look and "
                    "measure %.0f ms, %.1f MB); whole door with the moves %.0f ms; %lld moved, %lld kept; "
                    "%d processes\n",
            round, items, making, inUse + looked, inUse, looked, bytes / 1e6, door,
            qlonglong(outcome.trashed.size()), qlonglong(outcome.failures.size()), processCount());
        if (heldBack != 0 || busy != 0 || outcome.trashed.size() != items) {
            std::printf("  held back by the look %d, busy or in doubt %d\n", heldBack, busy);
            for (const vellumtide::TrashFailure& failure : outcome.failures.mid(0, 3))
                std::printf("  %s: %s\n", qPrintable(failure.url), qPrintable(failure.message));
            status = 1;
        }
        QDir(projects).removeRecursively();
        QDir(root + QStringLiteral("/home/.local/share/Trash")).removeRecursively();
    }
    QDir(root).removeRecursively();
    return status;
}
