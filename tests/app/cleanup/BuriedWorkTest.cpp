// The user's work where only a tool's files are looked for: a repository one level down in an entry named
// as the cache's tool names one, an Android package folder that is a repository, and a hub variable whose
// ".." climbs out of where a link leads. Each stays, and where it is listed the refusal says why.

#include "app/cleanup/OwnEntriesHome.h"

#include "aimodels/AIModel.h"
#include "aimodels/AIModelCatalog.h"

#include "support/TestNames.h"
#include "support/TreeSnapshot.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vellumtide;
using vellumtide::test::OwnEntriesHome;

namespace {

// A repository kept one level down in an entry whose name the cache's tool uses: the entry matches the
// tool's names, yet emptying the folder would take the repository to the Trash.
struct BuriedProjectCase {
    const char* name;
    const char* cache;
    std::initializer_list<const char*> layout; // the tool's own files beside it
    const char* project; // the repository, below ~/.store/cache
};

const BuriedProjectCase buriedProjectCases[] = {
    { "a repository in a folder named like a gradle version", ".gradle/caches",
        { "modules-2/files-2.1/a.jar" }, "8.0/app" },
    { "a repository in npm's tmp", ".npm/_cacache", { "content-v2/sha512/ab" }, "tmp/app" },
    { "a repository in go's lock", "go/pkg/mod/cache", { "download/example.com/@v/list" }, "lock/app" },
    { "a repository in a folder named like a yarn version", "Library/Caches/Yarn", { "v6/npm-a/package.tgz" },
        "v1/app" },
    { "a repository in pip's http", "Library/Caches/pip", { "wheels/ab/x.whl" }, "http/app" },
    { "a repository in a maven group beside one pom", ".m2/repository",
        { "org/apache/maven/plugin/1.0/plugin-1.0.pom", "com/acme/app-1.0.pom" }, "com/acme/app" },
};

class LinkedCacheBuriedProjectTest : public testing::TestWithParam<BuriedProjectCase> { };

TEST_P(LinkedCacheBuriedProjectTest, TheEntryHoldingTheRepositoryStaysInWords)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    const QString cache = QLatin1String(GetParam().cache);
    trial.linkCache(cache);
    trial.writeInTarget(GetParam().layout);
    const QString project = QStringLiteral(".store/cache/") + QLatin1String(GetParam().project);
    trial.repository(project);
    const auto before = vellumtide::test::snapshotTree(trial.home.filePath(project));

    const std::optional<GlobalCacheEntry> entry = trial.listedAs(cache);
    ASSERT_TRUE(entry);
    // The entry that holds it is named, or, where a cache goes by smaller units (Maven's versions), the
    // repository itself.
    const auto names = [&entry](const QString& name) {
        return entry->kept.startsWith(name + QStringLiteral(" (")) || entry->kept.contains(QStringLiteral("; ") + name + QStringLiteral(" ("));
    };
    const QString top = QString::fromUtf8(GetParam().project).section(u'/', 0, 0);
    EXPECT_TRUE(names(top) || names(QString::fromUtf8(GetParam().project)))
        << "offered for clearing though it holds " << qPrintable(project) << ": " << qPrintable(entry->kept);
    trial.clear(*entry);
    ASSERT_TRUE(QFileInfo::exists(trial.home.filePath(project + QStringLiteral("/.git/HEAD"))))
        << qPrintable(project) << " was moved to the Trash";
    EXPECT_EQ(vellumtide::test::snapshotTree(trial.home.filePath(project)), before);
    for (const QString& path : trial.trashed())
        EXPECT_FALSE(path.contains(QLatin1String(GetParam().project))) << qPrintable(path);
}

INSTANTIATE_TEST_SUITE_P(EveryBuriedProject, LinkedCacheBuriedProjectTest,
    testing::ValuesIn(buriedProjectCases), [](const testing::TestParamInfo<BuriedProjectCase>& info) {
        return vellumtide::test::caseName(info.param.name);
    });

// An SDK whose package folder is itself a repository: the Trash refuses the repository when it comes to
// removing it, but the listing offers it as any package, without a word of why it will not go.
TEST(AndroidPackageThatIsARepository, IsListedWithItsRefusalAndStays)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    trial.writePackage(QStringLiteral(".android-sdk/build-tools/34.0.0"), "34.0.0");
    const QString repository = QStringLiteral(".android-sdk/platforms/android-34");
    trial.repository(repository);
    trial.writePackage(repository, "3");
    const auto before = vellumtide::test::snapshotTree(trial.home.filePath(repository));
    const AndroidCatalog::Environment environment { { QStringLiteral("ANDROID_HOME"),
        trial.home.filePath(QStringLiteral(".android-sdk")) } };

    const vellumtide::test::AndroidTrial removal
        = vellumtide::test::removeEveryAndroidComponent(trial.home.path(), environment);
    EXPECT_EQ(vellumtide::test::snapshotTree(trial.home.filePath(repository)), before);
    EXPECT_FALSE(removal.offered.contains(trial.home.filePath(repository)))
        << "offered, then refused at removal: " << qPrintable(removal.refusals.join(u'\n'));
}

// The hub variable climbs out of a linked folder with "..": the tool, as the system does, takes ".." from
// where the link leads, into a repository; the folder read must be that one, refused in words, never the
// user's folder the same words name when ".." is taken off the written path.
TEST(HubNamedThroughALinkAndDotDots, IsTheFolderTheSystemNamesAndIsRefused)
{
    OwnEntriesHome trial;
    ASSERT_TRUE(trial.home.isValid());
    trial.repository(QStringLiteral(".tools/app"));
    trial.home.makeDir(QStringLiteral(".tools/app/sub"));
    trial.home.writeFile(QStringLiteral(".tools/app/hub/models--acme--tiny/snapshots/abc/model.safetensors"),
        QByteArray(4096, '\4'));
    trial.home.writeFile(
        QStringLiteral("hub/models--user--own/snapshots/abc/model.safetensors"), QByteArray(4096, '\5'));
    trial.home.makeSymlink(QStringLiteral(".hop"), trial.home.filePath(QStringLiteral(".tools/app/sub")));
    const QString written = trial.home.path() + QStringLiteral("/.hop/../hub");
    const AIModelCatalog::Environment environment { { QStringLiteral("HF_HUB_CACHE"), written } };

    const std::optional<QString> hub = AIModelCatalog::huggingFaceHubFolder(trial.home.path(), environment);
    ASSERT_TRUE(hub);
    EXPECT_EQ(QFileInfo(*hub).canonicalFilePath(), QFileInfo(written).canonicalFilePath());
    QStringList offered;
    for (const AIModel& model : AIModelCatalog::models(trial.home.path(), environment))
        offered << model.url;
    EXPECT_EQ(offered, QStringList());
    const QStringList refusals = AIModelCatalog::refusedStores(trial.home.path(), environment);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals.first().contains(QStringLiteral("the project ~/.tools/app")))
        << qPrintable(refusals.first());
}

} // namespace
