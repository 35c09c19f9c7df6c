/*
 * Checks which developer tool folders are found in a home folder, how much disk space they occupy
 * and how they are grouped by area. Each test that touches the disk builds a temporary home,
 * passes an environment map instead of relying on the process's own variables, and follows the
 * same path: locations finds the folders, measured sizes each one, and usages groups the results.
 * The location table covers defaults, variables, links and overlaps, while the refused store table
 * covers settings that point a tool at folders holding other data. The last two tests cover the
 * area names and the reading of folder variables.
 */
#include "footprint/DevToolFootprint.h"

#include "base/UserDefaults.h"
#include "scan/HomeMap.h"

#include "support/AllocatedBytes.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace vellumtide;

namespace {

// A home folder of real folders; "{home}" in a variable's value stands for its path.
class FixtureHome {
public:
    QString path() const { return m_dir.path(); }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }

    void makeDirs(const QStringList& relatives) const
    {
        // ASSERT macros return from the helper only, so after a failure here the calling test goes
        // on with an incomplete home.
        for (const QString& relative : relatives)
            ASSERT_TRUE(QDir().mkpath(at(relative))) << qPrintable(relative);
    }
    void link(const QString& relative, const QString& targetRelative) const
    {
        // The parent folder must exist before symlink is called, because symlink doesn't create
        // it. The link stores an absolute target, so it resolves the same from any depth.
        QDir().mkpath(QFileInfo(at(relative)).absolutePath());
        ASSERT_EQ(::symlink(QFile::encodeName(at(targetRelative)).constData(),
                      QFile::encodeName(at(relative)).constData()),
            0);
    }
    void writeFile(const QString& relative, qint64 length) const
    {
        QFile file(at(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(length, 'x')), length);
    }
    // A file of `length` bytes of which only the last one is written.
    void writeSparseFile(const QString& relative, qint64 length) const
    {
        QFile file(at(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Seeking past the end and writing one byte gives the file its full length while leaving a
        // hole before that byte. The length must be at least 1, or the seek would go to a negative
        // position.
        ASSERT_TRUE(file.seek(length - 1));
        ASSERT_EQ(file.write("x", 1), 1);
    }
    EnvironmentMap environment(const EnvironmentMap& variables) const
    {
        EnvironmentMap result;
        // QString::replace edits in place, so each value is copied first and the row's own map,
        // shared as a constant, stays untouched.
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            result.insert(it.key(), QString(it.value()).replace(QStringLiteral("{home}"), path()));
        return result;
    }

private:
    QTemporaryDir m_dir;
};

// Sequentially what the model does in parallel.
QList<DevToolUsage> measure(const QString& home, const EnvironmentMap& environment)
{
    // One component is added per location in the same order, so both lists handed to usages line
    // up index by index.
    const QList<DevToolFootprint::Location> locations = DevToolFootprint::locations(home, environment);
    QList<DevToolComponent> components;
    for (const DevToolFootprint::Location& location : locations)
        components << DevToolFootprint::measured(location);
    return DevToolFootprint::usages(locations, components);
}

struct LocationCase {
    const char* name;
    QStringList folders;
    QList<std::pair<QString, QString>> links; // link, target (both relative to the home)
    EnvironmentMap environment;
    // "label relative-path", in order.
    QStringList expected;
};

class LocationsTest : public testing::TestWithParam<LocationCase> { };

TEST_P(LocationsTest, KeepsTheExistingFoldersThatOverlapNoCacheInTableOrder)
{
    const LocationCase& row = GetParam();
    FixtureHome home;
    // An empty folder is enough for a location to be found, so the rows create only directories
    // and no files.
    home.makeDirs(row.folders);
    for (const auto& [link, target] : row.links)
        home.link(link, target);
    QStringList found;
    // Paths are made relative to the home because its temporary path differs on each run. A
    // location reached through a link keeps the link's own path, so the row expects ".colima" and
    // not "elsewhere/colima".
    for (const DevToolFootprint::Location& location :
        DevToolFootprint::locations(home.path(), home.environment(row.environment)))
        found << location.label + u' ' + QDir(home.path()).relativeFilePath(location.url);
    EXPECT_EQ(found, row.expected);
}

// A variable that is set replaces the default even when its folder is missing, while an empty one
// counts as unset. Overlap with a cache drops a folder in both directions: inside one, like
// Library/Caches/ollama, or around one, like .cargo holding .cargo/registry. Links are resolved
// for that check, so .orbstack pointing at .npm is dropped. Paths compare by whole components, so
// .npm-tools is not taken to be inside .npm. When two tools overlap, the earlier in table order
// stays: with sdk and sdk/avd, only the Android SDK is listed.
const LocationCase locationCases[] = {
    { "no tool installed", {}, {}, {}, {} },
    // No cache folder exists here either: a missing cache must not swallow every row.
    { "only colima without any cache folder", { ".colima" }, {}, {}, { "Colima .colima" } },
    { "every area in table order",
        { ".colima", "Library/Containers/com.docker.docker/Data", ".orbstack", ".lmstudio/models",
            ".ollama/models", ".cache/huggingface/hub", "Library/Android/sdk/platform-tools",
            ".android/avd" },
        {}, {},
        { "Docker Desktop Library/Containers/com.docker.docker/Data", "OrbStack .orbstack", "Colima .colima",
            "LM Studio .lmstudio/models", "Ollama .ollama/models", "Hugging Face .cache/huggingface/hub",
            "Android SDK Library/Android/sdk", "Emulators .android/avd" } },
    { "ollama models variable replaces the default folder", { ".ollama/models", "store/ollama" }, {},
        { { "OLLAMA_MODELS", "{home}/store/ollama" } }, { "Ollama store/ollama" } },
    { "empty ollama models variable uses the default folder", { ".ollama/models" }, {},
        { { "OLLAMA_MODELS", "" } }, { "Ollama .ollama/models" } },
    { "ollama models variable naming a missing folder has no fallback", { ".ollama/models" }, {},
        { { "OLLAMA_MODELS", "{home}/missing" } }, {} },
    { "android home naming a missing folder hides the default sdk", { "Library/Android/sdk" }, {},
        { { "ANDROID_HOME", "{home}/missing" } }, {} },
    { "android sdk root when android home is empty",
        { "Library/Android/sdk/platform-tools", "sdk/platform-tools" }, {},
        { { "ANDROID_HOME", "" }, { "ANDROID_SDK_ROOT", "{home}/sdk" } }, { "Android SDK sdk" } },
    { "android studio's own sdk folder when the usual one is absent", { "Android/Sdk/platform-tools" }, {},
        {}, { "Android SDK Android/Sdk" } },
    { "ollama models inside the caches folder", { "Library/Caches/ollama" }, {},
        { { "OLLAMA_MODELS", "{home}/Library/Caches/ollama" } }, {} },
    { "a folder holding a catalog cache", { ".cargo/registry" }, {}, { { "HF_HUB_CACHE", "{home}/.cargo" } },
        {} },
    { "a folder that is the gradle folder", { ".gradle" }, {}, { { "OLLAMA_MODELS", "{home}/.gradle" } },
        {} },
    { "a link to a cache", { ".npm/_cacache" }, { { ".orbstack", ".npm" } }, {}, {} },
    { "a link to a plain folder is kept as located", { "elsewhere/colima" },
        { { ".colima", "elsewhere/colima" } }, {}, { "Colima .colima" } },
    { "npm tools beside npm", { ".npm", ".npm-tools" }, {}, { { "OLLAMA_MODELS", "{home}/.npm-tools" } },
        { "Ollama .npm-tools" } },
    { "emulators inside the sdk count once", { "sdk/platform-tools", "sdk/avd/Pixel.avd" }, {},
        { { "ANDROID_HOME", "{home}/sdk" }, { "ANDROID_AVD_HOME", "{home}/sdk/avd" } },
        { "Android SDK sdk" } },
    { "ollama models inside lm studio's folder count once", { ".lmstudio/models/ollama" }, {},
        { { "OLLAMA_MODELS", "{home}/.lmstudio/models/ollama" } }, { "LM Studio .lmstudio/models" } },
    { "one folder named twice counts once", { "shared/platform-tools" }, {},
        { { "ANDROID_HOME", "{home}/shared" }, { "ANDROID_AVD_HOME", "{home}/shared" } },
        { "Android SDK shared" } },
};

INSTANTIATE_TEST_SUITE_P(Footprint, LocationsTest, testing::ValuesIn(locationCases),
    [](const testing::TestParamInfo<LocationCase>& info) { return test::caseName(info.param.name); });

TEST(DevToolFootprintMeasure, MeasuresAllocatedBytesAndGroupsByAreaInTableOrder)
{
    FixtureHome home;
    home.makeDirs({ "Library/Containers/com.docker.docker/Data", ".orbstack", ".colima", "models/blobs" });
    // The file claims 64 MiB but has only its last byte written, so measuring by length instead of
    // allocated blocks would fail the check below.
    home.writeSparseFile("Library/Containers/com.docker.docker/Data/Docker.raw", 64 * 1024 * 1024);
    home.writeFile(".orbstack/disk.img", 40000);
    home.writeFile("models/blobs/weights", 12345);
    // The variable will name this link and not the folder itself, which separates the path that is
    // shown from the place where the bytes are counted.
    home.link("ollama-link", "models");

    const QList<DevToolUsage> usages
        = measure(home.path(), home.environment({ { "OLLAMA_MODELS", "{home}/ollama-link" } }));

    // No Android folder was made, and an area without components is left out, so only two areas
    // remain. The ASSERT protects the indexing that follows.
    ASSERT_EQ(usages.size(), 2);
    EXPECT_EQ(usages[0].area, DevToolArea::docker);
    const qint64 dockerBytes = test::allocatedBytes(home.at("Library/Containers/com.docker.docker/Data"));
    EXPECT_LT(dockerBytes, 64 * 1024 * 1024) << "the sparse file counts what it occupies";
    // Colima's folder is empty, yet it is listed like the others, and its expected size is
    // whatever the folder itself occupies.
    EXPECT_EQ(usages[0].components,
        (QList<DevToolComponent> {
            { "Docker Desktop", home.at("Library/Containers/com.docker.docker/Data"), dockerBytes },
            { "OrbStack", home.at(".orbstack"), test::allocatedBytes(home.at(".orbstack")) },
            { "Colima", home.at(".colima"), test::allocatedBytes(home.at(".colima")) } }));
    EXPECT_EQ(usages[0].totalBytes(),
        dockerBytes + test::allocatedBytes(home.at(".orbstack")) + test::allocatedBytes(home.at(".colima")));
    // Reached through a link: shown where it was found, measured where the bytes are.
    EXPECT_EQ(usages[1].components,
        (QList<DevToolComponent> {
            { "Ollama", home.at("ollama-link"), test::allocatedBytes(home.at("models")) } }));
    // The comparison above would also pass if both sides came to 0, as they might if the link were
    // not followed; this rules that out.
    EXPECT_GT(usages[1].totalBytes(), 0);
}

TEST(DevToolFootprintMeasure, AStoppedWalkCountsZeroBytesAndStaysListed)
{
    FixtureHome home;
    home.makeDirs({ ".colima" });
    // The folder gets real contents so that a result of 0 can only come from the stop and not from
    // an empty folder.
    for (int i = 0; i < 600; ++i)
        home.writeFile(QStringLiteral(".colima/f%1").arg(i), 10);
    std::stop_source stop;
    // The stop is requested before measuring begins, so the outcome doesn't depend on how fast the
    // walk runs.
    stop.request_stop();
    const QList<DevToolFootprint::Location> locations = DevToolFootprint::locations(home.path(), {});
    ASSERT_EQ(locations.size(), 1);
    const DevToolComponent component = DevToolFootprint::measured(locations[0], stop.get_token());
    EXPECT_EQ(component, (DevToolComponent { "Colima", home.at(".colima"), 0 }));
    // A component of 0 bytes still forms its area, so a stopped measurement doesn't make the tool
    // vanish from the list.
    EXPECT_EQ(DevToolFootprint::usages(locations, { component }),
        (QList<DevToolUsage> { { DevToolArea::docker, { component } } }));
}

// A store its tool's page refuses to read, pointed at the projects folder or a user folder, full of the
// user's files: it counts nothing.
struct RefusedStoreCase {
    const char* name;
    QByteArray lmStudioDownloads; // LM Studio's "downloadsFolder", "{home}" for the home; none when empty
    EnvironmentMap environment; // "{home}" likewise
    QStringList labels; // of the components left, in order
};

class RefusedStoreTest : public testing::TestWithParam<RefusedStoreCase> { };

TEST_P(RefusedStoreTest, CountsNothingOfAStoreItsPageLeavesAlone)
{
    const RefusedStoreCase& row = GetParam();
    test::TempHome home;
    // The projects folder is read from the user defaults, so it must be set before measuring. It
    // outlives this test's local objects and is therefore removed by hand at the end.
    UserDefaults::standard()->setValue(QLatin1String(HomeMap::projectsFolderKey), home.filePath("Code"));
    home.writeFile("Code/site/src/main.c", QByteArray(40000, 'c'));
    home.writeFile("Documents/Work/thesis.tex", QByteArray(30000, 't'));
    home.writeFile("Music/set.flac", QByteArray(20000, 'm'));
    // LM Studio's default store is present in every row. Rows that don't redirect it expect its
    // label, which shows that refusing one tool's folder leaves the others counted.
    home.writeFile(".lmstudio/models/pub/model/m.gguf", QByteArray(10000, 'w'));
    // This stands for another program's folder: it has files but no blobs folder, unlike
    // store/ollama below, which is accepted as a store.
    home.writeFile("opt/otherapp/bin/otherapp", QByteArray(12000, 'x'));
    home.writeFile("store/ollama/blobs/sha256-1", QByteArray(5000, 'b'));
    // The text is taken by value because replace changes it in place, and the rows are constants.
    const auto withHome
        = [&home](QString text) { return text.replace(QStringLiteral("{home}"), home.path()); };
    // Without a settings file LM Studio falls back to its own models folder. The JSON is joined by
    // hand, so the home path must not contain quotes or backslashes.
    if (!row.lmStudioDownloads.isEmpty())
        home.writeFile(".lmstudio/settings.json",
            R"({"downloadsFolder":")" + withHome(QString::fromUtf8(row.lmStudioDownloads)).toUtf8() + "\"}");
    EnvironmentMap environment;
    for (auto it = row.environment.cbegin(); it != row.environment.cend(); ++it)
        environment.insert(it.key(), withHome(it.value()));

    QStringList labels;
    for (const DevToolUsage& usage : measure(home.path(), environment))
        for (const DevToolComponent& component : usage.components)
            labels << component.label;
    // EXPECT lets the test continue after a mismatch; an ASSERT would return here and leave the
    // projects folder set for later tests.
    EXPECT_EQ(labels, row.labels);
    UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey));
}

