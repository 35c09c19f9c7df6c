/*
 * Builds the widgets for a project's agent history and its unsynced Git work, and turns their
 * buttons into launches. AgentsCard asks its model for the activities whenever the model or the
 * scan session changes, but replaces its rows only when the list differs. UnsyncedWorkCard
 * describes the Git details it was built with and creates its file list on the first expansion.
 * Agents are started through AgentLauncher, and a command line that it hands back is shown by
 * reportUnlaunched. The launcher is used by reference in clicks that come later, so it must
 * outlive these widgets.
 */
#include "agents/AgentViews.h"

#include "agents/AgentsModel.h"
#include "agents/NoTerminalAlert.h"
#include "cleanup/ScanSession.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/MenuButton.h"
#include "widgets/SymbolLabel.h"

#include "base/PlatformWords.h"
#include "base/RelativeTime.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AgentKind;
using vellumtide::AgentSession;
using vellumtide::AgentWorkspace;
using vellumtide::GitChange;
using vellumtide::GitStatus;
namespace PlatformWords = vellumtide::PlatformWords;

namespace {
// Header, status line, agent rows and file rows share this side inset, so their contents line up.
constexpr int horizontalPadding = 14;

void reportUnlaunched(QWidget* from, const AgentLauncher::Unlaunched& unlaunched)
{
    // No value means there is nothing to tell the user; otherwise it is the command line to run by
    // hand.
    if (unlaunched) NoTerminalAlert::show(from, *unlaunched);
}

constexpr int headerVerticalPadding = 10;
constexpr int statusVerticalPadding = 11;
constexpr int rowVerticalPadding = 9;
constexpr int unsyncedVerticalPadding = 9;
constexpr int fileRowVerticalPadding = 4;
constexpr int fileListVerticalPadding = 5;
constexpr int limitLineVerticalPadding = 6;
constexpr int headerSpacing = 8;
constexpr int rowSpacing = 11;
constexpr int nameLineSpacing = 6;
constexpr int rowTextSpacing = 2;
constexpr int unsyncedSpacing = 9;
constexpr int toggleSpacing = 4;
constexpr int miniSpinnerDiameter = 12;
constexpr int continueMenuLength = 12;
constexpr int markSize = 14;
constexpr qreal markCornerRadius = 3;
// Opacities from 0 to 1, applied on top of the palette colour when painting.
constexpr qreal warningTintOpacity = 0.08;
constexpr qreal warningLineOpacity = 0.25;
constexpr qreal markFillOpacity = 0.15;

const QString partSeparator = QStringLiteral(" \u00B7 ");

QColor translucent(Color color, qreal opacity)
{
    QColor shade = Palette::color(color);
    // Multiplies the colour's own alpha instead of replacing it, so a colour that is already half
    // transparent gets fainter still: 0.5 at opacity 0.25 gives 0.125.
    shade.setAlphaF(float(shade.alphaF() * opacity));
    return shade;
}

// A line one point high across its parent, in a palette colour read when painting.
class Rule : public QWidget {
public:
    Rule(Color color, qreal opacity, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
        , m_opacity(opacity)
    {
        // Only the height is fixed; the width comes from the layout, so the line spans its parent.
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), translucent(m_color, m_opacity));
    }

private:
    Color m_color;
    qreal m_opacity;
};

struct KindMark {
    const char* letter;
    Color color;
};

// Deleted and conflicted share the danger colour, so the letter is what tells them apart.
KindMark markOf(GitChange::Kind kind)
{
    switch (kind) {
    case GitChange::Kind::modified:
        return { "M", Color::warning };
    case GitChange::Kind::added:
        return { "A", Color::success };
    case GitChange::Kind::deleted:
        return { "D", Color::danger };
    case GitChange::Kind::renamed:
        return { "R", Color::accent };
    case GitChange::Kind::untracked:
        return { "?", Color::neutral };
    case GitChange::Kind::conflicted:
        return { "!", Color::danger };
    }
    // Each case returns, so a new kind needs a case of its own: reaching this line is undefined
    // behaviour. Leaving out a default label lets the compiler warn about a kind that was
    // forgotten.
    Q_UNREACHABLE();
}

