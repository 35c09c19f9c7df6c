/*
 * Screens a repository's git configuration files for settings that start a program, by matching
 * names against patterns and letting git itself do the parsing. One test picks configuration files
 * out by path, another judges a single key and value, and firstIn applies the second to each file
 * it is handed. It does not apply the path test itself, so the caller chooses the files. The first
 * finding or unreadable file ends the search.
 */
#include "archive/RepositoryCommands.h"

#include "base/CancellationError.h"
#include "git/GitClient.h"

#include <QFile>
#include <QRegularExpression>

namespace vellumtide::RepositoryCommands {

bool isConfiguration(const QByteArray& relativePath)
{
    // The leading (?:^|/) accepts a .git at any depth, and .+ spans slashes, so
    // "lib/.git/modules/a/b/config" matches while ".git/hooks/config" does not.
    static const QRegularExpression configuration(QStringLiteral(
        "(?:^|/)\\.git/(?:config|config\\.worktree|worktrees/[^/]+/config\\.worktree|modules/.+/config)$"));
    return configuration.match(QFile::decodeName(relativePath)).hasMatch();
}

bool runsCommand(const QString& key, const QString& value)
{
    // Keys without a subsection, then "section.*.name" for every subsection, and sections whose every
    // key is a command ("pager.<command>"); an alias or a submodule's update runs a shell command only
    // when its value begins with '!'.
    static const QRegularExpression command(QStringLiteral(
        "^(?:core\\.(?:fsmonitor|hookspath|sshcommand|editor|pager|askpass|gitproxy|alternaterefscommand)"
        "|diff\\.external|sequence\\.editor|gpg\\.program|gpg\\.ssh\\.defaultkeycommand|credential\\.helper"
        "|include\\.path|interactive\\.difffilter|web\\.browser"
        "|diff\\..+\\.(?:textconv|command)|merge\\..+\\.driver|filter\\..+\\.(?:clean|smudge|process)"
        "|credential\\..+\\.helper|gpg\\..+\\.program|includeif\\..+\\.path"
        "|remote\\..+\\.(?:uploadpack|receivepack)|(?:difftool|mergetool|browser|man)\\..+\\.(?:cmd|path)"
        "|pager\\..+)$"));
    static const QRegularExpression shellValued(QStringLiteral("^(?:alias\\..+|submodule\\..+\\.update)$"));
    // The value is ignored here: a listed key counts whatever it is set to. Matching is
    // case-sensitive and relies on git's lower-cased names.
    if (command.match(key).hasMatch()) return true;
    // For example, alias.st set to "status -s" passes, but "!make" is reported.
    return shellValued.match(key).hasMatch() && value.trimmed().startsWith(u'!');
}

std::optional<QString> firstIn(
    const QString& folder, const QList<QByteArray>& relativePaths, std::stop_token stop)
{
    for (const QByteArray& relativePath : relativePaths) {
        const QString shown = QFile::decodeName(relativePath);
        ProcessResult listed;
        try {
            // Read from outside any repository, so that git reads this one file and nothing it names.
            listed
                = GitClient::run({ QStringLiteral("config"), QStringLiteral("-z"), QStringLiteral("--file"),
                                     folder + u'/' + shown, QStringLiteral("--list") },
                    QStringLiteral("/"), std::nullopt, stop);
        } catch (const ProcessRunnerError& e) {
            // A stop can itself make the run fail, so it is told as a cancellation, not as an
            // unreadable file.
            if (stop.stop_requested()) throw CancellationError();
            return QStringLiteral("%1 could not be read: %2").arg(shown, e.message());
        }
        // Checked before the exit status and output, which a stopped git may leave meaningless.
        if (stop.stop_requested()) throw CancellationError();
        if (listed.exitCode != 0)
            return QStringLiteral("git cannot read %1 (%2)").arg(shown, listed.errorText().trimmed());
        for (const auto& [key, value] : GitClient::configEntries(listed.standardOutput))
            if (runsCommand(key, value))
                return QStringLiteral("%1 sets %2, which makes git run a program (%3)")
                    .arg(shown, key, value);
    }
    // Also the result for an empty list of paths.
    return std::nullopt;
}

} // namespace vellumtide::RepositoryCommands
