/*
 * Moves small project folders through OrganizeExecutor::execute, puts them back with undo, and
 * checks three things after each step: the returned outcome, the folders on disk and the journal.
 * The journal file links the two directions: execute writes a run into it, undo takes records out
 * again, and settleInterrupted tidies runs that stopped halfway. Tests steer the executor through
 * the fixture's shared setup, swapping in a process listing, a rename hook or a trash flag.
 * Anything set there applies to the later calls of the same test, so the order of assignments and
 * calls matters.
 */
#include "core/organize/OrganizeRunHome.h"

#include "support/ArchiveHelper.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

class OrganizeExecutorTest : public test::OrganizeRunHome {
protected:
    // Creates the folder by writing a package.json into it and returns its full path. That file
    // doubles as the marker later checks look for, to tell that the content travelled with the
    // folder.
    QString project(const QString& relative)
    {
        home.writeFile(relative + "/package.json", "{}");
        return home.filePath(relative);
    }

    // Reads the file anew on each call, so the checks see what is on disk and not what an outcome
    // claims.
    QList<OrganizeRun> journaled() const { return setup.journal.load().runs; }
};

} // namespace

TEST_F(OrganizeExecutorTest, MovesReadyEntriesJournalsTheRunAndTrashesTheEmptiedParentOnce)
{
    const QString a = project("old/a");
    const QString b = project("old/b");
    // The .DS_Store file does not count as content, so old still passes as emptied, while .hidden
    // in keep does count and holds that folder back.
    home.writeFile("old/.DS_Store");
    const QString kept = project("keep/c");
    home.writeFile("keep/.hidden");
    OrganizeEntry skipped = ready(project("busy/d"));
    skipped.status = { OrganizeStatus::Busy { "node" } };
    setup.trashEmptiedFolders = true;
    setup.protectedFolders = { home.path(), code };

    const auto outcome
        = OrganizeExecutor::execute({ ready(a), skipped, ready(b), ready(kept) }, relinker, setup);

    EXPECT_TRUE(outcome.failures.isEmpty());
    // Four entries go in and three moves come out: the Busy one is passed over without being
    // reported as a failure.
    ASSERT_EQ(outcome.run.moves.size(), 3);
    // Two projects left old, yet it is listed once. It goes to the Trash as a whole, with its
    // .DS_Store inside.
    EXPECT_EQ(outcome.run.trashedEmptyFolders, QStringList { home.filePath("old") });
    EXPECT_FALSE(QFileInfo::exists(home.filePath("old")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("keep/.hidden")));
    EXPECT_TRUE(QFileInfo::exists(home.dataHome() + "/Trash/files/old/.DS_Store"));
    EXPECT_EQ(journaled(), QList<OrganizeRun> { outcome.run });
    EXPECT_EQ(outcome.journalError, std::nullopt);
}

TEST_F(OrganizeExecutorTest, ProtectedParentsStayInWordsAndWithoutTheFlagNothingIsTrashed)
{
    const QString a = project("Downloads/a");
    setup.trashEmptiedFolders = true;
    setup.protectedFolders = { home.filePath("Downloads") };
    const auto outcome = OrganizeExecutor::execute({ ready(a) }, relinker, setup);
    EXPECT_TRUE(outcome.run.trashedEmptyFolders.isEmpty());
    // A protected folder that was emptied is reported with a reason in words, apart from the
    // failures, since the move itself succeeded.
    const QList<OrganizeExecutor::Failure> kept { { home.filePath("Downloads"),
        "it is your Downloads folder" } };
    EXPECT_EQ(outcome.keptEmptyFolders, kept);
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Downloads")));
    const QString b = project("loose/b");
    // From here on only the flag differs in kind: loose is not protected and is emptied too, so
    // its staying shows that the flag alone decides.
    setup.trashEmptiedFolders = false;
    EXPECT_TRUE(OrganizeExecutor::execute({ ready(b) }, relinker, setup).run.trashedEmptyFolders.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(home.filePath("loose")));
}

