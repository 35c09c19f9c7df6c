#include "base/FileUsers.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX

#include "base/BoundedWork.h"
#include "base/Descriptor.h"
#include "base/ErrnoText.h"
#include "base/MountAnswers.h"
#include "base/MountTable.h"
#include "base/WalkWitness.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

namespace vellumtide::FileUsers {

namespace {

// A file as the kernel tells it apart: its file system's device number and its inode.
struct FileKey {
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileKey&) const = default;
};

size_t qHash(const FileKey& key, size_t seed = 0)
{
    return ::qHash(key.device, seed) ^ ::qHash(key.inode, seed + 1);
}

struct UsersDoubt {
    QString reason;
};

// What the paths asked about are known by: their files' keys, or (for the working-folder check) the folder
// each shows; each with the index of its path.
struct WantedFiles {
    QHash<FileKey, QList<int>> files;
    QList<std::pair<MountTable::Source, int>> folders;
};

// A process as /proc/<pid>/stat shows it: its id (as text and number), the kernel's name of it, when it
// started (in clock ticks since boot), which tells it from a later process given the same id, and how many
// threads it has; with its processor time read right before the stat (KnownDescriptors), where asked for and
// readable.
struct Process {
    QByteArray pid;
    qint64 id = 0;
    QString command;
    QByteArray started;
    qint64 threads = 0;
    std::optional<qint64> ran = {};
};

// What one reading of every process found of each process's open files (by descriptor number) and mapped
// files, for the next reading of the same batch (Asking), with what proves them unchanged since. A process's
// descriptors and maps change only while one of its threads runs: a descriptor sent to it, or one a debugger
// or a seccomp supervisor adds, is installed by its own thread, woken to take it. Its processor clock
// (clock_getcpuclockid, which the kernel reads for any process) sums what its threads ran, the ended ones
// included, but a thread on a processor adds its time only at the scheduler's tick or when it leaves it. So a
// later reading keeps a process's earlier files unread only where it has the same threads, each taken off
// its run queue (its wchan names where it sleeps; the kernel names it only then, and the leaving counted the
// time it ran), and only then reads the clock: what it read right before the earlier reading counted the
// threads and listed the files says none of them ran in between. Any other is listed again and every number's
// fdinfo read, since a number closed and opened again is another file. Threads are looked at only where they
// are fewer than the files they spare reading (a browser's and an IDE's processes hold tens of thousands of
// descriptors, and the kernel builds an entry per descriptor for every listing). No descriptor count is asked
// (stat of /proc/<pid>/fd gives one only from Linux 6.2), and nothing is taken on a count or a size.
//
// What it gives up: a table of descriptors or a memory shared with a process that is not one of its threads
// (clone without CLONE_THREAD), changed by that other process, which ends before the next reading (while it
// runs, its own listing shows the file); and, in a process of several threads, a thread started while the
// reading counts them by a thread that ends there, which opens a file in an item and ends too before the next
// reading, all between two ticks of the scheduler (a few milliseconds). The first reading of a batch reads
// everything.
struct KnownDescriptors {
    QString command;
    QByteArray started;
    QHash<int, std::optional<FileKey>> files;
    QList<FileKey> mapped = {};
    std::optional<qint64> ran = {}; // the processor clock right before the reading that listed them
    QList<qint64> threads = {}; // the threads counted then, by id, ascending; none where they were not
};
using DescriptorsByProcess = QHash<qint64, KnownDescriptors>;

// Opens the folder at `path` (absolute) however long the path is: the kernel takes at most PATH_MAX bytes at
// once, so a longer one is opened a part at a time, each part from the folder the one before it opened.
int openFolderAt(const QByteArray& path)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (path.size() < PATH_MAX) return ::open(path.constData(), flags);
    Descriptor at;
    qsizetype start = 0;
    while (path.size() - start >= PATH_MAX) {
        const qsizetype cut = path.lastIndexOf('/', start + PATH_MAX - 1);
        if (cut <= start) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const QByteArray part = path.mid(start, cut - start);
        at = Descriptor(::openat(at.isOpen() ? at.get() : AT_FDCWD, part.constData(),
            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!at.isOpen()) return -1;
        start = cut + 1;
    }
    return ::openat(at.get(), path.constData() + start, flags);
}

std::optional<QByteArray> procFileText(const QByteArray& path)
{
    const Descriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return std::nullopt;
    // Most are short (a process's stat, a mount table); a process's maps can run to hundreds of
    // kilobytes, read in large steps. A short read is no end: the kernel hands out whole lines.
    char buffer[4096];
    const ssize_t first = ::read(file.get(), buffer, sizeof buffer);
    if (first < 0) return std::nullopt;
    QByteArray text(buffer, first);
    if (first == 0) return text;
    constexpr qsizetype step = 64 * 1024;
    for (;;) {
        const qsizetype had = text.size();
        text.resize(had + step);
        const ssize_t count = ::read(file.get(), text.data() + had, size_t(step));
        if (count < 0) return std::nullopt;
        text.resize(had + count);
        if (count == 0) return text;
    }
}

// The start of the fdinfo file `name` in the folder `at`, which is all that is asked of it: the kernel writes
// a descriptor's position, flags, mount and inode first, whatever the file's kind adds after them. One read:
// the first reading of a batch reads one per descriptor of every process.
struct FdinfoHead {
    char text[512];
    qsizetype size = 0;

