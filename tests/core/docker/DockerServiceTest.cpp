/*
 * Runs the operations of DockerService against a fake docker client and checks both what they
 * return and which commands they ran. A test first steers the client with docker.set(), then calls
 * an operation with setup(), then compares the result with docker.invocations() or with
 * docker.changes(), which leaves out the listing made before a removal. A setting stays in force
 * until the test sets it again, and invocations add up over the calls of one test, so the order of
 * the steps matters. Snapshots and prunes report failure by throwing, while batches record it for
 * each item.
 */
#include "docker/DockerService.h"
#include "docker/DockerServiceError.h"

#include "core/docker/FakeDocker.h"
#include "support/FakeTools.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using test::RecordedDocker::danglingImage;
using test::RecordedDocker::webImage;

namespace {

const QString nodeImage
    = QStringLiteral("sha256:545ea538461003efdc8c81c244531b003f6f26cfccf6c0073b3239fdedf49446");
// Expected back whole as an exception's message: what docker complains of reaches the caller
// unchanged.
const QString daemonDown = QStringLiteral(
    "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?");

// GoogleTest builds a new fixture for each test, so each one has a FakeDocker of its own.
class DockerServiceTest : public testing::Test {
protected:
    // Returned by value, so a test can shorten a timeout in its copy.
    DockerService::Setup setup() const { return docker.setup(); }

    test::FakeDocker docker;
};

// Gives the message of the Error that the call throws. A call that throws nothing gives a text no
// test expects, so the comparison fails and shows why. Exceptions of other types pass through to
// GoogleTest.
std::string thrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.message().toStdString();
    }
    return "nothing thrown";
}

TEST(DockerExecutableTest, TheFirstExecutableFileAmongTheCandidatesIsUsed)
{
    const QTemporaryDir places;
    // A folder that is itself named docker: it exists and its execute bit is normally set, so a
    // check of permissions alone would take it for the client.
    QDir(places.path()).mkpath("folder/docker");
    test::FakeTools tools;
    const QString executable = tools.add("docker", "exit 0\n");
    const QString plain = tools.addNonExecutable("plain");
    const QString missing = places.filePath("missing");
    const QString folder = places.filePath("folder/docker");
    const auto found = [](QStringList candidates) {
        return DockerService::dockerExecutable({ .candidates = std::move(candidates) });
    };
    // The usable file stands last, so the folder, the plain file and the missing path each have to
    // be passed over to reach it.
    EXPECT_EQ(found({ folder, plain, missing, executable }), executable);
    EXPECT_EQ(found({ folder, plain, missing }), std::nullopt);
    // An empty list means that there is nowhere to look; candidates left unset, as in the next
    // call, mean the default places.
    EXPECT_EQ(found({}), std::nullopt);
    EXPECT_EQ(DockerService::dockerExecutable({}), executable) << "the tools folder comes first by default";
}

TEST_F(DockerServiceTest, WithoutAClientNothingRunsAndEveryItemFailsInWords)
{
    // The list is given and empty, not left unset, so a docker installed on the machine running
    // the tests cannot be found.
    const DockerService::Setup none { .candidates = QStringList {} };
    EXPECT_EQ(DockerService::status(none), DockerStatus::notInstalled());
    EXPECT_EQ(thrownText([&] { DockerService::snapshot(none); }), "The docker command was not found.");
    EXPECT_EQ(thrownText([&] { DockerService::pruneBuildCache(none); }), "The docker command was not found.");
    // A batch does not throw when the client is missing: each item gets the message under its own
    // key.
    const DockerBatchResult volumes = DockerService::removeVolumes({ "a", "b" }, none);
    EXPECT_TRUE(volumes.succeeded.isEmpty());
    EXPECT_EQ(volumes.failed,
        (QMap<QString, QString> {
            { "a", "The docker command was not found." }, { "b", "The docker command was not found." } }));
    const DockerBatchResult images
        = DockerService::removeImages({ { .id = "x", .references = { "web:1" } } }, none);
    EXPECT_EQ(images.failed.value("x"), "The docker command was not found.");
    EXPECT_TRUE(docker.invocations().isEmpty());
}

