/*
 * Turns requests to resume or start an agent session into a link for the agent's desktop
 * application or a command line run in a terminal. resume and newSession choose the route by
 * agent, and where a link is tried and can't be used, runInTerminal takes over. An empty result
 * means there is nothing for the user to run, which covers a launch as well as a request that was
 * ignored. Session ids enter a command only after isSafeSessionID and Shell::quote.
 */
#include "agents/AgentLauncher.h"

#include "agents/LauncherScript.h"
#include "agents/TerminalChoice.h"
#include "platform/SystemWorkspaceOpener.h"
#include "platform/WorkspaceOpener.h"

#include "base/Shell.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace mossgate {

using vellumtide::AgentKind;
using vellumtide::AgentSession;
using vellumtide::AgentWorkspace;
namespace ApplicationLookup = vellumtide::ApplicationLookup;
namespace Shell = vellumtide::Shell;

namespace {

// The Claude application takes no longer folder paths in its new-session link.
constexpr int longestLinkedFolder = 200;

// Characters as the user sees them, so an accent written as two code points counts once.
int perceivedLength(const QString& text)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary returns -1 past the end, which stops the loop: "abc" has boundaries at 1, 2
    // and 3 and so counts 3.
    while (boundaries.toNextBoundary() > 0)
        ++count;
    return count;
}

QString withPrompt(const QString& tool, const std::optional<QString>& prompt)
{
    // An empty prompt is still quoted and appended; only a missing one leaves the bare tool name.
    return prompt ? tool + u' ' + Shell::quote(*prompt) : tool;
}

} // namespace

AgentLauncher::AgentLauncher(
    WorkspaceOpener& opener, ApplicationLookup::SearchRoots roots, QProcessEnvironment environment)
    : m_opener(opener)
    , m_roots(std::move(roots))
    , m_environment(std::move(environment))
{
}

AgentLauncher::AgentLauncher(WorkspaceOpener& opener)
    : m_opener(opener)
{
}

const AgentLauncher& AgentLauncher::system()
{
    // The launcher keeps a reference to the opener, so the opener is created first and, as a
    // static, destroyed last.
    static SystemWorkspaceOpener opener;
    static const AgentLauncher launcher(opener);
    return launcher;
}

ApplicationLookup::SearchRoots AgentLauncher::roots() const
{
    return m_roots ? *m_roots : ApplicationLookup::standardRoots();
}

QProcessEnvironment AgentLauncher::environment() const
{
    return m_environment ? *m_environment : QProcessEnvironment::systemEnvironment();
}

AgentLauncher::Unlaunched AgentLauncher::resume(
    const AgentSession& session, const QString& fallbackFolder) const
{
    const QString folder = existingDirectory(session.cwd).value_or(fallbackFolder);
    if (session.agent == AgentKind::claudeCode) return resumeClaude(session, folder);
    if (session.agent == AgentKind::codex) return resumeCodex(session, folder);
    // For other agents the empty result looks the same to the caller as a launch.
    return std::nullopt;
}

AgentLauncher::Unlaunched AgentLauncher::resumeClaude(
    const AgentSession& session, const QString& folder) const
{
    // The link carries desktopID, not the id that is checked below, and url percent-encodes it. A
    // session without one goes on to the terminal.
    if (session.desktopID && canOpenScheme(QStringLiteral("claude"))) {
        const std::optional<QUrl> link = url(
            QStringLiteral("claude://code/continue"), { { QStringLiteral("session"), *session.desktopID } });
        if (link) {
            m_opener.openURL(*link);
            return std::nullopt;
        }
    }
    if (!isSafeSessionID(session.id)) return std::nullopt;
    return runInTerminal(QStringLiteral("claude --resume ") + Shell::quote(session.id), folder);
}

AgentLauncher::Unlaunched AgentLauncher::resumeCodex(const AgentSession& session, const QString& folder) const
{
    // Checked ahead of both routes, since the link and the command are built from the same id.
    if (!isSafeSessionID(session.id)) return std::nullopt;
    if (canOpenScheme(QStringLiteral("codex"))) {
        const QUrl link(
            QStringLiteral("codex://threads/") + QString::fromLatin1(QUrl::toPercentEncoding(session.id)),
            QUrl::StrictMode);
        if (link.isValid()) {
            m_opener.openURL(link);
            return std::nullopt;
        }
    }
    return runInTerminal(QStringLiteral("codex resume ") + Shell::quote(session.id), folder);
}

AgentLauncher::Unlaunched AgentLauncher::newSession(
    AgentKind agent, const QString& folder, const std::optional<QString>& prompt) const
{
    if (agent == AgentKind::claudeCode) return newClaudeSession(folder, prompt);
    // Codex gets no link for a new session and starts in the terminal.
    if (agent == AgentKind::codex) return runInTerminal(withPrompt(QStringLiteral("codex"), prompt), folder);
    return std::nullopt;
}

