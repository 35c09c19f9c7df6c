// A linked cache whose folder only looks like its tool's, and stores reached through links, files named
// ".git" and dot-dots into the user's work: whatever the route, the user's files and projects stay where
// they are, and where a folder is left alone the listing says why.

#include "app/cleanup/OwnEntriesHome.h"

#include "aimodels/AIModel.h"
#include "aimodels/AIModelCatalog.h"
#include "trash/TrashTexts.h"

#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;
using vellumtide::test::OwnEntriesHome;

namespace {

// Where a linked cache's folder holds what its tool would not have made, though its names may look so.
struct LookalikeCase {
    const char* name;
    const char* cache; // the cache's path in the home, made a link to ~/.store/cache
    std::function<void(const OwnEntriesHome&)> fill; // what ~/.store/cache holds
    // Matched as a substring, so a fragment of the listing's text is enough. Rows that begin "Left
    // alone:" expect the whole folder to be refused; the others, in the form "name (reason)",
    // expect only that entry to be kept back.
    const char* words; // what the listing's words (why it is left alone, or what stays) must name
    const char* stays; // the lookalike in ~/.store/cache, which must stay as it was; "" for the whole folder
};

// Each row puts something shaped like the tool's own files beside the lookalike, so a row cannot
// pass just because the folder looks nothing like the cache. An empty last field goes with the
// rows where the folder as a whole is refused.
const LookalikeCase lookalikeCases[] = {
    { "a folder of notes named like npm's tmp in another case", ".npm/_cacache",
        [](const OwnEntriesHome& trial) {
            // "Tmp" differs from npm's "tmp" only in case and must still count as foreign, so
            // names have to be compared with case even where the file system would not.
            trial.writeInTarget({ "content-v2/sha512/ab", "Tmp/notes.md" });
        },
        "Tmp (not this cache's own)", "Tmp" },
    { "a folder named like gradle's journal in another case", ".gradle/caches",
        [](const OwnEntriesHome& trial) {
            trial.writeInTarget({ "modules-2/files-2.1/a.jar", "Journal-1/x.txt" });
        },
        "Journal-1 (not this cache's own)", "Journal-1" },
    { "a worktree's .git file in the folder itself", ".npm/_cacache",
        [](const OwnEntriesHome& trial) {
            trial.writeInTarget({ "content-v2/sha512/ab", "main.c" });
            // Here ".git" is a plain file, and the test creates nothing at the gitdir path it
            // names. The folder has to count as a project by the marker alone, without following
            // it.
            trial.home.writeFile(
                QStringLiteral(".store/cache/.git"), "gitdir: /elsewhere/.git/worktrees/c\n");
        },
        "Left alone: ~/.store/cache is a project.", "" },
    { "a submodule's .git file in a folder named like npm's tmp", ".npm/_cacache",
        [](const OwnEntriesHome& trial) {
            // The name is npm's own "tmp" in the right case, so what keeps it back is the ".git"
            // file one level down. Only that entry stays; the cache as a whole is not refused for
            // it.
            trial.writeInTarget({ "content-v2/sha512/ab", "tmp/main.c" });
            trial.home.writeFile(QStringLiteral(".store/cache/tmp/.git"), "gitdir: ../../.git/modules/tmp\n");
        },
        "tmp (a repository)", "tmp" },
    { "a project marker that is a link to a repository's folder", ".npm/_cacache",
        [](const OwnEntriesHome& trial) {
            trial.writeInTarget({ "content-v2/sha512/ab" });
            trial.repository(QStringLiteral(".elsewhere/repo"));
            // The marker is neither a folder nor a file of its own but a link to another
            // repository's ".git". The repository lies outside ~/.store, so nothing but this link
            // can make the cache's folder a project.
            trial.home.makeSymlink(
                QStringLiteral(".store/cache/.git"), trial.home.filePath(".elsewhere/repo/.git"));
        },
        "Left alone: ~/.store/cache is a project.", "" },
    { "the user's work beside maven's groups without a pom", ".m2/repository",
        [](const OwnEntriesHome& trial) {
            // The group under "org" ends in a .pom file while "work" holds only a note. That
            // difference is what tells a Maven group from the user's folder, as group names
            // themselves can be anything.
            trial.writeInTarget({ "org/apache/maven/plugin/1.0/plugin-1.0.pom", "work/notes.md" });
        },
        "work (not this cache's own)", "work" },
    { "a maven group that is a link to folders holding poms", ".m2/repository",
        [](const OwnEntriesHome& trial) {
            trial.writeInTarget({ "org/apache/maven/plugin/1.0/plugin-1.0.pom" });
            trial.home.writeFile(QStringLiteral(".elsewhere/poms/acme/1.0/acme-1.0.pom"), "<project/>\n");
            // Seen through the link, "com" holds a proper group with a .pom, so its content would
            // pass. It must be kept because it leads out of the cache's folder, and the words give
            // that reason rather than "not this cache's own".
            trial.home.makeSymlink(
                QStringLiteral(".store/cache/com"), trial.home.filePath(".elsewhere/poms"));
        },
        "com (leads outside the cache's folder)", "com" },
    { "a folder inside a repository two levels up", ".npm/_cacache",
        [](const OwnEntriesHome& trial) {
            // The repository is the parent of the cache's folder, not the folder itself, hence
            // "lies in the project ~/.store" where the rows with a marker in the folder say "is a
            // project".
            trial.repository(QStringLiteral(".store"));
            trial.writeInTarget({ "content-v2/sha512/ab" });
        },
        "Left alone: ~/.store/cache lies in the project ~/.store.", "" },
};

class LinkedCacheLookalikeTest : public testing::TestWithParam<LookalikeCase> { };

// Lists the cache, checks the words shown to the user, then clears it and checks that the outcome
// agrees with those words. The row does not say which way the listing goes: the entry's own
// leftAlone picks the branch.
TEST_P(LinkedCacheLookalikeTest, KeepsTheLookalikeAsItWasAndSaysWhy)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    const QString cache = QLatin1String(GetParam().cache);
    trial.linkCache(cache);
    GetParam().fill(trial);
    // An empty C string starts with the null character, so the test on its first character picks
    // the whole target folder. With "Tmp" the path becomes ~/.store/cache/Tmp, with "" it is
    // ~/.store/cache.
    const QString stays = trial.target() + (*GetParam().stays ? u'/' + QLatin1String(GetParam().stays) : QString());
    // Taken after the row has filled the folder and before the listing, so a change made by either
    // the listing or the clearing would show up in the comparison at the end.
    const auto before = vellumtide::test::snapshotTree(stays);

