#include "archive/ArchiveCatalog.h"
#include "archive/ArchiveService.h"
#include "archive/ArchiveTask.h"
#include "archive/CopiesInProgress.h"
#include "archive/KeptModes.h"
#include "base/AppSupport.h"
#include "core/archive/ArchiveFixtures.h"
#include "support/ArchiveHelper.h"
#include "support/EveryKindTree.h"
#include "support/ExfatDrive.h"
#include "support/FakeTools.h"
#include "support/RefusedFacility.h"
#include "support/SshServer.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// Where a run is killed while it places its copy and the list beside it, and what the next start must
// then leave: the copy with its list under their names, recorded; or neither, with the original whole.
struct CutPlacementCase {
    const char* step;
    bool copyStays; // recorded in the archive list before the kill
    bool originalTrashed;
    bool takenBack; // named as a whole copy taken back, not as a partial one removed
};

class CutPlacementTest : public testing::TestWithParam<CutPlacementCase> { };

bool somethingNamed(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QStringList cutPlacementNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST_P(CutPlacementTest, TheNextStartFinishesThePlacementOrTakesBothBack)
{
    TempHome home;
    const QString project = home.filePath("projects/every kind");
    makeEveryKindTree(project, true);
    const auto before = snapshotTree(project);
    const QString volume = home.filePath("volume");
    const QString copy = volume + "/every kind";
    ArchiveHelper cut({ "cut", GetParam().step, project, volume });
    ASSERT_TRUE(cut.wasKilled()) << cut.outcome().toStdString();

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    const ArchiveCatalog::Loaded catalog
        = ArchiveCatalog { AppSupport::folder(home.path()) + "/" + ArchiveCatalog::fileName }.load();
    EXPECT_EQ(catalog.records.size(), GetParam().copyStays ? 1 : 0);
    EXPECT_TRUE(cleanup.left.isEmpty()) << cleanup.left.join("; ").toStdString();
    EXPECT_TRUE(cleanup.unrecorded.isEmpty()) << cleanup.unrecorded.join("; ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    if (GetParam().copyStays) {
        EXPECT_EQ(cutPlacementNames(volume), QStringList({ "every kind", "every kind.kept-modes" }));
        EXPECT_EQ(contentOf(snapshotTree(copy)), contentOf(before));
        EXPECT_GT(KeptModes::read(KeptModes::pathFor(copy)).size(), 0) << "the list reads whole";
        EXPECT_TRUE(cleanup.removed.isEmpty() && cleanup.takenBack.isEmpty());
    } else {
        EXPECT_TRUE(cutPlacementNames(volume).isEmpty())
            << cutPlacementNames(volume).join(", ").toStdString();
        const QStringList& named = GetParam().takenBack ? cleanup.takenBack : cleanup.removed;
        const QString copyNamed = GetParam().takenBack ? copy + " (" : volume + "/.every kind.partial-";
        EXPECT_TRUE(std::any_of(named.cbegin(), named.cend(), [&copyNamed](const QString& line) {
            return line.startsWith(copyNamed);
        })) << named.join("; ").toStdString();
    }
    EXPECT_EQ(somethingNamed(project), !GetParam().originalTrashed);
    if (!GetParam().originalTrashed) {
        EXPECT_EQ(snapshotTree(project), before);
    }
    const CopiesInProgress::Cleanup again = CopiesInProgress().cleanUp();
    EXPECT_TRUE(again.removed.isEmpty() && again.takenBack.isEmpty() && again.left.isEmpty()) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Steps, CutPlacementTest,
    testing::Values(CutPlacementCase { "proved", false, false, false },
        CutPlacementCase { "placing recorded", false, false, false },
        CutPlacementCase { "copy placed", false, false, true },
        CutPlacementCase { "list placed", false, false, true },
        CutPlacementCase { "synced", false, false, true },
        CutPlacementCase { "looked at", false, false, true },
        CutPlacementCase { "recorded", true, false, false },
        CutPlacementCase { "trashed", true, true, false }),
    [](const auto& info) { return caseName(QString("killed after ") + info.param.step); });

namespace {

// Where a restore from a USB stick (exFAT, with the list of permissions beside the archive) is killed,
// and what the next start must then leave: the project back whole, and the archive list saying so
// whatever moment the kill came at once the copy bore its name; or no copy at all.
struct CutRestoreCase {
    const char* step;
    bool back; // the project at its place again
    bool told; // the start says the restore had put it back
};

class CutRestoreTest : public testing::TestWithParam<CutRestoreCase> { };

// Restores the archive at `archived`, which the catalog of `home` records, into `back`, killed after
// `row`'s step, and holds what the next start leaves against `row`: the project (`name`, as `before`
// shows it) back or not there at all, and the archive untouched.
void expectTheNextStartKnows(const TempHome& home, const CutRestoreCase& row, const QString& archived,
    const QString& back, const QString& name, const QMap<QByteArray, QString>& before)
{
    const QString restored = back + "/" + name;
    const auto archivedBefore = snapshotTree(archived);

    ArchiveHelper cut({ "cut-restore", row.step, archived, back });
    ASSERT_TRUE(cut.wasKilled()) << cut.outcome().toStdString();
    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    const QList<ArchiveRecord> records
        = ArchiveCatalog { AppSupport::folder(home.path()) + "/" + ArchiveCatalog::fileName }.load().records;
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().restoredAt.has_value(), row.back);
    EXPECT_EQ(records.first().restoredPath, row.back ? std::optional(restored) : std::nullopt);
    EXPECT_EQ(cleanup.restored.size(), row.told ? 1 : 0) << cleanup.restored.join("; ").toStdString();
    EXPECT_EQ(cleanup.removedRestores.size(), row.back ? 0 : 1)
        << cleanup.removedRestores.join("; ").toStdString();
    EXPECT_TRUE(cleanup.removed.isEmpty())
        << "a restore's copy is no archive's: " << cleanup.removed.join("; ").toStdString();
    if (row.back) {
        EXPECT_EQ(withoutTimes(snapshotTree(restored)), before);
    } else {
        EXPECT_FALSE(somethingNamed(restored));
    }
    EXPECT_TRUE(cutPlacementNames(back).filter(".partial-").isEmpty())
        << cutPlacementNames(back).join(", ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    EXPECT_EQ(snapshotTree(archived), archivedBefore) << "the archive is untouched";
}

} // namespace

TEST_P(CutRestoreTest, TheNextStartKnowsTheProjectIsBack)
{
    TempHome home;
    ExfatDrive drive;
    if (!drive.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    const QString project = makeStickProject(home.filePath("projects"));
    const auto before = withoutTimes(snapshotTree(project));
    const QString archived = drive.path() + "/stick demo";
    ArchiveHelper archive({ "cut", "never", project, drive.path() });
    ASSERT_EQ(archive.outcome(), "finished " + archived);

    expectTheNextStartKnows(home, GetParam(), archived, home.filePath("back"), "stick demo", before);
}

INSTANTIATE_TEST_SUITE_P(Steps, CutRestoreTest,
    testing::Values(CutRestoreCase { "proved", false, false }, CutRestoreCase { "copy placed", true, true },
        CutRestoreCase { "looked at", true, true }, CutRestoreCase { "trashed", true, true },
        CutRestoreCase { "restored", true, false }),
    [](const auto& info) { return caseName(QString("killed after ") + info.param.step); });

namespace {

// The same restore from a real server: once the copy bears its name, the next start marks the record
// as the run would have, whatever moment the kill came at.
class SshCutRestoreTest : public testing::TestWithParam<CutRestoreCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
        server.installClient(tools);
    }

    TempHome home;
    SshServer server;
    FakeTools tools;
};

} // namespace