// Where LM Studio is redirected to a refused folder, the expected list is empty although
// .lmstudio/models exists, so a refusal doesn't bring back the default. A folder below a refused
// one is refused too, as Documents/Work and Code/site show. The last row is the counterpart: a
// custom folder outside those places that holds blobs is counted, so a variable pointing elsewhere
// isn't refused in itself.
const RefusedStoreCase refusedStoreCases[] = {
    { "lm studio's own models folder counts", {}, {}, { "LM Studio" } },
    { "lm studio's models folder at the projects folder", "{home}/Code", {}, {} },
    { "lm studio's models folder at documents", "{home}/Documents", {}, {} },
    { "lm studio's models folder inside documents", "{home}/Documents/Work", {}, {} },
    { "ollama's models folder in the projects folder", {}, { { "OLLAMA_MODELS", "{home}/Code/site" } },
        { "LM Studio" } },
    { "hugging face's hub at the home folder", {}, { { "HF_HUB_CACHE", "{home}" } }, { "LM Studio" } },
    { "android home at a user folder", {}, { { "ANDROID_HOME", "{home}/Music" } }, { "LM Studio" } },
    { "android home at the projects folder", {}, { { "ANDROID_HOME", "{home}/Code" } }, { "LM Studio" } },
    { "emulators folder at the projects folder", {}, { { "ANDROID_AVD_HOME", "{home}/Code" } },
        { "LM Studio" } },
    { "emulators folder at a user folder", {}, { { "ANDROID_AVD_HOME", "{home}/Documents" } },
        { "LM Studio" } },
    { "lm studio's models folder at another program's folder", "{home}/opt/otherapp", {}, {} },
    { "ollama's models folder at another program's folder", {},
        { { "OLLAMA_MODELS", "{home}/opt/otherapp" } }, { "LM Studio" } },
    { "hugging face's hub at another program's folder", {}, { { "HF_HUB_CACHE", "{home}/opt/otherapp" } },
        { "LM Studio" } },
    { "android home at another program's folder", {}, { { "ANDROID_HOME", "{home}/opt/otherapp" } },
        { "LM Studio" } },
    { "emulators folder at another program's folder", {}, { { "ANDROID_AVD_HOME", "{home}/opt/otherapp" } },
        { "LM Studio" } },
    { "ollama's models folder named elsewhere with its blobs", {},
        { { "OLLAMA_MODELS", "{home}/store/ollama" } }, { "LM Studio", "Ollama" } },
};

