/*
 * Holds back the main window's close and the application's quit while a project is being archived
 * or restored, and carries out the user's choice after the run. The event filter swallows the
 * event and puts the question; an answer to stop is stored and the run cancelled through its
 * model. The models' progress signals then lead back to this object, which sees that the run is
 * over and repeats the close or quit, now free to pass. The stored choice thus links the answer to
 * the end of the run.
 */
#include "archive/ArchiveCloseGuard.h"

#include "archive/ArchivesModel.h"
#include "cleanup/ScanSession.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace mossgate {

ArchiveCloseGuard::ArchiveCloseGuard(ScanSession& session, ArchivesModel& archives, QWidget* window)
    : QObject(window)
    , m_session(session)
    , m_archives(archives)
    , m_window(window)
{
    setObjectName(QStringLiteral("archiveCloseGuard"));
    window->installEventFilter(this);
    connect(&session, &ScanSession::archiveProgressChanged, this, &ArchiveCloseGuard::runChanged);
    connect(&archives, &ArchivesModel::restoreProgressChanged, this, &ArchiveCloseGuard::runChanged);
    // A run may be under way already when the guard is made, so the state is read once without
    // waiting for a signal.
    runChanged();
}

std::optional<std::pair<ArchiveCloseGuard::Run, QString>> ArchiveCloseGuard::running() const
{
    // The archive is looked at first: with both runs under way, the question and its cancel
    // concern the archive.
    if (const std::optional<ArchiveProgress>& archive = m_session.archiveProgress())
        return std::pair { Run::archive, archive->projectName };
    if (const std::optional<ArchiveProgress>& restore = m_archives.restoreProgress())
        return std::pair { Run::restore, restore->projectName };
    return std::nullopt;
}

bool ArchiveCloseGuard::eventFilter(QObject* watched, QEvent* event)
{
    // The object is compared as well as the event type, because the filter on the application also
    // sees the close events of other widgets, the question's own among them.
    const bool closing = watched == m_window && event->type() == QEvent::Close;
    const bool quitting = watched == qApp && event->type() == QEvent::Quit;
    if ((!closing && !quitting) || !running()) return false;
    // A close event starts out accepted, so swallowing it is not enough: QWidget::close() would
    // still hide the window unless the event is ignored.
    event->ignore();
    // Once the user chose to stop, the window closes or the application quits as soon as it may.
    if (!m_afterRun) ask(quitting ? Leaving::quit : Leaving::close);
    return true;
}

void ArchiveCloseGuard::ask(Leaving leaving)
{
    // The open question keeps the way of leaving it was first asked with: a quit that arrives
    // while it asks about closing only brings it forward.
    if (m_question) {
        m_question->raise();
        m_question->activateWindow();
        return;
    }
    // Needs a run under way, which eventFilter() has checked just before the call.
    const auto [run, name] = *running();
    const bool archive = run == Run::archive;
    auto* sheet = m_window->findChild<QWidget*>(
        archive ? QStringLiteral("archiveSheet") : QStringLiteral("restoreSheet"));
    auto* question = new QMessageBox(QMessageBox::Question,
        (archive ? tr("Archiving %1") : tr("Restoring %1")).arg(name),
        (archive ? tr("Stop archiving %1?") : tr("Stop restoring %1?")).arg(name), QMessageBox::NoButton,
        sheet ? sheet : m_window);
    question->setObjectName(QStringLiteral("stopRunQuestion"));
    const QString after = leaving == Leaving::quit
        ? (archive ? tr("Mossgate Dadov quits once the archive has stopped.")
                   : tr("Mossgate Dadov quits once the restore has stopped."))
        : (archive ? tr("The window closes once the archive has stopped.")
                   : tr("The window closes once the restore has stopped."));
    const QString left = archive
        ? tr("The copy made so far is removed, and %1 stays where it is. An archive that is already taking "
             "its "
             "place at the destination finishes first.")
        : tr("The copy made so far is removed, and the archived copy stays where it is. A restore that is "
             "already putting %1 back finishes first.");
    question->setInformativeText(after + u' ' + left.arg(name));
    QPushButton* keep
        = question->addButton(archive ? tr("Keep Archiving") : tr("Keep Restoring"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepRunningButton"));
    QPushButton* stop = question->addButton(
        leaving == Leaving::quit ? tr("Stop and Quit") : tr("Stop and Close"), QMessageBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("stopRunButton"));
    question->setDefaultButton(keep);
    // Escape, the box's own close and a close from runChanged() all count as keeping on.
    question->setEscapeButton(keep);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question, stop, leaving, run] {
        m_question = nullptr;
        const std::optional<std::pair<Run, QString>> now = running();
        // The run may have ended, or one of the other kind begun, while the question was open; the
        // answer no longer applies then.
        if (question->clickedButton() != stop || !now || now->first != run) return;
        // Stored before the cancel: if the run ends within that call, runChanged() must already
        // find the choice.
        m_afterRun = leaving;
        if (run == Run::archive)
            m_session.cancelArchive();
        else
            m_archives.cancelRestore();
    });
    m_question = question;
    // open() returns at once, so the run's signals keep arriving and can close the question.
    question->open();
}

void ArchiveCloseGuard::runChanged()
{
    // The application's quit is watched only while a copy runs: a filter on the application sees every
    // event of every object.
    if (running()) {
        // Called on each progress change; Qt keeps a filter only once per object, so repeated
        // installs do not pile up.
        qApp->installEventFilter(this);
        return;
    }
    qApp->removeEventFilter(this);
    // A question about a run that has ended is moot.
    if (m_question) m_question->close();
    if (!m_afterRun) return;
    const Leaving leaving = *m_afterRun;
    // Cleared before leaving, so that the end of a later run does not close or quit by itself.
    m_afterRun.reset();
    // Once the sheet that showed the run has gone.
    QMetaObject::invokeMethod(
        this,
        [this, leaving] {
            if (leaving == Leaving::quit)
                QCoreApplication::quit();
            else
                m_window->close();
        },
        Qt::QueuedConnection);
}

} // namespace mossgate