    QByteArrayView view() const { return QByteArrayView(text, size); }
};

bool readFdinfoHead(int at, const char* name, FdinfoHead& head)
{
    const Descriptor file(::openat(at, name, O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return false;
    const ssize_t count = ::read(file.get(), head.text, sizeof head.text);
    if (count < 0) return false;
    head.size = count;
    return true;
}

// The numbers after "<field>:" on the lines of an fdinfo file ("mnt_id:\t29"), read in place: the first
// reading of a batch reads one per descriptor of every process.
std::optional<quint64> fdinfoField(QByteArrayView text, QByteArrayView field)
{
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0) end = text.size();
        const QByteArrayView line = text.sliced(at, end - at);
        at = end + 1;
        if (line.size() <= field.size() || !line.startsWith(field) || line[field.size()] != ':') continue;
        bool ok = false;
        const quint64 value = line.sliced(field.size() + 1).trimmed().toULongLong(&ok);
        if (ok) return value;
    }
    return std::nullopt;
}

// Calls `visit` with the file of each line of a process's maps that maps one, read in place: the maps of
// every process are read at every reading, and a browser's run to thousands of lines.
//     "7f1c2d000000-7f1c2d021000 r--p 00000000 fd:01 1234567   /usr/lib/libc.so.6"
template <typename Visit> void forEachMappedFile(const QByteArray& maps, Visit&& visit)
{
    const char* at = maps.constData();
    const char* const end = at + maps.size();
    const auto field = [&at, end]() {
        while (at < end && *at == ' ')
            ++at;
        const char* const start = at;
        while (at < end && *at != ' ' && *at != '\n')
            ++at;
        return QByteArrayView(start, at - start);
    };
    while (at < end) {
        field(); // the addresses
        field(); // the rights
        field(); // the offset
        const QByteArrayView device = field();
        const QByteArrayView inode = field();
        while (at < end && *at != '\n')
            ++at;
        ++at;
        const qsizetype colon = device.indexOf(':');
        if (colon <= 0) continue;
        bool isMajor = false;
        bool isMinor = false;
        bool isInode = false;
        const uint major = device.first(colon).toUInt(&isMajor, 16);
        const uint minor = device.sliced(colon + 1).toUInt(&isMinor, 16);
        const quint64 number = inode.toULongLong(&isInode);
        if (isMajor && isMinor && isInode && number != 0)
            visit(FileKey { static_cast<quint64>(makedev(major, minor)), number });
    }
}

bool isProcessGone(int code)
{
    return code == ENOENT || code == ESRCH;
}

// The processor time in nanoseconds that every thread of process `id` ran, the ended ones included; nothing
// where it can't be read (the process is gone).
std::optional<qint64> processorTime(qint64 id)
{
    clockid_t clock {};
    struct timespec time { };
    if (::clock_getcpuclockid(pid_t(id), &clock) != 0 || ::clock_gettime(clock, &time) != 0)
        return std::nullopt;
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Whether the thread whose folder is `base` ("/proc/<pid>" or "/proc/<pid>/task/<tid>") waits off its run
// queue: the kernel names where it sleeps only then, and "0" for a thread on a processor or about to run, one
// another user's, or one it can't name.
bool isWaiting(const QByteArray& base)
{
    const std::optional<QByteArray> where = procFileText(base + "/wchan");
    return where && !where->isEmpty() && *where != "0";
}

class UsersCheck {
public:
    UsersCheck(BoundedWork::Place place, const Options& options, MountTable table = MountTable::read())
        : m_place(std::move(place))
        , m_options(options)
        , m_table(std::move(table))
    {
        for (const MountTable::Mount& mount : m_table.mounts())
            m_deviceOfMount.insert(mount.id, mount.shown.device);
        m_ownNamespace = linkText("/proc/self/ns/mnt");
    }

    // Reports to `place` from now on: a thread that checks one path after another reports each to its own.
    void use(BoundedWork::Place place) { m_place = std::move(place); }

    Answer answer(const QStringList& paths)
    {
        try {
            for (int index = 0; index < paths.size(); ++index)
                addWanted(QFile::encodeName(paths[index]), index);
            return { users(), std::nullopt };
        } catch (const UsersDoubt& doubt) {
            return { {}, doubt.reason };
        }
    }

    // What `path` is known by, as the path at `index`, from the files `walk` shows where one is given; a
    // doubt where it can't be read whole.
    std::variant<WantedFiles, QString> wantedOf(const QString& path, int index, const Walk& walk)
    {
        m_wanted = {};
        try {
            if (walk)
                addWalked(QFile::encodeName(path), index, walk);
            else
                addWanted(QFile::encodeName(path), index);
            return std::move(m_wanted);
        } catch (const UsersDoubt& doubt) {
            return doubt.reason;
        }
    }

    // The processes using what `wanted` names, gathered before; each process's descriptors that `known` (an
    // earlier reading's) holds are taken from it. What this reading found of every process, for the next one.
    std::pair<Answer, DescriptorsByProcess> answerFor(WantedFiles wanted, DescriptorsByProcess known)
    {
        m_wanted = std::move(wanted);
        m_known = std::move(known);
        try {
            Answer answer { users(), std::nullopt };
            return { std::move(answer), std::move(m_read) };
        } catch (const UsersDoubt& doubt) {
            return { { {}, doubt.reason }, {} };
        }
    }

    WorkingFolders workingFolders()
    {
        WorkingFolders found;
        try {
            forEachProcess([this, &found](const Process& process) {
                if (const std::optional<QByteArray> path = workingFolderOf(process.pid, process.command))
                    found.processes.append({ process.id, process.command, QFile::decodeName(*path) });
            });
        } catch (const UsersDoubt& doubt) {
            return { {}, doubt.reason };
        }
        return found;
    }

private:
    static QByteArray linkText(const QByteArray& path)
    {
        char buffer[4096];
        const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
        return length > 0 ? QByteArray(buffer, length) : QByteArray();
    }

    // The keys a process's use of the file can show: by the device of its mount (what a descriptor's mount
    // id leads to) and by the device stat gives (what a memory map shows; on an overlay a file's differs).
    void addKeys(quint64 statDevice, std::optional<quint64> mountDevice, quint64 inode, int target)
    {
        for (const quint64 device : { statDevice, mountDevice.value_or(statDevice) }) {
            QList<int>& targets = m_wanted.files[{ device, inode }];
            if (!targets.contains(target)) targets.append(target);
        }
    }

    std::optional<quint64> mountDeviceOf(const struct statx& info) const
    {
        if (!(info.stx_mask & STATX_MNT_ID)) return std::nullopt;
        const auto mount = m_deviceOfMount.constFind(static_cast<int>(info.stx_mnt_id));
        return mount == m_deviceOfMount.cend() ? std::nullopt : std::optional(*mount);
    }

    void addKeys(const struct statx& info, int target)
    {
        addKeys(makedev(info.stx_dev_major, info.stx_dev_minor), mountDeviceOf(info), info.stx_ino, target);
    }

    [[noreturn]] static void unreadablePath(const QByteArray& path, int code)
    {
        throw UsersDoubt {
            QStringLiteral("%1 could not be read: %2").arg(QFile::decodeName(path), errnoText(code))
        };
    }

    static struct statx entryStatus(int folder, const char* name, const QByteArray& path)
    {
        struct statx info { };
        if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_INO | STATX_MNT_ID, &info)
            != 0)
            unreadablePath(path, errno);
        return info;
    }

