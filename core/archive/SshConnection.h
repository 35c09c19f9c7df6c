#pragma once

#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide {

// The remote half of an SSH archive: one account on one server, reached with `ssh` in batch mode
// (never a password prompt) and with the user's host-key checking left as it is. ssh asks the server
// for a sign of life whenever it has heard nothing from it for a while, and gives up once the server
// has been silent for the connection's bound: a dropped link or a stopped server ends a command
// within that bound, however long the command may take, and is told as such (silenceMessage()).
class SshConnection {
public:
    // What a remote command gave: its standard output, or a message for the user; in both cases the
    // exit status and the standard error as they came (255 is ssh's own failure).
    struct Answer {
        std::optional<QString> output;
        QString failure;
        QByteArray bytes; // the standard output as it came
        int exitCode = 0;
        QString errorText; // trimmed
    };
    // The three counts a copy is compared by: regular files, their bytes, entries directly inside.
    struct Counts {
        qint64 files = 0;
        qint64 bytes = 0;
        qint64 entries = 0;
        bool operator==(const Counts&) const = default;
    };
    struct CountsAnswer {
        std::optional<Counts> counts;
        QString failure;
    };

    // Why `user` or `host` must not reach ssh (a leading '-' would make either an option, an '@' in
    // the user would name another account, control characters break the command line); nothing when
    // both are usable.
    static std::optional<QString> refusal(const QString& user, const QString& host);

    // Whether `text` holds a character that would end or break a command line.
    static bool hasControlCharacter(const QString& text);

    // How long a server may stay silent, by default, before a command is given up, in seconds.
    static constexpr int defaultSilence = 30;

    SshConnection(QString user, QString host, int silence = defaultSilence);

    // user@host, as the messages name the account.
    QString login() const { return m_user + u'@' + m_host; }
    const QString& user() const { return m_user; }
    const QString& host() const { return m_host; }
    int silence() const { return m_silence; }

    // The options and operands that make ssh reach this account and run `command` there.
    QStringList arguments(const QString& command) const;

    // Runs `command` on the server (by default within 900 s), with `input` on its standard input. A
    // refused key and other ssh failures come back as the user's text. A stop request ends ssh; its
    // answer is then a failure.
    static constexpr double commandTimeout = 900;
    Answer run(const QString& command, std::stop_token stop = {}, double timeout = commandTimeout,
        const QByteArray& input = {}) const;

    // The remote command that prints the counts of `quotedFolder` (already quoted for the remote
    // shell), one number a line.
    static QString countsCommand(const QString& quotedFolder);

    // Counts what lies in the remote folder `quotedFolder` (already quoted for the remote shell).
    CountsAnswer counts(const QString& quotedFolder, std::stop_token stop = {}) const;

    // Reads the first three decimal numbers of a counting answer; nothing when there are fewer.
    static std::optional<Counts> parseCounts(const QString& output);

    // The exit status of ssh when it failed itself, rather than passing on the remote command's.
    static constexpr int sshFailed = 255;

    // The user's text for a command that ended with `exitCode` and wrote `errorText` after nothing came
    // from it for `quietSeconds`: that the server did not answer where it went silent or was never
    // reached (unreached()), that the key is not set up only where ssh itself failed and a probe that
    // runs nothing is refused as well.
    QString failureMessage(int exitCode, const QString& errorText, double quietSeconds = 0) const;

    // Whether a command that ended with `exitCode` and wrote `errorText`, after nothing had come from it
    // for `quietSeconds`, was given up because the server stopped answering: ssh itself failed once it
    // had reached it (see unreached()), saying the server did not respond, or after the checks it asks
    // could all have gone unanswered.
    bool wentSilent(int exitCode, double quietSeconds, const QString& errorText) const;
    // That the server did not answer within the bound, in words for the user.
    QString silenceMessage() const;
    // Why ssh, which ended with `exitCode` and wrote `errorText`, never reached the server, so that
    // nothing ran there: it found no address for its name or no way to it, it was refused, or the
    // connection or its first exchange timed out. In words for the user that name the server as it was
    // given; nothing when ssh said none of these.
    std::optional<QString> unreached(int exitCode, const QString& errorText) const;

private:
    // Whether ssh refuses this account's key: a probe that runs `true` fails in ssh itself, which says
    // the server denied it.
    bool keyRefused() const;
    // Seconds of silence after which ssh asks the server for a sign of life.
    int aliveInterval() const;
    // Seconds ssh waits for the connection and for the server's first word.
    int connectTimeout() const;

    QString m_user;
    QString m_host;
    int m_silence;
};

} // namespace vellumtide