// A change kind's letter on a faint rounded square of its colour.
class ChangeMark : public QWidget {
public:
    ChangeMark(GitChange::Kind kind, QWidget* parent)
        : QWidget(parent)
        , m_mark(markOf(kind))
    {
        // The square never grows with its font, so the paths in the file list start at the same
        // place.
        setFixedSize(markSize, markSize);
        setFont(Fonts::monospaced(10, QFont::Bold));
    }
    QString letter() const { return QString::fromLatin1(m_mark.letter); }
    Color color() const { return m_mark.color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the square gets no outline. The pen is set again below because drawText
        // draws with it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(translucent(m_mark.color, markFillOpacity));
        painter.drawRoundedRect(QRectF(rect()), markCornerRadius, markCornerRadius);
        painter.setPen(Palette::color(m_mark.color));
        painter.drawText(rect(), Qt::AlignCenter, letter());
    }

private:
    KindMark m_mark;
};

// "in Code/" when the session was started in the project's parent folder.
std::optional<QString> parentFolderPart(const AgentActivity& activity, const AgentSession& session)
{
    // The parent folder's name can be known although this session was started inside the project,
    // so the id decides.
    if (!activity.parentFolderName || !activity.parentFolderSessionIDs.contains(session.id))
        return std::nullopt;
    return QStringLiteral("in ") + *activity.parentFolderName + u'/';
}

QString titleOf(const AgentSession& session)
{
    // This replaces a missing title only, not an empty one.
    return session.title.value_or(QStringLiteral("Untitled session"));
}

void setPadding(QLayout* layout, int horizontal, int vertical)
{
    layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

} // namespace

// AgentsCard --------------------------------------------------------------------------------------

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
    setPadding(header, horizontalPadding, headerVerticalPadding);
    header->setSpacing(headerSpacing);
    header->addWidget(title);
    header->addWidget(m_spinner);
    header->addStretch(1);
    // No prompt is passed, so sessions from this menu start without a request.
    header->addWidget(new NewSessionMenu(project.url, tr("New Session"), std::nullopt, launcher, this));

    // The column has no margins so that the rules reach both sides of the card; each line adds its
    // own inset.
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addLayout(header);

    // The card follows both signals: the index can change the rows, while the loading state
    // changes the spinner and the status text.
    connect(&agents, &AgentsModel::indexChanged, this, &AgentsCard::refresh);
    connect(&agents, &AgentsModel::isLoadingChanged, this, &AgentsCard::refresh);
    // The parent folder that joins the project depends on the scanned folder and its projects.
    connect(&session, &ScanSession::rootURLChanged, this, &AgentsCard::refresh);
    connect(&session, &ScanSession::projectsChanged, this, &AgentsCard::refresh);
    // The first call builds the body, so the card is complete before any signal arrives.
    refresh();
}

QString AgentsCard::statusText() const
{
    // The status label exists only while there are no activities; with rows showing, the text is
    // empty.
    return m_status ? m_status->text() : QString();
}

void AgentsCard::refresh()
{
    // The spinner stands in the header, so rows that are already there stay visible during a
    // reload.
    m_spinner->setVisible(m_agents.isLoading());
    // The parent folder is asked for anew each time, because it can change with the scanned folder
    // and its projects.
    const QList<AgentActivity> activities
        = m_agents.activities(m_project, m_session.agentParentFolder(m_project));
    // Rows that show the same activities stay, so a reload leaves them and any open menu alone.
    if (!m_body || activities != m_shown) showActivities(activities);
    // Set outside showActivities, because loading can start or end while the list stays empty and
    // the body is kept.
    if (m_status)
        m_status->setText(m_agents.isLoading() ? tr("Reading agent history…")
                                               : tr("No coding agent has worked in this folder yet."));
}

