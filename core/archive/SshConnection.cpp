#include "archive/SshConnection.h"

#include "base/PlatformWords.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>

namespace vellumtide {

namespace {

constexpr double kProbeTimeout = 30;
constexpr int kConnectTimeout = 10;
// The checks for a sign of life that may go unanswered before ssh gives up on a server.
constexpr int kAliveChecks = 3;

bool isUsable(const QString& word)
{
    return !word.isEmpty() && !word.startsWith(u'-') && !SshConnection::hasControlCharacter(word);
}

} // namespace

bool SshConnection::hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return true;
    return false;
}

std::optional<QString> SshConnection::refusal(const QString& user, const QString& host)
{
    if (!isUsable(user) || user.contains(u'@'))
        return QStringLiteral("Refused: an SSH user name must not be empty, begin with \"-\", or hold \"@\" "
                              "or control characters");
    if (!isUsable(host))
        return QStringLiteral(
            "Refused: an SSH host must not be empty, begin with \"-\", or hold control characters");
    return std::nullopt;
}

SshConnection::SshConnection(QString user, QString host, int silence)
    : m_user(std::move(user))
    , m_host(std::move(host))
    , m_silence(std::max(silence, kAliveChecks + 1))
{
}

QStringList SshConnection::arguments(const QString& command) const
{
    // ssh gives up once a check more than the count has gone unanswered, one interval after the last:
    // at most the bound after the server was last heard from. The handshake has a bound of its own.
    // ssh says why it gave up at its default log level, which a user's settings may lower: set here,
    // so that a server that went silent is told from a copy cut short (see wentSilent).
    // Each option is one word, so that the command is always the ninth.
    return { QStringLiteral("-oBatchMode=yes"), QStringLiteral("-oConnectTimeout=%1").arg(connectTimeout()),
        QStringLiteral("-oServerAliveInterval=%1").arg(aliveInterval()),
        QStringLiteral("-oServerAliveCountMax=%1").arg(kAliveChecks), QStringLiteral("-oLogLevel=INFO"),
        QStringLiteral("-oUser=") + m_user, QStringLiteral("--"), m_host, command };
}

int SshConnection::aliveInterval() const
{
    return m_silence / (kAliveChecks + 1);
}

int SshConnection::connectTimeout() const
{
    return std::min(kConnectTimeout, m_silence);
}

SshConnection::Answer SshConnection::run(
    const QString& command, std::stop_token stop, double timeout, const QByteArray& input) const
{
    const auto started = std::chrono::steady_clock::now();
    try {
        const ProcessResult result = ProcessRunner::run(ToolPaths::path(ToolPaths::Tool::ssh),
            arguments(command), input.isEmpty() ? std::nullopt : std::optional(input), {}, timeout, stop);
        const QString errorText = result.errorText().trimmed();
        if (stop.stop_requested())
            return { std::nullopt, QStringLiteral("Cancelled"), {}, result.exitCode, errorText };
        if (result.exitCode == 0)
            return { result.outputText(), {}, result.standardOutput, result.exitCode, errorText };
        const std::chrono::duration<double> quiet = std::chrono::steady_clock::now() - started;
        return { std::nullopt, failureMessage(result.exitCode, errorText, quiet.count()),
            result.standardOutput, result.exitCode, errorText };
    } catch (const ProcessRunnerError& error) {
        return { std::nullopt, error.message(), {}, -1, {} };
    }
}

bool SshConnection::keyRefused() const
{
    // `true` writes nothing: whatever this probe's standard error holds is ssh's own.
    try {
        const ProcessResult probe = ProcessRunner::run(ToolPaths::path(ToolPaths::Tool::ssh),
            arguments(QStringLiteral("true")), std::nullopt, {}, kProbeTimeout);
        return probe.exitCode == sshFailed
            && probe.errorText().contains(QLatin1String("permission denied"), Qt::CaseInsensitive);
    } catch (const ProcessRunnerError&) {
        return false;
    }
}