TEST_P(SshCutRestoreTest, TheNextStartKnowsTheProjectIsBack)
{
    const QString project = makeProject(home.filePath("projects"));
    const QString name = QFileInfo(project).fileName();
    const auto before = withoutTimes(snapshotTree(project));
    const QString archived = server.home() + "/A/" + name;
    ArchiveHelper archive(
        { "cut-ssh", "never", project, server.user(), server.host(), server.home() + "/A" });
    ASSERT_EQ(archive.outcome(), "finished " + server.user() + "@127.0.0.1:" + archived);

    expectTheNextStartKnows(home, GetParam(), archived, home.filePath("back"), name, before);
}

INSTANTIATE_TEST_SUITE_P(Steps, SshCutRestoreTest,
    testing::Values(CutRestoreCase { "proved", false, false },
        CutRestoreCase { "placing recorded", false, false }, CutRestoreCase { "copy placed", true, true },
        CutRestoreCase { "looked at", true, true }, CutRestoreCase { "restored", true, false }),
    [](const auto& info) { return caseName(QString("killed after ") + info.param.step); });

namespace {

// The same over SSH, against a real server whose folder holds no links (so that a list goes beside the
// copy): where the run is killed, or the server's renaming command ends as though the connection were
// lost, and what the next start must then leave. Whether the original is still in place at that start
// is a row of its own: a server's copy whose original is gone is never removed.
struct SshCutCase {
    const char* step;
    bool copyStays; // under its name with its list
    bool recorded; // in the archive list
    bool originalTrashed;
    bool originalGoneBeforeTheStart; // removed by the user after the kill
    enum { removed, takenBack, unrecorded, nothing } said;
};

void PrintTo(const SshCutCase& row, std::ostream* os)
{
    *os << "the row killed after " << row.step
        << (row.originalGoneBeforeTheStart ? " with the original gone" : "");
}

class SshCutPlacementTest : public testing::TestWithParam<SshCutCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
        server.installClient(tools);
        QFile client(tools.folder() + "/ssh");
        ASSERT_TRUE(client.open(QIODevice::ReadOnly));
        // The server's folder refuses links, as a drive without them does.
        tools.add("ssh",
            R"sh(case "$9" in *LINKS*) set -- "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "ln() { return 1; }; $9";; esac)sh"
            "\n" + client.readAll());
    }

    TempHome home;
    SshServer server;
    FakeTools tools;
};

} // namespace

