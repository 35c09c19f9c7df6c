#include "agents/AgentRelinker.h"
#include "agents/ClaudeFolderLedger.h"
#include "support/AgentPrinters.h"
#include "support/AgentRecords.h"
#include "support/FullDisk.h"
#include "support/HoldingProcess.h"
#include "support/RefusedFacility.h"
#include "support/RelinkHome.h"
#include "support/SQLiteFixture.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeDigest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vellumtide;
using testing::ElementsAre;

namespace {

const QString kThreads = QStringLiteral("SELECT id, cwd FROM threads ORDER BY id");
const QString kRoots = QStringLiteral("SELECT path FROM project_roots ORDER BY path");
const QString kBusy = QStringLiteral("Codex history: database is busy, try again when Codex is idle.");

RelinkReport warningsOnly(const QStringList& warnings)
{
    RelinkReport report;
    report.warnings = warnings;
    return report;
}

// A home in which the project /h/app has just been moved to /h/Code/app: it has history of its own and
// of its subfolder web, and a sibling project /h/app-beta whose names begin like the project's.
class RelinkHomeTest : public testing::Test {
protected:
    void SetUp() override
    {
        home.makeDir("Code/app/web");
        home.makeDir("app-beta");
        writeSession(app, "s1");
        writeSession(app + "/web", "s2");
        writeSession(home.filePath("app-beta"), "s3");
        writeDesktopRecords();
        claudeConfig = test::writeText(home, ".claude.json", claudeConfigText());
        codexConfig = test::writeText(home, ".codex/config.toml", codexConfigText());
        writeCodexRows();
    }

    QString projectsEntry(const QString& path) const
    {
        return ".claude/projects/" + AgentRelinker::claudeProjectKey(path);
    }

    void writeSession(const QString& cwd, const QString& id) const
    {
        test::writeLines(home.filePath(projectsEntry(cwd) + "/" + id + ".jsonl"),
            { test::summaryLine(), test::cwdLine(cwd) });
    }

    QString desktopRecord(const QString& name) const
    {
        return home.filePath(QString(test::desktopSessionsFolder) + "/acct/" + name);
    }

