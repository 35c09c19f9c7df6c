/*
 * Creates small SQLite files with a fixture and reopens them through SQLiteDatabase, checking that
 * unusual paths and table names are taken literally and that unusable files yield an empty
 * optional. Column lookups serve as proof that the intended file was opened.
 */
#include "base/SQLiteDatabase.h"
#include "support/SQLiteFixture.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

class SQLiteDatabaseTest : public testing::TestWithParam<const char*> { };

TEST_P(SQLiteDatabaseTest, ImmutableOpenReadsAFolderNameThatLooksLikeURISyntax)
{
    test::TempHome home;
    const QString path = home.makeDir(QString::fromUtf8(GetParam())) + "/state_1.sqlite";
    {
        // The fixture's scope ends before the file is opened as immutable, because SQLite then
        // assumes that nobody changes it.
        test::SQLiteFixture db(path);
        db.exec("CREATE TABLE threads (id TEXT)");
    }
    const auto database = SQLiteDatabase::openImmutable(path);
    ASSERT_TRUE(database.has_value());
    EXPECT_TRUE(database->hasColumn("id", "threads"));
    EXPECT_TRUE(SQLiteDatabase::openReadOnly(path).has_value());
}

// In a SQLite URI "?" starts the parameters, "#" a fragment and "%20" stands for a space, so an
// unescaped path would lead to another file. The index keeps the test names distinct.
INSTANTIATE_TEST_SUITE_P(Table, SQLiteDatabaseTest,
    testing::Values("My Projects", "a?mode=rw", "b#frag", "c%20d", "caf\u00e9"),
    [](const auto& info) { return test::caseName(info.param) + "_" + std::to_string(info.index); });

TEST(SQLiteDatabaseColumnTest, TheTableNameIsBoundNotPastedIntoTheStatement)
{
    test::TempHome home;
    const QString path = home.filePath("db.sqlite");
    test::SQLiteFixture fixture(path);
    fixture.exec("CREATE TABLE threads (id TEXT, \"na me\" TEXT)");
    // Pasted into a statement, this name would close the call and drop the other table; the last
    // check below shows that "threads" is still there.
    fixture.exec("CREATE TABLE \"odd'); DROP TABLE threads; --\" (x TEXT)");
    const auto database = SQLiteDatabase::open(path, SQLiteDatabase::Access::readOnly);
    ASSERT_TRUE(database.has_value());
    EXPECT_TRUE(database->hasColumn("na me", "threads"));
    // The lookup is case-sensitive, although SQL column names are not.
    EXPECT_FALSE(database->hasColumn("ID", "threads"));
    EXPECT_FALSE(database->hasColumn("id", "missing"));
    EXPECT_TRUE(database->hasColumn("x", "odd'); DROP TABLE threads; --"));
    EXPECT_TRUE(database->hasColumn("id", "threads"));
}

TEST(SQLiteDatabaseOpenTest, AFileThatIsNoDatabaseFailsAtOpeningAndNothingIsCreated)
{
    test::TempHome home;
    const QString text = home.writeFile("notes.sqlite", "plain text, not a database");
    // SQLite does not read a file's header until it is first used, so failing this early requires
    // a read during opening.
    EXPECT_FALSE(SQLiteDatabase::openReadOnly(text).has_value());
    EXPECT_FALSE(SQLiteDatabase::openReadOnly(home.filePath("missing.sqlite")).has_value());
    EXPECT_FALSE(QFileInfo::exists(home.filePath("missing.sqlite")));
}
