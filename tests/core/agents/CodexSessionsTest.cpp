/*
 * Checks how Codex threads are read from the SQLite state file in a Codex folder and turned into
 * sessions. Fixtures write real databases into a temporary home, and the reader then picks a file
 * by the number in its name, copes with differing columns and filters the rows. Other tests cover
 * damaged files, a write-ahead log still in use and a lock held by another connection. Title
 * selection is a separate function and is tested with plain strings.
 */
#include "agents/AgentHistoryIndex.h"
#include "support/AgentPrinters.h"
#include "support/SQLiteFixture.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <limits>

using namespace vellumtide;
using test::CodexSchema;
using test::CodexThread;

namespace {

QStringList sessionIds(const QList<AgentSession>& sessions)
{
    QStringList list;
    for (const AgentSession& s : sessions)
        list.append(s.id);
    return list;
}

class CodexHomeTest : public testing::Test {
protected:
    QString database(const QString& name) const { return home.filePath(".codex/" + name); }
    QList<AgentSession> sessions() const { return AgentHistoryIndex::codexSessions(home.filePath(".codex")); }

    test::TempHome home;
    // Its initializer creates the folder the databases go into, so it must follow home.
    QString codex = home.makeDir(".codex");
};

} // namespace

struct SchemaCase {
    const char* name;
    CodexSchema schema;
    QStringList sessionIds;
    std::optional<QString> namedTitle;
};

class CodexSchemaTest : public CodexHomeTest, public testing::WithParamInterface<SchemaCase> { };

// The inner block closes the writing connection before anything is read. Of the seven rows, the
// archived one and those with a null id, a null cwd or an empty cwd must never appear.
TEST_P(CodexSchemaTest, ReadsLiveThreadsOfEveryTableVariant)
{
    const CodexSchema schema = GetParam().schema;
    {
        test::SQLiteFixture db(database("state_5.sqlite"));
        test::createCodexThreads(db, schema);
        test::insertCodexThread(
            db, schema, { "cli", "/h/app", "Fix the build", 1772445600, 0, "  Build fix  ", "cli" });
        // The zero update time stands for none, and with neither a title nor a name the thread is
        // still listed, only untitled.
        test::insertCodexThread(db, schema, { "editor", "/h/app", QVariant(), 0, 0, QVariant(), "vscode" });
        test::insertCodexThread(db, schema, { "exec", "/h/app", "Run", 1, 0, QVariant(), "exec" });
        test::insertCodexThread(db, schema, { "archived", "/h/app", "Old", 1, 1, QVariant(), "cli" });
        test::insertCodexThread(db, schema, { QVariant(), "/h/app", "No id", 1, 0, QVariant(), "cli" });
        test::insertCodexThread(db, schema, { "nocwd", QVariant(), "No cwd", 1, 0, QVariant(), "cli" });
        test::insertCodexThread(db, schema, { "relative", "", "Empty cwd", 1, 0, QVariant(), "cli" });
    }
    const auto found = sessions();
    // Stops the test on a mismatch, since the lines below index into the list.
    ASSERT_EQ(sessionIds(found), GetParam().sessionIds);
    EXPECT_EQ(found[0],
        (AgentSession { AgentKind::codex, "cli", std::nullopt, GetParam().namedTitle, "/h/app",
            QDateTime::fromSecsSinceEpoch(1772445600, Qt::UTC) }));
    EXPECT_EQ(found[1].title, std::nullopt);
    EXPECT_EQ(found[1].updatedAt, std::nullopt);
}

