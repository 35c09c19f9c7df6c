#include "agents/AgentHistoryIndex.h"

#include "agents/RecordedPath.h"
#include "base/SQLiteDatabase.h"
#include "base/TrimmedText.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace vellumtide {

namespace {

// Only ever these fixed names reach a statement; the optional columns are tested with the name bound.
constexpr char kThreads[] = "threads";
constexpr char kSource[] = "source";
constexpr char kName[] = "name";

constexpr qsizetype kLongestTitle = 90;
constexpr qsizetype kShortenedTitle = 89;

std::optional<qint64> stateNumber(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("\\Astate_([+-]?[0-9]+)\\.sqlite\\z"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 number = match.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return number;
}

QString threadsQuery(bool hasName, bool hasSource)
{
    QString sql = QStringLiteral("SELECT id, cwd, title, updated_at, ");
    sql += hasName ? QStringLiteral("name") : QStringLiteral("NULL");
    sql += QStringLiteral(" FROM threads WHERE archived = 0");
    if (hasSource) sql += QStringLiteral(" AND source IN ('cli', 'vscode')");
    return sql;
}

QStringList nonEmptyLines(QStringView text)
{
    static const QRegularExpression lineBreak(
        QStringLiteral("\\r\\n|[\\n\\x{0B}\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    return text.toString().split(lineBreak, Qt::SkipEmptyParts);
}

// The first 89 user-perceived characters of a text of 91 or more, or nothing for a shorter text.
std::optional<QString> shortened(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (qsizetype count = 1; count <= kLongestTitle + 1; ++count) {
        const qsizetype boundary = graphemes.toNextBoundary();
        if (boundary == -1) return std::nullopt; // the text has fewer than `count` characters
        if (count == kShortenedTitle) cut = boundary;
    }
    return text.left(cut);
}

QDateTime unixDate(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

std::optional<AgentSession> threadSession(const SQLiteStatement& row)
{
    const auto id = row.columnText(0);
    const auto cwd = row.columnText(1);
    if (!id || !cwd || !recordedFolder(*cwd)) return std::nullopt;
    // A time too far off for a date (SQLite gives the largest integer for any huge number) counts as none.
    const QDateTime updatedAt = unixDate(row.columnInt64(3));
    return AgentSession { AgentKind::codex, *id, std::nullopt,
        AgentHistoryIndex::codexTitle(row.columnText(4), row.columnText(2)), *cwd,
        updatedAt.isValid() && updatedAt.toSecsSinceEpoch() >= 1 ? std::optional(updatedAt) : std::nullopt };
}

} // namespace

std::optional<QString> AgentHistoryIndex::codexDatabase(const QString& codexHome)
{
    const QDir home(codexHome);
    if (!home.exists()) return std::nullopt;
    std::optional<std::pair<qint64, QString>> best;
    // Sorted, so that of equal numbers ("+5", "05") the same file wins on every file system.
    for (const QString& name : home.entryList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name)) {
        const auto number = stateNumber(name);
        if (number && (!best || *number > best->first)) best = std::pair { *number, name };
    }
    if (!best) return std::nullopt;
    return codexHome + QLatin1Char('/') + best->second;
}

QList<AgentSession> AgentHistoryIndex::codexSessions(const QString& codexHome)
{
    const auto path = codexDatabase(codexHome);
    if (!path) return {};
    const auto database = SQLiteDatabase::openReadOnly(*path);
    if (!database) return {};
    const QString threads = QLatin1String(kThreads);
    const bool hasSource = database->hasColumn(QLatin1String(kSource), threads);
    const bool hasName = database->hasColumn(QLatin1String(kName), threads);
    auto rows = database->prepare(threadsQuery(hasName, hasSource));
    if (!rows) return {};
    QList<AgentSession> sessions;
    // A row that fails to read (a damaged page, a lock held too long) ends the list with what came before.
    while (rows->step() == SQLiteStatement::Step::row)
        if (auto session = threadSession(*rows)) sessions.append(std::move(*session));
    return sessions;
}

std::optional<QString> AgentHistoryIndex::codexTitle(
    const std::optional<QString>& name, const std::optional<QString>& title)
{
    if (name && !name->trimmed().isEmpty()) return name->trimmed();
    if (!title) return std::nullopt;
    static const QLatin1String marker("## My request:");
    const qsizetype request = title->indexOf(marker);
    const QStringView kept
        = request < 0 ? QStringView(*title) : QStringView(*title).sliced(request + marker.size());
    for (const QString& line : nonEmptyLines(kept)) {
        const QString trimmed = trimmedOfSpacesAndTabs(line);
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        if (auto cut = shortened(trimmed)) return *cut + QChar(0x2026);
        return trimmed;
    }
    return std::nullopt;
}

} // namespace vellumtide