TEST_F(OrganizeExecutorTest, AnUndoTakesTheEmptiedFoldersItTrashedBackOutOfTheTrash)
{
    const QString a = project("old/a");
    const QString b = project("old/deeper/b");
    setup.trashEmptiedFolders = true;
    const auto outcome = OrganizeExecutor::execute({ ready(a), ready(b) }, relinker, setup);
    // Only old/deeper is listed. Its parent old is not, although both of its children have left it
    // by the end of the run.
    ASSERT_EQ(outcome.run.trashedEmptyFolders, QStringList { home.filePath("old/deeper") });
    ASSERT_FALSE(QFileInfo::exists(home.filePath("old/deeper")));

    const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);

    EXPECT_TRUE(undone.failures.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(a + "/package.json"));
    EXPECT_TRUE(QFileInfo::exists(b + "/package.json"));
    const QString trash = home.dataHome() + "/Trash";
    // The undo has to recreate old/deeper to put b back, so a copy left in files would be a
    // duplicate. The info directory is checked as well, because the Trash keeps a separate record
    // there for each item.
    EXPECT_TRUE(QDir(trash + "/files").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "no stale copy of the folder the undo made again";
    EXPECT_TRUE(QDir(trash + "/info").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(OrganizeExecutorTest, AnEmptiedFolderFilledInTheTrashStaysThereAndTheUndoSaysSo)
{
    const QString a = project("old/a");
    setup.trashEmptiedFolders = true;
    const auto outcome = OrganizeExecutor::execute({ ready(a) }, relinker, setup);
    ASSERT_EQ(outcome.run.trashedEmptyFolders, QStringList { home.filePath("old") });
    // Puts a file into the folder after it was trashed, so that taking it back out would bring
    // along something the run never put there.
    QFile note(home.dataHome() + "/Trash/files/old/note");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();

    const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);

    // The failure concerns the trashed folder alone: a still returns to its old place, inside a
    // newly made old, and the note stays in the Trash.
    const QList<OrganizeExecutor::Failure> expected { { home.filePath("old"),
        "the emptied folder could not come back from the Trash (what the Trash holds under its name is no "
        "longer an empty folder), so it is made anew" } };
    EXPECT_EQ(undone.failures, expected);
    EXPECT_TRUE(QFileInfo::exists(a + "/package.json"));
    EXPECT_TRUE(QFileInfo::exists(home.dataHome() + "/Trash/files/old/note"));
}

TEST_F(OrganizeExecutorTest, AFreshBusyFolderFailsAloneAndAMissingListingMovesNothing)
{
    const QString a = project("w/a");
    const QString b = project("w/b");
    // Replaces the process listing that execute asks for at the time of the run. Both entries were
    // marked ready, so a is refused on the fresh listing and not on its status, and b still moves.
    setup.workingProcesses = [a] { return ProcessLister::WorkingProcesses { { 5, "claude", a } }; };
    auto outcome = OrganizeExecutor::execute({ ready(a), ready(b) }, relinker, setup);
    const QList<OrganizeExecutor::Failure> busy { { a, "Claude Code is running inside " + a + "." } };
    EXPECT_EQ(outcome.failures, busy);
    EXPECT_EQ(outcome.run.moves.size(), 1);

    const QString c = project("w/c");
    // An absent listing means the check could not be made, which differs from an empty list, where
    // the check found nobody. Without an answer the folder must stay.
    setup.workingProcesses = [] { return std::nullopt; };
    outcome = OrganizeExecutor::execute({ ready(c) }, relinker, setup);
    EXPECT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.run.moves.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(c));
    EXPECT_EQ(journaled().size(), 1); // a run without moves is not journaled
}

// The journal is changed run by run as it is on disk now, never written whole from what one window
// knew, so a run another window journaled meanwhile stays through this one's run and undo.
TEST_F(OrganizeExecutorTest, ARunAndItsUndoKeepTheRunsAnotherWindowJournaledMeanwhile)
{
    const auto first = OrganizeExecutor::execute({ ready(project("w/a")) }, relinker, setup).run;
    // Stands for a run journaled elsewhere. It is put straight into the journal and no folder x is
    // created, because only its survival in the file matters here.
    const OrganizeRun other { QUuid::createUuid(), QDateTime::currentDateTimeUtc(),
        { { home.filePath("x"), code + "/x", {}, {}, true } }, {}, std::nullopt };
    setup.journal.put(other);

    const auto second = OrganizeExecutor::execute({ ready(project("w/b")) }, relinker, setup).run;
    // The second run is added behind the foreign one, so the journal keeps the order in which runs
    // were put in. The undo below then removes just its own run.
    EXPECT_EQ(journaled(), (QList<OrganizeRun> { first, other, second }));

    EXPECT_TRUE(OrganizeExecutor::undo(second, relinker, setup).failures.isEmpty());
    EXPECT_EQ(journaled(), (QList<OrganizeRun> { first, other }));
}