    void writeDesktopRecords()
    {
        recordA = test::writeText(home, QString(test::desktopSessionsFolder) + "/acct/local_a.json",
            R"({"sessionId":"local_a","cliSessionId":"s1","cwd":")" + app + R"(","worktree":{"gitRoot":")"
                + app + R"(/web","note":")" + app + R"("},"steps":[{"originCwd":")" + app
                + R"("}],"lastActivityAt":1772445600000})");
        QString escaped = app;
        escaped.replace("/", "\\/");
        test::writeText(home, QString(test::desktopSessionsFolder) + "/acct/local_b.json",
            R"({"sessionId":"local_b","cliSessionId":"s9","cwd":")" + escaped + R"("})");
        test::writeText(home, QString(test::desktopSessionsFolder) + "/acct/local_c.json",
            R"({"sessionId":"local_c","cliSessionId":"s3","cwd":")" + home.filePath("app-beta") + R"("})");
    }

    QString claudeConfigText() const
    {
        return "{\n  \"numStartups\": 12,\n  \"oauthAccount\": {\n    \"accessToken\": "
               "\"sk-ant-oat01-not-a-real-token\",\n"
               "    \"emailAddress\": \"ana@example.com\"\n  },\n  \"tipsHistory\": {\n    \"projects\": "
               "{}\n  },\n"
               "  \"projects\": {\n    \""
            + app
            + "\": {\n      \"allowedTools\": [],\n      \"hasTrustDialogAccepted\": true\n    },\n    \""
            + app + "/web\": {\n      \"lastCost\": 0.5\n    },\n    \"" + home.filePath("app-beta")
            + "\": {\n      \"allowedTools\": [\"Bash\"]\n    }\n  }\n}\n";
    }

    QString claudeConfigAfterRelink() const
    {
        QString text = claudeConfigText();
        const QString marker = "\n  \"projects\": {";
        text.insert(text.indexOf(marker) + marker.size(),
            "\"" + moved + R"(":{"allowedTools":[],"hasTrustDialogAccepted":true},")" + moved
                + R"(/web":{"lastCost":0.5},)");
        return text;
    }

    QString codexConfigText() const
    {
        return "model = \"o3\"\n\n[projects.\"" + app
            + "\"]\ntrust_level = \"trusted\"\n# kept with its table\n\n"
              "[projects.\""
            + home.filePath("app-beta")
            + "\"]\ntrust_level = \"trusted\"\n\n"
              "[mcp_servers.docs]\ncommand = \"docs-server\"\n\n[projects.\""
            + app + "/web\"]\ntrust_level = \"untrusted\"\n";
    }

    QString codexConfigAfterRelink() const
    {
        return codexConfigText() + "\n[projects.\"" + moved
            + "\"]\ntrust_level = \"trusted\"\n# kept with its table\n" + "\n[projects.\"" + moved
            + "/web\"]\ntrust_level = \"untrusted\"\n";
    }

    void writeCodexRows()
    {
        test::createCodexDatabase(database);
        test::SQLiteFixture db(database);
        const test::CodexSchema schema;
        test::insertCodexThread(db, schema, { "t1", app, "Fix", 1, 0, QVariant(), "cli" });
        test::insertCodexThread(db, schema, { "t2", app + "/web/api", "Web", 1, 0, QVariant(), "cli" });
        test::insertCodexThread(
            db, schema, { "t3", home.filePath("app-beta"), "Beta", 1, 0, QVariant(), "cli" });
        test::insertCodexThread(
            db, schema, { "t4", home.filePath("apple"), "Apple", 1, 0, QVariant(), "cli" });
        test::insertCodexThread(db, schema, { "t5", app, "Old", 1, 1, QVariant(), "cli" });
        db.exec("INSERT INTO project_roots (path) VALUES (?), (?)", { app, home.filePath("app-beta") });
    }

    QStringList rows(const QString& sql) const
    {
        test::SQLiteFixture db(database);
        return db.rows(sql);
    }

    // Every byte of the home but the files a relink rewrites and the application's own folder.
    QMap<QString, QByteArray> untouchedDigest() const
    {
        return test::treeDigest(home.path(),
            { home.supportFolder(), ".claude.json", ".codex/",
                QString(test::desktopSessionsFolder) + "/acct/local_a.json" });
    }

    RelinkReport expectedReport() const
    {
        RelinkReport report;
        report.claudeFolderMoves = { { key(app), key(moved), app, moved, std::nullopt },
            { key(app + "/web"), key(moved + "/web"), app + "/web", moved + "/web", std::nullopt } };
        report.claudeHistoryFolders = 2;
        report.claudeDesktopSessions = 1;
        report.claudeProjectSettings = 2;
        report.codexThreads = 2 + 1; // the archived thread moves too
        report.codexProjectRoots = 1;
        report.codexTrustEntries = 2;
        report.warnings = { "Claude desktop session local_b.json: in-place rewrite did not match the "
                            "expected result; left untouched" };
        return report;
    }

    static QString key(const QString& path) { return AgentRelinker::claudeProjectKey(path); }

    test::TempHome home;
    QString app = home.filePath("app");
    QString moved = home.filePath("Code/app");
    QString database = home.filePath(test::codexDatabase);
    QString recordA;
    QString claudeConfig;
    QString codexConfig;
    AgentRelinker relinker { AgentLocations(home.path()), test::noAgentRunning() };
};

} // namespace

TEST_F(RelinkHomeTest, RelinkRewritesEveryRecordOfTheProjectAndNothingElse)
{
    const auto before = untouchedDigest();
    const QByteArray recordBefore = test::readBytes(recordA);

    const RelinkReport report = relinker.relink(app + "/", moved);

    EXPECT_EQ(report, expectedReport());
    auto expected = test::renamed(before, projectsEntry(app), projectsEntry(moved));
    expected = test::renamed(expected, projectsEntry(app + "/web"), projectsEntry(moved + "/web"));
    EXPECT_EQ(untouchedDigest(), expected);
    QString record = QString::fromUtf8(recordBefore);
    record.replace("\"cwd\":\"" + app + "\"", "\"cwd\":\"" + moved + "\"");
    record.replace("\"gitRoot\":\"" + app + "/web\"", "\"gitRoot\":\"" + moved + "/web\"");
    record.replace("\"originCwd\":\"" + app + "\"", "\"originCwd\":\"" + moved + "\"");
    EXPECT_EQ(QString::fromUtf8(test::readBytes(recordA)), record); // "note" keeps the old path
    EXPECT_EQ(QString::fromUtf8(test::readBytes(claudeConfig)), claudeConfigAfterRelink());
    EXPECT_EQ(QString::fromUtf8(test::readBytes(codexConfig)), codexConfigAfterRelink());
    EXPECT_THAT(rows(kThreads),
        ElementsAre("t1|" + moved, "t2|" + moved + "/web/api", "t3|" + home.filePath("app-beta"),
            "t4|" + home.filePath("apple"), "t5|" + moved));
    EXPECT_THAT(rows(kRoots), ElementsAre(moved, home.filePath("app-beta")));
    const auto ledger = ClaudeFolderLedger { relinker.locations.claudeFolderLedger }.load();
    EXPECT_EQ(
        ledger, (ClaudeFolderLedger::Map { { key(moved), moved }, { key(moved + "/web"), moved + "/web" } }));
}

