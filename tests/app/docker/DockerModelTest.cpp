/*
 * Drives the Docker model against a fake docker client whose engine state, reports and refusals
 * are set through variables, and compares its snapshot, selection, failure lines and toasts with
 * the commands that client was given. Most tests load first, because the lookup helpers read the
 * snapshot, then tick items, act, and wait for the returned future before checking. Changes to the
 * fake made after a load stand for a machine that moved on while the user was looking. The last
 * test uses the standard lookup and opener instead of fakes, with a desktop entry it writes
 * itself.
 */
#include "app/docker/DockerTesting.h"

#include "docker/DockerPlatformTexts.h"

#include "base/ByteCountFormatter.h"
#include "support/ApplicationFixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::DockerContainer;
using vellumtide::DockerImage;
using vellumtide::DockerStatus;
using vellumtide::DockerVolume;
using vellumtide::test::RecordedDocker::anonymousVolume;
using vellumtide::test::RecordedDocker::danglingImage;
using vellumtide::test::RecordedDocker::webImage;

namespace {

// Why docker kept an image it only untagged, as the names listed just before the removal tell.
const QString keptForItsOtherNames = QStringLiteral(
    "untagged only. Docker keeps the image while it has other names (web:new), so no space was freed.");
const QString keptForTheImagesOnIt = QStringLiteral(
    "untagged only. Docker keeps the image while other images are built on it, so no space was freed.");
// The full id of the old-worker container. Commands carry this id, while failure lines carry the
// name.
const QString oldWorker = QStringLiteral("62e0248b60f206ef00a7d2bbb1fd6f034e33bf03c696e4fa5bb1fb35dad9d83c");
const QString daemonDown = QStringLiteral(
    "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?");

class DockerModelTest : public DockerFixture {
protected:
    // An ASSERT in a helper leaves only the helper, so after a failed load the calling test still
    // goes on to its next line.
    void load()
    {
        ASSERT_TRUE(finishes(model->requestLoad()));
        ASSERT_TRUE(model->snapshot());
    }
    // Needs a loaded snapshot, as do the two lookups below, since the optional is read without a
    // check.
    const DockerImage& image(const QString& id) const
    {
        for (const DockerImage& each : model->snapshot()->images)
            if (each.id == id) return each;
        // There is no image to return a reference to, so a wrong id ends the test with an
        // exception, which GoogleTest reports as a failure.
        throw std::runtime_error("no such image");
    }
    const DockerContainer& container(const QString& name) const
    {
        for (const DockerContainer& each : model->snapshot()->containers)
            if (each.name == name) return each;
        throw std::runtime_error("no such container");
    }
    const DockerVolume& volume(const QString& name) const
    {
        for (const DockerVolume& each : model->snapshot()->volumes)
            if (each.name == name) return each;
        throw std::runtime_error("no such volume");
    }
    // The worker container, the web image and the scratch volume: one of each kind that may go.
    void selectOneOfEach()
    {
        // These are toggles: calling the helper again with the same items still selected would
        // clear them.
        model->toggleContainer(container("old-worker"));
        model->toggleImage(image(webImage));
        model->toggleVolume(volume("scratch-data"));
    }