TEST_F(OrganizeExecutorTest, TwoProcessesJournalingAtOnceKeepEveryRun)
{
    // Both helper processes add 60 runs to the same file at the same time. If either wrote back a
    // list it had read before the other's change, runs would be lost and the total would fall
    // short of 120.
    const QStringList outcomes = test::ArchiveHelper::together(
        { { "journal", setup.journal.url, "60", "one" }, { "journal", setup.journal.url, "60", "two" } });
    EXPECT_EQ(outcomes, (QStringList { "finished 60", "finished 60" }));

    const OrganizeJournal::Loaded loaded = setup.journal.load();
    EXPECT_EQ(loaded.setAside, std::nullopt);
    QStringList sources;
    // value(0) gives an empty record when a run has no moves, so a damaged run shows up as a
    // mismatch in the comparison instead of stopping the test.
    for (const OrganizeRun& run : loaded.runs)
        sources.append(run.moves.value(0).source);
    QStringList expected;
    for (int n = 0; n < 60; ++n)
        expected << QString("/one %1").arg(n) << QString("/two %1").arg(n);
    // How the two processes interleave is not fixed, so both lists are sorted and only their
    // contents are compared.
    sources.sort();
    expected.sort();
    EXPECT_EQ(sources, expected);
}

TEST_F(OrganizeExecutorTest, NoSavedRecordNoMove)
{
    const QString a = project("w/a");
    // With a plain file in the folder's place the journal cannot be written, and since the record
    // must be saved before the move, the run has to stop before any folder is touched. Even the
    // destination's parent code/other must not appear.
    home.writeFile(home.supportFolder()); // a file where the folder must be
    const auto outcome = OrganizeExecutor::execute({ ready(a) }, relinker, setup);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.front().message.startsWith("Nothing was moved: "));
    EXPECT_TRUE(QFileInfo::exists(a + "/package.json"));
    EXPECT_FALSE(QFileInfo::exists(code + "/other"));
}

TEST_F(OrganizeExecutorTest, OnAFullDiskNothingMovesAndTheJournalStaysAsItWas)
{
    test::FullDisk disk;
    if (!disk.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(disk.skipReason().toStdString());
    // Only the parent is created, because the last part of the path has to be free for the link.
    // The link puts the journal on the small disk, while the project folders stay on the normal
    // one and could still be moved.
    home.makeDir(QFileInfo(home.supportFolder()).path());
    ASSERT_TRUE(QFile::link(disk.path(), home.filePath(home.supportFolder())));
    const QString a = project("w/a");
    const QString b = project("w/b");
    // Runs while there is still space, so a journal with content exists whose bytes can be
    // compared after the refused run.
    OrganizeExecutor::execute({ ready(a) }, relinker, setup);
    const QByteArray journal = test::readBytes(setup.journal.url);
    ASSERT_TRUE(disk.fill());

    const auto outcome = OrganizeExecutor::execute({ ready(b) }, relinker, setup);

    const QList<OrganizeExecutor::Failure> refused { { b,
        "Nothing was moved: Not enough space to save the organize journal. Nothing was changed." } };
    EXPECT_EQ(outcome.failures, refused);
    EXPECT_TRUE(outcome.run.moves.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(b + "/package.json"));
    EXPECT_FALSE(QFileInfo::exists(code + "/other/b"));
    // Comparing bytes shows that the failed save neither cut the old journal short nor left part
    // of the new one in it.
    EXPECT_EQ(test::readBytes(setup.journal.url), journal);
}

TEST_F(OrganizeExecutorTest, TheJournalHoldsAnUnfinishedRecordWhileTheFolderMoves)
{
    const QString a = project("w/a");
    std::optional<MoveRecord> seen;
    // Called right after the folder was renamed, so it captures the journal as a crash at that
    // moment would leave it. An empty journal would give a default record, which the
    // createdFolders check below would reject.
    setup.hooks.afterRename = [&](const MoveRecord&) { seen = journaled().value(0).moves.value(0); };
    const auto outcome = OrganizeExecutor::execute({ ready(a) }, relinker, setup);
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->unfinished);
    // Recording code/other along with the unfinished move lets a later clean-up know which folder
    // the run itself made.
    EXPECT_EQ(seen->createdFolders, QStringList { code + "/other" });
    EXPECT_FALSE(journaled().front().moves.front().unfinished);
    EXPECT_EQ(journaled().front().moves.front(), outcome.run.moves.front());
}

