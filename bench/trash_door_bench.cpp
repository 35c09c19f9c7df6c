// Times a cleanup's batch through the Trash's door (TrashService::trash: each item's first checks, each run's
// records written and synced once, who works inside asked of each short run of items, the scan's look riding
// on the walk that measures it, and the move) beside its peer, `gio trash` on the same items (one process for
// the whole batch), and a floor in one process: an info file per item, one sync, the renames.
//
//     trash_door_bench ROOT [--items N] [--files 20] [--rounds 3] [--descriptors 40000]
//
// ROOT must not exist; it is made on the file system of the temporary folder and removed at the end. HOME and
// XDG_DATA_HOME point at a folder inside it, so the Trash is its own. Without --items it measures 1,000,
// 3,000 and 10,000 items, each the build output of a project in ~/Code named after it (out-p00042), of
// --files files in packages of five. Each round makes the items anew for each way, syncs them (syncfs) and
// prints the way's wall time and processor time (user and system, the door's threads and gio's process
// included) per item, and each way's medians after the rounds. Then the rounds run again with helper
// processes holding --descriptors descriptors open on files that have nothing to do with the items (as a
// browser and an IDE hold them). The end prints how many processes the system had.

#include "trash/TrashService.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

// The projects and their build output (no project's marker inside, which would keep it), written to the disk;
// the items' paths, or none where a file could not be written. Each item is named after its project: two of
// one name would be compared on how each way names the second in the Trash.
QStringList makeItems(const QString& projects, int items, int files)
{
    QStringList made;
    for (int project = 0; project < items; ++project) {
        const QString name = QStringLiteral("p%1").arg(project, 5, 10, QChar(u'0'));
        const QString folder = projects + u'/' + name;
        const QString item = folder + QStringLiteral("/out-") + name;
        if (!writeFile(folder + QStringLiteral("/package.json"), "{}\n")) return {};
        for (int file = 0; file < files; ++file) {
            const QString chunk = item + QStringLiteral("/chunk%1").arg(file / 5);
            if (!writeFile(chunk + QStringLiteral("/f%1.js").arg(file), QByteArray(300, 'j'))) return {};
        }
        made.append(item);
    }
    const int fd = ::open(QFile::encodeName(projects).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) made.clear();
    if (fd >= 0) ::close(fd);
    return made;
}

enum Way { doorWay, gioWay, floorWay, ways };

const char* const wayNames[ways] = { "door", "gio trash", "floor" };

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

