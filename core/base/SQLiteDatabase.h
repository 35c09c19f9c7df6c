#pragma once

#include "base/SQLiteStatement.h"

#include <QString>

#include <optional>

struct sqlite3;

namespace vellumtide {

// An open SQLite database, closed when the object goes. Move-only. Every open has waited out a lock for
// up to two seconds and read the schema once, so a file that is not a database, is damaged or stays
// locked fails at opening, not later.
class SQLiteDatabase {
public:
    enum class Access {
        readOnly, // a plain path
        readOnlyUri, // a "file:" URI text
        readWrite, // a plain path to an existing file
    };

    ~SQLiteDatabase();
    SQLiteDatabase(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase& operator=(SQLiteDatabase&& other) noexcept;
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Opens `pathOrUri` without creating anything; nothing when it fails to open or to pass the probe.
    static std::optional<SQLiteDatabase> open(const QString& pathOrUri, Access access);
    // Read-only as an immutable file: no locks taken, no side files made or read.
    static std::optional<SQLiteDatabase> openImmutable(const QString& path);
    // With a write-ahead log beside the file, a plain read-only open that sees the log, falling back to the
    // immutable open when the database stays locked; without one the immutable open first.
    static std::optional<SQLiteDatabase> openReadOnly(const QString& path);

    // Opens an existing file for reading and writing: nothing is created, no URI is parsed and nothing is
    // read yet, so a database that another program holds locked still opens. The busy timeout is the
    // default two seconds until setBusyTimeout changes it.
    static std::optional<SQLiteDatabase> openReadWrite(const QString& path);

    // How long every statement, a transaction's start and its commit included, waits for another
    // connection's lock before it fails.
    void setBusyTimeout(int milliseconds);
    // Runs statements without results ("BEGIN IMMEDIATE", "COMMIT"); false when any fails.
    bool execute(const QString& sql);
    // Whether the last failure on this connection was another connection's lock outlasting the timeout.
    bool failedBusy() const;
    // The rows changed by the last finished INSERT, UPDATE or DELETE of this connection.
    qint64 changes() const;

    // Whether `table` has a column named exactly `column`; false when the table is missing or the query
    // fails. The table name is bound, never pasted into the statement.
    bool hasColumn(const QString& column, const QString& table) const;

    std::optional<SQLiteStatement> prepare(const QString& sql) const;

private:
    explicit SQLiteDatabase(sqlite3* handle) : m_handle(handle) { }

    sqlite3* m_handle = nullptr;
};

} // namespace vellumtide
