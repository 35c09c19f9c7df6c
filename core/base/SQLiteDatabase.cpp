/*
 * Opens SQLite files, owns the connection and prepares statements on it. The read-only ways in all
 * end in open(), which sets the busy timeout and then probes the schema; openReadWrite() leaves
 * the probe out. A failed open or prepare gives nothing and a failed execute() gives false;
 * failedBusy() reads the reason from the connection, so ask it before making another call there.
 */
#include "base/SQLiteDatabase.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <utility>

namespace vellumtide {

namespace {

constexpr int kBusyTimeoutMs = 2000;

int openFlags(SQLiteDatabase::Access access)
{
    switch (access) {
    case SQLiteDatabase::Access::readOnly:
        return SQLITE_OPEN_READONLY;
    case SQLiteDatabase::Access::readOnlyUri:
        return SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    case SQLiteDatabase::Access::readWrite:
        return SQLITE_OPEN_READWRITE;
    }
    // Reached only by a value outside the enum, which then gets flags that cannot write.
    return SQLITE_OPEN_READONLY;
}

// The path percent-encoded as a URI path requires, so that a '?', '#' or '%' in a folder name stays part
// of the path instead of starting the query.
QString immutableUri(const QString& path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("?mode=ro&immutable=1");
}

} // namespace

SQLiteDatabase::~SQLiteDatabase()
{
    // Takes the null handle of a moved-from object, and puts off the real close while statements
    // are still unfinalised.
    sqlite3_close_v2(m_handle);
}

SQLiteDatabase::SQLiteDatabase(SQLiteDatabase&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{
}

SQLiteDatabase& SQLiteDatabase::operator=(SQLiteDatabase&& other) noexcept
{
    std::swap(m_handle, other.m_handle);
    return *this;
}

std::optional<SQLiteDatabase> SQLiteDatabase::open(const QString& pathOrUri, Access access)
{
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(pathOrUri.toUtf8().constData(), &handle, openFlags(access), nullptr);
    SQLiteDatabase database(handle); // closes whatever handle the open gave, failed or not
    if (opened != SQLITE_OK) return std::nullopt;
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    // SQLite opens files lazily, so this first read is what exposes a file that is no database.
    // The timeout has to be set before it for a short lock to be waited out.
    auto probe = database.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!probe || probe->step() != SQLiteStatement::Step::row) return std::nullopt;
    return database;
}

std::optional<SQLiteDatabase> SQLiteDatabase::openImmutable(const QString& path)
{
    return open(immutableUri(path), Access::readOnlyUri);
}

std::optional<SQLiteDatabase> SQLiteDatabase::openReadOnly(const QString& path)
{
    // An immutable open ignores the log and could miss rows committed there, so it comes second
    // here.
    if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        if (auto database = open(path, Access::readOnly)) return database;
        return openImmutable(path);
    }
    if (auto database = openImmutable(path)) return database;
    return open(path, Access::readOnly);
}

std::optional<SQLiteDatabase> SQLiteDatabase::openReadWrite(const QString& path)
{
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &handle, openFlags(Access::readWrite), nullptr);
    SQLiteDatabase database(handle);
    if (opened != SQLITE_OK) return std::nullopt;
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    return database;
}

void SQLiteDatabase::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_handle, milliseconds);
}

bool SQLiteDatabase::execute(const QString& sql)
{
    // Stops at the first statement that fails; outside a transaction, the ones before it stay
    // done.
    return sqlite3_exec(m_handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SQLiteDatabase::failedBusy() const
{
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT (517) masks to 5, SQLITE_BUSY.
    const int code = sqlite3_errcode(m_handle) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

qint64 SQLiteDatabase::changes() const
{
    return sqlite3_changes64(m_handle);
}

bool SQLiteDatabase::hasColumn(const QString& column, const QString& table) const
{
    auto columns = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    if (!columns || !columns->bindText(1, table)) return false;
    while (columns->step() == SQLiteStatement::Step::row)
        if (columns->columnText(0) == column) return true;
    return false;
}

std::optional<SQLiteStatement> SQLiteDatabase::prepare(const QString& sql) const
{
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, utf8.constData(), static_cast<int>(utf8.size()), &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    return SQLiteStatement(statement);
}

} // namespace vellumtide