    const std::optional<GlobalCacheEntry> entry = trial.listedAs(cache);
    ASSERT_TRUE(entry);
    const QString words = entry->leftAlone.value_or(entry->kept);
    EXPECT_TRUE(words.contains(QLatin1String(GetParam().words))) << qPrintable(words);

    const TrashOutcome outcome = trial.clear(*entry);
    // A cache refused whole must trash nothing and fail once, with the very text the listing
    // showed. A cache cleared in part must report no failure: what stays behind was already
    // announced in the words.
    if (entry->leftAlone) {
        EXPECT_TRUE(outcome.trashed.isEmpty());
        ASSERT_EQ(outcome.failures.size(), 1);
        EXPECT_EQ(outcome.failures.first().message, *entry->leftAlone);
    } else {
        EXPECT_EQ(outcome.failures, QList<TrashFailure> {});
    }
    // The slash keeps siblings apart: with "tmp" as the lookalike, "tmp/main.c" counts as part of
    // it but "tmp2" would not. Where the whole folder must stay, anything trashed from below it
    // fails here.
    for (const QString& trashed : trial.trashed())
        EXPECT_FALSE(trashed == stays || trashed.startsWith(stays + u'/')) << qPrintable(trashed);
    EXPECT_EQ(vellumtide::test::snapshotTree(stays), before);
}

INSTANTIATE_TEST_SUITE_P(EveryLookalike, LinkedCacheLookalikeTest, testing::ValuesIn(lookalikeCases),
    [](const testing::TestParamInfo<LookalikeCase>& info) {
        // The names hold spaces and apostrophes, which GoogleTest does not accept in a test name,
        // so they go through caseName. Rows must keep names that are still distinct afterwards, as
        // GoogleTest also refuses duplicates.
        return vellumtide::test::caseName(info.param.name);
    });

// What changes between the listing and the clearing, and what the clearing must then say.
struct ChangeCase {
    const char* name;
    // Runs between the listing and the clearing, so the entry handed to the clearing describes the
    // home as it was before this change.
    std::function<void(const OwnEntriesHome&)> change;
    // Called once the clearing is done, so the expected text is taken from TrashTexts rather than
    // copied into the table.
    std::function<QString(const OwnEntriesHome&)> refusal; // empty: the tool's own entries go
    const char* kept; // the user's file that must stay, relative to the home
};

