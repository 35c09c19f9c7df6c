#pragma once

#include "agents/RelinkReport.h"
#include "base/SQLiteDatabase.h"

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// One value of a folder column in Codex's state database that a relink changes.
struct CodexRow {
    QString table; // one of the relinked tables
    qint64 rowid = 0;
    QString before;
    QString after;

    bool operator==(const CodexRow&) const = default;
};

// A write transaction on Codex's state database (the file AgentHistoryIndex::codexDatabase chooses), held
// from construction: the write lock is taken before anything else of a relink is written, so that a busy
// Codex stops the relink before it changes anything. Rolled back unless committed.
class CodexTransaction {
public:
    enum class State {
        noDatabase, // Codex keeps no database: nothing to do, nothing to say
        unopened, // the file would not open for writing, or is not a database
        busy, // Codex held its lock past the busy timeout
        open,
    };

    // How long the lock is waited for, at the start and at the commit, unless the caller says otherwise.
    static constexpr int defaultBusyTimeoutMs = 5000;

    explicit CodexTransaction(const QString& codexHome, int busyTimeoutMs = defaultBusyTimeoutMs);
    // No transaction at all, for a relink with no Codex row to change: it does nothing and says nothing.
    CodexTransaction() = default;
    ~CodexTransaction();
    CodexTransaction(const CodexTransaction&) = delete;
    CodexTransaction& operator=(const CodexTransaction&) = delete;

    State state() const { return m_state; }

    // The rows whose folder is `from` or inside it, with the value each will get.
    QList<CodexRow> rowsToChange(const QString& from, const QString& to);
    // Moves those rows to `to`; the counts and warnings of the step that rewrites Codex's threads.
    RelinkReport update(const QString& from, const QString& to);
    // Gives each row its `before` back while it still holds its `after`; counts those restored.
    RelinkReport restore(const QList<CodexRow>& rows);
    // False when the commit failed; the transaction is then rolled back.
    bool commit();
    // Commits `changes`, what this transaction did; when the commit fails, nothing of it stays: the
    // counts go and the save warning follows its warnings.
    RelinkReport committed(const RelinkReport& changes);

    // The rows that update() would change for each of `froms`, added up, counted through one read-only
    // open and one reading of each table.
    static RelinkReport preview(const QString& codexHome, const QStringList& froms);
    // Whether a relink from `from` has a row to change, read without the write lock (which Codex's holding
    // it does not stop), so that a relink of a folder Codex never worked in never waits for Codex. True
    // also when it can't be told (the file would not open, or stayed locked past `busyTimeoutMs`): the
    // caller then takes the lock and finds out.
    static bool mayHoldRowsOf(const QString& codexHome, const QString& from, int busyTimeoutMs);

    static const QString openWarning;
    static const QString busyWarning;
    static const QString saveWarning;

private:
    std::optional<SQLiteDatabase> m_database;
    State m_state = State::noDatabase;
    bool m_finished = false;
};

} // namespace vellumtide
