/*
 * Builds one agent's row from its own copy of the activity: the texts are put together once, in
 * the constructor, and makeControl chooses what stands at the right end. Sessions lead to the
 * Continue button with its menu; without sessions, the first workspace that can be opened gets a
 * plain button. Clicks go to the launcher, and what resume or newSession returns goes on to
 * NoTerminalAlert. The launcher is held by reference and must outlive the row.
 */
#include "agents/AgentActivityRow.h"

#include "agents/AgentCardMetrics.h"
#include "agents/NoTerminalAlert.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/MenuButton.h"
#include "widgets/SymbolLabel.h"

#include "base/RelativeTime.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AgentSession;
using vellumtide::AgentWorkspace;

namespace {

constexpr int rowVerticalPadding = 9;
constexpr int rowSpacing = 11;
constexpr int nameLineSpacing = 6;
constexpr int rowTextSpacing = 2;
constexpr int continueMenuLength = 12;

const QString partSeparator = QStringLiteral(" \u00B7 ");

// "in Code/" when the session was started in the project's parent folder.
std::optional<QString> parentFolderPart(const AgentActivity& activity, const AgentSession& session)
{
    // The folder name alone is not enough, as it can be set when no session came from that folder,
    // so the session's id is checked too.
    if (!activity.parentFolderName || !activity.parentFolderSessionIDs.contains(session.id))
        return std::nullopt;
    return QStringLiteral("in ") + *activity.parentFolderName + u'/';
}

QString titleOf(const AgentSession& session)
{
    // Only a missing title is replaced; an empty one stays empty.
    return session.title.value_or(QStringLiteral("Untitled session"));
}

} // namespace

AgentActivityRow::AgentActivityRow(const AgentActivity& activity, const vellumtide::Project& project,
    const AgentLauncher& launcher, QWidget* parent)
    : QWidget(parent)
    , m_activity(activity)
    , m_project(project)
    , m_launcher(launcher)
{
    setObjectName(QStringLiteral("agentRow:") + vellumtide::toString(activity.agent));
    auto* name = new LineLabel(
        vellumtide::displayName(activity.agent), Fonts::system(13, QFont::Medium), Color::textPrimary, this);
    name->setObjectName(QStringLiteral("agentName"));
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(nameLineSpacing);
    nameLine->addWidget(name);
    // The count appears from two sessions on.
    if (activity.sessions.size() >= 2) {
        auto* count = new LineLabel(
            tr("%1 sessions").arg(activity.sessions.size()), Fonts::system(10), Color::textSecondary, this);
        count->setObjectName(QStringLiteral("agentSessionCount"));
        nameLine->addWidget(count);
    }
    nameLine->addStretch(1);
    auto* summaryLabel
        = new LineLabel(summary(activity), Fonts::system(11), Color::textSecondary, this, Qt::ElideRight);
    summaryLabel->setObjectName(QStringLiteral("agentSummary"));
    auto* text = new QVBoxLayout;
    text->setSpacing(rowTextSpacing);
    text->addLayout(nameLine);
    text->addWidget(summaryLabel);

    auto* row = new QHBoxLayout(this);
    AgentCardMetrics::setPadding(row, rowVerticalPadding);
    row->setSpacing(rowSpacing);
    row->addWidget(new SymbolLabel(Icons::agentSymbol(activity.agent), 13, Color::accent, 18, this));
    // The stretch gives the text all the spare width and so keeps the control at the right edge.
    row->addLayout(text, 1);
    // The control can be null, for instance when no editor of the workspaces can be opened.
    if (QWidget* control = makeControl()) row->addWidget(control);
}

QString AgentActivityRow::summary(const AgentActivity& activity)
{
    QStringList parts;
    if (!activity.sessions.isEmpty()) {
        // The first session is the newest only because the list arrives in that order; nothing is
        // sorted here.
        const AgentSession& newest = activity.sessions.first();
        parts.append(titleOf(newest));
        if (const std::optional<QString> folder = parentFolderPart(activity, newest)) parts.append(*folder);
    } else {
        QStringList editors;
        for (const AgentWorkspace& workspace : activity.workspaces)
            editors.append(workspace.appName);
        // An editor can have several workspaces, so Zed, Code, Zed becomes "Opened in Code, Zed".
        editors.removeDuplicates();
        editors.sort();
        parts.append(QStringLiteral("Opened in ") + editors.join(QStringLiteral(", ")));
    }
    // This is the latest date of the whole activity, so it may come from a workspace and not from
    // the session named before it.
    if (const std::optional<QDateTime> last = activity.lastActivity())
        parts.append(vellumtide::relativeTimeText(*last));
    return parts.join(partSeparator);
}

QString AgentActivityRow::sessionLabel(const AgentActivity& activity, const AgentSession& session)
{
    QStringList parts { titleOf(session) };
    if (const std::optional<QString> folder = parentFolderPart(activity, session)) parts.append(*folder);
    // Here the time is the session's own, and a session without a date gets no time part.
    if (session.updatedAt) parts.append(vellumtide::relativeTimeText(*session.updatedAt));
    return parts.join(partSeparator);
}

QWidget* AgentActivityRow::makeControl()
{
    if (!m_activity.sessions.isEmpty()) return makeContinueButton();
    for (const AgentWorkspace& workspace : m_activity.workspaces) {
        // Asked while the row is being built, so an editor installed later shows only once the row
        // is built again.
        if (!m_launcher.canOpen(workspace)) continue;
        auto* button = new QPushButton(tr("Open in %1").arg(workspace.appName), this);
        button->setObjectName(QStringLiteral("openWorkspaceButton"));
        button->setFont(Fonts::system(11));
        button->setAutoDefault(false);
        // The workspace is captured by value because the click comes long after this loop.
        connect(button, &QPushButton::clicked, this, [this, workspace] { m_launcher.open(workspace); });
        return button;
    }
    return nullptr;
}

QWidget* AgentActivityRow::makeContinueButton()
{
    auto* holder = new QWidget(this);
    QToolButton* button = makeMenuButton(tr("Continue"), QString(), holder);
    button->setObjectName(QStringLiteral("continueButton"));
    // This mode splits the button: the main part emits clicked, and the arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    const QString agentName = vellumtide::displayName(m_activity.agent);
    button->setToolTip(
        tr("Continue the latest session in %1. The arrow lists every session.").arg(agentName));
    // first() needs a session to exist, which holds because makeControl comes here only with
    // sessions and the activity is const.
    connect(button, &QToolButton::clicked, this, [this] {
        NoTerminalAlert::showIfUnlaunched(
            this, m_launcher.resume(m_activity.sessions.first(), m_project.url));
    });

    QMenu* menu = button->menu();
    // mid returns the whole list when it is shorter than the limit; otherwise the oldest sessions
    // drop out.
    for (const AgentSession& session : m_activity.sessions.mid(0, continueMenuLength))
        menu->addAction(sessionLabel(m_activity, session), this, [this, session] {
            NoTerminalAlert::showIfUnlaunched(this, m_launcher.resume(session, m_project.url));
        });
    menu->addSeparator();
    menu->addAction(tr("New %1 Session").arg(agentName), this, [this] {
        NoTerminalAlert::showIfUnlaunched(
            this, m_launcher.newSession(m_activity.agent, m_project.url, std::nullopt));
    });
    return holder;
}

} // namespace mossgate
