#include "agents/CodexTransaction.h"

#include "agents/AgentHistoryIndex.h"

namespace vellumtide {

namespace {

// The only identifiers that ever reach a statement; paths are always bound.
struct Target {
    const char* table;
    const char* column;
    qint64 RelinkReport::*count;
};

constexpr Target kTargets[] = {
    { "threads", "cwd", &RelinkReport::codexThreads },
    { "project_roots", "path", &RelinkReport::codexProjectRoots },
};

QString condition(const Target& target)
{
    return QStringLiteral("(%1 = ?1 OR substr(%1, 1, length(?1) + 1) = ?1 || '/')")
        .arg(QLatin1String(target.column));
}

QString table(const Target& target)
{
    return QLatin1String(target.table);
}

QString column(const Target& target)
{
    return QLatin1String(target.column);
}

QList<Target> presentTargets(const SQLiteDatabase& database)
{
    QList<Target> targets;
    for (const Target& target : kTargets)
        if (database.hasColumn(column(target), table(target))) targets.append(target);
    return targets;
}

const Target* targetOf(const QString& name)
{
    for (const Target& target : kTargets)
        if (table(target) == name) return &target;
    return nullptr;
}

bool bindPaths(SQLiteStatement& statement, const QString& from, const QString& to)
{
    return statement.bindText(1, from) && statement.bindText(2, to);
}

} // namespace

const QString CodexTransaction::openWarning = QStringLiteral("Codex history: could not open its database.");
const QString CodexTransaction::busyWarning
    = QStringLiteral("Codex history: database is busy, try again when Codex is idle.");
const QString CodexTransaction::saveWarning = QStringLiteral("Codex history: could not save the change.");

CodexTransaction::CodexTransaction(const QString& codexHome, int busyTimeoutMs)
{
    const auto path = AgentHistoryIndex::codexDatabase(codexHome);
    if (!path) return;
    m_state = State::unopened;
    m_database = SQLiteDatabase::openReadWrite(*path);
    if (!m_database) return;
    m_database->setBusyTimeout(busyTimeoutMs);
    if (!m_database->execute(QStringLiteral("BEGIN IMMEDIATE"))) {
        // A file that is no database at all must not pass for a busy Codex: that would stop every relink.
        if (m_database->failedBusy()) m_state = State::busy;
        m_database.reset();
        return;
    }
    m_state = State::open;
}

CodexTransaction::~CodexTransaction()
{
    if (m_state == State::open && !m_finished) m_database->execute(QStringLiteral("ROLLBACK"));
}

QList<CodexRow> CodexTransaction::rowsToChange(const QString& from, const QString& to)
{
    if (m_state != State::open) return {};
    QList<CodexRow> rows;
    for (const Target& target : presentTargets(*m_database)) {
        auto select = m_database->prepare(
            QStringLiteral("SELECT rowid, %1, ?2 || substr(%1, length(?1) + 1) FROM %2 WHERE ")
                .arg(column(target), table(target))
            + condition(target));
        if (!select || !bindPaths(*select, from, to)) continue;
        while (select->step() == SQLiteStatement::Step::row)
            rows.append({ table(target), select->columnInt64(0), select->columnText(1).value_or(QString()),
                select->columnText(2).value_or(QString()) });
    }
    return rows;
}

RelinkReport CodexTransaction::update(const QString& from, const QString& to)
{
    RelinkReport report;
    if (m_state == State::unopened) report.warnings.append(openWarning);
    if (m_state != State::open) return report;
    for (const Target& target : presentTargets(*m_database)) {
        auto update
            = m_database->prepare(QStringLiteral("UPDATE %1 SET %2 = ?2 || substr(%2, length(?1) + 1) WHERE ")
                                      .arg(table(target), column(target))
                + condition(target));
        if (!update) continue;
        if (bindPaths(*update, from, to) && update->step() == SQLiteStatement::Step::done)
            report.*target.count = m_database->changes();
        else
            report.warnings.append(
                QStringLiteral("Codex history: updating ") + table(target) + QStringLiteral(" failed."));
    }
    return report;
}

RelinkReport CodexTransaction::restore(const QList<CodexRow>& rows)
{
    RelinkReport report;
    if (m_state == State::unopened) report.warnings.append(openWarning);
    if (m_state != State::open) return report;
    for (const CodexRow& row : rows) {
        const Target* target = targetOf(row.table);
        if (!target) continue; // a backup names only the relinked tables; anything else is not ours to touch
        auto update = m_database->prepare(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE rowid = ?2 AND %2 = ?3")
                                              .arg(table(*target), column(*target)));
        if (!update || !update->bindText(1, row.before) || !update->bindInt64(2, row.rowid)
            || !update->bindText(3, row.after) || update->step() != SQLiteStatement::Step::done)
            continue;
        report.*target->count += m_database->changes();
    }
    return report;
}

bool CodexTransaction::commit()
{
    if (m_state != State::open || m_finished) return true;
    m_finished = true;
    if (m_database->execute(QStringLiteral("COMMIT"))) return true;
    m_database->execute(QStringLiteral("ROLLBACK"));
    return false;
}

RelinkReport CodexTransaction::committed(const RelinkReport& changes)
{
    if (commit()) return changes;
    RelinkReport failed;
    failed.warnings = changes.warnings;
    failed.warnings.append(saveWarning);
    return failed;
}

RelinkReport CodexTransaction::preview(const QString& codexHome, const QString& from)
{
    RelinkReport report;
    const auto path = AgentHistoryIndex::codexDatabase(codexHome);
    if (!path) return report;
    auto database = SQLiteDatabase::openReadOnly(*path);
    if (!database) {
        report.warnings.append(openWarning);
        return report;
    }
    database->setBusyTimeout(defaultBusyTimeoutMs);
    for (const Target& target : presentTargets(*database)) {
        auto count = database->prepare(QStringLiteral("SELECT count(*) FROM ") + table(target)
            + QStringLiteral(" WHERE ") + condition(target));
        if (count && count->bindText(1, from) && count->step() == SQLiteStatement::Step::row)
            report.*target.count = count->columnInt64(0);
    }
    return report;
}

} // namespace vellumtide
