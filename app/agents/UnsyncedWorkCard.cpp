/*
 * Shows a repository's unsynced state as a headline, an optional list of changed files and a menu
 * of actions. The project and git details are copied at construction and stay constant, so a new
 * state needs a new card. makeHeader() creates the buttons, makeActionsMenu() then fills the menu,
 * and setExpanded() alone opens and closes the list, which makeFileList() builds on first use.
 * headline() and prompt() derive their texts from the status alone. The launcher is held by
 * reference and must outlive the card.
 */
#include "agents/UnsyncedWorkCard.h"

#include "agents/AgentCardMetrics.h"
#include "agents/ChangeMark.h"
#include "agents/NoTerminalAlert.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/MenuButton.h"
#include "widgets/Rule.h"
#include "widgets/SymbolLabel.h"

#include "base/PlatformWords.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using AgentCardMetrics::horizontalPadding;
using AgentCardMetrics::setPadding;
using vellumtide::AgentKind;
using vellumtide::GitChange;
using vellumtide::GitStatus;
namespace PlatformWords = vellumtide::PlatformWords;

namespace {

constexpr int unsyncedVerticalPadding = 9;
constexpr int fileRowVerticalPadding = 4;
constexpr int fileListVerticalPadding = 5;
constexpr int limitLineVerticalPadding = 6;
constexpr int unsyncedSpacing = 9;
constexpr int toggleSpacing = 4;
constexpr qreal warningTintOpacity = 0.08;
constexpr qreal warningLineOpacity = 0.25;

} // namespace

UnsyncedWorkCard::UnsyncedWorkCard(const vellumtide::Project& project, const vellumtide::GitDetails& details,
    const AgentLauncher& launcher, const QList<ExternalApps::Target>& apps, QWidget* parent)
    : QWidget(parent)
    , m_project(project)
    , m_details(details)
    , m_launcher(launcher)
{
    setObjectName(QStringLiteral("UnsyncedWorkCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header comes first because it creates m_actions, whose menu makeActionsMenu() fills.
    column->addWidget(makeHeader());
    makeActionsMenu(apps);
}

QWidget* UnsyncedWorkCard::makeHeader()
{
    auto* header = new QWidget(this);
    auto* text = new LineLabel(
        headline(m_details.status), Fonts::system(12), Color::textPrimary, header, Qt::ElideRight);
    text->setObjectName(QStringLiteral("unsyncedHeadline"));
    auto* row = new QHBoxLayout(header);
    setPadding(row, unsyncedVerticalPadding);
    row->setSpacing(unsyncedSpacing);
    row->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, Color::warning, 16, header));
    // The stretch gives the headline all spare width, which keeps the toggle and the menu button
    // at the right edge; a headline too long for the row is cut at its end.
    row->addWidget(text, 1);

    // In other cases m_toggle, its label and its chevron stay null, and setExpanded() tests for
    // that. A dirty status with an empty change list gets no toggle either, as there would be
    // nothing to show.
    if (m_details.status.is<GitStatus::Dirty>() && !m_details.changes.isEmpty()) {
        m_toggle = new QPushButton(header);
        m_toggle->setObjectName(QStringLiteral("filesToggle"));
        m_toggle->setFlat(true);
        m_toggle->setCursor(Qt::PointingHandCursor);
        m_toggleLabel = new LineLabel({}, Fonts::system(11, QFont::Medium), Color::warning, m_toggle);
        m_chevron = new SymbolLabel(QStringLiteral("chevron.down"), 9, Color::warning, 10, m_toggle);
        // Clicks anywhere on the label, gaps included, belong to the button.
        m_toggleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* toggleRow = new QHBoxLayout(m_toggle);
        toggleRow->setContentsMargins(0, 0, 0, 0);
        toggleRow->setSpacing(toggleSpacing);
        toggleRow->addWidget(m_toggleLabel);
        toggleRow->addWidget(m_chevron);
        connect(m_toggle, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
        row->addWidget(m_toggle);
    }
    auto* actions = new QWidget(header);
    actions->setObjectName(QStringLiteral("unsyncedActions"));
    const QString label = m_details.status.is<GitStatus::Dirty>() ? tr("Commit & Push") : tr("Push");
    // A lone '&' would mark a mnemonic instead of showing.
    m_actions = makeMenuButton(QString(label).replace(u'&', QStringLiteral("&&")), QString(), actions);
    m_actions->setToolTip(tr("Start a session that reviews, commits and pushes this work"));
    row->addWidget(actions);
    // Gives the toggle its first text, size and chevron, so it must follow their creation. The
    // file list is not built by this call, since nothing is expanded.
    setExpanded(false);
    return header;
}

void UnsyncedWorkCard::makeActionsMenu(const QList<ExternalApps::Target>& apps)
{
    QMenu* menu = m_actions->menu();
    // Worked out once for both actions, which is enough because the status never changes during
    // the card's life.
    const QString request = prompt(m_details.status);
    menu->addAction(tr("Ask Claude Code"), this, [this, request] {
        NoTerminalAlert::showIfUnlaunched(
            this, m_launcher.newSession(AgentKind::claudeCode, m_project.url, request));
    });
    menu->addAction(tr("Ask Codex"), this, [this, request] {
        NoTerminalAlert::showIfUnlaunched(
            this, m_launcher.newSession(AgentKind::codex, m_project.url, request));
    });
    // The application is looked up by its identifier in the list passed in. Without it the menu
    // ends after the two agents and gets no separator.
    const auto gitHubDesktop = std::find_if(apps.cbegin(), apps.cend(),
        [](const ExternalApps::Target& app) { return app.id == QLatin1String("com.github.GitHubClient"); });
    if (gitHubDesktop == apps.cend()) return;
    menu->addSeparator();
    // The entry is copied into the action, because the list it was found in need not live as long
    // as the card.
    menu->addAction(tr("Review in GitHub Desktop"), this,
        [this, app = *gitHubDesktop] { ExternalApps::open(app, m_project.url); });
}

// Brings the toggle and the list into line with the new state. Either may be missing: the toggle
// when there is nothing to list, the list until it is first opened.
void UnsyncedWorkCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    if (m_toggle) {
        m_toggleLabel->setText(expanded ? tr("Hide files") : tr("Show files"));
        // A push button sizes itself by its own text, which it has none of, not by its layout.
        m_toggle->setMinimumSize(m_toggle->layout()->sizeHint());
        m_chevron->setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    }
    // Building on first opening spares a card that stays closed the cost of a widget row for each
    // change. The line is added before the list, so it separates the header from the rows. Later
    // calls only show or hide the pair.
    if (expanded && !m_files) {
        m_line = new Rule(Color::warning, warningLineOpacity, this);
        m_files = makeFileList();
        layout()->addWidget(m_line);
        layout()->addWidget(m_files);
    }
    // m_line and m_files are created together, so testing one covers both.
    if (m_files) {
        m_line->setVisible(expanded);
        m_files->setVisible(expanded);
    }
}

