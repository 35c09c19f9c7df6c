#include "agents/AgentViews.h"

#include "agents/AgentsModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::GitStatus;

namespace {
constexpr int horizontalPadding = 14;
constexpr int headerVerticalPadding = 10;
constexpr int statusVerticalPadding = 11;
constexpr int unsyncedVerticalPadding = 9;
constexpr int headerSpacing = 8;
constexpr int unsyncedSpacing = 9;
constexpr int miniSpinnerDiameter = 12;
constexpr qreal warningTintOpacity = 0.08;

QWidget* separator(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    ColorBinding::bind(line, QPalette::Window, Color::border);
    return line;
}
} // namespace

AgentsCard::AgentsCard(
    AgentsModel& agents, ScanSession& session, const vellumtide::Project& project, QWidget* parent)
    : CardBackground(Color::surface, parent)
    , m_agents(agents)
    , m_session(session)
    , m_project(project)
    , m_spinner(new BusyIndicator(miniSpinnerDiameter, this))
    , m_status(new LineLabel({}, Fonts::system(12), Color::textSecondary, this, Qt::ElideRight))
{
    setObjectName(QStringLiteral("AgentsCard"));
    m_status->setObjectName(QStringLiteral("agentsStatusLabel"));
    auto* title
        = new LineLabel(tr("Agent history"), Fonts::system(13, QFont::DemiBold), Color::textPrimary, this);
    title->setObjectName(QStringLiteral("agentsCardTitle"));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(
        horizontalPadding, headerVerticalPadding, horizontalPadding, headerVerticalPadding);
    header->setSpacing(headerSpacing);
    header->addWidget(title);
    header->addWidget(m_spinner);
    header->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(separator(this));
    column->addWidget(m_status);
    m_status->setContentsMargins(
        horizontalPadding, statusVerticalPadding, horizontalPadding, statusVerticalPadding);

    connect(&agents, &AgentsModel::isLoadingChanged, this, &AgentsCard::showLoading);
    showLoading();
}

QString AgentsCard::statusText() const
{
    return m_status->text();
}

void AgentsCard::showLoading()
{
    m_spinner->setVisible(m_agents.isLoading());
    m_status->setText(m_agents.isLoading() ? tr("Reading agent history…")
                                           : tr("No coding agent has worked in this folder yet."));
}

UnsyncedWorkCard::UnsyncedWorkCard(
    const vellumtide::Project& project, const vellumtide::GitDetails& details, QWidget* parent)
    : QWidget(parent)
    , m_project(project)
    , m_details(details)
{
    setObjectName(QStringLiteral("UnsyncedWorkCard"));
    auto* text = new LineLabel(
        headline(details.status), Fonts::system(12), Color::textPrimary, this, Qt::ElideRight);
    text->setObjectName(QStringLiteral("unsyncedHeadline"));
    auto* header = new QHBoxLayout(this);
    header->setContentsMargins(
        horizontalPadding, unsyncedVerticalPadding, horizontalPadding, unsyncedVerticalPadding);
    header->setSpacing(unsyncedSpacing);
    header->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, Color::warning, 16, this));
    header->addWidget(text, 1);
}

QString UnsyncedWorkCard::headline(const GitStatus& status)
{
    if (status.isUnknown())
        return QStringLiteral("Git could not read this repository's state. Nothing was pre-selected.");
    return std::visit(
        [](const auto& state) -> QString {
            using State = std::decay_t<decltype(state)>;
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
                    "This branch tracks no remote branch, so its commits may exist only on this Mac.");
            else if constexpr (std::is_same_v<State, GitStatus::UpstreamGone>)
                return QStringLiteral(
                    "The upstream branch is gone, so this branch's commits may exist only on this Mac.");
            else
                return QString();
        },
        status.value);
}

// A plain card with a faint wash of the warning colour over it.
void UnsyncedWorkCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CardBackground::paint(painter, rect(), Color::surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(warningTintOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(Color::warning));
    painter.drawRoundedRect(QRectF(rect()), CardBackground::cornerRadius, CardBackground::cornerRadius);
}

} // namespace mossgate
