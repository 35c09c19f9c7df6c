/*
 * Turns a user name and host into one line of text saying whether ssh can log in there with a key.
 * run() drives the steps: refusal() can end the test before a process starts, then arguments()
 * builds the command, the process runner executes it and status() words the outcome, shortening
 * long errors with firstCharacters(). Nothing is stored between calls, so tests for different
 * servers can run side by side.
 */
#include "settings/ConnectionTest.h"

#include "archive/SshConnection.h"
#include "base/PlatformWords.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace mossgate::ConnectionTest {

namespace {

QString tr(const char* text)
{
    // A namespace has no tr() of its own, so the context is named here; translations are looked up
    // under exactly this name.
    return QCoreApplication::translate("ConnectionTest", text);
}

// QChar::isSpace also matches tabs and Unicode spaces such as the no-break space, so a pasted one
// is caught too.
bool hasBlank(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

std::optional<QString> refusal(const QString& user, const QString& host)
{
    // The archive's own check first, so that a test never runs what an archive would refuse.
    if (const std::optional<QString> refused = vellumtide::SshConnection::refusal(user, host)) {
        // Keeps what follows the first ": ", so "Host: is empty" shows as "is empty"; a message
        // without that separator gives an empty section and is shown whole.
        const QString reason = refused->section(QStringLiteral(": "), 1);
        return tr("Failed: ") + (reason.isEmpty() ? *refused : reason);
    }
    if (hasBlank(user) || user.contains(u':'))
        return tr("Failed: an SSH user name must not hold spaces or \":\"");
    if (hasBlank(host)) return tr("Failed: an SSH host must not hold spaces");
    return std::nullopt;
}

QStringList arguments(const QString& target)
{
    // BatchMode makes ssh fail instead of prompting for a password that nobody could type. The
    // command must follow the target, because ssh takes what comes after the host as the remote
    // command.
    return { QStringLiteral("-o"), QStringLiteral("BatchMode=yes"), QStringLiteral("-o"),
        QStringLiteral("ConnectTimeout=5"), target, QStringLiteral("echo OK") };
}

QString status(const QString& target, const std::optional<vellumtide::ProcessResult>& result)
{
    if (result && result->exitCode == 0) return tr("Connected");
    // A missing result becomes "no response", which matches neither pattern below and so ends as
    // "Failed: no response".
    const QString error = result ? result->errorText().trimmed() : tr("no response");
    if (error.contains(QLatin1String("permission denied"), Qt::CaseInsensitive))
        return tr("Key auth missing. Run once in %1: ssh-copy-id %2")
            .arg(vellumtide::PlatformWords::terminal(), target);
    // Only macOS turns a refused local-network permission into this error; elsewhere it is a real route
    // failure, reported like any other.
    if (vellumtide::PlatformWords::thisPlatform == vellumtide::PlatformWords::Platform::macOS
        && error.contains(QLatin1String("no route to host"), Qt::CaseInsensitive))
        return tr(
            "Blocked by %1 Local Network privacy. Allow Mossgate Dadov under System Settings > Privacy & "
            "Security > Local Network.")
            .arg(vellumtide::PlatformWords::operatingSystem());
    return tr("Failed: ") + firstCharacters(error, shownErrorLength);
}

QString firstCharacters(const QString& text, int count)
{
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = boundaries.toNextBoundary();
        // Past the last boundary the finder returns -1, and `end` keeps its value: "abc" with a
        // count of 90 stops at 3 and comes back whole. A count of zero or less gives an empty
        // text.
        if (next < 0) break;
        end = next;
    }
    return text.left(end);
}

QString run(const QString& user, const QString& host, double timeout, std::stop_token stop)
{
    if (const std::optional<QString> refused = refusal(user, host)) return *refused;
    const QString target = user + u'@' + host;
    try {
        return status(target,
            vellumtide::ProcessRunner::run(vellumtide::ToolPaths::path(vellumtide::ToolPaths::Tool::ssh),
                arguments(target), std::nullopt, {}, timeout, stop));
    } catch (const vellumtide::ProcessRunnerError&) {
        // Only the runner's own errors become a status; an exception of another type leaves run().
        return status(target, std::nullopt);
    }
}

} // namespace mossgate::ConnectionTest