bool SshConnection::wentSilent(int exitCode, double quietSeconds, const QString& errorText) const
{
    // "Timeout, server 127.0.0.1 not responding.": what tar last told of came after the server's last
    // word (bytes in flight still move, two megabytes of them), so its quiet alone may fall short.
    return exitCode == sshFailed && !unreached(exitCode, errorText)
        && (quietSeconds >= aliveInterval() * kAliveChecks
            || errorText.contains(QLatin1String("not responding"), Qt::CaseInsensitive));
}

QString SshConnection::silenceMessage() const
{
    return QStringLiteral("The server %1 did not answer within %2 seconds").arg(m_host).arg(m_silence);
}

std::optional<QString> SshConnection::unreached(int exitCode, const QString& errorText) const
{
    if (exitCode != sshFailed) return std::nullopt;
    // ssh's own words: "ssh: connect to host <host> port <port>: <the system's reason>", "Connection
    // timed out during banner exchange", "ssh: Could not resolve hostname <host>: <reason>".
    const auto said = [&errorText](const char* words) {
        return errorText.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    const QString server = QStringLiteral("The server %1 did not answer").arg(m_host);
    const bool connecting = said("ssh: connect to host");
    if (said("timed out during banner exchange") || (connecting && said("timed out")))
        return server + QStringLiteral(" within %1 seconds").arg(connectTimeout());
    if (connecting && said("connection refused"))
        return server
            + QStringLiteral(": it refused the connection, as a computer where no SSH server runs does");
    if (connecting && (said("no route to host") || said("network is unreachable")))
        return server
            + QStringLiteral(": this computer found no way to it; the network or the VPN may be off");
    if (said("ssh: could not resolve hostname"))
        return server
            + QStringLiteral(": its name could not be looked up; the network or the VPN may be off, or the "
                             "name mistyped");
    return std::nullopt;
}

QString SshConnection::failureMessage(int exitCode, const QString& errorText, double quietSeconds) const
{
#ifdef Q_OS_MACOS
    if (errorText.contains(QLatin1String("no route to host"), Qt::CaseInsensitive))
        return QStringLiteral("Blocked by %1 Local Network privacy. Allow Mossgate Dadov under System "
                              "Settings > Privacy & Security > Local Network.")
            .arg(PlatformWords::operatingSystem());
#endif
    if (wentSilent(exitCode, quietSeconds, errorText)) return silenceMessage();
    // Told before the key is asked about, which would wait for the server again.
    if (const std::optional<QString> words = unreached(exitCode, errorText)) return *words;
    // Any status but 255 is the remote command's, whatever it wrote; a 255 is the key's only where a
    // probe that runs nothing is refused too.
    if (exitCode == sshFailed && keyRefused())
        return QStringLiteral("SSH key authentication is not set up for %1. Run: ssh-copy-id %1")
            .arg(login());
    return QStringLiteral("ssh failed (exit %1): %2").arg(exitCode).arg(errorText);
}

QString SshConnection::countsCommand(const QString& quotedFolder)
{
    return QStringLiteral("cd ") + quotedFolder
        + QStringLiteral(" && find . -type f | wc -l"
                         " && (find . -type f -exec stat -c %s {} + 2>/dev/null"
                         " | awk '{s+=$1} END {printf \"%.0f\\n\", s}')"
                         " && find . -mindepth 1 -maxdepth 1 | wc -l");
}

SshConnection::CountsAnswer SshConnection::counts(const QString& quotedFolder, std::stop_token stop) const
{
    const Answer answer = run(countsCommand(quotedFolder), stop);
    if (!answer.output) return { std::nullopt, answer.failure };
    if (const std::optional<Counts> counts = parseCounts(*answer.output)) return { counts, {} };
    return { std::nullopt, QStringLiteral("unexpected answer from the server") };
}

std::optional<SshConnection::Counts> SshConnection::parseCounts(const QString& output)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    QList<qint64> numbers;
    for (const QString& line : output.split(lineBreaks, Qt::SkipEmptyParts)) {
        bool ok = false;
        const QString word = line.trimmed();
        if (word.isEmpty() || word.contains(u' ')) continue;
        const qint64 number = word.toLongLong(&ok, 10);
        if (ok) numbers.append(number);
        if (numbers.size() == 3) return Counts { numbers[0], numbers[1], numbers[2] };
    }
    return std::nullopt;
}

} // namespace vellumtide
