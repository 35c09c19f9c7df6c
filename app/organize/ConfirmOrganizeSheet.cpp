/*
 * Shows the moves about to be made and starts them once confirmed. The constructor takes the
 * selected entries from the model and builds all parts from them: the rows, the notes, the counts
 * in the title and button, and the request for a history preview. The confirm button stays
 * disabled until that preview has come back and its summary is shown. confirm() then hands the
 * same entries to the model.
 */
#include "organize/ConfirmOrganizeSheet.h"

#include "organize/OrganizeModel.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/NextTurn.h"
#include "widgets/RowStack.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TintedButton.h"
#include "widgets/WrappingText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace mossgate {

using namespace vellumtide;

namespace {
constexpr int sheetWidth = 600;
constexpr int historySpacing = 4;

// The words bring their own leading space. Only 1 takes the singular, so 0 gives "0 projects" and
// 1 gives "1 project".
QString counted(qint64 count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1String(count == 1 ? one : many);
}

QWidget* moveRow(const OrganizeModel& model, const OrganizeEntry& entry, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("plannedMoveRow"));
    QHBoxLayout* line = ConfirmSheetFrame::listRowLine(row);
    line->setSpacing(6);
    auto* source = new LineLabel(model.displayPath(entry.candidate.path), Fonts::monospaced(11),
        Color::textSecondary, row, Qt::ElideMiddle);
    source->setObjectName(QStringLiteral("plannedSource"));
    auto* destination = new LineLabel(model.displayPath(entry.destination()), Fonts::monospaced(11),
        Color::textPrimary, row, Qt::ElideMiddle);
    destination->setObjectName(QStringLiteral("plannedDestination"));
    // Preferred lets a label shrink below its size hint, so long paths give way and are cut in the
    // middle instead of forcing the row wider. The stretch at the end keeps short paths together
    // at the left.
    source->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    destination->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    line->addWidget(source);
    line->addWidget(new SymbolLabel(QStringLiteral("arrow.right"), 8, Color::textSecondary, 10, row));
    line->addWidget(destination);
    line->addStretch(1);
    return row;
}
} // namespace

ConfirmOrganizeSheet::ConfirmOrganizeSheet(OrganizeModel& model, QWidget* parent)
    : ConfirmSheetFrame({}, {}, parent, Color::accent)
    , m_model(model)
    , m_entries(model.selectedEntries())
    , m_history(wrappingText(countingText(), Fonts::system(11), Color::textSecondary, this))
    , m_trash(new QCheckBox(tr("Move source folders left empty to the Trash"), this))
{
    setObjectName(QStringLiteral("ConfirmOrganizeSheet"));
    setWindowTitle(tr("Move Projects"));
    setMinimumWidth(sheetWidth);
    titleLabel()->setText(title(m_entries.size()));
    explanationLabel()->setText(
        tr("Each folder is renamed in place on the same disk: nothing is copied or deleted. Close editors "
           "that have these projects open. You can undo the whole run afterwards."));

    RowStack* list
        = addScrollingList(QStringLiteral("plannedMoves"), QStringLiteral("plannedMovesScrollArea"));
    QList<QWidget*> rows;
    for (const OrganizeEntry& entry : m_entries)
        rows.append(moveRow(model, entry, list));
    list->arrange(rows);
    fitListHeight();

    // What a move cuts or must mend beyond the folder itself, each kind in a paragraph of its own.
    const auto addNotes = [this](const QString& name, auto textOf) {
        // The function passed in returns a note or nothing for each candidate. The notes found are
        // joined into one paragraph, and if there are none no label is added, so the sheet shows
        // no empty gap.
        QStringList notes;
        for (const OrganizeEntry& entry : m_entries)
            if (const std::optional<QString> note = textOf(entry.candidate)) notes.append(*note);
        if (notes.isEmpty()) return;
        QLabel* label = wrappingText(notes.join(u' '), Fonts::system(11), Color::textPrimary, this);
        label->setObjectName(name);
        addBody(label);
    };
    addNotes(QStringLiteral("brokenLinks"),
        [&model](const OrganizeCandidate& candidate) { return model.brokenLinksText(candidate); });
    addNotes(QStringLiteral("workspaces"),
        [&model](const OrganizeCandidate& candidate) { return model.workspaceText(candidate); });
    addNotes(QStringLiteral("worktreeRepairs"),
        [&model](const OrganizeCandidate& candidate) { return model.worktreeText(candidate); });
    addNotes(QStringLiteral("outsideRecords"),
        [&model](const OrganizeCandidate& candidate) { return model.outsideRecordsText(candidate); });
    addNotes(QStringLiteral("brokenEnvironments"),
        [&model](const OrganizeCandidate& candidate) { return model.environmentsText(candidate); });

    auto* history = new QWidget(this);
    auto* historyColumn = new QVBoxLayout(history);
    historyColumn->setContentsMargins(0, 0, 0, 0);
    historyColumn->setSpacing(historySpacing);
    historyColumn->addWidget(new LineLabel(
        tr("Agent history that follows"), Fonts::system(11, QFont::DemiBold), Color::textPrimary, history));
    m_history->setObjectName(QStringLiteral("historySummary"));
    // The label was created in the initialiser list as a child of the sheet, before this column
    // existed, and moves into it here.
    m_history->setParent(history);
    historyColumn->addWidget(m_history);
    addBody(history);

    m_trash->setObjectName(QStringLiteral("trashEmptyFoldersCheckBox"));
    m_trash->setFont(Fonts::system(11));
    // Set before connecting, so showing the model's value does not write it back. After that, each
    // toggle reaches the model at once and does not wait for the confirmation.
    m_trash->setChecked(model.trashEmptySourceFolders());
    connect(m_trash, &QCheckBox::toggled, &model, &OrganizeModel::setTrashEmptySourceFolders);
    addBody(m_trash);
    addFooter();

    confirmButton()->setText(moveLabel(m_entries.size()));
    // Keeps the move from being started with this button while the summary still says that the
    // history is being counted.
    confirmButton()->setEnabled(false);
    connect(confirmButton(), &QPushButton::clicked, this, &ConfirmOrganizeSheet::confirm);
    applyOnNextTurn(model.relinkPreview(m_entries), this, [this](const RelinkReport& report) {
        m_history->setText(historySummary(report));
        confirmButton()->setEnabled(true);
    });
    // adjustSize() would measure the wrapped texts at the hint's width, narrower than the sheet's least
    // width, and leave blank bands between them.
    const int width = std::max(minimumWidth(), sizeHint().width());
    // The height is measured for the width that will really be used: with a hint of 480 and the
    // least width of 600, the texts are wrapped at 600. This comes after all parts are added,
    // since each of them counts towards the height.
    resize(width, layout()->totalHeightForWidth(width));
}