TEST_F(OrganizeExecutorTest, UndoBringsBackWhatItCanNewestFirst)
{
    const QString a = project("w/a");
    const QString b = project("w/b");
    const QString c = project("w/c");
    const auto outcome = OrganizeExecutor::execute({ ready(a), ready(b), ready(c) }, relinker, setup);
    // Removes the middle of three moved folders, so the undo must carry on past a record it cannot
    // fulfil.
    QDir(code + "/other/b").removeRecursively();

    const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);

    const QList<OrganizeExecutor::Failure> expected { { b, code + "/other/b is no longer there." } };
    EXPECT_EQ(undone.failures, expected);
    EXPECT_EQ(undone.moved, 2);
    // The lost folder is reported once and its record dropped with the others, since there is
    // nothing left to bring back: two moved, one failure, nothing remaining.
    EXPECT_EQ(undone.remaining, std::nullopt);
    EXPECT_TRUE(journaled().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(a + "/package.json"));
    EXPECT_TRUE(QFileInfo::exists(c + "/package.json"));
}

TEST_F(OrganizeExecutorTest, AnUndoLeavesAFolderAProgramWorksInOrThatCannotBeCheckedAndKeepsItsRecord)
{
    const QString a = project("w/a");
    const QString moved = code + "/other/a";
    const auto outcome = OrganizeExecutor::execute({ ready(a) }, relinker, setup);
    using Listing = std::optional<ProcessLister::WorkingProcesses>;
    // One case has a program in a subfolder of the moved project, which counts as working inside
    // it. The other has no listing at all. Both hold the folder back, and the last value tells a
    // program that was found from a check that failed.
    const QList<std::pair<Listing, QString>> refusals {
        { ProcessLister::WorkingProcesses { { 5, "node", moved + "/web" } },
            "node is running inside " + moved },
        { std::nullopt, "Could not check whether a program is working inside " + moved },
    };
    for (const auto& [listing, reason] : refusals) {
        setup.workingProcesses = [listing] { return listing; };
        const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);
        const QList<OrganizeExecutor::HeldBack> held { { a, moved, true, false,
            { reason, listing.has_value() } } };
        EXPECT_EQ(undone.heldBack, held);
        EXPECT_EQ(undone.moved, 0);
        // Because neither refusal changes the run or the journal, the same outcome.run can be
        // passed to undo again, in the next round and after the loop.
        EXPECT_EQ(undone.remaining, outcome.run) << "the record stays as it was";
        EXPECT_EQ(journaled(), QList<OrganizeRun> { outcome.run });
        EXPECT_TRUE(QFileInfo::exists(moved + "/package.json"));
    }
    // An empty listing, unlike a missing one, is a positive answer that nobody works there, so the
    // undo goes ahead.
    setup.workingProcesses = [] { return ProcessLister::WorkingProcesses {}; };
    const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);
    EXPECT_EQ(undone.moved, 1);
    EXPECT_TRUE(QFileInfo::exists(a + "/package.json"));
    EXPECT_TRUE(journaled().isEmpty());
}