TEST_F(DockerServiceTest, TheStatusIsTheServersVersionOrNotRunning)
{
    EXPECT_EQ(DockerService::status(setup()), DockerStatus::running("28.2.2"));
    // One command asks for the version and the platform name, on a line each. This is compared
    // before the next status calls, which would add to the list.
    EXPECT_EQ(docker.invocations(),
        (QList<QStringList> {
            { "version", "--format", "{{.Server.Version}}{{\"\\n\"}}{{.Server.Platform.Name}}" } }));

    docker.set("FAKE_DOCKER_PLATFORM", "Docker Desktop 4.41.2 (191736)");
    EXPECT_TRUE(DockerService::status(setup()).isDesktop());
    docker.set("FAKE_DOCKER_PLATFORM", "Docker Engine - Community");
    EXPECT_FALSE(DockerService::status(setup()).isDesktop());
    docker.set("FAKE_DOCKER_ENGINE", "refused");
    EXPECT_EQ(DockerService::status(setup()), DockerStatus::notPermitted())
        << "the socket is closed to this account";

    // A stopped engine is told with the address the client tried; a root where no service manager knows an
    // engine gives no way to start it.
    const QString systemSocket = QStringLiteral("unix:///var/run/docker.sock");
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    EXPECT_EQ(DockerService::status(setup()), DockerStatus::notRunning(systemSocket))
        << "a line end alone, exit 1";
    // With the engine running again, the hang alone accounts for the result below. The short
    // timeout keeps the test from waiting for the usual one.
    docker.set("FAKE_DOCKER_ENGINE", "running");
    docker.set("FAKE_DOCKER_HANG", "version");
    DockerService::Setup hung = setup();
    hung.versionTimeout = 0.5;
    EXPECT_EQ(DockerService::status(hung), DockerStatus::notRunning(systemSocket)) << "a hang is no error";
}

TEST(DockerRunTest, TheChildSearchesTheClientsFolderThenTheUsualOnes)
{
    test::FakeTools tools;
    // The script prints its own PATH where the version is expected, so the version field of the
    // status carries the search path the child was given.
    const QString client = tools.add("docker", "printf '%s' \"$PATH\"\n");
    // The comparison is exact: nothing of the PATH of the test process itself is added to the
    // list.
    EXPECT_EQ(DockerService::status({ .candidates = QStringList { client } }).version,
        tools.folder() + ":/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin");
}

TEST(DockerRunTest, AFailureIsDockersComplaintOrTheExitCode)
{
    // The fields are the exit code, the output and the error text. The error text is trimmed at
    // its ends, keeping inner line breaks; if nothing is left, the exit code is told instead.
    EXPECT_EQ(DockerService::failureMessage({ 1, {}, "\n" }), "docker exited with 1");
    EXPECT_EQ(
        DockerService::failureMessage({ 125, {}, "  Error: no\n such thing \n" }), "Error: no\n such thing");
}