    void addWanted(const QByteArray& path, int target)
    {
        m_place.at(path);
        if (m_options.use == Use::workingFolder) {
            // Known by the file system and folder the mount table says it shows, as a working folder is
            // below: no folder above a process's working folder is asked (a hung one would never answer).
            char real[PATH_MAX];
            if (::realpath(path.constData(), real) == nullptr) {
                if (errno != ENOENT && errno != ENOTDIR) unreadablePath(path, errno);
                return;
            }
            if (const std::optional<MountTable::Source> source = m_table.sourceOf(QByteArray(real)))
                m_wanted.folders.append({ *source, target });
            else
                throw UsersDoubt { QStringLiteral("the mount table could not be read") };
            return;
        }
        const struct statx info = entryStatus(AT_FDCWD, path.constData(), path);
        addKeys(info, target);
        if (S_ISDIR(info.stx_mode)) addBelow(path, target);
    }

    // What a caller's walk through a path shows the check: each folder and file on the path's own mount (the
    // walk does not cross into another), known by that mount's device and by the device its stat gives, and
    // what it passes by gathered as without a walk. Where only working folders count, the path is known by
    // the folder it shows, and the walk only says where it stands.
    class Witness final : public WalkWitness {
    public:
        Witness(UsersCheck& check, int target, std::optional<quint64> mountDevice)
            : m_check(check)
            , m_target(target)
            , m_mountDevice(mountDevice)
            , m_matchesFiles(check.m_options.use == Use::any)
        {
        }

        void reaching(const QByteArray& path) override
        {
            m_check.m_place.keepGoing();
            m_check.m_place.at(path);
        }

        void folder(const QByteArray& path, const struct stat& info) override
        {
            if (m_check.m_options.listing) m_check.m_options.listing(path);
            file(info);
        }

        void file(const struct stat& info) override
        {
            if (m_matchesFiles) m_check.addKeys(info.st_dev, m_mountDevice, info.st_ino, m_target);
        }

        void unreadable(const QByteArray& path, int code) override { unreadablePath(path, code); }

        void passedBy(const QByteArray& path) override
        {
            if (m_matchesFiles) m_check.addWanted(path, m_target);
        }

    private:
        UsersCheck& m_check;
        int m_target = 0;
        std::optional<quint64> m_mountDevice;
        bool m_matchesFiles = true;
    };

    void addWalked(const QByteArray& path, int target, const Walk& walk)
    {
        std::optional<quint64> mountDevice;
        if (m_options.use == Use::any) {
            // One stat of the path gives the mount every file the walk shows lies on.
            m_place.at(path);
            mountDevice = mountDeviceOf(entryStatus(AT_FDCWD, path.constData(), path));
        } else {
            addWanted(path, target);
        }
        Witness witness(*this, target, mountDevice);
        walk(witness);
    }

    // Every file and folder below `folder`, links left out: a process can't hold a link.
    void addBelow(const QByteArray& folder, int target)
    {
        // The folders below are entered once this one is closed: a deep tree holds no descriptor per level.
        for (const QByteArray& below : addEntriesOf(folder, target))
            addBelow(below, target);
    }

