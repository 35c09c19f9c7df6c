/*
 * Runs SQL for tests over one SQLite connection, opened by the constructor and closed by the
 * destructor. exec() and rows() each prepare, step and finalize a statement of their own, so none
 * outlives its call. The thread helpers build their SQL from a CodexSchema, and a table and its
 * inserts must be given the same one to agree on columns.
 */
#include "support/SQLiteFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vellumtide::test {

namespace {

// What is neither null nor a QString is bound through toLongLong(), so a value that can't be
// converted is stored as 0.
bool bind(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (value.isNull()) return sqlite3_bind_null(statement, index) == SQLITE_OK;
    if (value.typeId() == QMetaType::QString) {
        const QByteArray text = value.toString().toUtf8();
        // SQLITE_TRANSIENT has SQLite copy the bytes now; the array is gone by the time the
        // statement is stepped.
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
}

} // namespace

SQLiteFixture::SQLiteFixture(const QString& path)
{
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &m_handle,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    EXPECT_EQ(opened, SQLITE_OK) << path.toStdString();
}

SQLiteFixture::~SQLiteFixture()
{
    sqlite3_close_v2(m_handle);
}

bool SQLiteFixture::exec(const QString& sql, const QVariantList& parameters)
{
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is compiled, so a second one after a semicolon would
    // not run.
    bool ok = sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK;
    // SQLite counts parameters from 1, the list from 0. The first value that fails to bind ends
    // the loop, and the statement is then not run.
    for (int i = 0; ok && i < parameters.size(); ++i)
        ok = bind(statement, i + 1, parameters.at(i));
    if (ok) {
        // Rows a statement returns are stepped past and dropped; only SQLITE_DONE counts as
        // success.
        int step = SQLITE_ROW;
        while (step == SQLITE_ROW)
            step = sqlite3_step(statement);
        ok = step == SQLITE_DONE;
    }
    EXPECT_TRUE(ok) << sql.toStdString() << ": " << sqlite3_errmsg(m_handle);
    sqlite3_finalize(statement);
    return ok;
}

QStringList SQLiteFixture::rows(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK)
        << sql.toStdString() << ": " << sqlite3_errmsg(m_handle);
    QStringList rows;
    // The statement stays null when the SQL didn't compile, which leaves the result empty.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            columns.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
        }
        // A row of 1, NULL and 'a' becomes "1|NULL|a".
        rows.append(columns.join(QLatin1Char('|')));
    }
    sqlite3_finalize(statement);
    return rows;
}

void createCodexThreads(SQLiteFixture& database, CodexSchema schema)
{
    QString sql = QStringLiteral("CREATE TABLE threads (id TEXT, cwd TEXT, title TEXT, updated_at INTEGER, archived INTEGER");
    if (schema.hasName) sql += QStringLiteral(", name TEXT");
    if (schema.hasSource) sql += QStringLiteral(", source TEXT");
    database.exec(sql + QLatin1Char(')'));
}

void insertCodexThread(SQLiteFixture& database, CodexSchema schema, const CodexThread& thread)
{
    QString columns = QStringLiteral("id, cwd, title, updated_at, archived");
    // Values bind by position, so they must be added in the same order as the column names.
    QVariantList values { thread.id, thread.cwd, thread.title, thread.updatedAt, thread.archived };
    if (schema.hasName) {
        columns += QStringLiteral(", name");
        values.append(thread.name);
    }
    if (schema.hasSource) {
        columns += QStringLiteral(", source");
        values.append(thread.source);
    }
    // One '?' for each value: with both optional columns there are seven, so "?, " six times and a
    // last '?'.
    const QString placeholders = QStringLiteral("?, ").repeated(values.size() - 1) + QLatin1Char('?');
    database.exec(QStringLiteral("INSERT INTO threads (%1) VALUES (%2)").arg(columns, placeholders), values);
}

} // namespace vellumtide::test
