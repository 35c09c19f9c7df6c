#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class QMessageBox;
class QWidget;

namespace mossgate {

class ScanSession;

// While an archive copies, closing the main window or quitting the application does not pass without
// a word: the user is asked whether to stop the archive, over its sheet. Keeping on leaves everything
// as it was. Stopping cancels the run (the copy made so far goes, the original stays) and closes the
// window or quits once the run has ended; a cancel that comes too late, as the copy takes its name, lets
// the run finish first, so that nothing is left half-done. With no archive running it lets everything
// through.
class ArchiveCloseGuard : public QObject {
    Q_OBJECT
public:
    // Watches `window` (its close) and the application (its quit) for `session`'s archive; the
    // question comes up over the archive's sheet, the window's child "archiveSheet". Parented to
    // `window`.
    ArchiveCloseGuard(ScanSession& session, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Leaving { close, quit };

    bool archiving() const;
    void ask(Leaving leaving);
    void archiveChanged();

    ScanSession& m_session;
    QWidget* m_window;
    QPointer<QMessageBox> m_question;
    std::optional<Leaving> m_afterArchive; // what the user chose to do once the run has ended
};

} // namespace mossgate