    // Adds the entries of `folder`; its folders.
    QList<QByteArray> addEntriesOf(const QByteArray& folder, int target)
    {
        m_place.keepGoing();
        m_place.at(folder);
        if (m_options.listing) m_options.listing(folder);
        const int fd = openFolderAt(folder);
        if (fd < 0) unreadablePath(folder, errno);
        const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(fd), ::closedir);
        if (!directory) {
            const int code = errno;
            ::close(fd);
            unreadablePath(folder, code);
        }
        QList<QByteArray> folders;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(directory.get());
            if (entry == nullptr) break;
            const QByteArray name(entry->d_name);
            if (name == "." || name == ".." || entry->d_type == DT_LNK) continue;
            const QByteArray path = folder + '/' + name;
            // A mount point answers for the file system mounted there: a hung one is named by it.
            m_place.at(path);
            const struct statx info = entryStatus(::dirfd(directory.get()), entry->d_name, path);
            if (S_ISLNK(info.stx_mode)) continue;
            addKeys(info, target);
            if (S_ISDIR(info.stx_mode)) folders.append(path);
        }
        if (errno != 0) unreadablePath(folder, errno);
        return folders;
    }

    // The device a mount id of process `pid` leads to: from this process's table, else from that
    // process's own where it lives in another mount namespace (a container). None for the kernel's own
    // mounts (sockets, pipes, anonymous files), which hold no file anyone can name.
    std::optional<quint64> deviceOf(quint64 mountId, const QByteArray& pid)
    {
        const auto known = m_deviceOfMount.constFind(static_cast<int>(mountId));
        if (known != m_deviceOfMount.cend()) return *known;
        if (m_spacePid != pid) {
            m_spacePid = pid;
            m_space = linkText("/proc/" + pid + "/ns/mnt");
        }
        const QByteArray& space = m_space;
        if (space.isEmpty() || space == m_ownNamespace) return std::nullopt;
        if (!m_otherTables.contains(space)) {
            QHash<int, quint64> devices;
            if (const std::optional<QByteArray> text = procFileText("/proc/" + pid + "/mountinfo")) {
                // Held here: a range over a temporary table's list would outlive the table.
                const MountTable other = MountTable::parse(*text);
                for (const MountTable::Mount& mount : other.mounts())
                    devices.insert(mount.id, mount.shown.device);
            }
            m_otherTables.insert(space, devices);
        }
        const QHash<int, quint64>& table = m_otherTables[space];
        const auto found = table.constFind(static_cast<int>(mountId));
        return found == table.cend() ? std::nullopt : std::optional(*found);
    }

    std::optional<FileKey> keyFromFdinfo(QByteArrayView fdinfo, const QByteArray& pid)
    {
        const std::optional<quint64> mountId = fdinfoField(fdinfo, "mnt_id");
        const std::optional<quint64> inode = fdinfoField(fdinfo, "ino");
        if (!mountId || !inode) return std::nullopt;
        const std::optional<quint64> device = deviceOf(*mountId, pid);
        if (!device) return std::nullopt;
        return FileKey { *device, *inode };
    }

    // The identity of a folder opened by path (no file system is asked: the kernel's fdinfo of the
    // handle tells its mount and inode).
    std::optional<FileKey> keyOfHandle(int fd, const QByteArray& pid)
    {
        FdinfoHead head;
        if (!readFdinfoHead(AT_FDCWD, ("/proc/self/fdinfo/" + QByteArray::number(fd)).constData(), head))
            return std::nullopt;
        return keyFromFdinfo(head.view(), pid);
    }

    void note(QSet<int>& found, const std::optional<FileKey>& key) const
    {
        if (!key) return;
        const auto targets = m_wanted.files.constFind(*key);
        if (targets != m_wanted.files.cend())
            for (const int target : *targets)
                found.insert(target);
    }

    // Whether a process that can't be read may be passed over: the kernel keeps it from this one (another
    // user's, or one with rights this process lacks, such as a sandbox's supervisor), so this user's
    // programs can't have made it use their files. Any other failure is a doubt.
    static bool isRefused(int code) { return code == EACCES || code == EPERM; }

    [[noreturn]] static void unreadable(const QByteArray& pid, const QString& command, int code)
    {
        throw UsersDoubt { QStringLiteral("process %1 (%2) could not be read: %3")
                               .arg(QString::fromLatin1(pid), command, errnoText(code)) };
    }

    // Opens `link` (a process's working or root folder) as a handle without asking its file system.
    Descriptor openLinked(const QByteArray& link)
    {
        m_place.at(linkText(link));
        return Descriptor(::open(link.constData(), O_PATH | O_CLOEXEC));
    }

    // The working folder of process `pid` as the kernel names it; nothing when the process is gone or
    // the kernel refuses to show it.
    std::optional<QByteArray> workingFolderOf(const QByteArray& pid, const QString& command)
    {
        m_place.at("/proc/" + pid + "/cwd");
        errno = 0;
        const QByteArray path = linkText("/proc/" + pid + "/cwd");
        if (!path.isEmpty()) return path;
        const int code = errno;
        if (isProcessGone(code) || isRefused(code)) return std::nullopt;
        unreadable(pid, command, code);
    }

    // For the working-folder check: the asked folders the working folder is or lies in, told apart by the
    // file system and folder (MountTable::Source), so that a bind mount's second name counts as the folder.
    std::optional<QSet<int>> workingIn(const QByteArray& pid, const QString& command)
    {
        const std::optional<QByteArray> path = workingFolderOf(pid, command);
        if (!path) return std::nullopt;
        QSet<int> found;
        const std::optional<MountTable::Source> source = m_table.sourceOf(*path);
        if (!source) return found;
        for (const auto& [folder, target] : m_wanted.folders)
            if (source->isOrLiesIn(folder)) found.insert(target);
        return found;
    }

    // What an earlier reading of the batch found of `process`: the same process, by its start and name;
    // nothing otherwise.
    KnownDescriptors earlierReadingOf(const Process& process)
    {
        KnownDescriptors known;
        const auto earlier = m_known.find(process.id);
        if (earlier == m_known.end()) return known;
        if (earlier->started == process.started && earlier->command == process.command)
            known = std::move(*earlier);
        m_known.erase(earlier);
        return known;
    }

    // The ids of `process`'s threads, ascending; none where they can't be listed (it is gone, or ended
    // meanwhile), which no later reading takes as unchanged.
    QList<qint64> threadsOf(const Process& process)
    {
        if (process.threads == 1) return { process.id };
        const QByteArray folder = "/proc/" + process.pid + "/task";
        m_place.at(folder);
        const std::unique_ptr<DIR, int (*)(DIR*)> tasks(::opendir(folder.constData()), ::closedir);
        QList<qint64> threads;
        if (!tasks) return threads;
        while (const dirent* entry = ::readdir(tasks.get())) {
            bool isNumber = false;
            const qint64 id = QByteArray(entry->d_name).toLongLong(&isNumber);
            if (isNumber) threads.append(id);
        }
        std::sort(threads.begin(), threads.end());
        return threads;
    }

    // Whether `process` holds the files `known` (an earlier reading's) found, unread: the same `threads`
    // (counted after its stat), every one of them waiting, and its processor clock, read last, still where it
    // was right before that reading (KnownDescriptors).
    bool isUnchanged(const Process& process, const KnownDescriptors& known, const QList<qint64>& threads)
    {
        if (!known.ran || threads.isEmpty() || threads != known.threads) return false;
        const QByteArray base = "/proc/" + process.pid;
        m_place.at(base + "/wchan");
        if (threads.size() == 1) {
            if (!isWaiting(base)) return false;
        } else {
            for (const qint64 thread : threads)
                if (!isWaiting(base + "/task/" + QByteArray::number(thread))) return false;
        }
        return processorTime(process.id) == known.ran;
    }

    // The keys of the files process `process` holds open, by descriptor number, each from its fdinfo.
    // Nothing when the process is gone or one of another user's.
    std::optional<QHash<int, std::optional<FileKey>>> openFilesOf(const Process& process)
    {
        const QByteArray base = "/proc/" + process.pid;
        m_place.at(base + "/fdinfo");
        const std::unique_ptr<DIR, int (*)(DIR*)> descriptors(
            ::opendir((base + "/fdinfo").constData()), ::closedir);
        if (!descriptors) {
            const int code = errno;
            if (isProcessGone(code) || isRefused(code)) return std::nullopt;
            unreadable(process.pid, process.command, code);
        }
        QHash<int, std::optional<FileKey>> files;
        while (const dirent* entry = ::readdir(descriptors.get())) {
            bool isNumber = false;
            const int number = QByteArray(entry->d_name).toInt(&isNumber);
            if (!isNumber) continue;
            FdinfoHead head;
            if (!readFdinfoHead(::dirfd(descriptors.get()), entry->d_name, head)) {
                // A descriptor closed meanwhile is no use.
                if (isProcessGone(errno)) continue;
                unreadable(process.pid, process.command, errno);
            }
            files.insert(number, keyFromFdinfo(head.view(), process.pid));
        }
        return files;
    }

    // The keys of the files process `process` maps, from /proc/<pid>/maps. Nothing when the process is gone
    // or one of another user's.
    std::optional<QList<FileKey>> mappedFilesOf(const Process& process)
    {
        const QByteArray base = "/proc/" + process.pid;
        m_place.at(base + "/maps");
        const std::optional<QByteArray> maps = procFileText(base + "/maps");
        if (!maps) {
            const int code = errno;
            if (isProcessGone(code) || isRefused(code)) return std::nullopt;
            unreadable(process.pid, process.command, code);
        }
        QList<FileKey> mapped;
        // A file's sections lie on lines one after another.
        forEachMappedFile(*maps, [&mapped](const FileKey& key) {
            if (mapped.isEmpty() || mapped.last() != key) mapped.append(key);
        });
        return mapped;
    }

    // The files process `process` holds open and maps: an earlier reading's where they are proven unchanged
    // (KnownDescriptors), else read now. Nothing when the process is gone or one of another user's.
    std::optional<KnownDescriptors> filesOf(const Process& process)
    {
        KnownDescriptors known = earlierReadingOf(process);
        // Counted after the stat, which came after the clock: the next reading's proof starts from both.
        QList<qint64> threads = process.ran ? threadsOf(process) : QList<qint64> {};
        // Asking the threads costs a read of each: where they outnumber the files, reading these is cheaper.
        const qsizetype spared = known.files.size() + known.mapped.size();
        if ((threads.size() == 1 || threads.size() <= spared) && isUnchanged(process, known, threads))
            return known;
        std::optional<QHash<int, std::optional<FileKey>>> files = openFilesOf(process);
        if (!files) return std::nullopt;
        std::optional<QList<FileKey>> mapped = mappedFilesOf(process);
        if (!mapped) return std::nullopt;
        return KnownDescriptors { process.command, process.started, std::move(*files), std::move(*mapped),
            process.ran, std::move(threads) };
    }

    // The targets process `process` uses; nothing when it is gone or one of another user's.
    std::optional<QSet<int>> usedBy(const Process& process)
    {
        const QByteArray& pid = process.pid;
        const QString& command = process.command;
        if (m_options.use == Use::workingFolder) return workingIn(pid, command);
        const QByteArray base = "/proc/" + pid;
        QSet<int> found;
        for (const char* link : { "/cwd", "/root" }) {
            const Descriptor folder = openLinked(base + link);
            if (!folder.isOpen()) {
                const int code = errno;
                if (isProcessGone(code) || isRefused(code)) return std::nullopt;
                unreadable(pid, command, code);
            }
            note(found, keyOfHandle(folder.get(), pid));
        }
        std::optional<KnownDescriptors> files = filesOf(process);
        if (!files) return std::nullopt;
        for (const std::optional<FileKey>& key : files->files)
            note(found, key);
        for (const FileKey& key : files->mapped)
            note(found, key);
        m_read.insert(process.id, std::move(*files));
        return found;
    }

    // Calls `visit` with every process but this one, by id.
    template <typename Visit> void forEachProcess(Visit&& visit)
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> processes(::opendir("/proc"), ::closedir);
        if (!processes) throw UsersDoubt { QStringLiteral("the list of processes could not be read") };
        const qint64 own = QCoreApplication::applicationPid();
        QList<std::pair<qint64, QByteArray>> ids;
        while (const dirent* entry = ::readdir(processes.get())) {
            bool isNumber = false;
            const QByteArray pid(entry->d_name);
            const qint64 id = pid.toLongLong(&isNumber);
            if (isNumber && id > 0 && id != own) ids.append({ id, pid });
        }
        std::sort(ids.begin(), ids.end());
        for (const auto& [id, pid] : ids) {
            m_place.keepGoing();
            // Read before the stat, whose count of threads the next reading holds the clock to
            // (KnownDescriptors).
            const std::optional<qint64> ran = m_options.use == Use::any ? processorTime(id) : std::nullopt;
            // "4242 (sim) S 1 …": the name may hold spaces and parentheses, so it ends at the last ')'.
            const std::optional<QByteArray> stat = procFileText("/proc/" + pid + "/stat");
            if (!stat) continue; // gone
            const qsizetype open = stat->indexOf('(');
            const qsizetype close = stat->lastIndexOf(')');
            if (open < 0 || close < open) continue;
            const QList<QByteArray> fields = stat->mid(close + 2).split(' ');
            constexpr qsizetype flagsField = 6; // the 9th of the line, counted after the name's
            constexpr qsizetype threadsField = 17; // the 20th
            constexpr qsizetype startField = 19; // the 22nd
            // The kernel's own threads hold no file, map none and work in its root: passed over unread,
            // though a machine lists as many of them as of programs.
            constexpr uint kernelThread = 0x00200000; // PF_KTHREAD
            if (fields.size() > flagsField && (fields[flagsField].toUInt() & kernelThread)) continue;
            visit(Process { pid, id, QString::fromUtf8(stat->mid(open + 1, close - open - 1)),
                fields.size() > startField ? fields[startField] : QByteArray(),
                fields.size() > threadsField ? fields[threadsField].toLongLong() : 0, ran });
        }
    }

    QList<User> users()
    {
        QList<User> users;
        if (m_wanted.files.isEmpty() && m_wanted.folders.isEmpty()) return users;
        forEachProcess([this, &users](const Process& process) {
            const std::optional<QSet<int>> found = usedBy(process);
            if (!found || found->isEmpty()) return;
            QList<int> targets(found->cbegin(), found->cend());
            std::sort(targets.begin(), targets.end());
            users.append({ process.id, process.command, targets });
        });
        return users;
    }

    BoundedWork::Place m_place;
    Options m_options;
    MountTable m_table;
    QHash<int, quint64> m_deviceOfMount;
    QByteArray m_ownNamespace;
    QHash<QByteArray, QHash<int, quint64>> m_otherTables;
    WantedFiles m_wanted;
    DescriptorsByProcess m_known; // an earlier reading's, taken process by process
    DescriptorsByProcess m_read; // this reading's
    QByteArray m_spacePid; // the process whose mount namespace m_space is
    QByteArray m_space;
};