// The rows draw a line: if the cache's link itself now leads elsewhere, the clearing is refused
// whole; if only the content behind it changed, the content is judged afresh and the tool's own
// entries still go.
const ChangeCase changeCases[] = {
    { "a note written into the folder",
        [](const OwnEntriesHome& trial) {
            trial.home.writeFile(QStringLiteral(".store/cache/notes.md"), "mine\n");
        },
        [](const OwnEntriesHome&) { return QString(); },
        ".store/cache/notes.md" },
    { "the link turned to the documents",
        [](const OwnEntriesHome& trial) {
            // The old link has to go first, since a link cannot be made where the name is taken.
            // Removing it removes only the link, not the folder it leads to. Documents then gets a
            // content-v2 so that its layout alone would pass for the cache.
            QFile::remove(trial.home.filePath(QStringLiteral(".npm/_cacache")));
            trial.home.writeFile(QStringLiteral("Documents/content-v2/index"), "looks like the cache\n");
            trial.home.makeSymlink(
                QStringLiteral(".npm/_cacache"), trial.home.filePath(QStringLiteral("Documents")));
        },
        [](const OwnEntriesHome&) { return TrashTexts::changedSinceScan(); }, "Documents/thesis.tex" },
    { "the folder behind the link swapped for the user's",
        [](const OwnEntriesHome& trial) {
            // The link still holds the same path, but a new folder now stands there. Its
            // content-v2 is expected to go and Photos to stay, so the choice must rest on what is
            // in the folder at clearing time, not on the listing.
            QDir().rename(trial.target(), trial.home.filePath(QStringLiteral(".store/old")));
            trial.home.writeFile(QStringLiteral(".store/cache/content-v2/index"), "looks like the cache\n");
            trial.home.writeFile(QStringLiteral(".store/cache/Photos/cat.jpg"), "\xff\xd8\xff");
        },
        [](const OwnEntriesHome&) { return QString(); },
        ".store/cache/Photos/cat.jpg" },
    { "a repository made in npm's tmp",
        [](const OwnEntriesHome& trial) { trial.repository(QStringLiteral(".store/cache/tmp")); },
        [](const OwnEntriesHome&) { return QString(); },
        ".store/cache/tmp/main.c" },
};

class LinkedCacheChangedTest : public testing::TestWithParam<ChangeCase> { };

TEST_P(LinkedCacheChangedTest, IsJudgedAgainAtClearing)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    trial.linkCache(QStringLiteral(".npm/_cacache"));
    trial.home.writeFile(QStringLiteral(".store/cache/content-v2/sha512/ab"), "the tool's\n");
    const std::optional<GlobalCacheEntry> entry = trial.listedAs(QStringLiteral(".npm/_cacache"));
    ASSERT_TRUE(entry);
    // The cache must be on offer before the change; otherwise a refusal later would prove nothing
    // about the second look. The message reads leftAlone only when the assertion fails, which is
    // exactly when it holds a value.
    ASSERT_FALSE(entry->leftAlone) << qPrintable(*entry->leftAlone);

    GetParam().change(trial);
    const TrashOutcome outcome = trial.clear(*entry);
    const QString refusal = GetParam().refusal(trial);
    if (refusal.isEmpty()) {
        EXPECT_EQ(outcome.failures, QList<TrashFailure> {});
        // The exact list matters: content-v2 goes as one entry, while the folder itself, the link
        // to it and whatever the change added are not in the trash.
        EXPECT_EQ(trial.trashed(), QStringList { trial.target() + QStringLiteral("/content-v2") });
    } else {
        EXPECT_TRUE(outcome.trashed.isEmpty());
        ASSERT_EQ(outcome.failures.size(), 1);
        EXPECT_EQ(outcome.failures.first().message, refusal);
        EXPECT_EQ(trial.trashed(), QStringList());
    }
    EXPECT_TRUE(QFileInfo::exists(trial.home.filePath(QLatin1String(GetParam().kept))));
}