// The two flags say whether the table has a name and a source column. With a source column the
// "exec" thread is left out; without one it can't be told apart and is listed. With a name column
// the trimmed "Build fix" is the title, otherwise the request text is used.
INSTANTIATE_TEST_SUITE_P(Table, CodexSchemaTest,
    testing::Values(
        SchemaCase { "name_and_source", { true, true }, { "cli", "editor" }, QString("Build fix") },
        SchemaCase { "name_only", { true, false }, { "cli", "editor", "exec" }, QString("Build fix") },
        SchemaCase { "source_only", { false, true }, { "cli", "editor" }, QString("Fix the build") },
        SchemaCase { "neither", { false, false }, { "cli", "editor", "exec" }, QString("Fix the build") }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST_F(CodexHomeTest, AnUpdateTimeTooFarOffForADateIsNone)
{
    {
        test::SQLiteFixture db(database("state_5.sqlite"));
        test::createCodexThreads(db, {});
        // The largest 64-bit count of seconds would overflow when turned into milliseconds, so the
        // date is dropped while the thread stays.
        test::insertCodexThread(
            db, {}, { "far", "/h/app", "Far", std::numeric_limits<qint64>::max(), 0, QVariant(), "cli" });
    }
    const auto found = sessions();
    ASSERT_EQ(sessionIds(found), QStringList { "far" });
    EXPECT_EQ(found[0].updatedAt, std::nullopt);
}

TEST_F(CodexHomeTest, TheLargestNumberedStateFileIsRead)
{
    for (const char* name : { "state_5.sqlite", "state_12.sqlite", "state_9.sqlite" }) {
        test::SQLiteFixture db(database(name));
        test::createCodexThreads(db, {});
        // Each thread's id is the name of its file, so the ids read back show which database was
        // opened. Numbers are compared by value: 12 wins, though as text "state_9" would sort
        // last.
        test::insertCodexThread(db, {}, { name, "/h/app", "t", 1, 0, QVariant(), "cli" });
    }
    // Each of these names must lose: no digits, letters, an extra suffix, a capital S, a log's
    // name, and a number too large for 64 bits. The "-wal" file also sits right beside the chosen
    // database, whose row must still be readable.
    for (const char* decoy : { "state_.sqlite", "state_x.sqlite", "state_99.sqlite.bak", "State_98.sqlite",
             "state_12.sqlite-wal", "state_99999999999999999999.sqlite" })
        home.writeFile(".codex/" + QString::fromLatin1(decoy), "not a database");
    EXPECT_EQ(AgentHistoryIndex::codexDatabase(codex), database("state_12.sqlite"));
    EXPECT_EQ(sessionIds(sessions()), QStringList { "state_12.sqlite" });
}

TEST_F(CodexHomeTest, SignedNumbersCountAndOnlyDecoysGiveNoDatabase)
{
    // The number may carry a sign, so +2 beats -3. Nothing here creates a database, which shows
    // that the choice rests on the names alone.
    home.writeFile(".codex/state_-3.sqlite");
    home.writeFile(".codex/state_+2.sqlite");
    EXPECT_EQ(AgentHistoryIndex::codexDatabase(codex), database("state_+2.sqlite"));
    test::TempHome other;
    other.writeFile(".codex/state_.sqlite");
    other.writeFile(".codex/state_1.sqlite.bak");
    EXPECT_EQ(AgentHistoryIndex::codexDatabase(other.filePath(".codex")), std::nullopt);
    EXPECT_EQ(AgentHistoryIndex::codexDatabase(other.filePath("missing")), std::nullopt);
}

TEST_F(CodexHomeTest, ACorruptDatabaseOrOneWithoutTheRequiredColumnsGivesNothing)
{
    // The text opens like an SQLite header, but 0x7f bytes follow where its closing zero and the
    // page data belong.
    home.writeFile(".codex/state_1.sqlite", QByteArray("SQLite format 3") + QByteArray(4096, '\x7f'));
    EXPECT_TRUE(sessions().isEmpty());
    // Its higher number makes this the file that is read next. It is a valid database, but its
    // table has no columns for the title and the update time, so even its good row gives nothing.
    test::SQLiteFixture db(database("state_2.sqlite"));
    db.exec("CREATE TABLE threads (id TEXT, cwd TEXT, archived INTEGER)");
    db.exec("INSERT INTO threads VALUES ('a', '/h/app', 0)");
    EXPECT_TRUE(sessions().isEmpty());
}

TEST_F(CodexHomeTest, ALiveWriteAheadLogIsRead)
{
    test::SQLiteFixture writer(database("state_1.sqlite"));
    writer.exec("PRAGMA journal_mode=WAL");
    // Without automatic checkpoints, and with the writer still open, the table and its row stay in
    // the log. A reader that looked only at the main file would find no threads.
    writer.exec("PRAGMA wal_autocheckpoint=0");
    test::createCodexThreads(writer, {});
    test::insertCodexThread(writer, {}, { "in-log", "/h/app", "t", 1, 0, QVariant(), "cli" });
    ASSERT_TRUE(QFileInfo::exists(database("state_1.sqlite-wal")));
    EXPECT_EQ(sessionIds(sessions()), QStringList { "in-log" });
}

TEST_F(CodexHomeTest, ADatabaseLockedPastTheTimeoutIsReadWithoutItsLog)
{
    {
        test::SQLiteFixture db(database("state_1.sqlite"));
        db.exec("PRAGMA journal_mode=WAL");
        test::createCodexThreads(db, {});
        test::insertCodexThread(db, {}, { "in-file", "/h/app", "t", 1, 0, QVariant(), "cli" });
    } // the last connection folds the log into the file
    // Opened only after the block above has closed, so "in-file" is already in the main file. This
    // connection then keeps an exclusive lock with an open transaction, and the reader must give
    // up waiting and fall back to the main file, where "uncommitted" can't be seen.
    test::SQLiteFixture holder(database("state_1.sqlite"));
    holder.exec("PRAGMA locking_mode=EXCLUSIVE");
    holder.exec("PRAGMA wal_autocheckpoint=0");
    holder.exec("BEGIN EXCLUSIVE");
    test::insertCodexThread(holder, {}, { "uncommitted", "/h/app", "t", 1, 0, QVariant(), "cli" });
    ASSERT_TRUE(QFileInfo::exists(database("state_1.sqlite-wal")));
    EXPECT_EQ(sessionIds(sessions()), QStringList { "in-file" });
}

struct TitleCase {
    const char* name;
    std::optional<QString> threadName;
    std::optional<QString> title;
    std::optional<QString> expected;
};

class CodexTitleTest : public testing::TestWithParam<TitleCase> { };

TEST_P(CodexTitleTest, NamesWinThenTheFirstPlainLineOfTheRequest)
{
    EXPECT_EQ(AgentHistoryIndex::codexTitle(GetParam().threadName, GetParam().title), GetParam().expected);
}

// A name that is blank after trimming counts as missing. From the title, text up to the request
// marker is skipped, then blank lines and # headings, and the first line left is trimmed. U+0085,
// U+2028, U+2029 and a lone carriage return end a line as well. The limit is 90 visible
// characters: 91 become 89 plus an ellipsis, and an "e" with a combining accent counts as one
// although it takes two QChars.
INSTANTIATE_TEST_SUITE_P(Table, CodexTitleTest,
    testing::Values(
        TitleCase { "trimmed_name", QString(" \n Deploy \t"), QString("ignored"), QString("Deploy") },
        TitleCase { "blank_name_falls_back", QString("   "), QString("Fix it"), QString("Fix it") },
        TitleCase { "no_name_no_title", std::nullopt, std::nullopt, std::nullopt },
        TitleCase { "after_the_request_marker", std::nullopt,
            QString("Context line\n## My request:   \n# Heading\n   Do the thing  \nmore"),
            QString("Do the thing") },
        TitleCase { "without_marker", std::nullopt, QString("\n\n# Title\n\tFirst plain\u2028second"),
            QString("First plain") },
        TitleCase {
            "unicode_line_breaks", std::nullopt, QString::fromUtf8("#a\u0085#b\u2029 c \rd"), QString("c") },
        TitleCase { "only_headings", std::nullopt, QString("# one\n## two"), std::nullopt },
        TitleCase { "exactly_90", std::nullopt, QString(90, 'a'), QString(90, 'a') },
        TitleCase { "91_shortened_to_90", std::nullopt, QString(91, 'a'), QString(89, 'a') + QChar(0x2026) },
        TitleCase { "accents_count_as_one", std::nullopt, QString("e\u0301").repeated(91),
            QString("e\u0301").repeated(89) + QChar(0x2026) },
        TitleCase {
            "no_break_space_is_trimmed", std::nullopt, QString::fromUtf8("\u00a0 Hi\u00a0"), QString("Hi") }),
    [](const auto& info) { return test::caseName(info.param.name); });