// Words for what the thread was reading when time ran out: the mount it lies on.
QString mountNotAnswering(const QByteArray& place, double timeout)
{
    const QString seconds = QString::number(timeout);
    if (place.isEmpty()) return QStringLiteral("the check did not finish within %1 seconds").arg(seconds);
    const std::optional<MountTable::Mount> mount = MountTable::read().holding(place);
    const QString where = mount ? QFile::decodeName(mount->point) : QFile::decodeName(place);
    return QStringLiteral("the file system at %1 did not answer within %2 seconds (reading %3)")
        .arg(where, seconds, QFile::decodeName(place));
}

// Runs `work` within `timeout` seconds, or until `stop` is asked; `failed` makes the result of a check that
// did not finish from its words.
template <typename Result, typename Work, typename Failed>
Result bounded(double timeout, std::stop_token stop, Work work, Failed failed)
{
    BoundedWork::Outcome<Result> outcome
        = BoundedWork::run<Result>(timeout, std::move(stop), std::move(work));
    switch (outcome.ending) {
    case BoundedWork::Ending::finished:
        return std::move(outcome.result);
    case BoundedWork::Ending::stopped:
        return failed(QStringLiteral("the check was stopped"));
    case BoundedWork::Ending::timedOut:
        break;
    }
    return failed(mountNotAnswering(outcome.place, std::max(0.0, timeout)));
}

} // namespace

