#include "scan/ShellProfile.h"

#include "base/NormalizedPath.h"
#include "base/TrimmedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace vellumtide::ShellProfile {

namespace {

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
    if (normalizedHome.startsWith(QLatin1String("/private/"))) prefixes.append(normalizedHome.mid(8));
    prefixes.removeDuplicates();
    std::stable_sort(prefixes.begin(), prefixes.end(),
        [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return prefixes;
}

// Group 1: double-quoted, group 2: single-quoted, group 3: bare (backslash escapes kept).
QRegularExpression referencePattern(const QStringList& prefixes)
{
    QStringList escaped;
    for (const QString& prefix : prefixes)
        escaped.append(QRegularExpression::escape(prefix));
    const QString p = QStringLiteral("(?:") + escaped.join(QLatin1Char('|')) + QStringLiteral(")/");
    const QString doubleQuoted = QStringLiteral("\"") + p + QStringLiteral("([^\"`:$]+)");
    const QString singleQuoted = QStringLiteral("'") + p + QStringLiteral("([^'`:$]+)");
    const QString bare = p + QStringLiteral("((?:\\\\.|[^\\s'\"`:;$)}\\\\])+)");
    return QRegularExpression(
        QStringLiteral("(?:") + doubleQuoted + QLatin1Char('|') + singleQuoted + QStringLiteral(")|") + bare,
        QRegularExpression::UseUnicodePropertiesOption);
}

std::optional<QString> readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(file.readAll());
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
    const qsizetype bin = pieces.indexOf(QStringLiteral("bin"));
    if (bin > 0) return underHome(normalizedHome, pieces.first(bin));
    if (pieces.size() < 2) return std::nullopt;
    const QFileInfo mentioned(underHome(normalizedHome, pieces));
    if (!mentioned.exists() || mentioned.isDir()) return std::nullopt;
    return underHome(normalizedHome, pieces.first(pieces.size() - 1));
}

QString capturedPath(const QRegularExpressionMatch& match)
{
    for (int group = 1; group <= 3; ++group)
        if (match.hasCaptured(group)) return match.captured(group);
    return {};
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
            if (pieces.isEmpty() || pieces.first().startsWith(QLatin1Char('.'))) continue;
            const QString path = underHome(normalizedHome, pieces);
            if (!result.paths.contains(path)) result.paths.insert(path, profile);
            if (const auto folder = toolFolder(normalizedHome, pieces)) toolFolders.insert(*folder);
        }
    }
    result.toolFolders = QStringList(toolFolders.cbegin(), toolFolders.cend());
    result.toolFolders.sort();
    return result;
}

QString stripComments(const QString& text)
{
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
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
            openQuote.reset();
            out += c;
        } else if (inComment) {
            // dropped up to the line end
        } else if (openQuote) {
            if (c == *openQuote && !escaped) openQuote.reset();
            out += c;
        } else if (c == u"#" && previous.front().isSpace()) {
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