// `gio trash` of every item in one process, as a user's shell would ask for them.
bool moveWithGio(const QString& gio, const QStringList& paths)
{
    QProcess process;
    process.start(gio, QStringList { QStringLiteral("trash") } + paths);
    const bool ended = process.waitForFinished(-1);
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty()) std::printf("  gio: %s\n", errors.left(300).constData());
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// What a move to the Trash can't do without: an info file per item, one sync of them, and the renames.
bool moveAtTheFloor(const QStringList& paths, const QString& trash)
{
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;
    const int info = ::open(
        QFile::encodeName(trash + QStringLiteral("/info")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int files = ::open(
        QFile::encodeName(trash + QStringLiteral("/files")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool moved = info >= 0 && files >= 0;
    const QByteArray date = QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1();
    for (qsizetype index = 0; moved && index < paths.size(); ++index) {
        const QByteArray name = QFile::encodeName(QFileInfo(paths[index]).fileName());
        const QByteArray text = "[Trash Info]\nPath=" + QFile::encodeName(paths[index]).toPercentEncoding("/")
            + "\nDeletionDate=" + date + '\n';
        const int fd = ::openat(
            info, (name + ".trashinfo").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        moved = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
        if (fd >= 0) ::close(fd);
    }
    moved = moved && ::syncfs(info) == 0;
    for (qsizetype index = 0; moved && index < paths.size(); ++index)
        moved = ::renameat(AT_FDCWD, QFile::encodeName(paths[index]).constData(), files,
                    QFile::encodeName(QFileInfo(paths[index]).fileName()).constData())
            == 0;
    if (info >= 0) ::close(info);
    if (files >= 0) ::close(files);
    return moved;
}

// Processor time (user and system) of this process, its threads included, or of its children it waited for.
double processorMilliseconds(int who)
{
    struct rusage usage { };
    ::getrusage(who, &usage);
    const auto milliseconds
        = [](const timeval& time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// A process holding `count` descriptors open on files that have nothing to do with the items, until it is
// killed; its id, or 0 when it could not be made so.
pid_t holdDescriptors(const QList<QByteArray>& names, int count)
{
    int ready[2];
    if (::pipe(ready) != 0) return 0;
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        const rlim_t most = rlim_t(count) + 64;
        struct rlimit limit { };
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::max(limit.rlim_cur, most);
        limit.rlim_max = std::max(limit.rlim_max, most);
        char held = ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? 1 : 0;
        for (int opened = 0; held && opened < count; ++opened)
            held = ::open(names[opened % names.size()].constData(), O_RDONLY) >= 0 ? 1 : 0;
        [[maybe_unused]] const ssize_t said = ::write(ready[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    const bool told = holder > 0 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    if (told && held) return holder;
    if (holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    return 0;
}

// Processes holding `count` descriptors open between them: one, as a browser's would, where this process
// may raise its limit that far, else as few as the hard limit allows (a container may forbid raising it).
QList<pid_t> holdDescriptors(const QString& folder, int count)
{
    constexpr int fileCount = 1000;
    QList<QByteArray> names;
    for (int file = 0; file < fileCount; ++file) {
        const QString path = folder + QStringLiteral("/f%1").arg(file);
        if (!writeFile(path, "held\n")) return {};
        names.append(QFile::encodeName(path));
    }
    struct rlimit limit { };
    ::getrlimit(RLIMIT_NOFILE, &limit);
    const struct rlimit wanted {
        rlim_t(count) + 64, rlim_t(count) + 64
    };
    const bool raised = ::setrlimit(RLIMIT_NOFILE, &wanted) == 0;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const int each = raised ? count : std::max(1, int(limit.rlim_max) - 64);
    QList<pid_t> holders;
    for (int held = 0; held < count; held += each) {
        const pid_t holder = holdDescriptors(names, std::min(each, count - held));
        if (holder == 0) return holders;
        holders.append(holder);
    }
    return holders;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Timing {
    double wallMs = 0;
    double processorMsPerItem = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: trash_door_bench ROOT [--items N] [--files N] [--rounds N] [--descriptors N]\n");
        return 2;
    }
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(argv[1]));
    int items = 0;
    int files = 20;
    int rounds = 3;
    int descriptors = 40000;
    bench::readNumbers(argc, argv, 2,
        { { "--items", &items }, { "--files", &files }, { "--rounds", &rounds },
            { "--descriptors", &descriptors } });
    const QList<int> counts = items > 0 ? QList<int> { items } : QList<int> { 1000, 3000, 10000 };
    if (QFileInfo::exists(root) || !QDir().mkpath(root + QStringLiteral("/home/.local/share"))) {
        std::fprintf(stderr, "%s exists or can't be made\n", qPrintable(root));
        return 2;
    }
    const QString gioProgram = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gioProgram.isEmpty())
        std::printf("gio is not installed (Debian's libglib2.0-bin): its rows are left out\n");
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
    // Where a user keeps projects: the door's checks of an item in the home (whose it is, a project's marker,
    // an environment around it) are the ones a cleanup meets.
    const QString projects = root + QStringLiteral("/home/Code");
    const QString trash = root + QStringLiteral("/home/.local/share/Trash");
    int status = 0;
    // One way over freshly made items; its figures, or none when an item stayed.
    const auto measure = [&](Way way, int count) -> std::optional<Timing> {
        const QStringList paths = makeItems(projects, count, files);
        if (paths.isEmpty()) {
            std::fprintf(stderr, "can't write in %s\n", qPrintable(projects));
            return std::nullopt;
        }
        const int who = way == gioWay ? RUSAGE_CHILDREN : RUSAGE_SELF;
        const double processorBefore = processorMilliseconds(who);
        const auto begun = Clock::now();
        bool moved = false;
        switch (way) {
        case doorWay:
            moved = moveThroughTheDoor(paths, projects);
            break;
        case gioWay:
            moved = moveWithGio(gioProgram, paths);
            break;
        default:
            moved = moveAtTheFloor(paths, trash);
            break;
        }
        const Timing timing { millisecondsSince(begun),
            (processorMilliseconds(who) - processorBefore) / count };
        QDir(projects).removeRecursively();
        QDir(trash).removeRecursively();
        if (!moved) return std::nullopt;
        return timing;
    };
    for (const int count : counts) {
        // Every way, `rounds` times, then each way's medians; `setting` names what else the machine holds.
        const auto runRounds = [&](const QByteArray& setting) {
            std::vector<double> walls[ways];
            std::vector<double> processors[ways];
            for (int round = 1; round <= rounds && status == 0; ++round)
                for (int way = 0; way < ways && status == 0; ++way) {
                    if (way == gioWay && gioProgram.isEmpty()) continue;
                    const std::optional<Timing> timing = measure(Way(way), count);
                    if (!timing) {
                        status = 1;
                        break;
                    }
                    std::printf("%d items%s, round %d, %s: %.0f ms, %.3f ms processor time per item\n", count,
                        setting.constData(), round, wayNames[way], timing->wallMs,
                        timing->processorMsPerItem);
                    std::fflush(stdout);
                    walls[way].push_back(timing->wallMs);
                    processors[way].push_back(timing->processorMsPerItem);
                }
            for (int way = 0; way < ways && status == 0; ++way)
                if (!walls[way].empty())
                    std::printf(
                        "%d items of %d files%s, %s: median %.0f ms, %.3f ms processor time per item\n",
                        count, files, setting.constData(), wayNames[way], median(walls[way]),
                        median(processors[way]));
        };
        runRounds({});
        if (status != 0 || descriptors <= 0) continue;
        const QList<pid_t> holders = holdDescriptors(root + QStringLiteral("/unrelated"), descriptors);
        if (holders.isEmpty()) {
            std::fprintf(stderr, "no process could hold %d descriptors\n", descriptors);
            status = 1;
        } else {
            runRounds(", " + QByteArray::number(descriptors) + " descriptors open elsewhere ("
                + QByteArray::number(holders.size()) + " processes)");
        }
        for (const pid_t holder : holders) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
    }
    std::printf("%d processes\n", bench::processCount());
    QDir(root).removeRecursively();
    return status;
}