TEST_P(SshCutPlacementTest, TheNextStartFinishesThePlacementTakesItBackOrNamesIt)
{
    const QString project = makeProject(home.filePath("projects"));
    const auto before = snapshotTree(project);
    const QString base = server.home() + "/A";
    const QString copy = base + "/my 'demo' project";
    const QString login = server.user() + "@127.0.0.1:";
    ArchiveHelper cut({ "cut-ssh", GetParam().step, project, server.user(), server.host(), base });
    ASSERT_TRUE(cut.wasKilled()) << cut.outcome().toStdString();
    if (GetParam().originalGoneBeforeTheStart) {
        ASSERT_TRUE(QDir(project).removeRecursively());
    }

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    const ArchiveCatalog::Loaded catalog
        = ArchiveCatalog { AppSupport::folder(home.path()) + "/" + ArchiveCatalog::fileName }.load();
    EXPECT_EQ(catalog.records.size(), GetParam().recorded ? 1 : 0);
    EXPECT_TRUE(cleanup.left.isEmpty() && cleanup.unfinished.isEmpty())
        << (cleanup.left + cleanup.unfinished).join("; ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    if (GetParam().copyStays) {
        EXPECT_EQ(
            cutPlacementNames(base), QStringList({ "my 'demo' project", "my 'demo' project.kept-modes" }));
        QFile file(copy + "/src/main.cpp");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "int main() {}\n");
        EXPECT_GT(KeptModes::read(KeptModes::pathFor(copy)).size(), 0) << "the list reads whole";
    } else {
        EXPECT_TRUE(cutPlacementNames(base).isEmpty()) << cutPlacementNames(base).join(", ").toStdString();
    }
    const QStringList* named = nullptr;
    QString copyNamed = login + copy + " (";
    switch (GetParam().said) {
    case SshCutCase::removed:
        named = &cleanup.removed;
        copyNamed = login + base + "/.my 'demo' project.partial-";
        break;
    case SshCutCase::takenBack:
        named = &cleanup.takenBack;
        break;
    case SshCutCase::unrecorded:
        named = &cleanup.unrecorded;
        break;
    case SshCutCase::nothing:
        break;
    }
    const QStringList said = cleanup.removed + cleanup.takenBack + cleanup.unrecorded + cleanup.restored;
    if (named) {
        ASSERT_EQ(said.size(), 1) << said.join("; ").toStdString();
        EXPECT_EQ(named->size(), 1);
        EXPECT_TRUE(named->value(0).startsWith(copyNamed)) << said.join("; ").toStdString();
    } else {
        EXPECT_TRUE(said.isEmpty()) << said.join("; ").toStdString();
    }
    if (!GetParam().originalGoneBeforeTheStart) {
        EXPECT_EQ(somethingNamed(project), !GetParam().originalTrashed);
        if (!GetParam().originalTrashed) {
            EXPECT_EQ(snapshotTree(project), before);
        }
    }
    const CopiesInProgress::Cleanup again = CopiesInProgress().cleanUp();
    EXPECT_TRUE(again.removed.isEmpty() && again.takenBack.isEmpty() && again.unrecorded.isEmpty()
        && again.left.isEmpty())
        << "said once";
}

