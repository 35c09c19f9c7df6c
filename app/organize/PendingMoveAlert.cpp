/*
 * Watches the model and the sidebar selection and turns their state into two alerts on the main
 * window. A pending move opens a window-modal question whose answer arrives later through
 * `finished`; only the Move button then passes the entry to `OrganizeModel::move`. `m_presented`
 * remembers which entry is on screen, so repeated `changed` signals do not ask again. Failures are
 * joined into one text and held back while the Organize page is selected.
 */
#include "organize/PendingMoveAlert.h"

#include "cleanup/ScanSession.h"
#include "organize/OrganizeModel.h"
#include "widgets/StateAlert.h"

#include <QMessageBox>
#include <QPushButton>

namespace mossgate {

using namespace vellumtide;

PendingMoveAlert::PendingMoveAlert(OrganizeModel& organize, ScanSession& session, QWidget* window)
    : QObject(window)
    , m_organize(organize)
    , m_session(session)
    , m_window(window)
    , m_failures(new StateAlert(window, QStringLiteral("couldNotMoveAlert"), tr("Could not move the project"),
          [&organize] { organize.clearFailures(); }))
{
    setObjectName(QStringLiteral("PendingMoveAlert"));
    connect(&organize, &OrganizeModel::changed, this, &PendingMoveAlert::showPendingMove);
    connect(&organize, &OrganizeModel::changed, this, &PendingMoveAlert::showFailures);
    connect(&session, &ScanSession::selectionChanged, this, &PendingMoveAlert::showFailures);
    // A move or failure already in the model before the connections existed would otherwise wait
    // for the next signal.
    showPendingMove();
    showFailures();
}

QString PendingMoveAlert::title(const std::optional<OrganizeEntry>& entry)
{
    return QStringLiteral("Move ") + (entry ? entry->candidate.name() : QStringLiteral("project")) + u'?';
}

QString PendingMoveAlert::message(const OrganizeModel& organize, const OrganizeEntry& entry)
{
    QStringList said { QStringLiteral("It moves to ") + organize.displayPath(entry.destination())
        + QStringLiteral(". Claude Code and Codex history, project settings and MCP servers follow it. Undo "
                         "Last Run in Organize puts it back.") };
    // Each note is optional and is skipped when absent; the rest follow the first text in this
    // order, separated by one space.
    for (const std::optional<QString>& note : { organize.brokenLinksText(entry.candidate),
             organize.workspaceText(entry.candidate), organize.worktreeText(entry.candidate),
             organize.outsideRecordsText(entry.candidate), organize.environmentsText(entry.candidate) })
        if (note) said << *note;
    return said.join(u' ');
}

void PendingMoveAlert::showPendingMove()
{
    const std::optional<OrganizeEntry>& pending = m_organize.pendingMove();
    // An equal entry is already on screen. A different one goes on and rewrites the open box
    // instead of stacking a second.
    if (!pending || pending == m_presented) return;
    m_presented = pending;
    if (!m_confirm) {
        m_confirm = new QMessageBox(QMessageBox::Question, {}, {}, QMessageBox::NoButton, m_window);
        m_confirm->setObjectName(QStringLiteral("pendingMoveAlert"));
        m_confirm->setWindowModality(Qt::WindowModal);
        // Closing deletes the box, which resets the `QPointer`, so the next pending move builds a
        // new one.
        m_confirm->setAttribute(Qt::WA_DeleteOnClose);
        QPushButton* cancel = m_confirm->addButton(tr("Cancel"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("pendingMoveCancelButton"));
        QPushButton* move = m_confirm->addButton(tr("Move"), QMessageBox::AcceptRole);
        move->setObjectName(QStringLiteral("pendingMoveConfirmButton"));
        // As on every sheet that moves or removes, Return cancels.
        move->setAutoDefault(false);
        m_confirm->setDefaultButton(cancel);
        QMessageBox* box = m_confirm;
        // Clearing `m_presented` here lets the same entry be asked about again later. Either
        // answer clears the pending move; Cancel and Escape stop there.
        connect(box, &QMessageBox::finished, this, [this, box, move] {
            // The move holds its own copy of the entry: the dismissal clears `pendingMove`.
            const std::optional<OrganizeEntry> entry = std::exchange(m_presented, std::nullopt);
            m_organize.setPendingMove(std::nullopt);
            if (entry && box->clickedButton() == move) m_organize.move(*entry);
        });
    }
    m_confirm->setText(title(pending));
    m_confirm->setInformativeText(message(m_organize, *pending));
    m_confirm->adjustSize();
    m_confirm->open();
}

// Runs on selection changes too: leaving the Organize page brings up failures still in the model,
// and entering it passes no text.
void PendingMoveAlert::showFailures()
{
    const std::optional<SidebarSelection>& selection = m_session.selection();
    const bool onOrganizePage = selection && *selection == SidebarSelection(SidebarSelection::Kind::organize);
    const QStringList& failures = m_organize.failures();
    m_failures->present(
        failures.isEmpty() || onOrganizePage ? std::nullopt : std::optional(failures.join(u'\n')));
}

} // namespace mossgate