TEST_F(RelinkHomeTest, RewrittenFilesKeepTheirModeAndOwnerAndTheBackupIsPrivate)
{
    if (const std::string why = vellumtide::test::refusalOf(
            ::chown(QFile::encodeName(claudeConfig).constData(), 4321, 4322), "chown to another user");
        !why.empty())
        MOSSGATE_SKIP_WHEN_REFUSED(why);
    ASSERT_EQ(::chmod(QFile::encodeName(claudeConfig).constData(), 0600), 0);

    relinker.relink(app, moved);

    struct stat config { };
    ASSERT_EQ(::stat(QFile::encodeName(claudeConfig).constData(), &config), 0);
    EXPECT_EQ(config.st_mode & 07777, 0600u);
    EXPECT_EQ(config.st_uid, 4321u);
    EXPECT_EQ(config.st_gid, 4322u);
    const QString backups = home.filePath(home.supportFolder() + "/relink-backups");
    const QStringList folders = QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    const QDir backup(backups + "/" + folders.first());
    EXPECT_EQ(QFileInfo(backup.path()).permissions() & 0x7777,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ExeUser);
    QStringList copies;
    for (const QFileInfo& file : backup.entryInfoList(QDir::Files)) {
        EXPECT_EQ(file.permissions() & 0x7777,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        copies.append(QString::fromUtf8(test::readBytes(file.filePath())));
    }
    EXPECT_TRUE(
        copies.contains(claudeConfigText())); // the secrets are kept only there, readable by their owner
}

TEST_F(RelinkHomeTest, BackupsGoWhenTheirRelinkCanNoLongerBeUndoneAndNoneOutlivesThirtyDays)
{
    const QString backups = home.filePath(home.supportFolder() + "/relink-backups");
    const auto stamp = [](int daysAgo) {
        return QDateTime::currentDateTimeUtc().addDays(-daysAgo).toString("yyyyMMdd'T'HHmmsszzz");
    };
    const QString old = "0123456789abcdef-" + stamp(31) + "-0badf00d";
    const QString recent = "0123456789abcdef-" + stamp(29) + "-0badf00d";
    test::writeText(home, home.supportFolder() + "/relink-backups/" + old + "/file-1", "{}");
    test::writeText(home, home.supportFolder() + "/relink-backups/" + recent + "/file-1", "{}");
    const auto folders = [&] { return QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot); };

    const RelinkReport report = relinker.relink(app, moved);
    ASSERT_EQ(folders().size(), 2);
    EXPECT_FALSE(folders().contains(old));
    EXPECT_TRUE(folders().contains(recent));

    // A relink of the same paths cut short, before it recorded its report: a copy of the backup without it.
    const QString sealed = folders().filter(QRegularExpression("^(?!0123456789abcdef)")).first();
    const QString unsealed = sealed + "x";
    ASSERT_TRUE(QDir().mkpath(backups + "/" + unsealed));
    QJsonObject manifest
        = QJsonDocument::fromJson(test::readBytes(backups + "/" + sealed + "/manifest.json")).object();
    manifest.insert("report", QJsonValue());
    test::writeText(home, home.supportFolder() + "/relink-backups/" + unsealed + "/manifest.json",
        QString::fromUtf8(QJsonDocument(manifest).toJson()));

    relinker.forgetBackup(report, app, moved);
    EXPECT_EQ(folders(), QStringList { recent });
}

