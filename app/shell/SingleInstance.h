#pragma once

#include "base/Descriptor.h"
#include "base/FileLock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace mossgate {

// One running program per user and support folder, however the home is reached (a home through a
// symbolic link is the same home) and whatever runtime folder, if any, the session has. The first start
// holds a lock named after the user and the support folder's real path, in a private folder of the
// support folder, and listens beside it (in the user's runtime folder when the path beside it is too long
// for a socket, else through its open folder, so that the socket's name always fits), recording beside
// the lock where it listens; a start that can't listen is refused in words; a later start finds the lock held, hands its
// command line to the first, with the folder it was started in (against which a relative folder is read),
// and ends. All of it lives where no other user can write. A later start hands over only to a server of
// the same user (the socket file's owner and mode, and the peer's uid on the connection). The lock goes
// with the process however it ends, so a killed instance never blocks the next start; a lock that can't
// be taken or read refuses the start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        first, // this process is the instance of its home: it goes on
        handedOver, // the running instance took the command line: this process ends
        unanswered, // an instance holds the lock but took nothing in time: `refusal()` says whether it
                    // could be reached at all
        refused, // there is no telling whether an instance runs, or whose it is: `refusal()` says why
    };

    // Names the lock and the server after the user and the support folder of `home` (the effective home
    // folder), which is made when missing.
    explicit SingleInstance(const QString& home, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands `arguments` (the program's name first) to the instance
    // that holds it, waiting up to `patience` for one that is still starting or quitting.
    Role claim(const QStringList& arguments, std::chrono::milliseconds patience = std::chrono::seconds(20));

    // Where this start's server listens (or would): beside the lock, or in the runtime folder when that
    // path is too long. Empty when the start is refused before any place was found.
    QString serverPath() const { return m_path; }
    // The lock's path; empty as the server's.
    QString lockPath() const { return m_lockPath; }
    // Why the start was refused or went unanswered, in words that name the folder.
    QString refusal() const { return m_refusal; }

Q_SIGNALS:
    // A later start handed over its command line (the program's name first) and its working folder.
    void laterStart(const QStringList& arguments, const QString& workingDirectory);

private:
    // Handed over, refused, or nothing when no server answered (yet).
    std::optional<Role> handOver(
        const QString& server, const QStringList& arguments, std::chrono::milliseconds patience);
    std::optional<QString> runningServer() const;
    Role refuse(const QString& why);
    // Whether it listens; else the start is refused, in words, and the lock let go.
    bool listen();
    void receive(QLocalSocket* socket);

    QString m_supportFolder; // its real path once resolved
    QString m_path;
    QString m_lockPath;
    QString m_wherePath; // the record of where the lock's holder listens
    QString m_refusal;
    vellumtide::FileLock m_lock;
    vellumtide::Descriptor m_socketFolder; // what a name too long for a socket is bound through
    QLocalServer* m_server = nullptr;
};

} // namespace mossgate
