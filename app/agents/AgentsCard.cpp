/*
 * Lays out a card with a fixed header above a body that is replaced as a whole. Signals from the
 * agents model and the scan session all lead to refresh(), which asks the model for the project's
 * activities and compares them with the list on display. Only a first run or a changed list goes
 * on to showActivities(), which builds either one row per activity or a status label. The label's
 * text is filled in afterwards by refresh(), so the two methods must run in that order.
 */
#include "agents/AgentsCard.h"

#include "agents/AgentActivityRow.h"
#include "agents/AgentCardMetrics.h"
#include "agents/AgentsModel.h"
#include "agents/NewSessionMenu.h"
#include "cleanup/ScanSession.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/Rule.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mossgate {

using AgentCardMetrics::horizontalPadding;
using AgentCardMetrics::setPadding;

namespace {

constexpr int headerVerticalPadding = 10;
constexpr int statusVerticalPadding = 11;
constexpr int headerSpacing = 8;
constexpr int miniSpinnerDiameter = 12;

} // namespace

AgentsCard::AgentsCard(AgentsModel& agents, ScanSession& session, const vellumtide::Project& project,
    const AgentLauncher& launcher, QWidget* parent)
    : CardBackground(Color::surface, parent)
    , m_agents(agents)
    , m_session(session)
    , m_project(project)
    , m_launcher(launcher)
    , m_spinner(new BusyIndicator(miniSpinnerDiameter, this))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("AgentsCard"));
    m_spinner->setObjectName(QStringLiteral("agentsSpinner"));
    auto* title
        = new LineLabel(tr("Agent history"), Fonts::system(13, QFont::DemiBold), Color::textPrimary, this);
    title->setObjectName(QStringLiteral("agentsCardTitle"));

    auto* header = new QHBoxLayout;
    setPadding(header, headerVerticalPadding);
    header->setSpacing(headerSpacing);
    header->addWidget(title);
    header->addWidget(m_spinner);
    header->addStretch(1);
    header->addWidget(new NewSessionMenu(project.url, tr("New Session"), std::nullopt, launcher, this));

    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addLayout(header);

    connect(&agents, &AgentsModel::indexChanged, this, &AgentsCard::refresh);
    connect(&agents, &AgentsModel::isLoadingChanged, this, &AgentsCard::refresh);
    // The parent folder that joins the project depends on the scanned folder and its projects.
    connect(&session, &ScanSession::rootURLChanged, this, &AgentsCard::refresh);
    connect(&session, &ScanSession::projectsChanged, this, &AgentsCard::refresh);
    // The signals announce later changes only, so this call builds the first body. An empty first
    // result equals the still empty m_shown, and it is the null m_body that forces the build and
    // gives the card its status label.
    refresh();
}

QString AgentsCard::statusText() const
{
    return m_status ? m_status->text() : QString();
}

void AgentsCard::refresh()
{
    m_spinner->setVisible(m_agents.isLoading());
    const QList<AgentActivity> activities
        = m_agents.activities(m_project, m_session.agentParentFolder(m_project));
    // Rows that show the same activities stay, so a reload leaves them and any open menu alone.
    if (!m_body || activities != m_shown) showActivities(activities);
    // Set on each refresh, not when the label is built: if loading ends with the list still empty,
    // the body is kept, yet the text has to change from the reading message to the empty one.
    if (m_status)
        m_status->setText(m_agents.isLoading() ? tr("Reading agent history…")
                                               : tr("No coding agent has worked in this folder yet."));
}

void AgentsCard::showActivities(const QList<AgentActivity>& activities)
{
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        // Deletion waits for the event loop, so the old body is hidden first to keep it from
        // showing beside the new one until then.
        m_body->deleteLater();
    }
    m_shown = activities;
    // The old label belongs to the discarded body. Clearing the pointer keeps refresh() and
    // statusText() off it, and it stays null when there are rows.
    m_status = nullptr;
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    if (activities.isEmpty()) {
        m_status = new LineLabel({}, Fonts::system(12), Color::textSecondary, m_body, Qt::ElideRight);
        m_status->setObjectName(QStringLiteral("agentsStatusLabel"));
        m_status->setContentsMargins(
            horizontalPadding, statusVerticalPadding, horizontalPadding, statusVerticalPadding);
        body->addWidget(new Rule(Color::border, 1, m_body));
        body->addWidget(m_status);
    }
    for (const AgentActivity& activity : activities) {
        // The rule comes before its row, so the first one divides the rows from the header: three
        // activities give three rules, with none below the last row.
        body->addWidget(new Rule(Color::border, 1, m_body));
        body->addWidget(new AgentActivityRow(activity, m_project, m_launcher, m_body));
    }
    m_column->addWidget(m_body);
}

} // namespace mossgate