TEST_F(RelinkHomeTest, PreviewWritesNothingAndReportsWhatTheRelinkDoes)
{
    const auto everything = test::treeDigest(home.path());

    const RelinkReport preview = relinker.previewRelink(app, moved);

    EXPECT_EQ(test::treeDigest(home.path()), everything);
    RelinkReport expected = expectedReport();
    expected.claudeFolderMoves.clear();
    EXPECT_EQ(preview, expected);
    RelinkReport run = relinker.relink(app, moved);
    run.claudeFolderMoves.clear();
    EXPECT_EQ(run, preview);
}

TEST_F(RelinkHomeTest, UndoPutsBackExactlyWhatTheRelinkChanged)
{
    const auto before = untouchedDigest();
    const QByteArray recordBefore = test::readBytes(recordA);
    const QStringList threadsBefore = rows(kThreads);
    const QStringList rootsBefore = rows(kRoots);
    const RelinkReport report = relinker.relink(app, moved);
    // The agents go on working at the new place before the move is taken back.
    const QString later
        = test::writeText(home, QString(test::desktopSessionsFolder) + "/acct/local_later.json",
            R"({"sessionId":"local_later","cliSessionId":"s7","cwd":")" + moved + R"("})");
    const QByteArray laterBytes = test::readBytes(later);
    {
        test::SQLiteFixture db(database);
        test::insertCodexThread(db, {}, { "t9", moved, "Later", 1, 0, QVariant(), "cli" });
    }

    const auto journaled = RelinkReport::fromJson(report.toJson()); // as a journal keeps it
    ASSERT_TRUE(journaled);
    const RelinkReport undo = relinker.attemptUndoRelink(*journaled, app, moved).report;

    RelinkReport expected;
    expected.claudeHistoryFolders = 2;
    expected.claudeDesktopSessions = 1;
    expected.claudeProjectSettings = 2;
    expected.codexThreads = 3;
    expected.codexProjectRoots = 1;
    expected.codexTrustEntries = 2;
    EXPECT_EQ(undo, expected);
    auto after = untouchedDigest();
    after.remove(QString(test::desktopSessionsFolder) + "/acct/local_later.json");
    EXPECT_EQ(after, before);
    EXPECT_EQ(test::readBytes(recordA), recordBefore);
    EXPECT_EQ(test::readBytes(later), laterBytes);
    EXPECT_TRUE(QDir(home.filePath(home.supportFolder() + "/relink-backups"))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty()); // a clean undo needs its backup no longer
    EXPECT_EQ(rows(kThreads), threadsBefore + QStringList { "t9|" + moved });
    EXPECT_EQ(rows(kRoots), rootsBefore);
    // What the relink added for the new path goes: no trust stays for a path the project left.
    EXPECT_EQ(QString::fromUtf8(test::readBytes(claudeConfig)), claudeConfigText());
    EXPECT_EQ(QString::fromUtf8(test::readBytes(codexConfig)), codexConfigText());
}

TEST_F(RelinkHomeTest, AnUndoAfterTheAgentsRewroteTheirSettingsTakesOutOnlyWhatTheRelinkAdded)
{
    const RelinkReport report = relinker.relink(app, moved);
    ASSERT_EQ(QString::fromUtf8(test::readBytes(claudeConfig)), claudeConfigAfterRelink());
    // Claude counts a start, and the user trusts another folder in Codex, both after the move.
    QString claudeLater = claudeConfigAfterRelink();
    claudeLater.replace("\"numStartups\": 12", "\"numStartups\": 13");
    test::writeText(home, ".claude.json", claudeLater);
    const QString trustLater = "\n[projects.\"" + home.filePath("later") + "\"]\ntrust_level = \"trusted\"\n";
    test::writeText(home, ".codex/config.toml", codexConfigAfterRelink() + trustLater);

    const AgentRelinker::Attempt undo = relinker.attemptUndoRelink(report, app, moved);

    EXPECT_EQ(undo.heldBack, std::nullopt);
    EXPECT_EQ(undo.report.claudeProjectSettings, 2);
    EXPECT_EQ(undo.report.codexTrustEntries, 2);
    QString claudeExpected = claudeConfigText();
    claudeExpected.replace("\"numStartups\": 12", "\"numStartups\": 13");
    EXPECT_EQ(QString::fromUtf8(test::readBytes(claudeConfig)), claudeExpected);
    EXPECT_EQ(QString::fromUtf8(test::readBytes(codexConfig)), codexConfigText() + trustLater);
}