void AgentsCard::showActivities(const QList<AgentActivity>& activities)
{
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        // The old body is hidden at once but deleted only from the event loop, so a row whose own
        // handler led here is not destroyed while it is still running.
        m_body->deleteLater();
    }
    m_shown = activities;
    // The old label goes away with the old body, so the pointer is cleared before anyone can use
    // it again.
    m_status = nullptr;
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    if (activities.isEmpty()) {
        // Created without text; refresh fills it in right after this method returns.
        m_status = new LineLabel({}, Fonts::system(12), Color::textSecondary, m_body, Qt::ElideRight);
        m_status->setObjectName(QStringLiteral("agentsStatusLabel"));
        m_status->setContentsMargins(
            horizontalPadding, statusVerticalPadding, horizontalPadding, statusVerticalPadding);
        body->addWidget(new Rule(Color::border, 1, m_body));
        body->addWidget(m_status);
    }
    for (const AgentActivity& activity : activities) {
        // A rule goes above each row, the first included, which also sets the rows off from the
        // header.
        body->addWidget(new Rule(Color::border, 1, m_body));
        body->addWidget(new AgentActivityRow(activity, m_project, m_launcher, m_body));
    }
    // Added last, so the body always stands below the header.
    m_column->addWidget(m_body);
}

// AgentActivityRow --------------------------------------------------------------------------------

AgentActivityRow::AgentActivityRow(const AgentActivity& activity, const vellumtide::Project& project,
    const AgentLauncher& launcher, QWidget* parent)
    : QWidget(parent)
    , m_activity(activity)
    , m_project(project)
    , m_launcher(launcher)
{
    // The agent's name is part of the object name, so rows of different agents can be told apart
    // by it.
    setObjectName(QStringLiteral("agentRow:") + vellumtide::toString(activity.agent));
    auto* name = new LineLabel(
        vellumtide::displayName(activity.agent), Fonts::system(13, QFont::Medium), Color::textPrimary, this);
    name->setObjectName(QStringLiteral("agentName"));
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(nameLineSpacing);
    nameLine->addWidget(name);
    // A single session is already described by the summary, so the count starts at two.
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
    setPadding(row, horizontalPadding, rowVerticalPadding);
    row->setSpacing(rowSpacing);
    row->addWidget(new SymbolLabel(Icons::agentSymbol(activity.agent), 13, Color::accent, 18, this));
    // The text takes the spare width, and a long summary is elided instead of pushing the control
    // out.
    row->addLayout(text, 1);
    // makeControl works from m_activity and m_launcher, which the initializer list has already
    // set. A null result leaves the row without a control.
    if (QWidget* control = makeControl()) row->addWidget(control);
}

QString AgentActivityRow::summary(const AgentActivity& activity)
{
    QStringList parts;
    if (!activity.sessions.isEmpty()) {
        // Relies on the sessions being ordered newest first.
        const AgentSession& newest = activity.sessions.first();
        parts.append(titleOf(newest));
        if (const std::optional<QString> folder = parentFolderPart(activity, newest)) parts.append(*folder);
    } else {
        QStringList editors;
        for (const AgentWorkspace& workspace : activity.workspaces)
            editors.append(workspace.appName);
        // Several workspaces can name the same editor. Each name is kept once, and sorting makes
        // the text independent of the workspaces' order.
        editors.removeDuplicates();
        editors.sort();
        parts.append(QStringLiteral("Opened in ") + editors.join(QStringLiteral(", ")));
    }
    // Taken over all sessions and workspaces, so the time can be later than that of the session
    // named first. With no known date the part is left out, and no separator is left dangling.
    if (const std::optional<QDateTime> last = activity.lastActivity())
        parts.append(vellumtide::relativeTimeText(*last));
    return parts.join(partSeparator);
}

QString AgentActivityRow::sessionLabel(const AgentActivity& activity, const AgentSession& session)
{
    QStringList parts { titleOf(session) };
    if (const std::optional<QString> folder = parentFolderPart(activity, session)) parts.append(*folder);
    // The menu shows each session's own update time, unlike the summary.
    if (session.updatedAt) parts.append(vellumtide::relativeTimeText(*session.updatedAt));
    return parts.join(partSeparator);
}

QWidget* AgentActivityRow::makeControl()
{
    // Sessions take precedence: an activity that has both gets the Continue button and no button
    // for an editor.
    if (!m_activity.sessions.isEmpty()) return makeContinueButton();
    for (const AgentWorkspace& workspace : m_activity.workspaces) {
        // Workspaces whose editor can't be found are passed over, and the first that can be opened
        // wins.
        if (!m_launcher.canOpen(workspace)) continue;
        auto* button = new QPushButton(tr("Open in %1").arg(workspace.appName), this);
        button->setObjectName(QStringLiteral("openWorkspaceButton"));
        button->setFont(Fonts::system(11));
        button->setAutoDefault(false);
        // The lambda owns a copy of the workspace, so it does not depend on the loop variable.
        connect(button, &QPushButton::clicked, this, [this, workspace] { m_launcher.open(workspace); });
        return button;
    }
    return nullptr;
}