QString ConfirmOrganizeSheet::title(qsizetype count)
{
    return QStringLiteral("Move ") + counted(count, " project", " projects") + u'?';
}

QString ConfirmOrganizeSheet::moveLabel(qsizetype count)
{
    return QStringLiteral("Move ") + counted(count, " Project", " Projects");
}

QString ConfirmOrganizeSheet::historySummary(const RelinkReport& report)
{
    // Each agent's name heads the first of its counts, so that no count reads as another agent's.
    const auto headed = [](QStringList counts, const QString& agent) {
        // Only the first count gets the name. An empty list stays empty, so an agent without
        // history is not named at all.
        if (!counts.isEmpty()) counts.first().prepend(agent + QStringLiteral(": "));
        return counts;
    };
    // Counts of zero are left out, so the summary lists only what a move affects.
    QStringList claude;
    if (report.claudeHistoryFolders > 0)
        claude << counted(report.claudeHistoryFolders, " history folder", " history folders");
    if (report.claudeDesktopSessions > 0)
        claude << counted(report.claudeDesktopSessions, " desktop session", " desktop sessions");
    if (report.claudeProjectSettings > 0)
        claude << counted(report.claudeProjectSettings, " project setting", " project settings")
                + QStringLiteral(" (permissions, MCP servers)");
    QStringList codex;
    if (report.codexThreads > 0) codex << counted(report.codexThreads, " thread", " threads");
    if (report.codexTrustEntries > 0)
        codex << counted(report.codexTrustEntries, " trust entry", " trust entries");
    // Two Claude history folders, one desktop session and three Codex threads give "Claude Code: 2
    // history folders, 1 desktop session, Codex: 3 threads."
    const QStringList parts
        = headed(claude, QStringLiteral("Claude Code")) + headed(codex, QStringLiteral("Codex"));
    // With both lists empty, a full sentence stands in for what would otherwise be a lone full
    // stop.
    if (parts.isEmpty()) return QStringLiteral("None of these projects has agent history.");
    return parts.join(QStringLiteral(", ")) + u'.';
}

QString ConfirmOrganizeSheet::countingText()
{
    return QStringLiteral("Counting the agent history of these projects…");
}

void ConfirmOrganizeSheet::confirm()
{
    // The sheet is accepted before the move begins. The entries passed on are those listed in the
    // rows, not a fresh reading of the model's selection, so what was confirmed is what is moved.
    accept();
    m_model.organize(m_entries);
}

} // namespace mossgate