TEST(AgentRelinkerSettings, TakingOutEntriesKeepsEveryOtherByteOfTheFile)
{
    const QString head = "{\n  \"projects\": {";
    const QString a = "\n    \"/a\": {\n      \"x\": [1, {\"y\": \"}\"}]\n    }";
    const QString b = "\n    \"/b\": 2";
    const QString c = "\n    \"/c\": \"q\\\"\"";
    const QString tail = "\n  },\n  \"other\": {\"projects\": {}}\n}\n";
    const QString text = head + a + "," + b + "," + c + tail;
    const auto without = [&text](const QStringList& keys) {
        const auto outcome = AgentRelinker::withoutClaudeConfigProjects(text, keys);
        const auto* edited = std::get_if<QString>(&outcome);
        return edited ? *edited : QString("not edited");
    };
    EXPECT_EQ(without({ "/a" }), head + b + "," + c + tail);
    EXPECT_EQ(without({ "/b" }), head + a + "," + c + tail);
    EXPECT_EQ(without({ "/c" }), head + a + "," + b + tail);
    EXPECT_EQ(without({ "/a", "/b", "/c" }), head + tail);
    // As a relink inserts them: right after the brace, without spacing of their own.
    EXPECT_EQ(AgentRelinker::withoutClaudeConfigProjects(head + R"("/n":{"z":1},)" + a + tail, { "/n" }),
        AgentRelinker::EditOutcome(head + a + tail));
    EXPECT_EQ(AgentRelinker::withoutClaudeConfigProjects(text, { "/d" }),
        AgentRelinker::EditOutcome(AgentRelinker::NothingToChange {}));
}

TEST(AgentRelinkerSettings, TakingOutTrustTablesKeepsEveryOtherLineOfTheFile)
{
    const QString text = "model = \"o3\"\n\n[projects.\"/a\"]\ntrust_level = \"trusted\"\n\n"
                         "[mcp_servers.docs]\ncommand = \"docs\"\n\n[projects.\"/n\"]\ntrust_level = "
                         "\"trusted\"\n";
    EXPECT_EQ(AgentRelinker::withoutCodexProjects(text, { "/n" }),
        "model = \"o3\"\n\n[projects.\"/a\"]\ntrust_level = \"trusted\"\n\n[mcp_servers.docs]\ncommand = "
        "\"docs\"\n");
    EXPECT_EQ(AgentRelinker::withoutCodexProjects(text, { "/a" }),
        "model = \"o3\"\n\n[mcp_servers.docs]\ncommand = \"docs\"\n\n[projects.\"/n\"]\ntrust_level = "
        "\"trusted\"\n");
    // A table whose removal would change how the rest reads is left alone.
    EXPECT_EQ(AgentRelinker::withoutCodexProjects(
                  "[projects.\"/a\"]\nx = \"\"\"\n[not a table]\n\"\"\"\n", { "/a" }),
        std::nullopt);
}

TEST_F(RelinkHomeTest, WithoutItsBackupAnUndoRewritesEveryRecordOfTheNewPathBack)
{
    const QStringList threadsBefore = rows(kThreads);
    const RelinkReport report = relinker.relink(app, moved);
    QDir(home.filePath(home.supportFolder() + "/relink-backups")).removeRecursively();
    const QString later
        = test::writeText(home, QString(test::desktopSessionsFolder) + "/acct/local_later.json",
            R"({"sessionId":"local_later","cliSessionId":"s7","cwd":")" + moved + R"("})");

    const RelinkReport undo = relinker.attemptUndoRelink(report, app, moved).report;

    EXPECT_EQ(undo.claudeDesktopSessions, 2);
    EXPECT_EQ(undo.codexThreads, 3);
    EXPECT_EQ(rows(kThreads), threadsBefore);
    EXPECT_EQ(QString::fromUtf8(test::readBytes(later)),
        R"({"sessionId":"local_later","cliSessionId":"s7","cwd":")" + app + R"("})");
    // The entries the relink copied are known by still equalling the ones they were copied from.
    EXPECT_EQ(QString::fromUtf8(test::readBytes(claudeConfig)), claudeConfigText());
    EXPECT_EQ(QString::fromUtf8(test::readBytes(codexConfig)), codexConfigText());

    // An undo of a relink that rewrote no record has no record to take back.
    {
        test::SQLiteFixture db(database);
        test::insertCodexThread(db, {}, { "t9", moved, "Later", 1, 0, QVariant(), "cli" });
    }
    EXPECT_EQ(relinker.attemptUndoRelink(RelinkReport(), app, moved).report, RelinkReport());
    EXPECT_EQ(rows(kThreads), threadsBefore + QStringList { "t9|" + moved });
}

