// Rows of Codex's state database ("threads" in state_N.sqlite), any value in any column. The input is
// the row's id, cwd, title, updated_at, name and source, separated by NUL bytes.
#include "agents/AgentHistoryIndex.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFolder.h"
#include "support/FuzzInput.h"

#include <sqlite3.h>

using namespace vellumtide;
using namespace mossgate::fuzz;

namespace {

sqlite3* database()
{
    static sqlite3* const handle = [] {
        sqlite3* opened = nullptr;
        const QByteArray path
            = FuzzFolder::shared().filePath(QStringLiteral("codex/state_5.sqlite")).toUtf8();
        FuzzFolder::shared().folder(QStringLiteral("codex"));
        require(sqlite3_open(path.constData(), &opened) == SQLITE_OK, "the database opens");
        // Each input rewrites the row; waiting for the disk would only slow the run down.
        require(sqlite3_exec(opened, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr) == SQLITE_OK,
            "the database skips syncing");
        require(sqlite3_exec(opened,
                    "CREATE TABLE threads (id, cwd, title, updated_at, name, source, archived INTEGER)",
                    nullptr, nullptr, nullptr)
                == SQLITE_OK,
            "the table is made");
        return opened;
    }();
    return handle;
}

// A number where the text is one, so that both kinds of value reach the reader's columns.
void bind(sqlite3_stmt* statement, int index, const QByteArray& value)
{
    bool isInteger = false;
    const qlonglong integer = value.toLongLong(&isInteger);
    bool isReal = false;
    const double real = value.toDouble(&isReal);
    if (isInteger)
        sqlite3_bind_int64(statement, index, integer);
    else if (isReal)
        sqlite3_bind_double(statement, index, real);
    else if (value == "NULL")
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_text(statement, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

void replaceRow(const QList<QByteArray>& values)
{
    require(sqlite3_exec(database(), "DELETE FROM threads", nullptr, nullptr, nullptr) == SQLITE_OK,
        "the last row goes");
    sqlite3_stmt* insert = nullptr;
    require(sqlite3_prepare_v2(database(),
                "INSERT INTO threads (id, cwd, title, updated_at, name, source, archived) "
                "VALUES (?, ?, ?, ?, ?, ?, 0)",
                -1, &insert, nullptr)
            == SQLITE_OK,
        "the insert prepares");
    for (int i = 0; i < values.size(); ++i)
        bind(insert, i + 1, values[i]);
    require(sqlite3_step(insert) == SQLITE_DONE, "the row is stored");
    sqlite3_finalize(insert);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    replaceRow(partsOf(bytesOf(data, size), 6));
    const QList<AgentSession> sessions
        = AgentHistoryIndex::codexSessions(FuzzFolder::shared().filePath(QStringLiteral("codex")));
    require(sessions.size() <= 1, "one row is at most one session");
    for (const AgentSession& session : sessions) {
        require(session.agent == AgentKind::codex, "a Codex session");
        require(session.cwd.startsWith(QChar(u'/')), "a folder is absolute");
        require(!session.title || !session.title->isEmpty(), "a title is never empty");
        require(!session.updatedAt || session.updatedAt->isValid(), "an update date is a date");
    }
    return 0;
}
