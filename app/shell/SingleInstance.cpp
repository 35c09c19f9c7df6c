#include "shell/SingleInstance.h"

#include "base/AppSupport.h"
#include "base/ErrnoText.h"
#include "base/StoredFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>
#include <variant>

namespace mossgate {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a later start sends: a fixed word, then its arguments and working folder.
constexpr quint32 messageWord = 0x4d474431; // "MGD1"
// A command line is a few hundred bytes; anything far larger is no start of this program.
constexpr qint64 largestMessage = 1024 * 1024;
constexpr char accepted = '1';

// The user's own, and written by nobody else: what a lock or a server may be trusted in.
bool onlyTheUserWrites(const struct stat& info)
{
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder the lock lives in, and the server whenever its path fits: a folder of the user's own in the
// support folder, which every start on the home finds whatever its session (a desktop's, su, SSH, cron)
// says about a runtime folder. Not the support folder itself: a umask that lets the group write (the
// user's private group, on many systems) or an earlier version may have made it so. Nor the shared
// temporary folder: anyone could take a name there.
QString instanceFolder(const QString& supportFolder)
{
    const QString folder = supportFolder + QStringLiteral("/instance");
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

// The user's runtime folder when it is the user's alone: where the server listens when its path beside
// the lock is too long for a socket's name.
std::optional<QString> runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info { };
    if (QDir::isAbsolutePath(runtime) && ::stat(QFile::encodeName(runtime).constData(), &info) == 0
        && S_ISDIR(info.st_mode) && onlyTheUserWrites(info))
        return QDir::cleanPath(runtime);
    return std::nullopt;
}

// Qt makes a socket of the user's alone under a temporary name first ("<path>XXXXXX/s") and renames it
// into place, so that name must fit too.
bool fitsASocketName(const QString& path)
{
    return size_t(QFile::encodeName(path).size()) + qstrlen("XXXXXX/s") < sizeof(sockaddr_un::sun_path);
}

// A name the socket at `path` can be bound or reached by however long its folder's path is: the path
// itself when it fits, else the same file through `folder`, the folder opened here and held open by the
// caller for as long as the name is used (the kernel resolves /proc/self/fd/N to the open folder).
QString socketName(const QString& path, vellumtide::Descriptor& folder)
{
    if (fitsASocketName(path)) return path;
    folder.reset(::open(QFile::encodeName(QFileInfo(path).path()).constData(),
        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) return path;
    return QStringLiteral("/proc/self/fd/%1/%2").arg(folder.get()).arg(QFileInfo(path).fileName());
}

// The support folder's path with every link resolved, made (0700) when missing; the errno value when it
// can't be made or resolved. A home that isn't there (a mistyped --home) is never made.
std::variant<QString, int> realSupportFolder(const QString& home)
{
    if (!QFileInfo(home).isDir()) return ENOENT;
    const QString folder = vellumtide::AppSupport::folder(home);
    const QByteArray name = QFile::encodeName(folder);
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(folder).path()).toStdString(), error);
    if (error) return error.value();
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return errno;
    char* resolved = ::realpath(name.constData(), nullptr);
    if (!resolved) return errno;
    const QString real = QFile::decodeName(resolved);
    std::free(resolved);
    return real;
}

int msecs(Clock::duration duration)
{
    return int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
}

} // namespace

SingleInstance::SingleInstance(const QString& home, QObject* parent)
    : QObject(parent)
{
    const std::variant<QString, int> real = realSupportFolder(home);
    if (const int* error = std::get_if<int>(&real)) {
        m_refusal = tr("Mossgate Dadov cannot start: its support folder %1 cannot be made or read (%2).")
                        .arg(vellumtide::AppSupport::folder(home), vellumtide::errnoText(*error));
        return;
    }
    m_supportFolder = std::get<QString>(real);
    const QString folder = instanceFolder(m_supportFolder);
    struct stat info { };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || !onlyTheUserWrites(info)) {
        m_refusal = tr("Mossgate Dadov cannot start: %1, where it keeps the lock that allows one window "
                       "per home, is not the user's own or other users can write in it.")
                        .arg(folder);
        return;
    }
    const QByteArray key = QByteArray::number(::geteuid()) + '\n' + QFile::encodeName(m_supportFolder);
    const QString name = QStringLiteral("mossgate-dadov-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    m_lockPath = folder + u'/' + name + QStringLiteral(".lock");
    m_wherePath = folder + u'/' + name + QStringLiteral(".where");
    m_path = folder + u'/' + name;
    // A path too long for a socket is reached through its folder (socketName); the runtime folder,
    // where there is one, keeps the socket's own path short.
    const std::optional<QString> runtime = runtimeFolder();
    if (!fitsASocketName(m_path) && runtime && fitsASocketName(*runtime + u'/' + name))
        m_path = *runtime + u'/' + name;
}

SingleInstance::~SingleInstance()
{
    // The socket goes while the lock is still held, so a new first instance never finds it removed
    // under its feet.
    if (m_server) m_server->close();
}