WorkingFolders workingFolders(double timeout, std::stop_token stop)
{
    return bounded<WorkingFolders>(
        timeout, std::move(stop),
        [timeout](const BoundedWork::Place& place) {
            return UsersCheck(place, { Use::workingFolder, timeout }).workingFolders();
        },
        [](const QString& doubt) {
            return WorkingFolders { {}, doubt };
        });
}

Answer of(const QStringList& paths, const Options& options, std::stop_token stop)
{
    return bounded<Answer>(
        options.timeout, std::move(stop),
        [paths, options](
            const BoundedWork::Place& place) { return UsersCheck(place, options).answer(paths); },
        [](const QString& doubt) {
            return Answer { {}, doubt };
        });
}

QList<qsizetype> workingInside(const QString& folder, const QStringList& workingFolders)
{
    const MountTable table = MountTable::current();
    char real[PATH_MAX];
    const QByteArray path = QFile::encodeName(folder);
    const std::optional<MountTable::Source> asked
        = table.sourceOf(::realpath(path.constData(), real) != nullptr ? QByteArray(real) : path);
    QList<qsizetype> inside;
    if (!asked) return inside;
    for (qsizetype index = 0; index < workingFolders.size(); ++index) {
        const std::optional<MountTable::Source> working
            = table.sourceOf(QFile::encodeName(workingFolders[index]));
        if (working && working->isOrLiesIn(*asked)) inside.append(index);
    }
    return inside;
}