AgentLauncher::Unlaunched AgentLauncher::newClaudeSession(
    const QString& folder, const std::optional<QString>& prompt) const
{
    // A folder of exactly 200 characters still fits the link; one of 201 goes to the terminal.
    if (perceivedLength(folder) <= longestLinkedFolder && canOpenScheme(QStringLiteral("claude"))) {
        QMap<QString, QString> items { { QStringLiteral("folder"), folder } };
        if (prompt) items.insert(QStringLiteral("prompt"), *prompt);
        if (const std::optional<QUrl> link = url(QStringLiteral("claude://code/new"), items)) {
            m_opener.openURL(*link);
            return std::nullopt;
        }
    }
    return runInTerminal(withPrompt(QStringLiteral("claude"), prompt), folder);
}

void AgentLauncher::open(const AgentWorkspace& workspace) const
{
    // The editor is looked up again at the click, so one removed since canOpen was asked is simply
    // not opened.
    if (const std::optional<QString> editor
        = ApplicationLookup::applicationPath(workspace.appBundleID, roots()))
        m_opener.open(workspace.folder, *editor);
}

bool AgentLauncher::canOpen(const AgentWorkspace& workspace) const
{
    return ApplicationLookup::applicationPath(workspace.appBundleID, roots()).has_value();
}

bool AgentLauncher::canOpenScheme(const QString& scheme) const
{
    // The scheme becomes part of a MIME type name below, so one that can't form a URL is turned
    // down first.
    if (!QUrl(scheme + QStringLiteral("://"), QUrl::StrictMode).isValid()) return false;
    return !ApplicationLookup::handlers(QStringLiteral("x-scheme-handler/") + scheme, environment())
                .isEmpty();
}

AgentLauncher::Unlaunched AgentLauncher::runInTerminal(const QString& command, const QString& folder) const
{
    // Built before anything can fail, because every failure below hands this line back.
    const QString byHand = QStringLiteral("cd ") + Shell::quote(folder) + QStringLiteral(" && ") + command;
    // One copy serves both the choice of terminal and the script's folder, so the two agree.
    const QProcessEnvironment environment = this->environment();
    // Looked for first: a script that no terminal would run is never written.
#ifdef Q_OS_MACOS
    const std::optional<QString> terminal
        = ApplicationLookup::applicationPath(QStringLiteral("com.apple.Terminal"), roots());
#else
    // The script has no path yet, so the command is built with an empty one, whose place is filled
    // in below.
    std::optional<QStringList> terminal = TerminalChoice::command(QString(), environment);
#endif
    if (!terminal) return byHand;
    const std::optional<QString> script = LauncherScript::write(LauncherScript::folder(environment),
        LauncherScript::text(LauncherScript::shell(), folder, command));
    if (!script) return byHand;
#ifdef Q_OS_MACOS
    m_opener.open(*script, *terminal);
#else
    // The script's path must be the last element: a command of term, -e and script starts term
    // with -e and the path.
    terminal->last() = *script;
    if (!QProcess::startDetached(terminal->constFirst(), terminal->mid(1))) {
        // The script deletes itself when it runs, so one that was never started has to be removed
        // here.
        QFile::remove(*script);
        return byHand;
    }
#endif
    return std::nullopt;
}

std::optional<QUrl> AgentLauncher::url(const QString& base, const QMap<QString, QString>& queryItems)
{
    QUrl link(base, QUrl::StrictMode);
    if (!link.isValid()) return std::nullopt;
    QStringList pairs;
    // Keys and values are encoded one by one, so '&' and '=' inside them become %26 and %3D and
    // can't be taken for separators. The folder /tmp/a becomes folder=%2Ftmp%2Fa.
    for (auto item = queryItems.cbegin(); item != queryItems.cend(); ++item)
        pairs.append(QString::fromLatin1(
            QUrl::toPercentEncoding(item.key()) + '=' + QUrl::toPercentEncoding(item.value())));
    link.setQuery(pairs.join(u'&'), QUrl::StrictMode);
    if (!link.isValid()) return std::nullopt;
    return link;
}

std::optional<QString> AgentLauncher::existingDirectory(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) return std::nullopt;
    return path;
}

bool AgentLauncher::isSafeSessionID(const QString& id)
{
    // \z matches only at the very end, where $ would also accept a trailing newline. Keeping '-'
    // out of the first place stops an id from being read as an option: a-1 passes, -a does not.
    static const QRegularExpression safe(QStringLiteral("\\A[A-Za-z0-9_][A-Za-z0-9_-]*\\z"));
    return safe.match(id).hasMatch();
}

} // namespace mossgate