INSTANTIATE_TEST_SUITE_P(EveryChange, LinkedCacheChangedTest, testing::ValuesIn(changeCases),
    [](const testing::TestParamInfo<ChangeCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// An entry named as the tool names one, which is a link to the user's documents: the tool's own entries
// go, the link stays in words, and the documents it leads to are untouched.
TEST(LinkedCacheClearing, KeepsALinkNamedLikeTheToolsEntryAndWhatItLeadsTo)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    trial.linkCache(QStringLiteral(".npm/_cacache"));
    trial.home.writeFile(QStringLiteral(".store/cache/content-v2/sha512/ab"), "the tool's\n");
    // "tmp" is spelled as npm spells it, so the name gives no ground for keeping it; only the fact
    // that it is a link out of the cache's folder does.
    const QString link = trial.home.makeSymlink(
        QStringLiteral(".store/cache/tmp"), trial.home.filePath(QStringLiteral("Documents")));
    const auto documents = vellumtide::test::snapshotTree(trial.home.filePath(QStringLiteral("Documents")));
    const std::optional<GlobalCacheEntry> entry = trial.listedAs(QStringLiteral(".npm/_cacache"));
    ASSERT_TRUE(entry);
    ASSERT_FALSE(entry->leftAlone) << qPrintable(*entry->leftAlone);

    // Compared whole rather than by a fragment, so content-v2 must not be mentioned among what
    // stays.
    EXPECT_EQ(entry->kept, "tmp (leads outside the cache's folder)");
    const TrashOutcome outcome = trial.clear(*entry);
    EXPECT_EQ(outcome.failures, QList<TrashFailure> {});
    EXPECT_EQ(trial.trashed(), QStringList { trial.target() + QStringLiteral("/content-v2") });
    // isSymLink looks at the link and not at its target, so this shows the link survived; the
    // snapshot after it shows the same for the documents. Both are needed, since either could be
    // lost without the other.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(vellumtide::test::snapshotTree(trial.home.filePath(QStringLiteral("Documents"))), documents);
    EXPECT_TRUE(QFileInfo(trial.home.filePath(QStringLiteral(".npm/_cacache"))).isSymLink());
}

// A tool's store reached through a route into the user's work, refused in words.
struct StoreRouteCase {
    const char* name;
    std::function<QString(const OwnEntriesHome&)> store; // builds the route and returns the store's path
    // The bare reason, compared in full. Callers put the folder's name in front of it, as the SDK
    // and model refusals further down show.
    const char* refusal;
};

const StoreRouteCase storeRouteCases[] = {
    { "models linked into a worktree whose .git is a file",
        [](const OwnEntriesHome& trial) {
            trial.home.writeFile(
                QStringLiteral(".tools/app/.git"), "gitdir: /elsewhere/.git/worktrees/app\n");
            trial.home.makeDir(QStringLiteral(".tools/app/models"));
            trial.home.makeSymlink(
                QStringLiteral(".ollama/models"), trial.home.filePath(".tools/app/models"));
            // The path is returned through the link, yet the refusal must name ~/.tools/app, where
            // the models really lie. Judging the path as written would find only ~/.ollama.
            return trial.home.filePath(QStringLiteral(".ollama/models"));
        },
        "it lies in the project ~/.tools/app" },
    { "a store whose .git is a link",
        [](const OwnEntriesHome& trial) {
            trial.repository(QStringLiteral(".elsewhere/repo"));
            trial.home.makeDir(QStringLiteral(".tools/store"));
            trial.home.makeSymlink(
                QStringLiteral(".tools/store/.git"), trial.home.filePath(".elsewhere/repo/.git"));
            return trial.home.filePath(QStringLiteral(".tools/store"));
        },
        "it is a project" },
    { "a store named with dot-dots into a repository",
        [](const OwnEntriesHome& trial) {
            trial.repository(QStringLiteral(".tools/app"));
            trial.home.makeDir(QStringLiteral(".tools/app/hub"));
            // This folder must exist, because the system enters each segment before it applies
            // "..". From .cache/x the two steps up lead to .cache and then to the home, and from
            // there the path goes down into .tools/app/hub.
            trial.home.makeDir(QStringLiteral(".cache/x"));
            return trial.home.path() + QStringLiteral("/.cache/x/../../.tools/app/hub");
        },
        "it lies in the project ~/.tools/app" },
    { "a store holding a worktree as a direct child",
        [](const OwnEntriesHome& trial) {
            // The marker sits in "platforms" and not in the store, so the store neither is a
            // project nor lies in one. It must still be refused for what it holds.
            trial.home.writeFile(QStringLiteral(".tools/sdk/platforms/.git"), "gitdir: /elsewhere\n");
            return trial.home.filePath(QStringLiteral(".tools/sdk"));
        },
        "it holds the project ~/.tools/sdk/platforms" },
};

class StoreRouteTest : public testing::TestWithParam<StoreRouteCase> { };

TEST_P(StoreRouteTest, IsRefusedInWords)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    const QString store = GetParam().store(trial);
    const HomeMap folders = HomeMap::of(trial.home.path(), {}, { trial.projects() }, {});
    // Compared as an optional, so a store that is not refused at all fails here as well as one
    // refused in other words.
    EXPECT_EQ(folders.storeRefusal(store), std::optional<QString>(QLatin1String(GetParam().refusal)));
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, StoreRouteTest, testing::ValuesIn(storeRouteCases),
    [](const testing::TestParamInfo<StoreRouteCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// An Android SDK reached through a route into the user's work: whatever the route, the repository stays.
struct SdkRouteCase {
    const char* name;
    std::function<QString(const OwnEntriesHome&)> sdk; // builds the route and returns ANDROID_HOME
    const char* repository; // relative to the home
    // A link is shown as the user named it, while dot-dots and a trailing slash are resolved away:
    // the second row's path is shown as ~/.tools/app/sdk.
    const char* shown; // the SDK folder as its refusal names it
};

const SdkRouteCase sdkRouteCases[] = {
    { "an sdk linked into a repository",
        [](const OwnEntriesHome& trial) {
            trial.repository(QStringLiteral(".tools/app"));
            // Gives the SDK folder a package, so that the empty list of components expected later
            // is not simply that of an empty folder.
            trial.writePackage(QStringLiteral(".tools/app/sdk/build-tools/34.0.0"), "34.0.0");
            trial.home.makeSymlink(QStringLiteral(".android-sdk"), trial.home.filePath(".tools/app/sdk"));
            return trial.home.filePath(QStringLiteral(".android-sdk"));
        },
        ".tools/app", "~/.android-sdk" },
    { "an sdk named with dot-dots into a repository",
        [](const OwnEntriesHome& trial) {
            trial.repository(QStringLiteral(".tools/app"));
            trial.writePackage(QStringLiteral(".tools/app/sdk/build-tools/34.0.0"), "34.0.0");
            trial.home.makeDir(QStringLiteral(".cache/x"));
            return trial.home.path() + QStringLiteral("/.cache/x/../../.tools/app/sdk/");
        },
        ".tools/app", "~/.tools/app/sdk" },
};

class SdkRouteTest : public testing::TestWithParam<SdkRouteCase> { };

TEST_P(SdkRouteTest, LeavesTheRepositoryAsItWasAndSaysWhy)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    // Building the environment also lays the route on disk, so it has to come before the snapshot;
    // the other way round, the repository would seem to have changed.
    const AndroidCatalog::Environment environment { { QStringLiteral("ANDROID_HOME"),
        GetParam().sdk(trial) } };
    const QString repository = trial.home.filePath(QLatin1String(GetParam().repository));
    const auto before = vellumtide::test::snapshotTree(repository);

    const AndroidInventory inventory = AndroidCatalog::inventory(trial.home.path(), environment);
    EXPECT_EQ(inventory.components, QList<AndroidComponent>());
    // Only the SDK folder comes from the row; the project's path is fixed in the sentence, so a
    // new row has to use ~/.tools/app as its repository or this text must change.
    EXPECT_EQ(inventory.sdkRefusal,
        QStringLiteral("The Android SDK folder %1 is left alone: it lies in the project ~/.tools/app.")
            .arg(QLatin1String(GetParam().shown)));
    // Removal is tried even though nothing was listed, so the comparison after it covers the
    // removing side too and not just the inventory.
    vellumtide::test::removeEveryAndroidComponent(trial.home.path(), environment);
    EXPECT_EQ(vellumtide::test::snapshotTree(repository), before);
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, SdkRouteTest, testing::ValuesIn(sdkRouteCases),
    [](const testing::TestParamInfo<SdkRouteCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// A models folder named, by a variable or LM Studio's pointer file, with ".." segments that lead into a
// repository.
struct ModelStoreRouteCase {
    const char* name;
    // Returns the variables the catalog is given. A route may also write files into the home, as
    // the pointer file's does, and then returns no variables at all.
    std::function<AIModelCatalog::Environment(const OwnEntriesHome&)> route; // the route
    const char* refusal; // the start of the only refusal listed
};

// ~/.tools/app: a repository keeping models of each source's layout, and a folder to climb out of.
void repositoryWithModels(const OwnEntriesHome& trial)
{
    // The stores of all three sources are laid out in every case, and only the route decides which
    // one is reached. A refusal naming another source would therefore make the list differ from
    // the single one expected.
    trial.repository(QStringLiteral(".tools/app"));
    trial.home.makeDir(QStringLiteral(".cache/x"));
    trial.home.writeFile(QStringLiteral(".tools/app/hub/models--acme--tiny/snapshots/abc/model.safetensors"),
        QByteArray(4096, '\4'));
    trial.home.writeFile(
        QStringLiteral(".tools/app/lms/models/acme/tiny/tiny.gguf"), "GGUF" + QByteArray(4096, '\3'));
    trial.home.makeDir(QStringLiteral(".tools/app/ollama/manifests"));
    trial.home.makeDir(QStringLiteral(".tools/app/ollama/blobs"));
}

QString climbingInto(const OwnEntriesHome& trial, const char* folder)
{
    // For "hub" this gives ~/.cache/x/../../.tools/app/hub, which resolves to ~/.tools/app/hub. An
    // empty folder name gives the repository itself with a trailing slash. The dots are left in,
    // as they are what the cases are about.
    return trial.home.path() + QStringLiteral("/.cache/x/../../.tools/app/") + QLatin1String(folder);
}

const ModelStoreRouteCase modelStoreRouteCases[] = {
    { "a hub variable with dot-dots",
        [](const OwnEntriesHome& trial) {
            return AIModelCatalog::Environment { { QStringLiteral("HF_HUB_CACHE"),
                climbingInto(trial, "hub") } };
        },
        "Hugging Face's models folder ~/.tools/app/hub is left alone: it lies in the project ~/.tools/app." },
    { "a hugging face home with dot-dots",
        [](const OwnEntriesHome& trial) {
            // HF_HOME names the folder above the hub, so the path is the repository itself and
            // "hub" is added by the catalog. The refusal is therefore the same as for
            // HF_HUB_CACHE, which names the hub directly.
            return AIModelCatalog::Environment { { QStringLiteral("HF_HOME"), climbingInto(trial, "") } };
        },
        "Hugging Face's models folder ~/.tools/app/hub is left alone: it lies in the project ~/.tools/app." },
    { "an ollama variable with dot-dots",
        [](const OwnEntriesHome& trial) {
            return AIModelCatalog::Environment { { QStringLiteral("OLLAMA_MODELS"),
                climbingInto(trial, "ollama") } };
        },
        "Ollama's models folder ~/.tools/app/ollama is left alone: it lies in the project ~/.tools/app." },
    { "an lm studio pointer file with dot-dots",
        [](const OwnEntriesHome& trial) {
            // The pointer file holds a path with "~" and a line break at the end. The expected
            // refusal shows that both must be dealt with and that "models" is added below the
            // folder it names.
            trial.home.writeFile(QStringLiteral(".lmstudio-home-pointer"),
                QStringLiteral("~/.cache/x/../../.tools/app/lms\n").toUtf8());
            return AIModelCatalog::Environment {};
        },
        "LM Studio's models folder ~/.tools/app/lms/models is left alone: it lies in the project "
        "~/.tools/app." },
};

class ModelStoreRouteTest : public testing::TestWithParam<ModelStoreRouteCase> { };

TEST_P(ModelStoreRouteTest, ListsNoModelAndSaysWhy)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    // Must come before the route is used: the climbing path passes through .cache/x, which is made
    // here.
    repositoryWithModels(trial);
    const AIModelCatalog::Environment environment = GetParam().route(trial);
    QStringList offered;
    for (const AIModel& model : AIModelCatalog::models(trial.home.path(), environment))
        offered << model.url;
    EXPECT_EQ(offered, QStringList());
    // The whole list is compared, so there must be exactly one refusal; the default folders of the
    // other sources must not add one of their own.
    EXPECT_EQ(AIModelCatalog::refusedStores(trial.home.path(), environment),
        QStringList { QLatin1String(GetParam().refusal) });
}

// The prefix is shared with the store and SDK suites above; the names do not clash because
// GoogleTest joins the prefix with the suite's name.
INSTANTIATE_TEST_SUITE_P(EveryRoute, ModelStoreRouteTest, testing::ValuesIn(modelStoreRouteCases),
    [](const testing::TestParamInfo<ModelStoreRouteCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

} // namespace