TEST_F(OrganizeExecutorTest, UndoJournalsEachRecordBeforeItMovesBackAndDropsItOnceBack)
{
    const QString a = project("w/a");
    const QString b = project("w/b");
    const auto outcome = OrganizeExecutor::execute({ ready(a), ready(b) }, relinker, setup);
    QList<QList<MoveRecord>> seen;
    // Set after execute, so it sees only the renames of the undo. Each call stores the moves the
    // journal holds at that moment.
    setup.hooks.afterRename = [&](const MoveRecord&) { seen.append(journaled().value(0).moves); };

    EXPECT_TRUE(OrganizeExecutor::undo(outcome.run, relinker, setup).failures.isEmpty());

    // With a and b moved in that order, b goes back first: the first snapshot holds both records
    // with only b marked undoing. By the second, b's record is gone and a's is marked.
    ASSERT_EQ(seen.size(), 2);
    ASSERT_EQ(seen[0].size(), 2);
    EXPECT_FALSE(seen[0][0].undoing);
    EXPECT_TRUE(seen[0][1].undoing) << "the newest first";
    ASSERT_EQ(seen[1].size(), 1) << "a record back is no longer journaled";
    EXPECT_TRUE(seen[1][0].undoing);
    EXPECT_TRUE(journaled().isEmpty());
}

TEST_F(OrganizeExecutorTest, AnUndoWhoseRecordCannotBeJournaledPutsNothingBack)
{
    const QString a = project("w/a");
    const auto outcome = OrganizeExecutor::execute({ ready(a) }, relinker, setup);
    const QString support = home.filePath(home.supportFolder());
    // The journal is lost together with its folder, so undo has only the run passed in to work
    // from and no way to record what it is about to do.
    ASSERT_TRUE(QDir(support).removeRecursively());
    home.writeFile(home.supportFolder()); // a file where the folder must be

    const auto undone = OrganizeExecutor::undo(outcome.run, relinker, setup);

    ASSERT_EQ(undone.failures.size(), 1);
    EXPECT_TRUE(undone.failures.front().message.startsWith("Nothing was put back: "))
        << undone.failures.front().message.toStdString();
    // The whole run is handed back as remaining, so the caller can try again once the journal can
    // be written.
    EXPECT_EQ(undone.remaining, outcome.run);
    EXPECT_TRUE(QFileInfo::exists(code + "/other/a/package.json"));
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST_F(OrganizeExecutorTest, UndoTrustsNoPathOutsideTheHomeOrAnyCreatedFolderNotAboveTheDestination)
{
    const QString a = project("w/a");
    OrganizeRun run = OrganizeExecutor::execute({ ready(a) }, relinker, setup).run;
    const MoveRecord good = run.moves.front();
    // Each record is the genuine one with a single field changed, so a refusal can only come from
    // that field.
    const QList<MoveRecord> forged {
        [&] {
            MoveRecord r = good;
            r.source = "/etc/a";
            return r;
        }(),
        [&] {
            MoveRecord r = good;
            // Begins with the code path as text, but the two .. steps lead above it, so comparing
            // the start of the string would not be enough.
            r.destination = code + "/../../x/a";
            return r;
        }(),
        [&] {
            MoveRecord r = good;
            // The folder w lies on the source side and not above the destination. An undo that
            // believed the record could remove it as a folder the run had made.
            r.createdFolders = { home.filePath("w") };
            return r;
        }(),
        [&] {
            MoveRecord r = good;
            r.source = "w/a";
            return r;
        }(),
    };
    for (const MoveRecord& record : forged) {
        const auto undone
            = OrganizeExecutor::undo({ run.id, run.date, { record }, {}, std::nullopt }, relinker, setup);
        EXPECT_EQ(undone.failures.size(), 1) << record.source.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(code + "/other/a"));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("w")));
    // The unchanged run still goes back without failures, so the refused attempts left both the
    // folder and its undo usable.
    EXPECT_TRUE(OrganizeExecutor::undo(run, relinker, setup).failures.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(OrganizeExecutorTest, ARunCutShortKeepsOnlyWhatMovedAndTheFoldersItFilled)
{
    OrganizeRun run = OrganizeExecutor::execute({ ready(project("w/a")) }, relinker, setup).run;
    EXPECT_EQ(run.plannedMoves, std::nullopt) << "a run that ended";
    const QString b = project("w/b");
    const QString c = project("w/c");
    const QString emptyGroup = home.makeDir("Code/group");
    // Does by hand what a run would have done just before being cut off: the folder is at its
    // destination while its record still says unfinished. The b project, in contrast, never left
    // its source.
    ASSERT_TRUE(QDir().rename(c, code + "/other/c"));
    const MoveRecord neverMoved { b, emptyGroup + "/b", {}, { emptyGroup }, true, true, false, false };
    const MoveRecord movedUnfinished { c, code + "/other/c", {}, {}, true, true, false, false };
    run.moves << movedUnfinished << neverMoved;
    // A planned count still present marks a run that did not end, as a run that ended has none.
    // relinkOnly has none either, so it must stay as it is although its paths do not exist.
    run.plannedMoves = 4;
    const OrganizeRun relinkOnly { QUuid::createUuid(), run.date,
        { { "/x", "/y", {}, {}, false, false, false, false } }, {}, std::nullopt };
    QList<OrganizeRun> runs { relinkOnly, run };

    const auto interruption = OrganizeExecutor::settleInterrupted(runs);

    // Four moves were planned and two happened: a, which finished, and c, which is found at its
    // destination. The fourth planned move never got a record.
    EXPECT_EQ(interruption, (OrganizeExecutor::Interruption { 4, 2 }));
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], relinkOnly);
    EXPECT_EQ(runs[1].plannedMoves, std::nullopt);
    EXPECT_EQ(runs[1].moves, QList<MoveRecord>({ run.moves[0], movedUnfinished }));
    // The group folder had been made for b, which never arrived, so it is removed along with b's
    // record.
    EXPECT_FALSE(QFileInfo::exists(emptyGroup));
    EXPECT_TRUE(QFileInfo::exists(b + "/package.json"));
    // The first call cleared plannedMoves in the list it was given, so a second call finds nothing
    // interrupted.
    EXPECT_EQ(OrganizeExecutor::settleInterrupted(runs), std::nullopt) << "told once";
}

