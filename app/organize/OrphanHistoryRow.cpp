/*
 * Builds the row for one lost history folder and turns its buttons into calls to
 * `OrganizeModel::relink`. The constructor lays out the texts once, so a later model change alters
 * only whether the buttons can be pressed. A click on Relink goes straight to the model with the
 * suggested folder, while Choose first asks the folder chooser and stops if it returns nothing.
 * Both buttons stay disabled while the model is running.
 */
#include "organize/OrphanHistoryRow.h"

#include "organize/OrganizeModel.h"
#include "organize/OrganizePaths.h"
#include "organize/OrganizeRow.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include "base/NormalizedPath.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

using namespace vellumtide;

namespace {
constexpr int orphanPathSpacing = 6;
constexpr int hintSpacing = 5;

// `kind` brings its own spaces on both sides, since nothing is added between the parts: 1 with "
// Codex " gives "1 Codex thread", while 2 takes the plural.
QString counted(qsizetype count, const char* kind, const char* one, const char* many)
{
    return QString::number(count) + QLatin1String(kind) + QLatin1String(count == 1 ? one : many);
}

QPushButton* smallButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFont(Fonts::system(11));
    button->setAutoDefault(false);
    return button;
}
} // namespace

OrphanHistoryRow::OrphanHistoryRow(
    OrganizeModel& model, const OrphanedHistory& orphan, OrganizeFolderChooser chooser, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_orphan(orphan)
    , m_chooser(std::move(chooser))
    , m_choose(smallButton(tr("Choose…"), QStringLiteral("chooseButton"), this))
{
    setObjectName(QStringLiteral("orphanRow"));
    QFont struck = Fonts::monospaced(12, QFont::Medium);
    struck.setStrikeOut(true);
    auto* path = new LineLabel(
        model.displayPath(orphan.missingPath), struck, Color::textPrimary, this, Qt::ElideMiddle);
    path->setObjectName(QStringLiteral("missingPath"));
    auto* summary = new LineLabel(sessionSummary(orphan), Fonts::system(10), Color::textSecondary, this);
    summary->setObjectName(QStringLiteral("sessionSummary"));
    auto* pathLine = new QHBoxLayout;
    pathLine->setSpacing(orphanPathSpacing);
    // The trailing stretch takes the spare width, so the summary stays beside the path instead of
    // drifting to the far edge.
    path->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pathLine->addWidget(path);
    pathLine->addWidget(summary);
    pathLine->addStretch(1);

    auto* hintLine = new QHBoxLayout;
    hintLine->setSpacing(hintSpacing);
    if (orphan.suggestion)
        hintLine->addWidget(
            new SymbolLabel(QStringLiteral("arrow.turn.down.right"), 9, Color::textSecondary, 12, this));
    auto* hint = new LineLabel(orphan.suggestion
            ? QStringLiteral("Probably now at ") + model.displayPath(*orphan.suggestion)
            : QStringLiteral("No matching project found; choose where it lives now."),
        Fonts::system(10), Color::textSecondary, this, Qt::ElideMiddle);
    hint->setObjectName(QStringLiteral("orphanHint"));
    hintLine->addWidget(hint, 1);

    QHBoxLayout* row = OrganizeRow::rowLine(this,
        new SymbolLabel(QStringLiteral("questionmark.folder"), 13, Color::warning, 18, this), pathLine,
        hintLine);
    // Without a suggestion there is nowhere to relink to, so `m_relink` stays null and Choose is
    // the only way on. The lambda captures copies of both paths, so it reads nothing from the row
    // while the relink runs.
    if (orphan.suggestion) {
        m_relink = smallButton(tr("Relink"), QStringLiteral("relinkButton"), this);
        // The relink belongs to the model: it goes on when the row goes away.
        connect(m_relink, &QPushButton::clicked, &model,
            [&model, missing = orphan.missingPath, suggestion = *orphan.suggestion] {
                model.relink(missing, suggestion);
            });
        row->addWidget(m_relink);
    }
    connect(m_choose, &QPushButton::clicked, this, &OrphanHistoryRow::choose);
    row->addWidget(m_choose);

    connect(&model, &OrganizeModel::changed, this, &OrphanHistoryRow::refresh);
    // `changed` reports only later changes, so a row built during a run needs this call to start
    // with its buttons disabled.
    refresh();
}

// An agent with no sessions adds no part, so no stray separator appears: 0 and 2 give "2 Codex
// threads".
QString OrphanHistoryRow::sessionSummary(const OrphanedHistory& orphan)
{
    QStringList parts;
    if (const qsizetype claude = orphan.sessionCount(AgentKind::claudeCode); claude > 0)
        parts << counted(claude, " Claude Code ", "session", "sessions");
    if (const qsizetype codex = orphan.sessionCount(AgentKind::codex); codex > 0)
        parts << counted(codex, " Codex ", "thread", "threads");
    return parts.join(QStringLiteral(" \u00B7 "));
}

void OrphanHistoryRow::refresh()
{
    const bool idle = !m_model.isRunning();
    if (m_relink) m_relink->setEnabled(idle);
    m_choose->setEnabled(idle);
}

// Hands the chooser the suggested folder, or the model's destination root when there is none. The
// user's pick is normalized before it reaches the model; an empty result leaves the history as it
// was.
void OrphanHistoryRow::choose()
{
    const std::optional<QString> chosen = m_chooser(this,
        { m_orphan.suggestion.value_or(m_model.destinationRoot()), QStringLiteral("Relink Here"),
            QStringLiteral("Where does ") + OrganizePaths::lastComponent(m_orphan.missingPath)
                + QStringLiteral(" live now?") });
    if (!chosen) return;
    m_model.relink(m_orphan.missingPath, normalizedPath(*chosen));
}

} // namespace mossgate