INSTANTIATE_TEST_SUITE_P(Footprint, RefusedStoreTest, testing::ValuesIn(refusedStoreCases),
    [](const testing::TestParamInfo<RefusedStoreCase>& info) { return test::caseName(info.param.name); });

TEST(DevToolArea, RawValuesAreExactAndCaseSensitive)
{
    QStringList raw;
    // Going through every area checks the round trip from value to text and back, and collects the
    // texts so their order is checked as well.
    for (const DevToolArea area : allDevToolAreas) {
        raw << toString(area);
        EXPECT_EQ(devToolAreaFromString(toString(area)), area);
    }
    EXPECT_EQ(raw, (QStringList { "docker", "aiModels", "android" }));
    // Unknown text gives no value instead of a default area, and a difference in case alone is
    // enough to make it unknown.
    EXPECT_EQ(devToolAreaFromString("Docker"), std::nullopt);
    EXPECT_EQ(devToolAreaFromString(""), std::nullopt);
}

TEST(EnvironmentDirectory, UsesTheValueLiterallyAndTreatsEmptyAsUnset)
{
    // Each entry holds a form that a shell or a path helper might change: the tilde is not
    // expanded, the spaces are not trimmed and the relative path is not made absolute.
    const EnvironmentMap environment { { "TILDE", "~/models" }, { "SPACED", " /x " }, { "EMPTY", "" },
        { "RELATIVE", "models" } };
    EXPECT_EQ(environmentDirectory("TILDE", environment), QString("~/models"));
    EXPECT_EQ(environmentDirectory("SPACED", environment), QString(" /x "));
    EXPECT_EQ(environmentDirectory("RELATIVE", environment), QString("models"));
    // Empty and missing give the same answer, in line with the location row where an empty
    // OLLAMA_MODELS leaves .ollama/models in use.
    EXPECT_EQ(environmentDirectory("EMPTY", environment), std::nullopt);
    EXPECT_EQ(environmentDirectory("UNSET", environment), std::nullopt);
}

} // namespace
