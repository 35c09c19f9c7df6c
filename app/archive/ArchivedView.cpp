/*
 * Shows the model's archive records as a scrolling page and turns clicks into model calls. The
 * model is the one source of what is shown: its signals lead to showRecords or to one of the two
 * alerts, and closing an alert clears the message in the model. A row's restore button comes back
 * here as a record id, confirmRestore asks the question, and the answer starts the restore in the
 * model. A timer that runs between the show and hide events keeps the look at the records' folders
 * fresh.
 */
#include "archive/ArchivedView.h"

#include "archive/ArchiveRecordRow.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/PageLayout.h"
#include "widgets/RowStack.h"
#include "widgets/StateAlert.h"
#include "widgets/SymbolLabel.h"
#include "widgets/WrappingText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::ArchiveRecord;

namespace {
constexpr int headerPadding = 16;
constexpr int headerSpacing = 6;
constexpr int noticeHorizontalPadding = 14;
constexpr int noticeVerticalPadding = 12;
constexpr int noticeSpacing = 9;
} // namespace

ArchivedView::ArchivedView(ArchivesModel& model, ArchivePlatform platform, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_platform(std::move(platform))
    , m_empty(emptyState())
    , m_list(new RowStack(Color::surface))
    , m_rows(std::make_unique<KeyedRows<QUuid, ArchiveRecordRow>>(*m_list))
    , m_error(new StateAlert(this, QStringLiteral("archiveAlert"), tr("Archive"),
          [this] { m_model.setErrorMessage(std::nullopt); }))
    , m_restoreFailed(new StateAlert(this, QStringLiteral("restoreFailedAlert"), tr("Restore failed"),
          [this] { m_model.setRestoreFailure(std::nullopt); }))
{
    setObjectName(QStringLiteral("ArchivedView"));
    m_list->setObjectName(QStringLiteral("archivedList"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);
    page->addWidget(header());
    page->addWidget(m_empty);
    page->addWidget(m_list);

    // Three signals share one slot because a row's look depends on the records, on the last look
    // at their folders and on whether a restore runs.
    connect(&model, &ArchivesModel::changed, this, &ArchivedView::showRecords);
    connect(&model, &ArchivesModel::recordStatesChanged, this, &ArchivedView::showRecords);
    connect(&model, &ArchivesModel::restoreProgressChanged, this, &ArchivedView::showRecords);
    connect(&model, &ArchivesModel::errorMessageChanged, this,
        [this] { m_error->present(m_model.errorMessage()); });
    connect(&model, &ArchivesModel::restoreFailureChanged, this,
        [this] { m_restoreFailed->present(m_model.restoreFailure()); });
    m_looks.setInterval(lookInterval);
    connect(&m_looks, &QTimer::timeout, &model, &ArchivesModel::refreshRecordStates);
    // The model loads its catalog in its own constructor, before this page can be connected. What
    // it already holds, such as the notice of a catalog set aside, is therefore fetched once here.
    showRecords();
    m_error->present(m_model.errorMessage());
    m_restoreFailed->present(m_model.restoreFailure());
}

// Defined here and not in the header, where KeyedRows is only declared: the unique_ptr needs the
// complete type to delete it.
ArchivedView::~ArchivedView() = default;

QWidget* ArchivedView::header()
{
    auto* card = new CardBackground(Color::surface);
    card->setObjectName(QStringLiteral("archivedHeader"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    column->setSpacing(headerSpacing);
    column->addWidget(
        new LineLabel(tr("Archived Projects"), Fonts::system(18, QFont::Bold), Color::textPrimary));
    column->addWidget(wrappingText(
        tr("Projects moved to a drive, share or server. Restoring to the original folder reconnects Claude "
           "Code and Codex history automatically, because agents remember projects by path; restoring "
           "elsewhere relinks it."),
        Fonts::system(12), Color::textSecondary));
    column->addWidget(wrappingText(tr("Claude Code deletes session transcripts after 30 days by default "
                                      "(cleanupPeriodDays in ~/.claude/settings.json); project memory and "
                                      "settings are kept."),
        Fonts::system(11), Color::textSecondary));
    return card;
}

QWidget* ArchivedView::emptyState()
{
    auto* card = new CardBackground(Color::surface);
    card->setObjectName(QStringLiteral("archivedEmptyState"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(
        noticeHorizontalPadding, noticeVerticalPadding, noticeHorizontalPadding, noticeVerticalPadding);
    line->setSpacing(noticeSpacing);
    line->addWidget(new SymbolLabel(QStringLiteral("archivebox"), 13, Color::textSecondary, 16));
    line->addWidget(
        wrappingText(
            tr("Nothing archived yet. Use Archive on a project to move it to a drive, share or server."),
            Fonts::system(12), Color::textSecondary),
        1);
    return card;
}

QList<ArchiveRecordRow*> ArchivedView::rows() const
{
    QList<ArchiveRecordRow*> shown;
    // The cast holds as long as the rows of this list come from the factory in showRecords, which
    // makes nothing but ArchiveRecordRow.
    for (QWidget* row : m_list->rows())
        shown.append(static_cast<ArchiveRecordRow*>(row));
    return shown;
}

void ArchivedView::showRecords()
{
    const QList<ArchiveRecord>& records = m_model.records();
    m_empty->setVisible(records.isEmpty());
    m_list->setVisible(!records.isEmpty());
    m_rows->show(
        records, [](const ArchiveRecord& record) { return record.id; },
        [this](const ArchiveRecord& record) {
            // The row keeps the id, not the record, so a click asks about the record as the model
            // holds it at that moment. If the id has left the list by then, the loop finds nothing
            // and no question appears.
            return new ArchiveRecordRow(m_model, m_platform, [this, id = record.id] {
                for (const ArchiveRecord& shown : m_model.records())
                    if (shown.id == id) confirmRestore(shown);
            });
        });
    // The factory above only constructs a row. This pass gives new and kept rows alike their
    // current content.
    for (const ArchiveRecord& record : records)
        m_rows->row(record.id)->showRecord(record);
}

void ArchivedView::confirmRestore(const ArchiveRecord& record)
{
    // One question at a time. The pointer clears itself once the closed box is deleted; until then
    // the box is merely hidden, so visibility is tested too and a new question can open.
    if (m_confirmation && m_confirmation->isVisible()) return;
    m_confirmation = new QMessageBox(QMessageBox::Question, tr("Restore %1?").arg(record.name),
        tr("Restore %1?").arg(record.name), QMessageBox::NoButton, this);
    m_confirmation->setObjectName(QStringLiteral("restoreConfirmation"));
    m_confirmation->setInformativeText(tr("It is copied back to %1. The archived copy stays where it is.")
                                           .arg(abbreviatedPath(record.originalPath)));
    m_confirmation->setWindowModality(Qt::WindowModal);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation->addButton(tr("Cancel"), QMessageBox::RejectRole)
        ->setObjectName(QStringLiteral("cancelRestore"));
    QPushButton* restore = m_confirmation->addButton(tr("Restore"), QMessageBox::AcceptRole);
    restore->setObjectName(QStringLiteral("confirmRestore"));
    // open() returns at once, so the answer arrives later through this click. The record is
    // captured by value because the list may be replaced while the question is up. Without a
    // destination, the model restores into the folder that held the project.
    connect(restore, &QPushButton::clicked, this, [this, record] { m_model.restore(record); });
    m_confirmation->open();
}

void ArchivedView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Looks at once, as the timer's first tick comes only after a full interval of five seconds.
    m_model.refreshRecordStates();
    m_looks.start();
}

void ArchivedView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_looks.stop();
}

} // namespace mossgate