TEST_F(RelinkHomeTest, BusyCodexStopsTheRelinkBeforeAnythingChanges)
{
    const auto everything = test::treeDigest(home.path(), { ".codex/" });
    const QStringList threadsBefore = rows(kThreads);
    test::SQLiteFixture codex(database);
    codex.exec("BEGIN IMMEDIATE"); // held past the relinker's wait
    relinker.codexBusyTimeoutMs = 100;

    const RelinkReport report = relinker.relink(app, moved);

    EXPECT_EQ(report, warningsOnly({ kBusy }));
    EXPECT_EQ(test::treeDigest(home.path(), { ".codex/" }), everything);
    EXPECT_EQ(codex.rows(kThreads), threadsBefore);
    EXPECT_EQ(QString::fromUtf8(test::readBytes(codexConfig)), codexConfigText());
}

TEST_F(RelinkHomeTest, ARelinkAndItsUndoWithoutCodexRowsNeverWaitForABusyCodex)
{
    home.makeDir("Code/notes");
    writeSession(home.filePath("notes"), "s4");
    const QString notes = home.filePath("notes");
    const QString movedNotes = home.filePath("Code/notes");
    test::SQLiteFixture codex(database);
    codex.exec("BEGIN IMMEDIATE"); // held for the whole test: any wait for it would end busy
    relinker.codexBusyTimeoutMs = 100;

    const AgentRelinker::Attempt relinked = relinker.attemptRelink(notes, movedNotes);
    ASSERT_EQ(relinked.heldBack, std::nullopt);
    EXPECT_EQ(relinked.report.claudeHistoryFolders, 1);
    const AgentRelinker::Attempt undone = relinker.attemptUndoRelink(relinked.report, notes, movedNotes);

    EXPECT_EQ(undone.heldBack, std::nullopt);
    EXPECT_EQ(undone.report.claudeHistoryFolders, 1);
    EXPECT_TRUE(QFileInfo::exists(home.filePath(projectsEntry(notes) + "/s4.jsonl")));
    // One with Codex rows waits and keeps everything.
    const AgentRelinker::Attempt busy = relinker.attemptRelink(app, moved);
    EXPECT_EQ(busy.heldBack, (AgentRelinker::HeldBack { "Codex is busy with its database", true }));
}

