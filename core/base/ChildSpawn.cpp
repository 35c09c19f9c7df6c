#include "base/ChildSpawn.h"

#include "base/ErrnoText.h"
#include "base/ProcessRunnerError.h"
#include "base/ToolPaths.h"

#include <QFile>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

extern char** environ; // NOLINT: POSIX declares it nowhere else

namespace vellumtide {

namespace ChildSpawn {

namespace {

// Owned C strings plus the null-terminated pointer array that exec wants.
class CStringArray {
public:
    explicit CStringArray(QByteArrayList strings)
        : m_strings(std::move(strings))
    {
        for (QByteArray& text : m_strings)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
    }
    char* const* data() { return m_pointers.data(); }

private:
    QByteArrayList m_strings;
    std::vector<char*> m_pointers;
};

QByteArrayList argumentVector(const QString& executable, const QStringList& arguments)
{
    QByteArrayList vector { QFile::encodeName(executable) };
    for (const QString& argument : arguments)
        vector.append(argument.toUtf8());
    return vector;
}

pid_t launch(const QString& executable, const QStringList& arguments, const QByteArrayList& environment,
    const Streams& streams, Detachment detachment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto actionsCleanup = qScopeGuard([&] { posix_spawn_file_actions_destroy(&actions); });
    posix_spawn_file_actions_adddup2(&actions, streams.input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, streams.output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, streams.error, STDERR_FILENO);
    // Descriptors the application itself inherited without close-on-exec stay out of the child too.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // Default signal dispositions and an empty mask, so that the child does not inherit our ignored
    // SIGPIPE or a worker's blocked set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    const auto attributesCleanup = qScopeGuard([&] { posix_spawnattr_destroy(&attributes); });
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (detachment == Detachment::session) {
        flags |= POSIX_SPAWN_SETSID;
    } else {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);

    CStringArray argv(argumentVector(executable, arguments));
    CStringArray envp(environment);
    const QByteArray path = QFile::encodeName(executable);
    pid_t pid = 0;
    if (const int error
        = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data()))
        throw ProcessRunnerError::launchFailed(executable, errnoText(error));
    return pid;
}

// Lines "+ <group>" and "- <group>" come in while the application lives; at end of file the groups
// still listed are asked to stop, and a second later killed.
constexpr char kGuardScript[] = R"sh(trap '' HUP INT; cd / || exit
g=' '
while read -r c n; do
  case $c in
  +) g="$g$n " ;;
  -) case $g in *" $n "*) g="${g%% "$n" *} ${g#* "$n" }" ;; esac ;;
  esac
done
[ "$g" = ' ' ] && exit 0
for n in $g; do kill -s TERM -- "-$n"; done 2>/dev/null
sleep 1
for n in $g; do kill -s KILL -- "-$n"; done 2>/dev/null
)sh";

// Ends the groups of the application's children with the application. A shell in a group of its own
// (out of reach of the terminal's signals to the application's group) reads the groups from a socket
// whose other end only this process holds, close-on-exec: the kernel closes that end when the process
// is gone, however it went, and the guard then reads end of file. A death signal set in the child
// would not do: it reaches the child alone, never the tar and ssh a pipeline's shell starts, and it
// follows the thread that spawned the child, not the process.
class GroupGuard {
public:
    static GroupGuard& instance()
    {
        // Never destroyed: its end of the socket must stay open for as long as the process lives.
        static GroupGuard* const guard = new GroupGuard;
        return *guard;
    }

    void tell(char change, pid_t group)
    {
        const QByteArray line = QByteArray(1, change) + ' ' + QByteArray::number(group) + '\n';
        const std::lock_guard lock(m_mutex);
        if (!m_socket.isOpen()) return;
        for (qsizetype sent = 0; sent < line.size();) {
            const ssize_t count
                = ::send(m_socket.get(), line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR) continue;
            // A guard that is gone guards nothing more; the children still run as they would.
            if (count <= 0) return m_socket.reset();
            sent += count;
        }
    }

private:
    GroupGuard()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        Descriptor ours(ends[0]);
        const Descriptor theirs(ends[1]);
        const Descriptor nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        try {
            launch(ToolPaths::path(ToolPaths::Tool::sh),
                { QStringLiteral("-c"), QLatin1String(kGuardScript) }, inheritedEnvironment({}, {}),
                { theirs.get(), nowhere.get(), nowhere.get() }, Detachment::processGroup);
            m_socket = std::move(ours);
        } catch (const ProcessRunnerError&) {
            // Without a shell nothing guards the children; they still start and end as they would.
        }
    }

    std::mutex m_mutex;
    Descriptor m_socket;
};

} // namespace

Pipe openPipe(const QString& executable)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw ProcessRunnerError::launchFailed(executable, errnoText(errno));
    return { Descriptor(fds[0]), Descriptor(fds[1]) };
}

void setNonBlocking(const Descriptor& fd)
{
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

QByteArrayList inheritedEnvironment(const QHash<QString, QString>& overrides, const QStringList& removed)
{
    QSet<QByteArray> replaced;
    for (const QString& name : removed)
        replaced.insert(name.toUtf8());
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        replaced.insert(it.key().toUtf8());

    QByteArrayList block;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        if (!replaced.contains(text.left(text.indexOf('=')))) block.append(text);
    }
    return block + environment(overrides);
}

QByteArrayList environment(const QHash<QString, QString>& variables)
{
    QByteArrayList block;
    for (auto it = variables.begin(); it != variables.end(); ++it)
        block.append(it.key().toUtf8() + '=' + it.value().toUtf8());
    return block;
}

pid_t spawn(const QString& executable, const QStringList& arguments, const QByteArrayList& environment,
    const Streams& streams, Detachment detachment)
{
    GroupGuard& guard = GroupGuard::instance();
    const pid_t child = launch(executable, arguments, environment, streams, detachment);
    guard.tell('+', child);
    return child;
}

void forget(pid_t group)
{
    GroupGuard::instance().tell('-', group);
}

} // namespace ChildSpawn

} // namespace vellumtide
