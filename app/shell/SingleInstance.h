#pragma once

#include "base/FileLock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace mossgate {

// One running program per user and home folder. The first start holds a lock named after both and
// listens beside it; a later start finds the lock held, hands its command line to the first, with the
// folder it was started in (against which a relative folder is read), and ends. Both live in the
// user's runtime folder, which only the user can reach; the lock goes with the process however it
// ends, so a killed instance never blocks the next start.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        first, // this process is the instance of its home: it goes on
        handedOver, // the running instance took the command line: this process ends
        unanswered, // an instance holds the lock but took nothing in time
    };

    // Names the lock and the server after the user and `home` (the effective home folder).
    explicit SingleInstance(const QString& home, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands `arguments` (the program's name first) to the instance
    // that holds it, waiting up to `patience` for one that is still starting or quitting.
    Role claim(const QStringList& arguments, std::chrono::milliseconds patience = std::chrono::seconds(20));

    // Where the server listens: the lock's path without its ".lock".
    QString serverPath() const { return m_path; }

Q_SIGNALS:
    // A later start handed over its command line (the program's name first) and its working folder.
    void laterStart(const QStringList& arguments, const QString& workingDirectory);

private:
    bool handOver(const QStringList& arguments, std::chrono::milliseconds patience) const;
    void listen();
    void receive(QLocalSocket* socket);

    QString m_path;
    vellumtide::FileLock m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace mossgate