namespace {

// Why the gathering of a path's files went silent for its bound, stuck at `place`: the mount it was read on
// when that mount does not answer either, else the place itself (a file or folder that hangs on a mount that
// answers, as a FUSE daemon's one stuck file does).
struct Overrun {
    QString words;
    std::optional<QByteArray> silentMount; // the mount that did not answer
};

Overrun overrun(const QByteArray& place, const MountTable& table, double timeout, std::stop_token stop)
{
    const std::optional<MountTable::Mount> mount = table.holding(place);
    if (place.isEmpty() || !mount) return { mountNotAnswering(place, timeout), std::nullopt };
    if (!MountAnswers::names(mount->point, timeout, std::move(stop)))
        return { mountNotAnswering(place, timeout), mount->point };
    return { QStringLiteral("%1 did not answer within %2 seconds")
                 .arg(QFile::decodeName(place), QString::number(timeout)),
        std::nullopt };
}

using Gathered = std::variant<WantedFiles, QString>;

// The thread that gathers a batch's paths, one at a time, each waited for as long as it advances
// (BoundedWork::waitWhileAdvancing): one thread for the batch, not one per path, reading the mount table of
// each run once. One whose path went silent is closed and left to end on its own, as BoundedWork leaves a
// work that does not finish (it may never, on a file system that does not answer), holding all it uses; the
// next path gets a new one.
class Gatherer {
public:
    explicit Gatherer(Options options)
        : m_shared(std::make_shared<Shared>())
    {
        std::thread([shared = m_shared, options = std::move(options)] { serve(shared, options); }).detach();
    }

    ~Gatherer()
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->closed = true;
        m_shared->changed.notify_all();
    }

    Gatherer(const Gatherer&) = delete;
    Gatherer& operator=(const Gatherer&) = delete;

    // Starts gathering `path`'s files, through `walk` where one is given, against `table`, the mount table of
    // the run numbered `run`.
    std::shared_ptr<BoundedWork::Slot<Gathered>> gather(
        const QString& path, int index, const MountTable& table, quint64 run, Walk walk)
    {
        auto slot = std::make_shared<BoundedWork::Slot<Gathered>>();
        const std::lock_guard lock(m_shared->mutex);
        m_shared->job = Job { path, index, table, run, slot, std::move(walk) };
        m_shared->changed.notify_all();
        return slot;
    }

private:
    struct Job {
        QString path;
        int index = 0;
        MountTable table;
        quint64 run = 0;
        std::shared_ptr<BoundedWork::Slot<Gathered>> slot;
        Walk walk;
    };

    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Job> job;
        bool closed = false;
    };

    static void serve(const std::shared_ptr<Shared>& shared, const Options& options)
    {
        std::optional<UsersCheck> check;
        quint64 checkedRun = 0;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(shared->mutex);
                shared->changed.wait(lock, [&shared] { return shared->closed || shared->job; });
                if (shared->closed) return;
                job = std::move(*shared->job);
                shared->job.reset();
            }
            const BoundedWork::Place place(job.slot);
            if (!check || checkedRun != job.run) {
                check.emplace(place, options, job.table);
                checkedRun = job.run;
            } else {
                check->use(place);
            }
            Gathered result {};
            try {
                result = check->wantedOf(job.path, job.index, job.walk);
            } catch (const BoundedWork::Abandoned&) {
                return;
            }
            const std::lock_guard lock(job.slot->mutex);
            job.slot->result = std::move(result);
            job.slot->done = true;
            job.slot->changed.notify_all();
        }
    }

    std::shared_ptr<Shared> m_shared;
};

} // namespace