SingleInstance::Role SingleInstance::claim(const QStringList& arguments, std::chrono::milliseconds patience)
{
    if (!m_refusal.isEmpty()) return Role::refused;
    const Clock::time_point deadline = Clock::now() + patience;
    bool reached = false;
    for (;;) {
        m_lock = vellumtide::FileLock::take(m_lockPath, false);
        if (m_lock.isHeld()) return listen() ? Role::first : Role::refused;
        // Without the lock there is no telling who else runs: starting anyway is how two windows came to
        // write one home's lists.
        if (m_lock.error() != EWOULDBLOCK)
            return refuse(tr("Mossgate Dadov cannot tell whether it already runs for %1: its lock %2 "
                             "cannot be opened (%3).")
                              .arg(m_supportFolder, m_lockPath, vellumtide::errnoText(m_lock.error())));
        const Clock::duration left = deadline - Clock::now();
        if (left <= 0s) {
            m_refusal = reached
                ? tr("Mossgate Dadov already runs for this home folder but does not answer. Quit it, or end "
                     "its process, and start again.")
                : tr("Mossgate Dadov already runs for this home folder (its lock %1 is held), but no "
                     "socket of it can be reached to hand this start to. Quit it, or end its process, and "
                     "start again.")
                      .arg(m_lockPath);
            return Role::unanswered;
        }
        const std::optional<QString> server = runningServer();
        if (server) {
            reached = true;
            if (const std::optional<Role> role
                = handOver(*server, arguments, std::chrono::duration_cast<std::chrono::milliseconds>(left)))
                return *role;
        }
        // The holder is starting (not listening yet) or quitting (no longer listening).
        QThread::msleep(100);
    }
}

// Where the holder of the lock listens: its own record beside the lock (its runtime folder may be
// another than this start's), else the place beside the lock. Nothing while no socket is there.
std::optional<QString> SingleInstance::runningServer() const
{
    QString path = m_path;
    struct stat info { };
    const QByteArray where = QFile::encodeName(m_wherePath);
    // The instance folder is the user's alone, so what the user's own file there says can be believed.
    if (::lstat(where.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        path = QFile::decodeName(vellumtide::StoredFile::contents(m_wherePath).value_or(QByteArray()));
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return path;
}

SingleInstance::Role SingleInstance::refuse(const QString& why)
{
    m_refusal = why;
    return Role::refused;
}

std::optional<SingleInstance::Role> SingleInstance::handOver(
    const QString& server, const QStringList& arguments, std::chrono::milliseconds patience)
{
    const QString notOurs = tr("Mossgate Dadov already runs for %1, but %2 is not a socket of this user "
                               "alone, so nothing was handed to it.")
                                .arg(m_supportFolder, server);
    // A socket of another user, or one anyone may write to, is never spoken to: it would be given this
    // start's command line and working folder.
    struct stat info { };
    if (::lstat(QFile::encodeName(server).constData(), &info) != 0) return std::nullopt;
    if (!S_ISSOCK(info.st_mode) || !onlyTheUserWrites(info)) return refuse(notOurs);
    const Clock::time_point deadline = Clock::now() + patience;
    QLocalSocket socket;
    vellumtide::Descriptor serverFolder;
    socket.connectToServer(socketName(server, serverFolder));
    if (!socket.waitForConnected(msecs(std::min<Clock::duration>(deadline - Clock::now(), 1s))))
        return std::nullopt;
    // The file may have been replaced since it was looked at; the listener's own uid is the proof.
    struct ucred peer { };
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0
        || peer.uid != ::geteuid()) {
        socket.abort();
        return refuse(notOurs);
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << messageWord << arguments << QDir::currentPath();
    socket.write(message);
    // The running instance answers once it has taken the command line, which it does on its next turn:
    // it may be busy starting.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(msecs(deadline - Clock::now()))) return std::nullopt;
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(msecs(deadline - Clock::now()))) return std::nullopt;
    char answer = 0;
    if (socket.getChar(&answer) && answer == accepted) return Role::handedOver;
    return std::nullopt;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = socketName(m_path, m_socketFolder);
    // A socket left by a killed instance is in the way; the lock says none of its own is listening.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        // A window later starts can't reach makes each of them wait and fail: this start ends instead.
        m_refusal = tr("Mossgate Dadov cannot start: it cannot listen at %1 for later starts on this home "
                       "(%2).")
                        .arg(m_path, m_server->errorString());
        delete m_server;
        m_server = nullptr;
        m_lock = {};
        return false;
    }
    // A later start may know of another runtime folder, or of none: it finds the socket through this.
    try {
        vellumtide::StoredFile::write(
            m_wherePath, QFile::encodeName(m_path), QStringLiteral("the socket's place"));
    } catch (const vellumtide::StoredFile::WriteError& failure) {
        std::fprintf(stderr, "Later starts of Mossgate Dadov may not reach this one: %s\n", failure.what());
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
            receive(socket);
        }
    });
    return true;
}

void SingleInstance::receive(QLocalSocket* socket)
{
    if (socket->bytesAvailable() > largestMessage) return socket->abort();
    QDataStream in(socket);
    in.startTransaction();
    quint32 word = 0;
    QStringList arguments;
    QString directory;
    in >> word >> arguments >> directory;
    if (!in.commitTransaction()) return;
    if (word != messageWord) return socket->abort();
    socket->putChar(accepted);
    // The answer must not wait for a turn of the event loop that a quit may never give it.
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT laterStart(arguments, directory);
}

} // namespace mossgate