    // Made before each test body runs. Tests that need other arguments, such as a dry run, replace
    // it before they load.
    std::unique_ptr<DockerModel> model = makeModel();
};

TEST_F(DockerModelTest, BeforeAnyLoadNothingIsKnown)
{
    EXPECT_EQ(model->sidebarSubtitle(), "Images, containers, volumes");
    EXPECT_EQ(model->runningContainerCount(), 0);
    EXPECT_EQ(model->imagesTotalBytes(), 0);
    EXPECT_EQ(model->selectedBytes(), 0);
    EXPECT_TRUE(model->unusedImages().isEmpty());
    // Creating the model and reading its figures must not start docker.
    EXPECT_TRUE(docker.invocations().isEmpty());
}

TEST_F(DockerModelTest, ALoadKeepsTheSnapshotAndSumsIt)
{
    load();
    EXPECT_EQ(model->status(), DockerStatus::running("28.2.2"));
    EXPECT_EQ(model->sidebarSubtitle(), "4 images, 1 running");
    // A copy cut down to one image, so the singular wording can be checked without touching the
    // model's own snapshot.
    vellumtide::DockerSnapshot one = *model->snapshot();
    one.images = { one.images.constFirst() };
    EXPECT_EQ(model->summary(one), "1 image, 1 running");
    EXPECT_EQ(model->imagesTotalBytes(), 2'218'000'000) << "docker's own total, not the unique sizes";
    EXPECT_EQ(model->volumesTotalBytes(), 2'612'500'000);
    EXPECT_EQ(model->unusedImages().size(), 3);
    // The second call shows that this selects rather than toggles: a toggle would leave 0
    // selected, not 3.
    model->selectUnusedImages();
    model->selectUnusedImages();
    EXPECT_EQ(model->selectedCount(), 3);
    // The three unused images add up to 1,610,600,000 bytes, less than the 2,218,000,000 docker
    // gives for all images.
    EXPECT_EQ(model->selectedBytes(), 1'000'000'000 + 523'400'000 + 87'200'000);
}

TEST_F(DockerModelTest, RequestsDuringALoadCauseExactlyOneMorePass)
{
    // Four requests in all. The first starts a pass, and the three that arrive during it share a
    // single further pass.
    QList<QFuture<void>> futures { model->requestLoad() };
    for (int i = 0; i < 3; ++i)
        futures << model->requestLoad();
    for (const QFuture<void>& future : futures)
        ASSERT_TRUE(finishes(future));
    // Each pass asks for the version once, so two runs mean two passes, where four would mean that
    // every request had its own.
    EXPECT_EQ(runsOf("version"), 2);
    EXPECT_FALSE(model->isLoading());
}

TEST_F(DockerModelTest, ALoadKeepsOnlyWhatIsStillThereAndMayBeRemoved)
{
    load();
    // Six ticks go in and two survive the second load: the web image and the old worker. The
    // others either may not be removed or, like the id "gone", are not in the report.
    model->toggleImage(image(webImage));
    model->toggleImage(image("sha256:a942b37ccfaf5a813b1432caa209a43b9d144e47ad0de1549c289c253e556cd5"));
    model->toggleContainer(container("old-worker"));
    model->toggleContainer(container("shop-db-1"));
    model->toggleVolume(volume("shop_pgdata"));
    model->toggleImage({ .id = "gone" });
    load();
    EXPECT_EQ(model->selectedImageIDs(), QSet<QString> { webImage });
    EXPECT_EQ(model->selectedContainerIDs(), QSet<QString> { oldWorker });
    EXPECT_TRUE(model->selectedVolumeNames().isEmpty());
}

TEST_F(DockerModelTest, AStoppedEngineOrAFailedReportClearsTheSnapshotAndTheSelection)
{
    load();
    selectOneOfEach();
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    // With a path set here, the subtitle for a stopped engine names Docker Desktop instead of
    // plain Docker.
    desktop = "/opt/docker-desktop/bin/docker-desktop";
    ASSERT_TRUE(finishes(model->requestLoad()));
    EXPECT_EQ(model->status().value_or(DockerStatus {}).kind, DockerStatus::Kind::notRunning);
    EXPECT_EQ(model->sidebarSubtitle(), "Docker Desktop is not running");
    EXPECT_FALSE(model->snapshot());
    // A stopped engine is a status, not a load error. The second half of this test shows the other
    // case, where the engine answers but its report has the wrong shape.
    EXPECT_FALSE(model->loadError());
    EXPECT_EQ(model->selectedCount(), 0);

    // A good load and a new selection are needed again, or the second half would have nothing to
    // clear.
    docker.set("FAKE_DOCKER_ENGINE", "running");
    load();
    selectOneOfEach();
    docker.set("FAKE_DOCKER_REPORT", "system-df-v-array.json");
    ASSERT_TRUE(finishes(model->requestLoad()));
    EXPECT_EQ(model->loadError(), "Docker returned an unexpected report.");
    // Without a snapshot or a stopped status to describe, the subtitle goes back to what it says
    // before any load.
    EXPECT_EQ(model->sidebarSubtitle(), "Images, containers, volumes");
    EXPECT_EQ(model->selectedCount(), 0);
}

TEST_F(DockerModelTest, RemovingGoesContainersImagesVolumesAndReportsWhatDockerDid)
{
    // A desktop engine adds the sentence about space given back to the toast, so this has to be
    // set before the load.
    docker.set("FAKE_DOCKER_PLATFORM", desktopPlatform);
    load();
    selectOneOfEach();
    // Maps an argument of the command to the error it gets. Only the volume is refused, so the
    // container and the image before it still go.
    docker.set("FAKE_DOCKER_REFUSE",
        R"({"scratch-data":"Error response from daemon: remove scratch-data: volume is in use - [0c5b]"})");
    ASSERT_TRUE(finishes(model->removeSelected()));
    // Docker refuses to remove an image or a volume that a container still uses, so containers
    // have to go first. The image is removed by its names, not its id, and "--" keeps a name from
    // being read as an option.
    EXPECT_EQ(docker.changes(),
        (QList<QStringList> { { "rm", "--", oldWorker }, { "rmi", "--", "web:1.4", "web:latest" },
            { "volume", "rm", "--", "scratch-data" } }));
    EXPECT_EQ(model->failures(),
        QStringList {
            "scratch-data: Error response from daemon: remove scratch-data: volume is in use - [0c5b]" });
    // The refused volume is left out of the toast and appears only as a failure line. Success and
    // failure are reported side by side.
    EXPECT_EQ(toast(),
        "Removed " + listed({ "1 container", "1 image" }) + ", freed 523.4 MB. "
            + DockerPlatformTexts::spaceGivenBack());
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::success);
    EXPECT_EQ(model->selectedCount(), 0);
    EXPECT_FALSE(model->isRemoving());
    EXPECT_EQ(model->snapshot()->images.size(), 3) << "reloaded";
    EXPECT_EQ(model->snapshot()->containers.size(), 1);
}

TEST_F(DockerModelTest, AnImageDockerOnlyUntaggedIsNotRemovedAndFreesNothing)
{
    docker.set("FAKE_DOCKER_PLATFORM", desktopPlatform);
    load();
    model->toggleImage(image(webImage));
    // Someone tags the image once more after the snapshot: removing the names the user saw only untags.
    const QTemporaryDir recordings;
    // The recordings are copied so that the extra line goes into a scratch folder and not into the
    // test data other tests read.
    for (const QString& name : QDir(MOSSGATE_TEST_DATA_DIR "/docker").entryList(QDir::Files))
        QFile::copy(MOSSGATE_TEST_DATA_DIR "/docker/" + name, recordings.filePath(name));
    QFile listing(recordings.filePath("image-ls.jsonl"));
    // Append keeps the recorded lines. The listing holds one JSON object per line, so one more
    // line is one more name.
    ASSERT_TRUE(listing.open(QIODevice::Append));
    listing.write("{\"ID\":\"" + webImage.toUtf8() + "\",\"Repository\":\"web\",\"Tag\":\"new\"}\n");
    // Closing flushes the line to disk, where the fake client, a process of its own, can read it.
    listing.close();
    // Switched only after load(), so the model's snapshot does not know web:new and the removal
    // passes just the two names the user saw.
    docker.set("FAKE_DOCKER_DATA", recordings.path());
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_EQ(docker.changes(), (QList<QStringList> { { "rmi", "--", "web:1.4", "web:latest" } }));
    EXPECT_EQ(model->failures(), QStringList { "web:latest: " + keptForItsOtherNames });
    EXPECT_FALSE(toasts.current());

    // All four images are still there, against three after the real removal in the test before.
    EXPECT_EQ(model->snapshot()->images.size(), 4);
    model->toggleImage(image(danglingImage));
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_TRUE(model->failures().isEmpty()) << "a successful removal after a failing one clears the lines";
    EXPECT_EQ(toast(),
        "Removed " + listed({ "1 image" }) + ", freed 87.2 MB. " + DockerPlatformTexts::spaceGivenBack());
}

TEST_F(DockerModelTest, AnImageOthersAreBuiltOnIsNotUnusedAndAnUntagThatKeepsItSaysSo)
{
    // Has to come before the load, since it changes which images the fake reports.
    docker.useImagesWithParents();
    load();
    const DockerImage base = image(vellumtide::test::RecordedDocker::baseImage);
    EXPECT_FALSE(base.isUnused());
    model->selectUnusedImages();
    QStringList selected;
    for (const DockerImage& each : model->selectedImages())
        selected << each.displayName();
    // Sorted so that the comparison does not depend on the order of the selection.
    selected.sort();
    EXPECT_EQ(selected, (QStringList { "old:1", "worker:1" })) << "never the image the others stand on";

    // Where the engine's details are not available, docker itself keeps the image and takes its name.
    for (const DockerImage& each : model->selectedImages())
        model->toggleImage(each);
    // Without the inspect details the model cannot tell that other images stand on base:1, so the
    // tick is kept and docker has the last word. The old ticks were cleared first, or the two
    // images built on it would be removed in the same run.
    docker.set("FAKE_DOCKER_FAIL", "image inspect");
    load();
    model->toggleImage(image(vellumtide::test::RecordedDocker::baseImage));
    ASSERT_TRUE(finishes(model->removeSelected()));
    // The listing shows no further name for this image, so the line blames the images built on it
    // rather than other names, as it did for web:new.
    EXPECT_EQ(model->failures(), QStringList { "base:1: " + keptForTheImagesOnIt })
        << "every name it had went: only the images built on it keep it";
    EXPECT_FALSE(toasts.current()) << "nothing was removed";
}

#ifndef Q_OS_MACOS
TEST_F(DockerModelTest, ASystemsOwnEngineHasNoDesktopWords)
{
    docker.set("FAKE_DOCKER_PLATFORM", "Docker Engine - Community");
    load();
    // The platform text the engine reports decides this.
    EXPECT_FALSE(model->isDesktopEngine());
    model->toggleImage(image(danglingImage));
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_EQ(toast(), "Removed " + listed({ "1 image" }) + ", freed 87.2 MB.")
        << "no space comes back later";

    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    ASSERT_TRUE(finishes(model->requestLoad()));
    EXPECT_EQ(model->sidebarSubtitle(), "Docker is not running");
    // A refused socket has its own status and subtitle, so the user is not told to start an engine
    // that may be running.
    docker.set("FAKE_DOCKER_ENGINE", "refused");
    ASSERT_TRUE(finishes(model->requestLoad()));
    EXPECT_EQ(model->status(), DockerStatus::notPermitted());
    EXPECT_EQ(model->sidebarSubtitle(), "No access to Docker");
}
#endif

TEST_F(DockerModelTest, WhenEveryItemFailsThereIsNoToastButALinePerItem)
{
    load();
    selectOneOfEach();
    // Stopped only after the ticks were set: a load now would clear the selection and leave
    // nothing to remove.
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    ASSERT_TRUE(finishes(model->removeSelected()));
    // One line for each item, in the order of removal, so the first failure does not end the run.
    EXPECT_EQ(model->failures(),
        (QStringList {
            "old-worker: " + daemonDown, "web:latest: " + daemonDown, "scratch-data: " + daemonDown }));
    EXPECT_FALSE(toasts.current());
}

TEST_F(DockerModelTest, ADryRunRemovalRunsNothingAndSaysWhatItWouldDo)
{
    model = makeModel({ "--docker-dry-run" });
    load();
    selectOneOfEach();
    // Read before the removal, because a dry run empties the selection as well.
    const qint64 bytes = model->selectedBytes();
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_TRUE(docker.changes().isEmpty());
    EXPECT_EQ(toast(),
        "Dry run: would remove " + listed({ "1 container", "1 image", "1 volume" }) + " and free "
            + vellumtide::ByteCountFormatter::string(bytes) + ".");
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::info);
    EXPECT_EQ(model->selectedCount(), 0);

    // The toast of the first run would still be current and make the check below fail.
    toasts.setCurrent(std::nullopt);
    // The tick stands for nothing in the snapshot, so there is nothing to name. The selection is
    // still emptied.
    model->toggleImage({ .id = "gone" });
    ASSERT_TRUE(finishes(model->removeSelected()));
    EXPECT_FALSE(toasts.current()) << "keys no longer in the snapshot make no sentence";
    EXPECT_EQ(model->selectedCount(), 0);
}

TEST_F(DockerModelTest, RemovalWaitsForBusyContainersAndNeedsASelection)
{
    load();
    // With nothing selected the returned future is already finished and no removal begins.
    EXPECT_TRUE(model->removeSelected().isFinished());
    EXPECT_FALSE(model->isRemoving());
    model->toggleImage(image(webImage));
    // The start is still running when removal is asked for. The request is dropped rather than
    // queued: once the start has finished, rmi has still not run.
    const QFuture<void> starting = model->startContainer(container("old-worker"));
    EXPECT_TRUE(model->removeSelected().isFinished());
    EXPECT_FALSE(model->isRemoving());
    ASSERT_TRUE(finishes(starting));
    EXPECT_TRUE(docker.changes().constLast().startsWith("start"));
    EXPECT_EQ(runsOf("rmi"), 0);
}

// One recorded output of the prune command and the toast it should lead to.
struct PruneCase {
    const char* name;
    const char* recording;
    const char* toast;
};

// Takes WithParamInterface and not TestWithParam, because the fixture already is a testing::Test
// and a second one would make the base ambiguous.
class PruneToasts : public DockerModelTest, public testing::WithParamInterface<PruneCase> { };

TEST_P(PruneToasts, SayWhatDockerReclaimed)
{
    load();
    docker.set("FAKE_DOCKER_PRUNE", GetParam().recording);
    ASSERT_TRUE(finishes(model->pruneBuildCache()));
    EXPECT_EQ(toast(), GetParam().toast);
    // The -f answers docker's confirmation prompt, which nobody could answer here.
    EXPECT_EQ(docker.changes(), (QList<QStringList> { { "builder", "prune", "-f" } }));
    EXPECT_EQ(model->snapshot()->buildCache.reclaimableBytes, 0) << "reloaded";
    EXPECT_FALSE(model->isPruning());
}

// When docker's output gives no total, the toast leaves the freed part out instead of claiming 0
// bytes.
INSTANTIATE_TEST_SUITE_P(Docker, PruneToasts,
    testing::Values(PruneCase { "withTotal", "prune-buildkit.txt", "Cleared the build cache, freed 2.2 GB." },
        PruneCase { "withoutTotal", "prune-empty.txt", "Cleared the build cache." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DockerModelTest, AFailedPruneIsOneLineAndKeepsTheSnapshot)
{
    load();
    const auto before = model->snapshot();
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    ASSERT_TRUE(finishes(model->pruneBuildCache()));
    EXPECT_EQ(model->failures(), QStringList { "Build cache: " + daemonDown });
    // A load against the stopped engine would clear the snapshot, so this also shows that a failed
    // prune is not followed by one.
    EXPECT_EQ(model->snapshot(), before);
    EXPECT_FALSE(toasts.current());
}

TEST_F(DockerModelTest, ADryRunPruneRunsNothing)
{
    model = makeModel({ "--docker-dry-run" });
    // Before any load the size of the cache is not known and counts as 0. After the load below the
    // same call says 2.2 GB.
    ASSERT_TRUE(finishes(model->pruneBuildCache()));
    EXPECT_EQ(toast(), "Dry run: would clear 0 bytes of build cache.");
    load();
    ASSERT_TRUE(finishes(model->pruneBuildCache()));
    EXPECT_EQ(toast(), "Dry run: would clear 2.2 GB of build cache.");
    // The load did run docker, but only commands that change something are listed here.
    EXPECT_TRUE(docker.changes().isEmpty());
}

TEST_F(DockerModelTest, StartingDockerDesktopOpensItChecksTheEngineThenLoads)
{
    ASSERT_TRUE(finishes(model->startDockerDesktop()));
    EXPECT_TRUE(opener->calls.isEmpty());
    EXPECT_TRUE(docker.invocations().isEmpty()) << "without Docker Desktop nothing happens";

    // From here on Docker Desktop counts as installed, while the engine stays stopped, so that no
    // check succeeds early and all of them are used up.
    desktop = "/usr/share/applications/docker-desktop.desktop";
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    const QFuture<void> started = model->startDockerDesktop();
    // Set as soon as the call returns, before the future finishes, so a page can show it at once.
    EXPECT_TRUE(model->isStartingDocker());
    ASSERT_TRUE(finishes(started));
    EXPECT_EQ(opener->calls, QStringList { "open /usr/share/applications/docker-desktop.desktop" });
    // Three checks that find no engine, then one load, which records that it is not running.
    EXPECT_EQ(runsOf("version"), 3 + 1) << "every check, then the load";
    EXPECT_FALSE(model->isStartingDocker());
    EXPECT_EQ(model->status().value_or(DockerStatus {}).kind, DockerStatus::Kind::notRunning);
}

TEST_F(DockerModelTest, AFailedContainerStartIsOneLineAndLeavesTheSelection)
{
    load();
    const DockerContainer worker = container("old-worker");
    model->toggleContainer(worker);
    model->toggleImage(image(webImage));
    // The refusal is keyed by the container's id, since that is what the start command passes.
    docker.set("FAKE_DOCKER_REFUSE",
        QStringLiteral(R"({"%1":"Error response from daemon: cannot start"})").arg(oldWorker));
    const QFuture<void> started = model->startContainer(worker);
    EXPECT_TRUE(model->busyContainerIDs().contains(oldWorker));
    // A container being started leaves the selection at once, so it cannot be removed in the same
    // moment. The image's tick stays.
    EXPECT_FALSE(model->selectedContainerIDs().contains(oldWorker));
    ASSERT_TRUE(finishes(started));
    EXPECT_EQ(model->failures(), QStringList { "old-worker: Error response from daemon: cannot start" });
    EXPECT_TRUE(model->busyContainerIDs().isEmpty());
    EXPECT_EQ(model->selectedImageIDs(), QSet<QString> { webImage });
    EXPECT_EQ(docker.changes(), (QList<QStringList> { { "start", "--", oldWorker } }));
}

} // namespace

#ifndef Q_OS_MACOS
namespace {

// Docker Desktop installed the way it is on a Linux desktop: a desktop entry in the data folders.
TEST(DockerDesktopTest, TheStandardLookupFindsItsDesktopEntryAndTheOpenerStartsIt)
{
    const QTemporaryDir data;
    const QString started = data.filePath("started");
    const QString program = data.filePath("docker-desktop");
    // Stands in for the Docker Desktop program: it writes its arguments to a file, which shows
    // both that it was started and with what.
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written beside and renamed, so the file appears with its line in it.
    script.write("#!/bin/sh\necho \"$@\" > '" + started.toUtf8() + ".part' && mv '" + started.toUtf8()
        + ".part' '" + started.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The entry goes into "applications" under the data folder, where the desktop standard looks
    // for it. %U is the place for files to open and becomes nothing when there are none.
    const QString entry = testsupport::writeDesktopEntry(data.filePath("applications"),
        "docker-desktop.desktop", testsupport::applicationEntry(program + " %U"));
    // The first variable leads the lookup to the test's folder, the second to a folder that does
    // not exist, so a Docker Desktop installed on this machine cannot be found instead.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_DATA_DIRS", data.filePath("none").toUtf8());
    const DockerModelOptions options = DockerModelOptions::standard();
    const std::optional<QString> found = options.findDockerDesktop();
    // Cleared right after the lookup and ahead of the assertions, since a failing ASSERT would
    // leave the test with them still set.
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");

    ASSERT_EQ(found, entry);
    options.opener->openApplication(*found);
    // The program runs as a process of its own, so the test polls for its file for up to ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(started); }, 10'000));
    QFile record(started);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // echo with an empty argument list writes just a line end. A leftover %U or a file name would
    // show up here.
    EXPECT_EQ(record.readAll(), "\n") << "started without files";
}

} // namespace
#endif