TEST_F(DockerServiceTest, ASnapshotJoinsTheReportTheNamesAndTheImagesTotal)
{
    const DockerSnapshot snapshot = DockerService::snapshot(setup());
    EXPECT_EQ(snapshot.images.size(), 4);
    EXPECT_EQ(snapshot.images[1].id, webImage);
    EXPECT_EQ(snapshot.images[1].references, (QStringList { "web:1.4", "web:latest" }));
    // Two names, one of which is displayed, leave one extra.
    EXPECT_EQ(snapshot.images[1].extraReferenceCount(), 1);
    EXPECT_TRUE(snapshot.images[3].references.isEmpty());
    EXPECT_EQ(snapshot.imageTotalBytes, 2'218'000'000);
    // One inspect command takes the ids of all images, while the history is asked image by image;
    // both follow the order of the snapshot.
    QStringList inspected { "image", "inspect", "--" };
    QList<QStringList> histories;
    for (const DockerImage& image : snapshot.images) {
        inspected << image.id;
        // Plain byte counts are needed here, since parseLayerSizes drops a size with a unit such
        // as "1.2MB".
        histories.append(
            { "image", "history", "--human=false", "--no-trunc", "--format", "{{json .}}", "--", image.id });
    }
    EXPECT_EQ(docker.invocations(),
        (QList<QStringList> { { "system", "df", "-v", "--format", "{{json .}}" },
             { "image", "ls", "--no-trunc", "--format", "{{json .}}" }, inspected }
            + histories + QList<QStringList> { { "system", "df", "--format", "{{json .}}" } }))
        << "the build cache shares an entry: each image's layers are asked";
}

// BuildKit keeps a built image's layers as build-cache records the engine marks shared: they stay when the
// image goes. Recorded from an engine with two built images and an imported one.
TEST_F(DockerServiceTest, LayersTheBuildCacheSharesAreNoPartOfWhatAnImageFrees)
{
    docker.set("FAKE_DOCKER_REPORT", "system-df-v-buildkit.json");
    docker.set("FAKE_DOCKER_HISTORY", "image-history-buildkit.json");
    // Takes a new snapshot on each call, so the failure set further down acts on the second one.
    const auto unique = [this] {
        QList<std::pair<QString, qint64>> bytes;
        for (const DockerImage& image : DockerService::snapshot(setup()).images)
            bytes.append({ image.displayName(), image.uniqueBytes });
        return bytes;
    };
    // The layers of the two bk images all match shared entries, so their 5MB and 3.235MB drop to
    // 0, while plain:1 keeps its 4.321MB. The sorting has to come after this deduction, or the
    // image of 5MB would still stand first.
    EXPECT_EQ(unique(),
        (QList<std::pair<QString, qint64>> { { "plain:1", 4'321'000 }, { "bk:mixed", 0 }, { "bk:one", 0 } }))
        << "the report's unique sizes: 5MB, 3.235MB, 4.321MB; the largest figure first";
    docker.set("FAKE_DOCKER_FAIL", "image history");
    // With no layers to match, the whole 8.23 MB counts against each image. Each unique size is
    // smaller than that, and the figure stops at 0 instead of going negative.
    EXPECT_EQ(unique(),
        (QList<std::pair<QString, qint64>> { { "bk:mixed", 0 }, { "bk:one", 0 }, { "plain:1", 0 } }))
        << "layers unknown: each shared entry, 8.23 MB in all, may be any image's";
}

// docker records an image's parent for images built by the classic builder; what others stand on, Docker
// keeps when it is removed by name, and refuses by id.
TEST_F(DockerServiceTest, AnImageOthersAreBuiltOnIsNotUnusedAndItsRemovalOnlyUntagsIt)
{
    docker.useImagesWithParents();
    const DockerSnapshot snapshot = DockerService::snapshot(setup());
    // Looked up by name, since the order of the snapshot depends on sizes, which do not matter
    // here.
    QHash<QString, DockerImage> byName;
    for (const DockerImage& image : snapshot.images)
        byName.insert(image.displayName(), image);
    ASSERT_EQ(byName.keys().size(), 4);
    // The parent of app:1 is a build step that is not listed itself. Following the chain takes a
    // second inspection, of that step, before app:1 can be counted for base:1.
    EXPECT_EQ(byName.value("base:1").childImageCount, 2) << "worker:1, and app:1 through a hidden step";
    EXPECT_FALSE(byName.value("base:1").isUnused());
    EXPECT_FALSE(byName.value("app:1").isUnused()) << "a container uses it";
    EXPECT_TRUE(byName.value("worker:1").isUnused());
    EXPECT_TRUE(byName.value("old:1").isUnused());
    QList<QStringList> inspections;
    // The first three arguments are "image", "inspect" and "--"; what remains are the ids asked
    // about.
    for (const QStringList& arguments : docker.invocations())
        if (arguments.mid(0, 2) == QStringList { "image", "inspect" }) inspections << arguments.mid(3);
    ASSERT_EQ(inspections.size(), 2) << "the listed images, then the step no listing shows";
    EXPECT_EQ(inspections[1], QStringList { test::RecordedDocker::buildStepImage });

    const DockerImage base = byName.value("base:1");
    // Without references the image goes by its id, which docker refuses, so nothing has changed
    // when the removal by name follows. The other way round, the name would already be gone.
    const DockerBatchResult byID = DockerService::removeImages({ { .id = base.id } }, setup());
    EXPECT_TRUE(byID.failed.value(base.id).contains("image has dependent child images"));
    const DockerBatchResult byNames = DockerService::removeImages({ base }, setup());
    EXPECT_TRUE(byNames.succeeded.isEmpty());
    EXPECT_TRUE(byNames.failed.isEmpty());
    EXPECT_EQ(byNames.untagged, QStringList { base.id });
    // The fallback "not told" separates a missing entry from an empty list: the image has to be
    // reported, and as having no names left.
    EXPECT_EQ(byNames.namesLeft.value(base.id, { "not told" }), QStringList {})
        << "its one name went: only the images on it keep it";
    EXPECT_EQ(DockerService::snapshot(setup()).images.size(), 3) << "kept, no longer listed";
}

TEST_F(DockerServiceTest, WithoutTheImagesDetailsNoImageCountsAsAnothersBase)
{
    docker.useImagesWithParents();
    // The failed inspection costs the parent counts, which stay 0, but the snapshot itself still
    // succeeds.
    docker.set("FAKE_DOCKER_FAIL", "image inspect");
    for (const DockerImage& image : DockerService::snapshot(setup()).images)
        EXPECT_EQ(image.childImageCount, 0) << qPrintable(image.displayName());
}

TEST_F(DockerServiceTest, TheNamesAndTheTotalAreOptional)
{
    // Two commands fail, separated by a comma. "system df" stands for the plain form that gives
    // the total; the report made with -v still works, as the four images show.
    docker.set("FAKE_DOCKER_FAIL", "image ls,system df");
    const DockerSnapshot snapshot = DockerService::snapshot(setup());
    EXPECT_EQ(snapshot.images.size(), 4);
    EXPECT_TRUE(snapshot.images[1].references.isEmpty());
    EXPECT_EQ(snapshot.imageTotalBytes, std::nullopt);
}

TEST_F(DockerServiceTest, AFailedOrHungReportFailsTheSnapshotInWords)
{
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    EXPECT_EQ(thrownText([&] { DockerService::snapshot(setup()); }), daemonDown.toStdString());
    // The engine is put back first, so that the next failure comes from the report, which is an
    // array where an object is expected.
    docker.set("FAKE_DOCKER_ENGINE", "running");
    docker.set("FAKE_DOCKER_REPORT", "system-df-v-array.json");
    EXPECT_EQ(thrownText([&] { DockerService::snapshot(setup()); }), "Docker returned an unexpected report.");
    docker.set("FAKE_DOCKER_HANG", "system df -v");
    DockerService::Setup hung = setup();
    hung.reportTimeout = 0.5;
    // Looks for a part of the message, as the rest of its wording is not the point here.
    EXPECT_NE(thrownText([&] { DockerService::snapshot(hung); }).find("did not finish within 0.5 seconds"),
        std::string::npos);
}

TEST(DockerRunTest, ASilentFailureGivesTheExitCode)
{
    // The script writes nothing at all before it fails, so there is no complaint to pass on.
    test::FakeTools tools;
    const QString client = tools.add("docker", "exit 1\n");
    EXPECT_EQ(thrownText([&] { DockerService::snapshot({ .candidates = QStringList { client } }); }),
        "docker exited with 1");
}

TEST_F(DockerServiceTest, OperandsFollowADoubleDashAndOptionLikeNamesNeverReachDocker)
{
    // "-f" would be read as an option and an empty name names nothing, so both fail without a
    // command being run, and "c1" behind them is still removed.
    const DockerBatchResult result = DockerService::removeContainers({ "-f", "", "c1" }, setup());
    EXPECT_EQ(result.succeeded, QStringList { "c1" });
    // A QMap gives its keys sorted, so the empty name comes first whatever the order of the
    // request.
    EXPECT_EQ(result.failed.keys(), (QStringList { "", "-f" }));
    EXPECT_EQ(result.failed.value("-f"), "“-f” is not a valid Docker name, so docker was not asked.");
    DockerService::startContainers({ "c2" }, setup());
    DockerService::stopContainers({ "c3" }, setup());
    // The name with a space has to arrive as one argument, not split in two as a shell would do.
    DockerService::removeVolumes({ "my data" }, setup());
    EXPECT_EQ(docker.invocations(),
        (QList<QStringList> { { "rm", "--", "c1" }, { "start", "--", "c2" }, { "stop", "--", "c3" },
            { "volume", "rm", "--", "my data" } }));
}

TEST_F(DockerServiceTest, AFailingItemNeverStopsTheBatch)
{
    // Maps an operand to the complaint docker gives for it. "c" comes after the refused "b", so
    // its success shows that the batch went on.
    docker.set("FAKE_DOCKER_REFUSE", R"({"b":"Error response from daemon: No such container: b"})");
    const DockerBatchResult result = DockerService::stopContainers({ "a", "b", "c" }, setup());
    EXPECT_EQ(result.succeeded, (QStringList { "a", "c" }));
    EXPECT_EQ(result.failed,
        (QMap<QString, QString> { { "b", "Error response from daemon: No such container: b" } }));
}

TEST_F(DockerServiceTest, AnImageGoesByAllItsNamesInOneCommandAndCountsOnceDeleted)
{
    const DockerImage web {
        .id = webImage, .repository = "web", .tag = "latest", .references = { "web:1.4", "web:latest" }
    };
    const DockerImage dangling { .id = danglingImage, .repository = "<none>", .tag = "<none>" };
    const DockerBatchResult result = DockerService::removeImages({ web, dangling }, setup());
    // The ids are reported, not the names, so web appears once although two names went.
    EXPECT_EQ(result.succeeded, (QStringList { webImage, danglingImage }));
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(docker.changes(),
        (QList<QStringList> { { "rmi", "--", "web:1.4", "web:latest" }, { "rmi", "--", danglingImage } }));
    EXPECT_EQ(docker.invocations().constFirst().mid(0, 2), (QStringList { "image", "ls" }))
        << "the names are checked just before";
}

TEST_F(DockerServiceTest, AnImageOnlyUntaggedIsNotCountedAsRemoved)
{
    // Lists one of the image's two names, as a snapshot would that was taken before the other was
    // added. Removing web:latest then leaves web:1.4, and docker keeps the image.
    const DockerImage web {
        .id = webImage, .repository = "web", .tag = "latest", .references = { "web:latest" }
    };
    const DockerBatchResult result = DockerService::removeImages({ web }, setup());
    EXPECT_TRUE(result.succeeded.isEmpty());
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(result.untagged, QStringList { webImage });
    EXPECT_EQ(result.namesLeft.value(webImage), QStringList { "web:1.4" }) << "the name it still has";
    EXPECT_EQ(docker.changes(), (QList<QStringList> { { "rmi", "--", "web:latest" } }));
}

TEST_F(DockerServiceTest, ANameMovedToAnotherImageSinceTheSnapshotIsNotRemoved)
{
    // Claims web:latest, which the fresh listing gives to another image. Passing that name on
    // would untag the wrong image, so just node:20 may reach docker.
    const DockerImage node {
        .id = nodeImage, .repository = "node", .tag = "20", .references = { "web:latest", "node:20" }
    };
    DockerService::removeImages({ node }, setup());
    EXPECT_EQ(docker.changes(), (QList<QStringList> { { "rmi", "--", "node:20" } }));
}

TEST_F(DockerServiceTest, WithoutAFreshListingAnImageGoesByItsIdOnly)
{
    docker.set("FAKE_DOCKER_FAIL", "image ls");
    const DockerImage web {
        .id = webImage, .repository = "web", .tag = "latest", .references = { "web:1.4", "web:latest" }
    };
    // The same image is given twice and is tried twice, as the two commands below show; the
    // failures are kept by id, so both end up in one entry.
    const DockerBatchResult result = DockerService::removeImages({ web, web }, setup());
    EXPECT_EQ(
        docker.changes(), (QList<QStringList> { { "rmi", "--", webImage }, { "rmi", "--", webImage } }));
    EXPECT_TRUE(result.succeeded.isEmpty());
    EXPECT_EQ(result.failed.value(webImage),
        "Error response from daemon: conflict: unable to delete 4b5e57f6eb2f (must be forced) - image is "
        "referenced "
        "in multiple repositories")
        << "docker refuses an id that several names share, so nothing else can go";
}

struct PruneCase {
    const char* name;
    const char* recording;
    // std::nullopt when the output has no total line, which is different from a total of 0.
    std::optional<qint64> reclaimed;
};

// DockerServiceTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second testing::Test.
class PruneOutputs : public DockerServiceTest, public testing::WithParamInterface<PruneCase> { };

TEST_P(PruneOutputs, ReportTheirTotalOrNone)
{
    docker.set("FAKE_DOCKER_PRUNE", GetParam().recording);
    EXPECT_EQ(DockerService::pruneBuildCache(setup()), GetParam().reclaimed);
    // The -f keeps docker from asking for confirmation, which nobody could answer here.
    EXPECT_EQ(docker.invocations(), (QList<QStringList> { { "builder", "prune", "-f" } }));
}

INSTANTIATE_TEST_SUITE_P(Docker, PruneOutputs,
    testing::Values(PruneCase { "buildkit", "prune-buildkit.txt", 2'200'000'000 },
        PruneCase { "legacyBuilder", "prune-legacy.txt", 2'200'000'000 },
        PruneCase { "noTotalLine", "prune-empty.txt", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DockerPruneTest, TheLastTotalLineCounts)
{
    // Both wordings are accepted, "Total:" and "Total reclaimed space:", and the later line wins,
    // so the result is 2000 and not 1000 or 3000.
    EXPECT_EQ(DockerService::reclaimedBytes("Total: 1kB\nTotal reclaimed space: 2kB\n\n"), 2000);
    // A tab after the colon and a carriage return at the end do no harm, and the exponent is read:
    // 1000 times a million bytes.
    EXPECT_EQ(DockerService::reclaimedBytes("Total:\t1e+03MB\r\n"), 1'000'000'000);
    EXPECT_EQ(DockerService::reclaimedBytes("Total 1kB\n"), std::nullopt);
    // The word has to stand at the very start of the line, so one space before it is enough for no
    // match.
    EXPECT_EQ(DockerService::reclaimedBytes(" Total: 1kB\n"), std::nullopt);
    // The line matches but its size cannot be read, which gives 0 and not std::nullopt.
    EXPECT_EQ(DockerService::reclaimedBytes("Total: soon\n"), 0);
}

TEST_F(DockerServiceTest, AFailedPruneThrowsDockersMessage)
{
    docker.set("FAKE_DOCKER_ENGINE", "stopped");
    // A prune is a single command with no items to record a failure under, so docker's complaint
    // arrives as an exception.
    EXPECT_EQ(thrownText([&] { DockerService::pruneBuildCache(setup()); }), daemonDown.toStdString());
}

} // namespace
