#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

struct sqlite3;

namespace vellumtide::test {

// A database file made and changed through SQLite's own C API, independent of the code under test.
// The connection stays open for the object's life: keep one alive to hold a lock or a live
// write-ahead log while the code under test reads. Any SQL failure fails the running test.
class SQLiteFixture {
public:
    explicit SQLiteFixture(const QString& path); // created, with its folder, when missing
    ~SQLiteFixture();
    SQLiteFixture(const SQLiteFixture&) = delete;
    SQLiteFixture& operator=(const SQLiteFixture&) = delete;

    // Runs one statement with positional parameters: strings bind as text, integers as integers, a null
    // QVariant as NULL. Returns false (and fails the test) when it does not run to completion.
    bool exec(const QString& sql, const QVariantList& parameters = {});
    // Every row of a query, its columns joined by '|' (NULL as "NULL"), so that rows compare by content.
    QStringList rows(const QString& sql);

private:
    sqlite3* m_handle = nullptr;
};

// The "threads" table of the Codex state database, with or without its two optional columns.
struct CodexSchema {
    bool hasName = true;
    bool hasSource = true;
};

struct CodexThread {
    QVariant id;
    QVariant cwd;
    QVariant title;
    qint64 updatedAt = 0;
    int archived = 0;
    QVariant name; // ignored without the column
    QVariant source = QStringLiteral("cli"); // ignored without the column
};

void createCodexThreads(SQLiteFixture& database, CodexSchema schema);
void insertCodexThread(SQLiteFixture& database, CodexSchema schema, const CodexThread& thread);

} // namespace vellumtide::test
