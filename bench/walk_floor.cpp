// The least a scan's walk and sizes can cost: every folder of TREE listed with bare getdents64 into a
// large buffer and the allocated blocks of every folder (read through its descriptor), regular file and
// link read with statx, on as many threads as this
// process may run on, folders shared through one queue. Prints its wall time and the bytes it counted;
// bench/compare.sh runs it beside the scan.
//
//     walk_floor TREE

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The record getdents64 writes into the buffer. Records vary in size, so d_reclen, not sizeof,
// leads to the next one, and d_name ends at its null byte.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Workers share a stack of open folder descriptors. Each waiting descriptor belongs to m_folders,
// and a popped one to the worker that took it, which closes it. m_busy counts folders popped but
// not yet finished, so the walk is over only when m_folders is empty and m_busy is 0; m_mutex
// guards both.
class Floor {
public:
    explicit Floor(int root) { m_folders.push_back(root); }

    void work()
    {
        std::vector<char> buffer(1 << 16);
        for (int folder; (folder = next()) >= 0;) {
            // Subfolders are queued in here, before finish() lowers m_busy; the other way round,
            // waiting workers could see an empty queue with nobody busy and leave early.
            list(folder, buffer);
            ::close(folder);
            finish();
        }
    }

    long long bytes() const { return m_bytes; }
    long long unopened() const { return m_unopened; }

private:
    int next()
    {
        std::unique_lock lock(m_mutex);
        // An empty queue alone does not end the walk, since a busy worker may still add
        // subfolders.
        m_changed.wait(lock, [this] { return !m_folders.empty() || m_busy == 0; });
        if (m_folders.empty()) return -1;
        ++m_busy;
        // Newest first: the folders waiting stay few, each holding a descriptor.
        const int folder = m_folders.back();
        m_folders.pop_back();
        return folder;
    }

    void finish()
    {
        std::lock_guard lock(m_mutex);
        // Every waiting worker has to wake to see the end and return, so one notification would
        // not do.
        if (--m_busy == 0 && m_folders.empty()) m_changed.notify_all();
    }

    void list(int folder, std::vector<char>& buffer)
    {
        long long bytes = 0;
        struct statx own { };
        // AT_EMPTY_PATH reads the folder behind the descriptor itself. stx_blocks counts units of
        // 512 bytes whatever the file system's block size: 8 blocks add 4096 bytes.
        if (::statx(folder, "", AT_EMPTY_PATH, STATX_BLOCKS, &own) == 0)
            bytes += static_cast<long long>(own.stx_blocks) * 512;
        for (;;) {
            const long read = ::syscall(SYS_getdents64, folder, buffer.data(), buffer.size());
            if (read <= 0) break;
            for (long offset = 0; offset < read;) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer.data() + offset);
                offset += entry->d_reclen;
                // Skips "." and "..", which would lead the walk round in circles or out of the
                // tree; names such as ".git" or "..." pass.
                if (entry->d_name[0] == '.'
                    && (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0')))
                    continue;
                if (entry->d_type == DT_DIR) {
                    // Opened relative to its parent, so no path is built. O_NOFOLLOW makes the
                    // open fail if a link has taken the folder's place since the listing.
                    const int child
                        = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (child < 0) {
                        ++m_unopened;
                        continue;
                    }
                    {
                        std::lock_guard lock(m_mutex);
                        m_folders.push_back(child);
                    }
                    m_changed.notify_one();
                } else if (entry->d_type == DT_REG || entry->d_type == DT_LNK) {
                    struct statx info { };
                    if (::statx(folder, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BLOCKS, &info) == 0)
                        bytes += static_cast<long long>(info.stx_blocks) * 512;
                }
            }
        }
        // Added once per folder, which keeps the threads from contending for the shared total at
        // each file.
        m_bytes += bytes;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_folders;
    int m_busy = 0;
    std::atomic<long long> m_bytes = 0;
    std::atomic<long long> m_unopened = 0;
};

int allowedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: walk_floor TREE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[1]);
        return 1;
    }
    Floor floor(root);
    const int threads = allowedProcessors();
    std::vector<std::jthread> workers;
    // Starts at 1 because the main thread works too: with 4 processors, 3 threads are started
    // here.
    for (int i = 1; i < threads; ++i)
        workers.emplace_back([&floor] { floor.work(); });
    floor.work();
    // Destroying the jthreads joins them, so the time covers the whole walk and the totals are
    // final when read.
    workers.clear();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("floor: %.3f s wall on %d threads, %lld bytes counted\n", seconds, threads, floor.bytes());
    if (floor.unopened() > 0) std::printf("floor: %lld folders could not be opened\n", floor.unopened());
    return floor.unopened() > 0 ? 1 : 0;
}