INSTANTIATE_TEST_SUITE_P(Steps, SshCutPlacementTest,
    testing::Values(SshCutCase { "proved", false, false, false, false, SshCutCase::removed },
        SshCutCase { "placing recorded", false, false, false, false, SshCutCase::removed },
        SshCutCase { "copy placed", false, false, false, false, SshCutCase::takenBack },
        SshCutCase { "list placed", false, false, false, false, SshCutCase::takenBack },
        SshCutCase { "folder removed", false, false, false, false, SshCutCase::takenBack },
        SshCutCase { "synced", false, false, false, false, SshCutCase::takenBack },
        SshCutCase { "looked at", false, false, false, false, SshCutCase::takenBack },
        SshCutCase { "recorded", true, true, false, false, SshCutCase::nothing },
        SshCutCase { "trashed", true, true, true, false, SshCutCase::nothing },
        SshCutCase { "copy placed", true, false, false, true, SshCutCase::unrecorded },
        SshCutCase { "looked at", true, false, false, true, SshCutCase::unrecorded }),
    [](const auto& info) {
        return caseName(QString("killed after ") + info.param.step
            + (info.param.originalGoneBeforeTheStart ? " with the original gone" : ""));
    });

namespace {

// A run killed once its copy had taken its name and before the list holds it, then a start with the
// drive away (its folder gone, as an unplugged drive's mount folder goes): the placement is kept and
// named at every start, with the state of the original, until the drive is back and it is finished.
struct DriveAwayCase {
    const char* step;
    bool originalGone; // removed by the user before the drive is back
};

// A project of the home and the folder of a drive it is archived to.
struct ProjectAndVolume {
    TempHome home;
    QString project = makeProject(home.filePath("projects"));
    QString original = QFileInfo(project).canonicalFilePath();
    QMap<QByteArray, QString> before = snapshotTree(project);
    QString volume = home.filePath("volume");
    QString copy = volume + "/my 'demo' project";

