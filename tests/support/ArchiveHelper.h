#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace vellumtide::test {

// The application's stand-in (tests/helpers/archive_helper.cpp) running one archive, in a session of
// its own so that a kill reaches every process it started, as a crash of the application would.
class ArchiveHelper {
public:
    explicit ArchiveHelper(const QStringList& arguments);
    // The same as the account `user` (a test run as root plays a user who is not, whom permissions
    // bind); the helper ends at once with status 126 where it cannot become that user.
    ArchiveHelper(const QStringList& arguments, uid_t user);
    ~ArchiveHelper();
    // Waits until the helper says its copy is under way; false when it ended or said nothing.
    bool waitUntilCopying();
    // SIGKILL to the helper and every process of its session, until none is left.
    void killEverything();
    // SIGKILL to the helper alone, as a crash of the application would end it, leaving what it started.
    void killAlone();
    // Waits for every process of the helper's session to end; the commands of those still there after
    // a minute, one a line, else nothing.
    QStringList leftAfterAMinute();
    // Lets a folder archive held in the middle of its copy go on.
    void resume();
    // Waits for the run's end: "finished " and where the copy is, or "failed " and why.
    QString outcome();
    // Waits for the helper to end; whether a signal ended it (as a "cut" helper ends itself).
    bool wasKilled();
    // Every line the helper wrote after its outcome, once it has ended.
    QStringList remainingLines();

    // Starts a helper for each argument list, lets them all go at once when every one has said it is
    // ready, and returns their outcomes in the same order.
    static QStringList together(const QList<QStringList>& arguments);

private:
    QProcess m_process;
    pid_t m_session = 0; // the helper's, which every process it starts shares
};

} // namespace vellumtide::test
