#include "shell/SingleInstance.h"

#include "base/ErrnoText.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace mossgate {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a later start sends: a fixed word, then its arguments and working folder.
constexpr quint32 messageWord = 0x4d474431; // "MGD1"
// A command line is a few hundred bytes; anything far larger is no start of this program.
constexpr qint64 largestMessage = 1024 * 1024;
constexpr char accepted = '1';

QString serverPathFor(const QString& home)
{
    const QByteArray key = QByteArray::number(::getuid()) + '\n' + home.toUtf8();
    const QString name = QStringLiteral("mossgate-dadov-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + u'/' + name;
}

int msecs(Clock::duration duration)
{
    return int(std::max<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
}

} // namespace

SingleInstance::SingleInstance(const QString& home, QObject* parent)
    : QObject(parent)
    , m_path(serverPathFor(home))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes while the lock is still held, so a new first instance never finds it removed
    // under its feet.
    if (m_server) m_server->close();
}

SingleInstance::Role SingleInstance::claim(const QStringList& arguments, std::chrono::milliseconds patience)
{
    const Clock::time_point deadline = Clock::now() + patience;
    for (;;) {
        m_lock = vellumtide::FileLock::take(m_path + QStringLiteral(".lock"), false);
        if (m_lock.isHeld()) {
            listen();
            return Role::first;
        }
        // Without a lock there is no telling who else runs; the records of copies in progress still
        // keep two instances apart.
        if (m_lock.error() != EWOULDBLOCK) {
            std::fprintf(stderr, "Cannot tell whether Mossgate Dadov already runs: %s\n",
                qPrintable(QStringLiteral("%1.lock: %2").arg(m_path, vellumtide::errnoText(m_lock.error()))));
            return Role::first;
        }
        const Clock::duration left = deadline - Clock::now();
        if (left <= 0s) return Role::unanswered;
        if (handOver(arguments, std::chrono::duration_cast<std::chrono::milliseconds>(left)))
            return Role::handedOver;
        // The holder is starting (not listening yet) or quitting (no longer listening).
        QThread::msleep(100);
    }
}

bool SingleInstance::handOver(const QStringList& arguments, std::chrono::milliseconds patience) const
{
    const Clock::time_point deadline = Clock::now() + patience;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(msecs(std::min<Clock::duration>(deadline - Clock::now(), 1s)))) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << messageWord << arguments << QDir::currentPath();
    socket.write(message);
    // The running instance answers once it has taken the command line, which it does on its next turn:
    // it may be busy starting.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(msecs(deadline - Clock::now()))) return false;
    while (socket.bytesAvailable() == 0)
        if (!socket.waitForReadyRead(msecs(deadline - Clock::now()))) return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == accepted;
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a killed instance is in the way; the lock says none of its own is listening.
    QLocalServer::removeServer(m_path);
    if (!m_server->listen(m_path)) {
        std::fprintf(stderr, "Later starts of Mossgate Dadov cannot reach this one: %s\n",
            qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
            receive(socket);
        }
    });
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