    // Whether a run archiving the project there was killed after `step`.
    testing::AssertionResult killedAfter(const char* step) const
    {
        ArchiveHelper cut({ "cut", step, project, volume });
        if (cut.wasKilled()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << cut.outcome().toStdString();
    }
};

class DriveAwayTest : public testing::TestWithParam<DriveAwayCase>, protected ProjectAndVolume { };

} // namespace

TEST_P(DriveAwayTest, ThePlacementIsKeptAndNamedUntilTheDriveIsBack)
{
    const QString away = home.filePath("unplugged");
    ASSERT_TRUE(killedAfter(GetParam().step));
    ASSERT_TRUE(QDir().rename(volume, away));

    for (int start = 0; start < 2; ++start) {
        const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();
        EXPECT_EQ(cleanup.unfinished,
            QStringList { copy + ": its drive is not connected; its original is still at " + original })
            << "start " << start;
        EXPECT_TRUE(cleanup.removed.isEmpty() && cleanup.left.isEmpty() && cleanup.unrecorded.isEmpty());
        EXPECT_EQ(CopiesInProgress().copies().size(), 1) << "kept for the next start";
    }
    if (GetParam().originalGone) {
        ASSERT_TRUE(QDir(project).removeRecursively());
    }
    ASSERT_TRUE(QDir().rename(away, volume));

    const CopiesInProgress::Cleanup back = CopiesInProgress().cleanUp();

    EXPECT_TRUE(back.unfinished.isEmpty() && back.left.isEmpty())
        << (back.unfinished + back.left).join("; ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    if (GetParam().originalGone) {
        ASSERT_EQ(back.unrecorded.size(), 1);
        EXPECT_TRUE(back.unrecorded[0].startsWith(copy + " (")) << back.unrecorded[0].toStdString();
        EXPECT_TRUE(back.unrecorded[0].endsWith(": its original is no longer at " + original))
            << back.unrecorded[0].toStdString();
        EXPECT_EQ(contentOf(snapshotTree(copy)), contentOf(before)) << "the only copy stays";
    } else {
        ASSERT_EQ(back.takenBack.size(), 1) << back.unrecorded.join("; ").toStdString();
        EXPECT_TRUE(back.takenBack[0].startsWith(copy + " ("));
        EXPECT_TRUE(cutPlacementNames(volume).isEmpty())
            << cutPlacementNames(volume).join(", ").toStdString();
        EXPECT_EQ(snapshotTree(project), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, DriveAwayTest,
    testing::Values(DriveAwayCase { "copy placed", false }, DriveAwayCase { "synced", false },
        DriveAwayCase { "copy placed", true }),
    [](const auto& info) {
        return caseName(QString("killed after ") + info.param.step
            + (info.param.originalGone ? " and the original gone while the drive was away" : ""));
    });

// A drive mounted again may number its files anew: the copy under its name then shows another identity
// than the one recorded. The start knows it by its content, held against the original that is still in
// place: the archive is taken back, and said once; a folder there that holds something else is kept and
// named for what it is.
class RemountedDriveTest : public testing::TestWithParam<bool>, protected ProjectAndVolume {
protected:
    // Gives the placement recorded by a run killed after `step` another identity than the copy's.
    void renumber(const char* step)
    {
        ASSERT_TRUE(killedAfter(step));
        QFile record(AppSupport::folder(home.path()) + "/" + CopiesInProgress::fileName);
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        QJsonArray entries = QJsonDocument::fromJson(record.readAll()).array();
        record.close();
        ASSERT_EQ(entries.size(), 1);
        QJsonObject entry = entries[0].toObject();
        QJsonObject placing = entry["placing"].toObject();
        placing["inode"] = placing["inode"].toInteger() + 1;
        entry["placing"] = placing;
        entries[0] = entry;
        ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(record.write(QJsonDocument(entries).toJson()), 0);
    }
};

TEST_P(RemountedDriveTest, ACopyKnownByItsContentIsTakenBackAndOneThatDiffersIsKeptForWhatItIs)
{
    const bool changed = GetParam();
    // Between the copy's rename and the list's, as the list is still hidden.
    renumber("copy placed");
    if (changed) {
        QFile edited(copy + "/src/main.cpp");
        ASSERT_TRUE(edited.open(QIODevice::Append));
        ASSERT_GT(edited.write("// changed\n"), 0);
    }

    const CopiesInProgress::Cleanup cleanup = CopiesInProgress().cleanUp();

    EXPECT_TRUE(cleanup.left.isEmpty() && cleanup.removed.isEmpty()) << cleanup.left.join("; ").toStdString();
    EXPECT_TRUE(CopiesInProgress().copies().isEmpty());
    EXPECT_EQ(snapshotTree(project), before);
    if (changed) {
        ASSERT_EQ(cleanup.unrecorded.size(), 1);
        EXPECT_TRUE(cleanup.unrecorded[0].startsWith(copy + " (")) << cleanup.unrecorded[0].toStdString();
        EXPECT_TRUE(cleanup.unrecorded[0].endsWith(
            ": it is not the copy the archive made (it does not hold what its original holds); its original "
            "is still at "
            + original))
            << cleanup.unrecorded[0].toStdString();
        EXPECT_TRUE(cleanup.takenBack.isEmpty());
    } else {
        ASSERT_EQ(cleanup.takenBack.size(), 1) << cleanup.unrecorded.join("; ").toStdString();
        EXPECT_TRUE(cleanup.takenBack[0].startsWith(copy + " (")) << cleanup.takenBack[0].toStdString();
        EXPECT_TRUE(cleanup.unrecorded.isEmpty()) << cleanup.unrecorded.join("; ").toStdString();
        EXPECT_TRUE(cutPlacementNames(volume).isEmpty())
            << cutPlacementNames(volume).join(", ").toStdString();

        EventLog again;
        ArchiveService::transfer(project, volume, true, again.sink())->wait();
        EXPECT_EQ(again.finished(), copy) << again.failure().toStdString();
    }
    const CopiesInProgress::Cleanup next = CopiesInProgress().cleanUp();
    EXPECT_TRUE(next.takenBack.isEmpty() && next.unrecorded.isEmpty()) << "said once";
}

INSTANTIATE_TEST_SUITE_P(Copies, RemountedDriveTest, testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "ChangedSinceTheKill" : "AsItWasCopied"); });
