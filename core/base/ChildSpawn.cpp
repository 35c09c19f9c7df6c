#include "base/ChildSpawn.h"

#include "base/ErrnoText.h"
#include "base/ProcessRunnerError.h"

#include <QFile>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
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

} // namespace ChildSpawn

} // namespace vellumtide