QWidget* AgentActivityRow::makeContinueButton()
{
    // The holder owns the button and is what goes into the row's layout.
    auto* holder = new QWidget(this);
    QToolButton* button = makeMenuButton(tr("Continue"), QString(), holder);
    button->setObjectName(QStringLiteral("continueButton"));
    // Clicking the main part resumes the newest session at once, and the arrow opens the menu
    // filled below.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    const QString agentName = vellumtide::displayName(m_activity.agent);
    button->setToolTip(
        tr("Continue the latest session in %1. The arrow lists every session.").arg(agentName));
    // Only makeControl calls this method, and only with sessions present, so first() has an
    // element.
    connect(button, &QToolButton::clicked, this,
        [this] { reportUnlaunched(this, m_launcher.resume(m_activity.sessions.first(), m_project.url)); });

    QMenu* menu = button->menu();
    // With 15 sessions the menu lists the first 12; with 5 it lists all of them.
    for (const AgentSession& session : m_activity.sessions.mid(0, continueMenuLength))
        menu->addAction(sessionLabel(m_activity, session), this,
            [this, session] { reportUnlaunched(this, m_launcher.resume(session, m_project.url)); });
    menu->addSeparator();
    // Starts in the project's folder without a prompt, whatever folder the earlier sessions ran
    // in.
    menu->addAction(tr("New %1 Session").arg(agentName), this, [this] {
        reportUnlaunched(this, m_launcher.newSession(m_activity.agent, m_project.url, std::nullopt));
    });
    return holder;
}

// NewSessionMenu ----------------------------------------------------------------------------------

NewSessionMenu::NewSessionMenu(const QString& folder, const QString& title,
    const std::optional<QString>& prompt, const AgentLauncher& launcher, QWidget* parent)
    : QWidget(parent)
    , m_button(makeMenuButton(title, QString(), this))
{
    setObjectName(QStringLiteral("newSessionMenu"));
    // These are the two agents that newSession can start; for another it would do nothing, and its
    // entry would be dead.
    for (const AgentKind agent : { AgentKind::claudeCode, AgentKind::codex })
        m_button->menu()->addAction(
            vellumtide::displayName(agent), this, [this, &launcher, agent, folder, prompt] {
                // Folder and prompt are copied into the action, but the launcher is captured by
                // reference and must still exist at the click.
                reportUnlaunched(this, launcher.newSession(agent, folder, prompt));
            });
}

// UnsyncedWorkCard --------------------------------------------------------------------------------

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
    // Must come before makeActionsMenu, which fills the menu of the button created here.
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
    setPadding(row, horizontalPadding, unsyncedVerticalPadding);
    row->setSpacing(unsyncedSpacing);
    row->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, Color::warning, 16, header));
    row->addWidget(text, 1);

    // Other states, and a dirty one without listed changes, get no toggle. setExpanded therefore
    // tests m_toggle before using it.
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
    // Only uncommitted changes need a commit; in any other state the button offers just the push.
    const QString label = m_details.status.is<GitStatus::Dirty>() ? tr("Commit & Push") : tr("Push");
    // A lone '&' would mark a mnemonic instead of showing.
    m_actions = makeMenuButton(QString(label).replace(u'&', QStringLiteral("&&")), QString(), actions);
    m_actions->setToolTip(tr("Start a session that reviews, commits and pushes this work"));
    row->addWidget(actions);
    // Gives the toggle its first label, arrow and size, which it lacks until now. Collapsed, it
    // does not build the file list yet.
    setExpanded(false);
    return header;
}

