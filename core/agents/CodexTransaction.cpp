#include "agents/CodexTransaction.h"

#include "agents/AgentHistoryIndex.h"
#include "agents/AgentRelinker.h"
#include "base/PathContainment.h"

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

// Every row of `target` whose folder is `from` or inside it, compared in composed form: Codex may have
// stored a path in another Unicode form than the one given, and SQL would compare the bytes. `visit`
// returns whether to go on. False when the rows could not be read to the end.
template <typename Visit>
bool visitAffected(SQLiteDatabase& database, const Target& target, const QString& from, const Visit& visit)
{
    auto select
        = database.prepare(QStringLiteral("SELECT rowid, %1 FROM %2").arg(column(target), table(target)));
    if (!select) return false;
    SQLiteStatement::Step step = SQLiteStatement::Step::done;
    while ((step = select->step()) == SQLiteStatement::Step::row) {
        const QString value = select->columnText(1).value_or(QString());
        if (AgentRelinker::isAffected(value, from) && !visit(select->columnInt64(0), value)) return true;
    }
    return step == SQLiteStatement::Step::done;
}

// Sets each row from one of its values to the other while it still holds the first; counts per table.
RelinkReport setRows(SQLiteDatabase& database, const QList<CodexRow>& rows, bool forward)
{
    RelinkReport report;
    for (const CodexRow& row : rows) {
        const Target* target = targetOf(row.table);
        if (!target) continue; // only the relinked tables are ever ours to touch
        auto update = database.prepare(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE rowid = ?2 AND %2 = ?3")
                                           .arg(table(*target), column(*target)));
        const QString& value = forward ? row.after : row.before;
        const QString& expected = forward ? row.before : row.after;
        if (update && update->bindText(1, value) && update->bindInt64(2, row.rowid)
            && update->bindText(3, expected) && update->step() == SQLiteStatement::Step::done) {
            report.*target->count += database.changes();
            continue;
        }
        const QString warning
            = QStringLiteral("Codex history: updating ") + row.table + QStringLiteral(" failed.");
        if (!report.warnings.contains(warning)) report.warnings.append(warning);
    }
    return report;
}

// True at the first row of `target` that a relink from `from` would change, and when the rows could not
// be read to the end.
bool holdsAffectedRow(SQLiteDatabase& database, const Target& target, const QString& from)
{
    bool found = false;
    const bool readToTheEnd = visitAffected(database, target, from, [&found](qint64, const QString&) {
        found = true;
        return false;
    });
    return found || !readToTheEnd;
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
    for (const Target& target : presentTargets(*m_database))
        visitAffected(*m_database, target, from, [&](qint64 rowid, const QString& value) {
            rows.append({ table(target), rowid, value, AgentRelinker::movedPath(value, from, to) });
            return true;
        });
    return rows;
}

RelinkReport CodexTransaction::update(const QString& from, const QString& to)
{
    RelinkReport report;
    if (m_state == State::unopened) report.warnings.append(openWarning);
    if (m_state != State::open) return report;
    return setRows(*m_database, rowsToChange(from, to), true);
}

RelinkReport CodexTransaction::restore(const QList<CodexRow>& rows)
{
    RelinkReport report;
    if (m_state == State::unopened) report.warnings.append(openWarning);
    if (m_state != State::open) return report;
    return setRows(*m_database, rows, false);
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

RelinkReport CodexTransaction::preview(const QString& codexHome, const QStringList& froms)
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
    QStringList roots;
    for (const QString& from : froms)
        roots.append(from.normalized(QString::NormalizationForm_C));
    for (const Target& target : presentTargets(*database)) {
        auto select
            = database->prepare(QStringLiteral("SELECT %1 FROM %2").arg(column(target), table(target)));
        while (select && select->step() == SQLiteStatement::Step::row) {
            const QString value
                = select->columnText(0).value_or(QString()).normalized(QString::NormalizationForm_C);
            for (const QString& root : std::as_const(roots))
                if (PathContainment::isOrLiesIn(value, root)) report.*target.count += 1;
        }
    }
    return report;
}

bool CodexTransaction::mayHoldRowsOf(const QString& codexHome, const QString& from, int busyTimeoutMs)
{
    const auto path = AgentHistoryIndex::codexDatabase(codexHome);
    if (!path) return false;
    auto database = SQLiteDatabase::openReadOnly(*path);
    if (!database) return true;
    database->setBusyTimeout(busyTimeoutMs);
    // The schema is read first: a database that can't even be read would otherwise look like one without
    // the relinked tables.
    auto schema = database->prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!schema || schema->step() != SQLiteStatement::Step::row) return true;
    for (const Target& target : presentTargets(*database))
        if (holdsAffectedRow(*database, target, from)) return true;
    return false;
}

} // namespace vellumtide