TEST_F(OrganizeExecutorTest, TheJournalWritesSortedKeysAndSetsAnUnreadableFileAside)
{
    EXPECT_TRUE(journaled().isEmpty());
    const QString a = project("w/a");
    const auto run = OrganizeExecutor::execute({ ready(a) }, relinker, setup).run;
    QFile file(setup.journal.url);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(array.size(), 1);
    // A run that ended has no plannedMoves key, and its moves below have none for unfinished or
    // undoing.
    EXPECT_EQ(array[0].toObject().keys(), QStringList({ "date", "id", "moves", "trashedEmptyFolders" }));
    EXPECT_EQ(array[0]["moves"][0].toObject().keys(),
        QStringList({ "createdFolders", "destination", "movedFolder", "relink", "source" }));
    EXPECT_EQ(array[0]["id"].toString(), run.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(bytes.contains("\n    {"));

    QJsonArray withBadRun = array;
    QJsonObject bad = array[0].toObject();
    // One missing key makes this run unreadable. The intact run beside it is still loaded, but the
    // file as a whole is moved aside, so nothing is left at the journal's path until the next
    // save.
    bad.remove("trashedEmptyFolders");
    withBadRun.append(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(withBadRun).toJson());
    file.close();

    const OrganizeJournal::Loaded loaded = setup.journal.load();
    EXPECT_EQ(loaded.runs, QList<OrganizeRun> { run });
    ASSERT_TRUE(loaded.setAside.has_value());
    EXPECT_TRUE(loaded.setAside->startsWith(setup.journal.url + ".unreadable-"));
    EXPECT_FALSE(QFileInfo::exists(setup.journal.url));
    // Dividing by ten compares the dates in hundredths of a second: 1234567 and 1234569
    // milliseconds both become 123456.
    EXPECT_EQ(run.date.toMSecsSinceEpoch() / 10, loaded.runs.front().date.toMSecsSinceEpoch() / 10);

    // Set-asides back to back, several of them within one millisecond, each keep a file of their own.
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[{\"date\": \"not a run\"}]");
        file.close();
        // Here save, not load, meets the unreadable file. It has to set it aside before writing,
        // or the old content would be overwritten.
        setup.journal.save(loaded.runs);
    }
    EXPECT_EQ(journaled(), loaded.runs);
    const QStringList aside
        = QDir(QFileInfo(setup.journal.url).path()).entryList({ "organize-journal.json.unreadable-*" });
    // One file from the load above and one from each of the ten saves. A name built from the time
    // alone could repeat within a millisecond and give fewer.
    EXPECT_EQ(aside.size(), 11) << aside.join(", ").toStdString();
}