QWidget* UnsyncedWorkCard::makeFileList()
{
    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("changeList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, fileListVerticalPadding, 0, fileListVerticalPadding);
    column->setSpacing(0);
    for (const GitChange& change : m_details.changes) {
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("changeRow"));
        // Cutting long paths in the middle keeps both the top folder and the file name in view.
        auto* path
            = new LineLabel(change.path, Fonts::monospaced(11), Color::textPrimary, row, Qt::ElideMiddle);
        path->setObjectName(QStringLiteral("changePath"));
        auto* line = new QHBoxLayout(row);
        setPadding(line, fileRowVerticalPadding);
        line->setSpacing(unsyncedSpacing);
        line->addWidget(new ChangeMark(change.kind, row));
        line->addWidget(path, 1);
        column->addWidget(row);
    }
    // A list that reaches the limit is taken as cut short, so one of exactly maxChanges entries
    // gets this line too.
    if (m_details.changes.size() >= vellumtide::GitDetails::maxChanges) {
        auto* limit
            = new LineLabel(tr("Showing the first %1 changes.").arg(vellumtide::GitDetails::maxChanges),
                Fonts::system(10), Color::textSecondary, list);
        limit->setObjectName(QStringLiteral("changeLimitLine"));
        limit->setContentsMargins(
            horizontalPadding, limitLineVerticalPadding, horizontalPadding, limitLineVerticalPadding);
        column->addWidget(limit);
    }
    return list;
}

// Unknown is answered ahead of the visitor, which has no sentence for it. A state that none of the
// branches names ends in the empty string.
QString UnsyncedWorkCard::headline(const GitStatus& status)
{
    if (status.isUnknown())
        return QStringLiteral("Git could not read this repository's state. Nothing was pre-selected.");
    // The lambda is compiled once for each alternative of the variant, and `if constexpr` drops
    // the branches that don't fit. A plain `if` would not compile, since changedCount and commits
    // don't exist in every state. The stated return type lets branches of different kinds share
    // one result.
    return std::visit(
        [](const auto& state) -> QString {
            using State = std::decay_t<decltype(state)>;
            // The number comes from the status, not from the length of the change list, which has
            // a limit. A count of 1 adds nothing to "change"; 0 or 5 adds the "s".
            if constexpr (std::is_same_v<State, GitStatus::Dirty>)
                return QStringLiteral("%1 uncommitted change%2. Nothing was pre-selected.")
                    .arg(state.changedCount)
                    .arg(state.changedCount == 1 ? "" : "s");
            else if constexpr (std::is_same_v<State, GitStatus::AheadOfRemote>)
                return QStringLiteral("%1 %2 not pushed yet.")
                    .arg(state.commits)
                    .arg(state.commits == 1 ? "commit is" : "commits are");
            else if constexpr (std::is_same_v<State, GitStatus::NoUpstream>)
                return QStringLiteral(
                    "This branch tracks no remote branch, so its commits may exist only on %1.")
                    .arg(PlatformWords::thisComputer());
            else if constexpr (std::is_same_v<State, GitStatus::UpstreamGone>)
                return QStringLiteral(
                    "The upstream branch is gone, so this branch's commits may exist only on %1.")
                    .arg(PlatformWords::thisComputer());
            else
                return QString();
        },
        status.value);
}

QString UnsyncedWorkCard::prompt(const GitStatus& status)
{
    if (status.is<GitStatus::Dirty>())
        return QStringLiteral("This repository has uncommitted changes. Review them, group them into logical "
                              "commits with clear messages, and push them to the remote. Ask me before doing "
                              "anything destructive.");
    // Serves each status that isn't dirty, a missing or gone upstream among them, which is why the
    // agent is told to check the upstream before it pushes.
    return QStringLiteral("This repository has commits that are not on the remote yet. Check the branch and "
                          "its upstream, then push them. Ask me before doing anything destructive.");
}

// A plain card with a faint wash of the warning colour over it.
void UnsyncedWorkCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CardBackground::paint(painter, rect(), Color::surface);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opacity applies to whatever is drawn after it, so it is set once the card itself has been
    // painted at full strength. The wash then uses the card's own corner radius, so that no tint
    // shows outside the rounded corners.
    painter.setOpacity(warningTintOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(Color::warning));
    painter.drawRoundedRect(QRectF(rect()), CardBackground::cornerRadius, CardBackground::cornerRadius);
}

} // namespace mossgate