void UnsyncedWorkCard::makeActionsMenu(const QList<ExternalApps::Target>& apps)
{
    QMenu* menu = m_actions->menu();
    // Worked out once and copied into both actions, so the two agents get the same request.
    const QString request = prompt(m_details.status);
    menu->addAction(tr("Ask Claude Code"), this, [this, request] {
        reportUnlaunched(this, m_launcher.newSession(AgentKind::claudeCode, m_project.url, request));
    });
    menu->addAction(tr("Ask Codex"), this, [this, request] {
        reportUnlaunched(this, m_launcher.newSession(AgentKind::codex, m_project.url, request));
    });
    // The entry depends on the list handed in by the caller: without this id in it, the menu ends
    // after the two agents.
    const auto gitHubDesktop = std::find_if(apps.cbegin(), apps.cend(),
        [](const ExternalApps::Target& app) { return app.id == QLatin1String("com.github.GitHubClient"); });
    if (gitHubDesktop == apps.cend()) return;
    menu->addSeparator();
    // The target is copied, since the list that the iterator points into may be gone by the time
    // of the click.
    menu->addAction(tr("Review in GitHub Desktop"), this,
        [this, app = *gitHubDesktop] { ExternalApps::open(app, m_project.url); });
}

void UnsyncedWorkCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    if (m_toggle) {
        // The text is set before the size hint is read, because the two labels can differ in
        // width.
        m_toggleLabel->setText(expanded ? tr("Hide files") : tr("Show files"));
        // A push button sizes itself by its own text, which it has none of, not by its layout.
        m_toggle->setMinimumSize(m_toggle->layout()->sizeHint());
        m_chevron->setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    }
    // The list is built at the first expansion only and kept, so later clicks just show or hide it
    // and a card that is never opened creates no rows.
    if (expanded && !m_files) {
        m_line = new Rule(Color::warning, warningLineOpacity, this);
        m_files = makeFileList();
        // The line is added first, so it separates the header from the files.
        layout()->addWidget(m_line);
        layout()->addWidget(m_files);
    }
    // m_line and m_files are created together, so one test covers both.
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
        // Eliding in the middle keeps the start of a long path and its file name readable.
        auto* path
            = new LineLabel(change.path, Fonts::monospaced(11), Color::textPrimary, row, Qt::ElideMiddle);
        path->setObjectName(QStringLiteral("changePath"));
        auto* line = new QHBoxLayout(row);
        setPadding(line, horizontalPadding, fileRowVerticalPadding);
        line->setSpacing(unsyncedSpacing);
        line->addWidget(new ChangeMark(change.kind, row));
        // The path takes the rest of the width next to the fixed mark.
        line->addWidget(path, 1);
        column->addWidget(row);
    }
    // A list that has reached the limit may have been cut, so the line also appears when there are
    // exactly that many changes; with one fewer it does not.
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

QString UnsyncedWorkCard::headline(const GitStatus& status)
{
    // Handled before the visit, whose branches cover only known states.
    if (status.isUnknown())
        return QStringLiteral("Git could not read this repository's state. Nothing was pre-selected.");
    return std::visit(
        [](const auto& state) -> QString {
            using State = std::decay_t<decltype(state)>;
            // The lambda is compiled once for each alternative, and only this one is known here to
            // hold a changedCount, so the branches must be if constexpr: a plain if would have to
            // compile for every state. A count of 1 gives "1 uncommitted change", 3 gives "3
            // uncommitted changes". A state without a branch gets an empty headline.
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
    // Every status other than Dirty gets the request to push, which matches the label chosen in
    // makeHeader.
    if (status.is<GitStatus::Dirty>())
        return QStringLiteral("This repository has uncommitted changes. Review them, group them into logical "
                              "commits with clear messages, and push them to the remote. Ask me before doing "
                              "anything destructive.");
    return QStringLiteral("This repository has commits that are not on the remote yet. Check the branch and "
                          "its upstream, then push them. Ask me before doing anything destructive.");
}

// A plain card with a faint wash of the warning colour over it.
void UnsyncedWorkCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The card is painted first at full opacity; the wash then goes on top of it.
    CardBackground::paint(painter, rect(), Color::surface);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to all that is drawn from here on, so it must follow the card or the surface would
    // turn faint too.
    painter.setOpacity(warningTintOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(Color::warning));
    // The same corner radius as the card's keeps the wash from showing past its rounded corners.
    painter.drawRoundedRect(QRectF(rect()), CardBackground::cornerRadius, CardBackground::cornerRadius);
}

} // namespace mossgate
