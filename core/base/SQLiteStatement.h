#pragma once

#include <QString>

#include <optional>

struct sqlite3_stmt;

namespace vellumtide {

// One prepared statement of a SQLiteDatabase, finalised when the object goes. Move-only; it must not
// outlive its database.
class SQLiteStatement {
public:
    enum class Step { row, done, failed };

    explicit SQLiteStatement(sqlite3_stmt* statement) : m_statement(statement) { }
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    // Binds a text parameter (1-based) as SQLite's own copy, so `text` may go right after.
    bool bindText(int index, const QString& text);
    bool bindInt64(int index, qint64 value);
    Step step();

    // Column values of the current row (0-based). A NULL text is nothing; invalid UTF-8 is repaired.
    std::optional<QString> columnText(int index) const;
    // A NULL reads as 0.
    qint64 columnInt64(int index) const;

private:
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace vellumtide