TEST_F(RelinkHomeTest, FailedCommitTakesEveryOtherChangeBack)
{
    const auto before = test::treeDigest(home.path(), { home.supportFolder(), ".codex/" });
    const QStringList threadsBefore = rows(kThreads);
    test::SQLiteFixture reader(database);
    reader.exec("BEGIN");
    reader.rows(kThreads); // a read that stays open keeps the commit from getting its exclusive lock
    relinker.codexBusyTimeoutMs = 100;

    const RelinkReport report = relinker.relink(app, moved);

    EXPECT_EQ(report,
        warningsOnly({ expectedReport().warnings.first(), "Codex history: could not save the change." }));
    EXPECT_EQ(test::treeDigest(home.path(), { home.supportFolder(), ".codex/" }), before);
    EXPECT_EQ(QString::fromUtf8(test::readBytes(codexConfig)), codexConfigText());
    EXPECT_TRUE(QDir(home.filePath(home.supportFolder() + "/relink-backups"))
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
    reader.exec("COMMIT");
    EXPECT_EQ(rows(kThreads), threadsBefore);
}

// One file the relink rewrites lives on a full disk (linked from its place): the relink stops at it, takes
// back what it did and counts nothing.
class RelinkOnFullDiskTest : public RelinkHomeTest, public testing::WithParamInterface<QString> { };

TEST_P(RelinkOnFullDiskTest, AFileThatCannotBeWrittenStopsTheRelinkAndNothingCounts)
{
    test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const QString linked = home.filePath(GetParam());
    const QString onDisk = disk.filePath(QFileInfo(linked).fileName());
    ASSERT_TRUE(QFile::copy(linked, onDisk) && QFile::remove(linked) && QFile::link(onDisk, linked));
    ASSERT_TRUE(disk.fill());
    const QByteArray bytes = test::readBytes(onDisk);
    const auto before = test::treeDigest(home.path(), { home.supportFolder(), ".codex/" });
    const QStringList threadsBefore = rows(kThreads);
    const QByteArray codexConfigBefore = test::readBytes(codexConfig);

    const RelinkReport report = relinker.relink(app, moved);

    EXPECT_EQ(report, warningsOnly(report.warnings)) << "nothing counted as done";
    EXPECT_THAT(report.warnings,
        testing::Contains("Agent history was not relinked: Not enough space to save "
            + QFileInfo(linked).fileName() + ". Nothing was changed."));
    EXPECT_EQ(test::readBytes(onDisk), bytes);
    EXPECT_EQ(test::treeDigest(home.path(), { home.supportFolder(), ".codex/" }), before);
    EXPECT_EQ(test::readBytes(codexConfig), codexConfigBefore);
    EXPECT_EQ(rows(kThreads), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(AgentRelinker, RelinkOnFullDiskTest,
    testing::Values(
        QString(test::desktopSessionsFolder) + "/acct/local_a.json", ".claude.json", ".codex/config.toml"),
    [](const auto& info) { return test::caseName(info.param); });

// A settings file the undo rewrites lives on a full disk: the undo is held back with the file as it was,
// Codex's part waits with it, and the next undo (a relink back in full) finishes it once there is room.
class UndoOnFullDiskTest : public RelinkHomeTest, public testing::WithParamInterface<QString> { };

TEST_P(UndoOnFullDiskTest, AFileThatCannotBeWrittenHoldsTheUndoBackUntilTheNextFinishesIt)
{
    test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    const QString linked = home.filePath(GetParam());
    const QByteArray original = test::readBytes(linked);
    const QStringList threadsBefore = rows(kThreads);
    const RelinkReport report = relinker.relink(app, moved);
    const QString onDisk = disk.filePath(QFileInfo(linked).fileName());
    ASSERT_TRUE(QFile::copy(linked, onDisk) && QFile::remove(linked) && QFile::link(onDisk, linked));
    const QByteArray relinked = test::readBytes(onDisk);
    ASSERT_TRUE(disk.fill());

    const AgentRelinker::Attempt held = relinker.attemptUndoRelink(report, app, moved);

    ASSERT_TRUE(held.heldBack.has_value());
    EXPECT_TRUE(held.heldBack->reason.startsWith("Not enough space to save "))
        << held.heldBack->reason.toStdString();
    EXPECT_FALSE(held.heldBack->peerAtWork);
    EXPECT_FALSE(held.heldBack->changedNothing);
    EXPECT_EQ(test::readBytes(onDisk), relinked);
    EXPECT_NE(rows(kThreads), threadsBefore) << "Codex's rows wait with the file";

    disk.release();
    const AgentRelinker::Attempt finished = relinker.attemptRelinkBack(app, moved);

    EXPECT_EQ(finished.heldBack, std::nullopt);
    EXPECT_EQ(test::readBytes(onDisk), original);
    EXPECT_EQ(QString::fromUtf8(test::readBytes(claudeConfig)), claudeConfigText());
    EXPECT_EQ(QString::fromUtf8(test::readBytes(codexConfig)), codexConfigText());
    EXPECT_EQ(rows(kThreads), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(AgentRelinker, UndoOnFullDiskTest,
    testing::Values(".claude.json", ".codex/config.toml"),
    [](const auto& info) { return test::caseName(info.param); });

TEST_F(RelinkHomeTest, RunningClaudeInTheProjectStopsTheRelink)
{
    std::optional<test::HoldingProcess> agent(std::in_place, "claude", moved + "/web");
    ASSERT_TRUE(agent->isRunning());
    const auto everything = test::treeDigest(home.path());

    const RelinkReport report = AgentRelinker(AgentLocations(home.path())).relink(app, moved);
    const RelinkReport preview = AgentRelinker(AgentLocations(home.path())).previewRelink(app, moved);

    agent.reset();
    const RelinkReport refused = warningsOnly({ "Agent history: claude is working in this project, so its "
                                                "history was not relinked; quit it and try again." });
    EXPECT_EQ(report, refused);
    EXPECT_EQ(preview, refused);
    EXPECT_EQ(test::treeDigest(home.path()), everything);
}

TEST_F(RelinkHomeTest, ACheckThatCannotAnswerStopsTheRelinkAndIsAskedOnce)
{
    int asked = 0;
    const auto everything = test::treeDigest(home.path());
    const AgentRelinker relinker(AgentLocations(home.path()), [&asked](const QStringList&) {
        ++asked;
        return std::optional(RunningAgents::unchecked());
    });

    const AgentRelinker::Attempt attempt = relinker.attemptRelink(app, moved);
    const QString words = "Agent history: whether a coding agent is working in this project could not be "
                          "checked (the running processes could not be read), so its history was not "
                          "relinked; try again.";
    EXPECT_EQ(attempt.report, warningsOnly({ words }));
    ASSERT_TRUE(attempt.heldBack);
    EXPECT_EQ(attempt.heldBack->reason, "Whether a coding agent is running could not be checked");
    EXPECT_TRUE(attempt.heldBack->peerAtWork);
    asked = 0;
    EXPECT_EQ(relinker.previewRelinks({ { app, moved }, { app + "2", moved + "2" }, { app + "3", moved + "3" } })
                  .warnings,
        QStringList { words });
    EXPECT_EQ(asked, 1) << "one question for every change";
    EXPECT_EQ(test::treeDigest(home.path()), everything);
}

struct RefusedCase {
    const char* name;
    QString from; // "~" is the home
    QString to;
};

class RefusedPathsTest : public testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedPathsTest, ChangesNothingAndReportsNothing)
{
    test::TempHome home;
    home.writeFile(".claude/projects/" + AgentRelinker::claudeProjectKey(home.filePath("app")) + "/s.jsonl",
        test::cwdLine(home.filePath("app")));
    const auto everything = test::treeDigest(home.path());
    const auto expand = [&home](QString path) { return path.replace("~", home.path()); };
    const AgentRelinker relinker(AgentLocations(home.path()), test::noAgentRunning());

    EXPECT_EQ(relinker.relink(expand(GetParam().from), expand(GetParam().to)), RelinkReport());
    EXPECT_EQ(
        relinker.attemptUndoRelink(RelinkReport(), expand(GetParam().from), expand(GetParam().to)).report,
        RelinkReport());
    EXPECT_EQ(test::treeDigest(home.path()), everything);
}

INSTANTIATE_TEST_SUITE_P(AgentRelinker, RefusedPathsTest,
    testing::Values(RefusedCase { "same path but a trailing slash", "~/app", "~/app/" },
        RefusedCase { "empty old path", "", "~/app" }, RefusedCase { "empty new path", "~/app", "" },
        RefusedCase { "root as the old path", "/", "~/app" },
        RefusedCase { "root as the new path", "~/app", "/" },
        RefusedCase { "two slashes as the new path", "~/app", "//" }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(AgentRelinkerPaths, TrimmingKeepsTheRootAndDropsTrailingSlashes)
{
    EXPECT_EQ(AgentRelinker::trimmedPath("/Users/me/app//"), "/Users/me/app");
    EXPECT_EQ(AgentRelinker::trimmedPath("//"), "/");
    EXPECT_EQ(AgentRelinker::trimmedPath("/"), "/");
    EXPECT_EQ(AgentRelinker::trimmedPath(""), "");
}

TEST_F(RelinkHomeTest, APreviewOfManyMovesCountsWhatEachWouldAndLooksForAgentsOnce)
{
    const QString beta = home.filePath("app-beta");
    const QString betaMoved = home.filePath("Code/app-beta");
    int looks = 0;
    std::optional<QString> agentIn; // the folder an agent works in
    const AgentRelinker counting(AgentLocations(home.path()),
        [&looks, &agentIn](const QStringList& folders) -> std::optional<QString> {
            ++looks;
            if (agentIn && folders.contains(*agentIn)) return QString("claude");
            return std::nullopt;
        });
    const auto eachAlone = [&] {
        RelinkReport sum = counting.previewRelink(app, moved);
        sum.merge(counting.previewRelink(beta, betaMoved));
        return sum;
    };
    const QList<AgentRelinker::PathChange> both { { app, moved }, { beta + "/", betaMoved } };
    const auto everything = test::treeDigest(home.path());

    const RelinkReport expected = eachAlone();
    ASSERT_EQ(expected.claudeHistoryFolders, 3);
    ASSERT_EQ(expected.codexThreads, 4);
    looks = 0;
    EXPECT_EQ(counting.previewRelinks(both), expected);
    EXPECT_EQ(looks, 1);

    agentIn = beta;
    EXPECT_EQ(counting.previewRelinks(both), eachAlone());
    EXPECT_EQ(test::treeDigest(home.path()), everything);
}
