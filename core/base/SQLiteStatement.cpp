/*
 * Carries one sqlite3_stmt from binding through stepping to reading: the column readers are meant
 * for the time after step() has given a row and before the next step. Errors come back as false or
 * Step::failed, with the code left on the connection.
 */
#include "base/SQLiteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace vellumtide {

SQLiteStatement::~SQLiteStatement()
{
    sqlite3_finalize(m_statement);
}

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
{
}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept
{
    // The statement held until now passes to `other`, whose destructor finalises it.
    std::swap(m_statement, other.m_statement);
    return *this;
}

bool SQLiteStatement::bindText(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(m_statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

bool SQLiteStatement::bindInt64(int index, qint64 value)
{
    return sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

SQLiteStatement::Step SQLiteStatement::step()
{
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return Step::row;
    case SQLITE_DONE:
        return Step::done;
    default:
        return Step::failed;
    }
}

std::optional<QString> SQLiteStatement::columnText(int index) const
{
    if (sqlite3_column_type(m_statement, index) == SQLITE_NULL) return std::nullopt;
    // Text is fetched before its byte count, because the fetch may convert the value and change
    // its length.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
}

qint64 SQLiteStatement::columnInt64(int index) const
{
    return sqlite3_column_int64(m_statement, index);
}

} // namespace vellumtide
