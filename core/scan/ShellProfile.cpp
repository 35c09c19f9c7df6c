/*
 * Reads a home folder's shell start-up files in one fixed order and draws two things from their
 * text, without running a shell. `references` searches the comment-free text with one pattern for
 * paths spelled from the home, and derives tool folders from them; the first file to mention a
 * path is the one recorded. `variables` splits the same text into lines, commands and words, picks
 * the assignments that last, and expands each with the variables known so far, so there the last
 * setting wins. A file that cannot be read or decoded is passed over by both.
 */
#include "scan/ShellProfile.h"

#include "base/NormalizedPath.h"
#include "base/TrimmedText.h"
#include "scan/look/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <utility>

#include <fcntl.h>

namespace vellumtide::ShellProfile {

namespace {

// Far more than any start-up file holds.
constexpr qint64 mostProfileBytes = 4 * 1024 * 1024;

const QStringList& profileNames()
{
    static const QStringList names { QStringLiteral(".zshenv"), QStringLiteral(".zprofile"),
        QStringLiteral(".zshrc"), QStringLiteral(".zlogin"), QStringLiteral(".profile"),
        QStringLiteral(".bash_profile"), QStringLiteral(".bashrc"), QStringLiteral(".bash_login") };
    return names;
}

QStringList homePrefixes(const QString& home, const QString& normalizedHome)
{
    QStringList prefixes { QStringLiteral("$HOME"), QStringLiteral("${HOME}"), QStringLiteral("~"), home,
        normalizedHome };
    // "/private" is 8 characters, so "/private/tmp/u" also yields "/tmp/u", with its leading slash
    // kept.
    if (normalizedHome.startsWith(QLatin1String("/private/"))) prefixes.append(normalizedHome.mid(8));
    prefixes.removeDuplicates();
    // The pattern takes the first alternative that fits, so a prefix that begins with another one
    // has to come before it.
    std::stable_sort(prefixes.begin(), prefixes.end(),
        [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return prefixes;
}

// Group 1: double-quoted, group 2: single-quoted, group 3: bare (backslash escapes kept).
QRegularExpression referencePattern(const QStringList& prefixes)
{
    QStringList escaped;
    // Escaping makes the '$', '{' and '}' of "${HOME}" plain characters instead of pattern syntax.
    for (const QString& prefix : prefixes)
        escaped.append(QRegularExpression::escape(prefix));
    const QString p = QStringLiteral("(?:") + escaped.join(QLatin1Char('|')) + QStringLiteral(")/");
    // A quoted path may hold spaces but ends at ':' or '$', and the closing quote is not required:
    // `"$HOME/go/bin:$PATH"` captures "go/bin".
    const QString doubleQuoted = QStringLiteral("\"") + p + QStringLiteral("([^\"`:$]+)");
    const QString singleQuoted = QStringLiteral("'") + p + QStringLiteral("([^'`:$]+)");
    const QString bare = p + QStringLiteral("((?:\\\\.|[^\\s'\"`:;$)}\\\\])+)");
    return QRegularExpression(
        QStringLiteral("(?:") + doubleQuoted + QLatin1Char('|') + singleQuoted + QStringLiteral(")|") + bare,
        QRegularExpression::UseUnicodePropertiesOption);
}

std::optional<QString> readUtf8(const QString& path)
{
    // Often a link into a dotfiles repository: what it leads to is read as a record is, so a pipe or a
    // device in its place never stops the look.
    const QString real = QFileInfo(path).canonicalFilePath();
    // Qt gives an empty canonical path for a missing file and for a link that leads nowhere.
    if (real.isEmpty()) return std::nullopt;
    const std::optional<QByteArray> bytes
        = RecordFile::read(AT_FDCWD, QFile::encodeName(real).constData(), mostProfileBytes);
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(*bytes);
    // One invalid sequence rejects the whole file, not only the line it stands in.
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QStringList pathPieces(const QString& matched)
{
    static const QRegularExpression escapedCharacter(QStringLiteral("\\\\(.)"));
    QString unescaped = matched;
    unescaped.replace(escapedCharacter, QStringLiteral("\\1"));
    QStringList pieces;
    for (const QString& piece : unescaped.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (QString trimmed = trimmedOfSpacesAndTabs(piece); !trimmed.isEmpty()) pieces.append(trimmed);
    }
    return pieces;
}

QString underHome(const QString& normalizedHome, const QStringList& pieces)
{
    return normalizedHome + QLatin1Char('/') + pieces.join(QLatin1Char('/'));
}

// The folder before a "bin" piece; else the folder of a mentioned file that exists.
std::optional<QString> toolFolder(const QString& normalizedHome, const QStringList& pieces)
{
    // "go/bin/gofmt" gives the home's "go". A "bin" directly in the home has index 0 and no folder
    // before it, so "bin/tool" falls through to the file check and gives "bin" if that file
    // exists.
    const qsizetype bin = pieces.indexOf(QStringLiteral("bin"));
    if (bin > 0) return underHome(normalizedHome, pieces.first(bin));
    // A single piece lies directly in the home, and its parent would be the home folder itself.
    if (pieces.size() < 2) return std::nullopt;
    const QFileInfo mentioned(underHome(normalizedHome, pieces));
    // Only this branch asks the disk; a folder before "bin" counts even when it does not exist.
    if (!mentioned.exists() || mentioned.isDir()) return std::nullopt;
    return underHome(normalizedHome, pieces.first(pieces.size() - 1));
}

QString capturedPath(const QRegularExpressionMatch& match)
{
    // The groups belong to alternatives of the pattern, so only one of them can have captured.
    for (int group = 1; group <= 3; ++group)
        if (match.hasCaptured(group)) return match.captured(group);
    return {};
}

// One line's commands, each as its words with their quotes kept; `;`, `&` and `|` outside quotes end a
// command.
QList<QStringList> commandsOfLine(const QString& line)
{
    // There is always a last command to append to, and it may stay empty, as for a blank line or
    // after a closing `;`. `lastingAssignments` accepts that.
    QList<QStringList> commands(1);
    QString word;
    QChar quote;
    bool escaped = false;
    const auto endWord = [&commands, &word] {
        if (!word.isEmpty()) commands.last().append(std::exchange(word, QString()));
    };
    for (const QChar c : line) {
        if (escaped) {
            word += c;
            escaped = false;
        } else if (!quote.isNull()) {
            word += c;
            // In double quotes a backslash shields the next character, so `"a\"b"` stays one word;
            // in single quotes it is plain text.
            if (c == quote)
                quote = QChar();
            else if (c == u'\\' && quote == u'"')
                escaped = true;
        } else if (c == u'\\') {
            word += c;
            escaped = true;
        } else if (c == u'"' || c == u'\'') {
            word += c;
            quote = c;
        } else if (c.isSpace()) {
            endWord();
        } else if (c == u';' || c == u'&' || c == u'|') {
            endWord();
            // The second '&' of "&&" finds the new command still empty and adds no other.
            if (!commands.last().isEmpty()) commands.append(QStringList());
        } else {
            word += c;
        }
    }
    endWord();
    return commands;
}

// A variable's name followed by a '$': "HOME" of "$HOME/x", "HOME" of "${HOME}/x"; how many characters
// the reference takes. Nothing for anything else ("$(", "$1", "${x:-y}").
std::optional<std::pair<QString, qsizetype>> referenceAt(QStringView text, qsizetype dollar)
{
    static const QRegularExpression braced(QStringLiteral("^\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*"));
    const QStringView rest = text.mid(dollar + 1);
    // The 1 added is the '$' itself: for "${HOME}" the match "{HOME}" has 6 characters, so 7 are
    // taken.
    if (const QRegularExpressionMatch match = braced.match(rest); match.hasMatch())
        return std::pair(match.captured(1), match.capturedLength() + 1);
    if (const QRegularExpressionMatch match = bare.match(rest); match.hasMatch())
        return std::pair(match.captured(), match.capturedLength() + 1);
    return std::nullopt;
}

// The value of one shell word with only `known` set; none where it asks anything else.
std::optional<QString> expandedWord(QStringView word, const QProcessEnvironment& known)
{
    QString value;
    QChar quote;
    for (qsizetype at = 0; at < word.size(); ++at) {
        const QChar c = word[at];
        // This comes first because nothing but the closing quote is special inside single quotes:
        // `'$A'` stays "$A".
        if (quote == u'\'') {
            if (c == u'\'')
                quote = QChar();
            else
                value += c;
        } else if (c == u'\\') {
            // The shielded character is taken as it is, so `\$` never starts a reference. A
            // backslash that ends the word adds nothing.
            if (++at < word.size()) value += word[at];
        } else if (c == u'\'' && quote.isNull()) {
            quote = c;
        } else if (c == u'"') {
            quote = quote.isNull() ? c : QChar();
        } else if (c == u'`') {
            return std::nullopt;
        } else if (c == u'$') {
            const auto reference = referenceAt(word, at);
            // One unknown name gives up the whole value, since a path with a gap in it would name
            // another folder.
            if (!reference || !known.contains(reference->first)) return std::nullopt;
            value += known.value(reference->first);
            // The loop adds the last step: "$HOME/go" takes 5 characters, so `at` goes from 0 to 4
            // and then to the '/'.
            at += reference->second - 1;
        } else if (c == u'~' && quote.isNull() && (at == 0 || word[at - 1] == u':')
            && (at + 1 == word.size() || word[at + 1] == u'/' || word[at + 1] == u':')) {
            // `~/a:~/b` expands twice, while the '~' of `~name/x` is kept as written. `variables`
            // sets HOME before it reads a file, so the value is there.
            value += known.value(QStringLiteral("HOME"));
        } else {
            value += c;
        }
    }
    // An open quote means that the value runs on past this line.
    if (!quote.isNull()) return std::nullopt;
    return value;
}

// The assignments a command makes for the rest of the session: every assignment of `export`, `declare -x`,
// `typeset -x` and `readonly`, or a command of nothing but assignments (one followed by a command sets the
// variable for that command only).
QStringList lastingAssignments(QStringList words)
{
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    static const QStringList openers { QStringLiteral("then"), QStringLiteral("do"), QStringLiteral("else"),
        QStringLiteral("{"), QStringLiteral("(") };
    // Splitting at `;` leaves such words in front: `if x; then export A=1` yields the command
    // `then export A=1`, which counts whether or not the branch would run.
    while (!words.isEmpty() && openers.contains(words.first()))
        words.removeFirst();
    if (words.isEmpty()) return {};
    static const QStringList setters { QStringLiteral("export"), QStringLiteral("declare"),
        QStringLiteral("typeset"), QStringLiteral("readonly") };
    const auto isAssignment = [](const QString& word) { return assignment.match(word).hasMatch(); };
    if (setters.contains(words.first())) {
        // The other words name variables to export, or are what a command's output split into.
        words.removeFirst();
        words.removeIf([&isAssignment](const QString& word) { return !isAssignment(word); });
        return words;
    }
    return std::all_of(words.cbegin(), words.cend(), isAssignment) ? words : QStringList();
}

} // namespace

ShellReferences references(const QString& home)
{
    const QString normalizedHome = normalizedPath(home);
    const QRegularExpression pattern = referencePattern(homePrefixes(home, normalizedHome));
    if (!pattern.isValid()) return ShellReferences::empty();

    ShellReferences result;
    QSet<QString> toolFolders;
    for (const QString& profile : profileNames()) {
        const std::optional<QString> text = readUtf8(normalizedHome + QLatin1Char('/') + profile);
        if (!text) continue;
        const QString stripped = stripComments(*text);
        for (const QRegularExpressionMatch& match : pattern.globalMatch(stripped)) {
            const QStringList pieces = pathPieces(capturedPath(match));
            // Only the first piece decides: "~/.cargo/bin" is left out, "~/tools/.x/bin" counts.
            if (pieces.isEmpty() || pieces.first().startsWith(QLatin1Char('.'))) continue;
            const QString path = underHome(normalizedHome, pieces);
            if (!result.paths.contains(path)) result.paths.insert(path, profile);
            if (const auto folder = toolFolder(normalizedHome, pieces)) toolFolders.insert(*folder);
        }
    }
    result.toolFolders = QStringList(toolFolders.cbegin(), toolFolders.cend());
    // A QSet has no fixed order, and both `==` and the hash of the result depend on the order of
    // this list.
    result.toolFolders.sort();
    return result;
}

QProcessEnvironment variables(const QString& home)
{
    const QString normalizedHome = normalizedPath(home);
    QProcessEnvironment known;
    known.insert(QStringLiteral("HOME"), normalizedHome);
    for (const QString& profile : profileNames()) {
        const std::optional<QString> text = readUtf8(normalizedHome + QLatin1Char('/') + profile);
        if (!text) continue;
        for (const QString& line : stripComments(*text).split(u'\n'))
            for (const QStringList& command : commandsOfLine(line))
                for (const QString& word : lastingAssignments(command)) {
                    const QString name = word.section(u'=', 0, 0);
                    // HOME stays the given home, or every later "~" and "$HOME" would expand to
                    // something else.
                    if (name == QLatin1String("HOME")) continue;
                    const std::optional<QString> value
                        = expandedWord(QStringView(word).mid(name.size() + 1), known);
                    // A value that cannot be told also removes the earlier one: after `A=~/x` and
                    // `A=$(pwd)`, a later `$A` must not yield the old folder.
                    if (value)
                        known.insert(name, *value);
                    else
                        known.remove(name);
                }
    }
    return known;
}

QString stripComments(const QString& text)
{
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // Starting as if after a line end lets a '#' at the very start open a comment, and gives
    // `front()` below a character to read.
    QStringView previous = u"\n";
    std::optional<QStringView> openQuote;
    bool inComment = false;
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1;
         start = end, end = graphemes.toNextBoundary()) {
        const QStringView c = QStringView(text).mid(start, end - start);
        const bool escaped = previous == u"\\";
        if (c == u"\n") {
            inComment = false;
            // Quotes do not reach past a line, so a stray apostrophe affects the rest of its own
            // line only.
            openQuote.reset();
            out += c;
        } else if (inComment) {
            // dropped up to the line end
        } else if (openQuote) {
            if (c == *openQuote && !escaped) openQuote.reset();
            out += c;
        } else if (c == u"#" && previous.front().isSpace()) {
            // `x "#1" a#b # note` loses only "# note": the first '#' is quoted and the second
            // follows a letter.
            inComment = true;
        } else {
            if ((c == u"\"" || c == u"'") && !escaped) openQuote = c;
            out += c;
        }
        previous = c;
    }
    return out;
}

} // namespace vellumtide::ShellProfile
