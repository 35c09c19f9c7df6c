#include "archive/ArchiveCloseGuard.h"

#include "cleanup/ScanSession.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace mossgate {

ArchiveCloseGuard::ArchiveCloseGuard(ScanSession& session, QWidget* window)
    : QObject(window)
    , m_session(session)
    , m_window(window)
{
    setObjectName(QStringLiteral("archiveCloseGuard"));
    window->installEventFilter(this);
    connect(&session, &ScanSession::archiveProgressChanged, this, &ArchiveCloseGuard::archiveChanged);
    archiveChanged();
}

bool ArchiveCloseGuard::archiving() const
{
    return m_session.archiveProgress().has_value();
}

bool ArchiveCloseGuard::eventFilter(QObject* watched, QEvent* event)
{
    const bool closing = watched == m_window && event->type() == QEvent::Close;
    const bool quitting = watched == qApp && event->type() == QEvent::Quit;
    if ((!closing && !quitting) || !archiving()) return false;
    event->ignore();
    // Once the user chose to stop, the window closes or the application quits as soon as it may.
    if (!m_afterArchive) ask(quitting ? Leaving::quit : Leaving::close);
    return true;
}

void ArchiveCloseGuard::ask(Leaving leaving)
{
    if (m_question) {
        m_question->raise();
        m_question->activateWindow();
        return;
    }
    const QString name = m_session.archiveProgress()->projectName;
    auto* sheet = m_window->findChild<QWidget*>(QStringLiteral("archiveSheet"));
    auto* question = new QMessageBox(QMessageBox::Question, tr("Archiving %1").arg(name),
        tr("Stop archiving %1?").arg(name), QMessageBox::NoButton, sheet ? sheet : m_window);
    question->setObjectName(QStringLiteral("stopArchiveQuestion"));
    question->setInformativeText(
        (leaving == Leaving::quit ? tr("Mossgate Dadov quits once the archive has stopped.")
                                  : tr("The window closes once the archive has stopped."))
        + u' '
        + tr("The copy made so far is removed, and %1 stays where it is. An archive that is already "
             "taking its place at the destination finishes first.")
              .arg(name));
    QPushButton* keep = question->addButton(tr("Keep Archiving"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepArchivingButton"));
    QPushButton* stop = question->addButton(
        leaving == Leaving::quit ? tr("Stop and Quit") : tr("Stop and Close"), QMessageBox::DestructiveRole);
    stop->setObjectName(QStringLiteral("stopArchiveButton"));
    question->setDefaultButton(keep);
    question->setEscapeButton(keep);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [this, question, stop, leaving] {
        m_question = nullptr;
        if (question->clickedButton() != stop || !archiving()) return;
        m_afterArchive = leaving;
        m_session.cancelArchive();
    });
    m_question = question;
    question->open();
}

void ArchiveCloseGuard::archiveChanged()
{
    // The application's quit is watched only while a copy runs: a filter on the application sees every
    // event of every object.
    if (archiving()) {
        qApp->installEventFilter(this);
        return;
    }
    qApp->removeEventFilter(this);
    // A question about a run that has ended is moot.
    if (m_question) m_question->close();
    if (!m_afterArchive) return;
    const Leaving leaving = *m_afterArchive;
    m_afterArchive.reset();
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
