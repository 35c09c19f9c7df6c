#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class QMessageBox;
class QWidget;

namespace mossgate {

class ArchivesModel;
class ScanSession;

// While an archive or a restore copies, closing the main window or quitting the application does not pass
// without a word: the user is asked whether to stop the run, over its sheet. Keeping on leaves everything
// as it was. Stopping cancels the run (the copy made so far goes; an archive's original and a restore's
// archived copy stay) and closes the window or quits once the run has ended; a cancel that comes too late,
// as the copy takes its name, lets the run finish first, so that nothing is left half-done. With no run
// under way it lets everything through.
class ArchiveCloseGuard : public QObject {
    Q_OBJECT
public:
    // Watches `window` (its close) and the application (its quit) for `session`'s archive and the
    // restore of `archives`; the question comes up over the run's sheet, the window's child
    // "archiveSheet" or "restoreSheet". Parented to `window`.
    ArchiveCloseGuard(ScanSession& session, ArchivesModel& archives, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Leaving { close, quit };
    enum class Run { archive, restore };

    // The run under way, if any, and the name of the project it moves.
    std::optional<std::pair<Run, QString>> running() const;
    void ask(Leaving leaving);
    void runChanged();

    ScanSession& m_session;
    ArchivesModel& m_archives;
    QWidget* m_window;
    QPointer<QMessageBox> m_question;
    std::optional<Leaving> m_afterRun; // what the user chose to do once the run has ended
};

} // namespace mossgate