struct Asking::State {
    Options options;
    std::stop_token stop;
    MountTable table = MountTable::read();
    quint64 run = 0; // counts the readings, so that the gathering knows the table of each run
    // The mounts that did not answer, with their words: a path on one is not asked again.
    QList<std::pair<QByteArray, QString>> silent = {};
    WantedFiles wanted = {};
    QList<std::optional<QString>> doubts = {}; // of the paths added since the last reading
    DescriptorsByProcess descriptors = {}; // what the last reading found
    std::unique_ptr<Gatherer> gatherer = {};

    std::optional<QString> silentWords(const QByteArray& path) const
    {
        for (const auto& [mount, words] : silent)
            if (path == mount || path.startsWith(mount.endsWith('/') ? mount : mount + '/')) return words;
        return std::nullopt;
    }

    std::optional<QString> gather(const QString& path, int index, Walk walk)
    {
        if (std::optional<QString> words = silentWords(QFile::encodeName(path))) return words;
        BoundedWork::Outcome<Gathered> gathered;
        if (options.timeout > 0) {
            if (!gatherer) gatherer = std::make_unique<Gatherer>(options);
            gathered = BoundedWork::waitWhileAdvancing(
                gatherer->gather(path, index, table, run, std::move(walk)), options.timeout, stop);
            if (gathered.ending != BoundedWork::Ending::finished) gatherer.reset();
        }
        const double timeout = std::max(0.0, options.timeout);
        switch (gathered.ending) {
        case BoundedWork::Ending::stopped:
            return QStringLiteral("the check was stopped");
        case BoundedWork::Ending::timedOut: {
            const Overrun why = overrun(gathered.place, table, timeout, stop);
            if (why.silentMount) silent.append({ *why.silentMount, why.words });
            return why.words;
        }
        case BoundedWork::Ending::finished:
            break;
        }
        if (const QString* doubt = std::get_if<QString>(&gathered.result)) return *doubt;
        WantedFiles& found = std::get<WantedFiles>(gathered.result);
        for (auto key = found.files.cbegin(); key != found.files.cend(); ++key)
            wanted.files[key.key()].append(key.value());
        wanted.folders.append(found.folders);
        return std::nullopt;
    }
};

Asking::Asking(Options options, std::stop_token stop)
    : m_state(std::make_unique<State>(State { std::move(options), std::move(stop) }))
{
}

Asking::~Asking() = default;

std::optional<QString> Asking::add(const QString& path, Walk walk)
{
    const std::optional<QString> doubt = m_state->gather(path, int(m_state->doubts.size()), std::move(walk));
    m_state->doubts.append(doubt);
    return doubt;
}

QList<Answer> Asking::answers()
{
    State& state = *m_state;
    QList<Answer> answers(state.doubts.size());
    for (qsizetype index = 0; index < answers.size(); ++index)
        answers[index].doubt = state.doubts[index];
    if (!state.wanted.files.isEmpty() || !state.wanted.folders.isEmpty()) {
        using Reading = std::pair<Answer, DescriptorsByProcess>;
        // The descriptors go with the reading, and come back only from one that finished: a reading left
        // behind on a file system that does not answer still holds its own.
        auto [found, descriptors] = bounded<Reading>(
            state.options.readingTimeout, state.stop,
            [wanted = std::move(state.wanted), options = state.options, table = state.table,
                known = std::exchange(state.descriptors, {})](const BoundedWork::Place& place) {
                return UsersCheck(place, options, table).answerFor(wanted, known);
            },
            [](const QString& doubt) {
                return Reading { Answer { {}, doubt }, {} };
            });
        state.descriptors = std::move(descriptors);
        for (Answer& answer : answers)
            if (!answer.doubt && found.doubt) answer.doubt = found.doubt;
        for (const User& user : found.users)
            for (const int target : user.targets)
                answers[target].users.append({ user.pid, user.command, { 0 } });
    }
    // The next run is read against the mounts of its own time.
    state.wanted = {};
    state.doubts.clear();
    state.table = MountTable::read();
    ++state.run;
    return answers;
}

} // namespace vellumtide::FileUsers

#else

#include <QDir>

#include <utility>

namespace vellumtide::FileUsers {

// Only Linux shows every process's open files in /proc; elsewhere the check can't tell, and says so.
namespace {
QString unsupported()
{
    return QStringLiteral("this system does not show which processes use a file");
}
} // namespace

WorkingFolders workingFolders(double, std::stop_token)
{
    return { {}, unsupported() };
}

Answer of(const QStringList&, const Options&, std::stop_token)
{
    return { {}, unsupported() };
}

QList<qsizetype> workingInside(const QString& folder, const QStringList& workingFolders)
{
    // Without a mount table, the text of each path is all there is.
    QList<qsizetype> inside;
    const QString asked = QDir::cleanPath(folder);
    for (qsizetype index = 0; index < workingFolders.size(); ++index)
        if (workingFolders[index] == asked || workingFolders[index].startsWith(asked + u'/'))
            inside.append(index);
    return inside;
}

struct Asking::State {
    qsizetype asked = 0;
};

Asking::Asking(Options, std::stop_token)
    : m_state(std::make_unique<State>())
{
}

Asking::~Asking() = default;

std::optional<QString> Asking::add(const QString&, Walk)
{
    ++m_state->asked;
    return unsupported();
}

QList<Answer> Asking::answers()
{
    return QList<Answer>(std::exchange(m_state->asked, 0), Answer { {}, unsupported() });
}

} // namespace vellumtide::FileUsers

#endif
