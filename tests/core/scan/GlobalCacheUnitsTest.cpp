// What one removable unit of a cache is: a Maven version Maven downloaded (never one installed from this
// computer), a tool's entry holding no repository or project at any depth, only the folders Gradle names.
// Each home is listed, cleared, and put back from the Trash by Path=, and compared byte for byte.

#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/look/WorkInside.h"

#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// The header Maven's resolver starts "_remote.repositories" with.
constexpr const char* resolverHeader
    = "#NOTE: This is a Maven Resolver internal implementation file, its format can be changed without prior "
      "notice.\n#Wed Dec 16 13:08:00 UTC 2026\n";

QByteArray mavenMetadataLocal(const QByteArray& group, const QByteArray& artifact, const QByteArray& version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata>\n  <groupId>" + group + "</groupId>\n  <artifactId>"
        + artifact + "</artifactId>\n  <versioning>\n    <release>" + version
        + "</release>\n    <versions>\n      <version>" + version
        + "</version>\n    </versions>\n    <lastUpdated>20261216130800</lastUpdated>\n  </versioning>\n</metadata>\n";
}

// A repository with one commit and a change not committed, as a user leaves one they work in.
void repositoryWithWork(const QString& folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile source(folder + "/main.c");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("int main(void) { return 0; }\n");
    source.close();
    for (const QStringList& arguments : { QStringList { "init", "-q" }, QStringList { "add", "." },
             QStringList { "-c", "user.name=u", "-c", "user.email=u@example.org", "commit", "-qm", "w" } })
        ASSERT_EQ(QProcess::execute("git", QStringList { "-C", folder } + arguments), 0);
    ASSERT_TRUE(source.open(QIODevice::Append));
    source.write("// not committed\n");
}

QString gitStatus(const QString& folder)
{
    QProcess git;
    // Without optional locks git status never rewrites the index, so the home stays byte for byte.
    git.start("git", { "--no-optional-locks", "-C", folder, "status", "--porcelain" });
    git.waitForFinished();
    return QString::fromUtf8(git.readAllStandardOutput());
}

QStringList trashedBelow(const vellumtide::test::TempHome& home, const QString& folder)
{
    QStringList paths;
    for (const vellumtide::test::TrashEntry& entry : vellumtide::test::readTrash(home.dataHome() + "/Trash")) {
        EXPECT_TRUE(entry.valid);
        paths << QDir(folder).relativeFilePath(QString::fromUtf8(entry.originalPath));
    }
    paths.sort();
    return paths;
}

std::optional<GlobalCacheEntry> listed(const vellumtide::test::TempHome& home, const QString& id)
{
    for (const GlobalCacheEntry& entry : GlobalCacheCatalog::entries(home.path()))
        if (entry.id == id) return entry;
    return std::nullopt;
}

QMap<QByteArray, QString> homeWithoutTrash(const vellumtide::test::TempHome& home)
{
    QMap<QByteArray, QString> tree = vellumtide::test::snapshotTree(home.path());
    tree.removeIf([](const auto& entry) { return entry.key().startsWith(".local/share/Trash"); });
    return tree;
}

// Clears the cache, checks what went and that the repository's work is still there, then puts everything
// back by Path= and compares the home byte for byte.
void clearAndPutBack(const vellumtide::test::TempHome& home, const GlobalCacheEntry& cache,
    const QStringList& expectedGone, const QString& repository = {})
{
    const QMap<QByteArray, QString> before = homeWithoutTrash(home);
    const TrashOutcome outcome = GlobalCacheClearing::clear({ cache }, home.path());
    EXPECT_EQ(outcome.failures, QList<TrashFailure> {});
    EXPECT_EQ(trashedBelow(home, cache.url), expectedGone);
    if (!repository.isEmpty()) {
        EXPECT_EQ(gitStatus(repository), " M main.c\n");
    }
    EXPECT_EQ(vellumtide::test::putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(homeWithoutTrash(home), before);
}

// A repository as Maven 3.8 leaves it: two downloads, a SNAPSHOT from `mvn install`, a jar from
// `install:install-file`, a version without a record, one the user put a note in, and the user's
// repository among the groups.
TEST(MavenRepositoryByVersion, OnlyDownloadedVersionsGoAndEveryOtherIsNamed)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString m2 = ".m2/repository/";
    for (const auto& [folder, artifact] : { std::pair { "com/google/guava/guava/32.1.3-jre", "guava-32.1.3-jre" },
             std::pair { "org/apache/commons/commons-lang3/3.14.0", "commons-lang3-3.14.0" } }) {
        const QString base = m2 + folder + "/" + artifact;
        home.writeFile(base + ".jar", QByteArray(6000, 'j'));
        home.writeFile(base + ".jar.sha1", "4f0e2b9a");
        home.writeFile(base + ".pom", "<project/>\n");
        home.writeFile(base + ".pom.sha1", "9c1d2e3f");
        home.writeFile(m2 + folder + "/_remote.repositories",
            resolverHeader + QByteArray(artifact) + ".jar>central=\n" + artifact + ".pom>central=\n");
    }
    // mvn install of a SNAPSHOT never published.
    const QString corelib = m2 + "com/me/corelib/1.4.0-SNAPSHOT/";
    home.writeFile(corelib + "corelib-1.4.0-SNAPSHOT.jar", QByteArray(3000, 'c'));
    home.writeFile(corelib + "corelib-1.4.0-SNAPSHOT.pom", "<project/>\n");
    home.writeFile(corelib + "_remote.repositories",
        resolverHeader + QByteArray("corelib-1.4.0-SNAPSHOT.jar>=\ncorelib-1.4.0-SNAPSHOT.pom>=\n"));
    home.writeFile(corelib + "maven-metadata-local.xml", mavenMetadataLocal("com.me", "corelib", "1.4.0-SNAPSHOT"));
    home.writeFile(m2 + "com/me/corelib/maven-metadata-local.xml",
        mavenMetadataLocal("com.me", "corelib", "1.4.0-SNAPSHOT"));
    // install:install-file of a jar whose source is gone.
    const QString codec = m2 + "com/me/legacy-codec/0.9/";
    home.writeFile(codec + "legacy-codec-0.9.jar", QByteArray(2000, 'l'));
    home.writeFile(codec + "legacy-codec-0.9.pom", "<project/>\n");
    home.writeFile(codec + "_remote.repositories",
        resolverHeader + QByteArray("legacy-codec-0.9.jar>=\nlegacy-codec-0.9.pom>=\n"));
    home.writeFile(
        m2 + "com/me/legacy-codec/maven-metadata-local.xml", mavenMetadataLocal("com.me", "legacy-codec", "0.9"));
    // Listed as installed by the artifact's local metadata alone, its record naming a repository.
    const QString vendored = m2 + "com/me/vendored/2.0/";
    home.writeFile(vendored + "vendored-2.0.pom", "<project/>\n");
    home.writeFile(vendored + "_remote.repositories", resolverHeader + QByteArray("vendored-2.0.pom>central=\n"));
    home.writeFile(m2 + "com/me/vendored/maven-metadata-local.xml", mavenMetadataLocal("com.me", "vendored", "2.0"));
    home.writeFile(m2 + "org/example/copied/1.0/copied-1.0.pom", "<project/>\n");
    home.writeFile(m2 + "org/example/noted/1.0/noted-1.0.pom", "<project/>\n");
    home.writeFile(m2 + "org/example/noted/1.0/_remote.repositories", resolverHeader + QByteArray("noted-1.0.pom>central=\n"));
    home.writeFile(m2 + "org/example/noted/1.0/NOTES.txt", "why this version\n");
    repositoryWithWork(home.filePath(m2 + "com/me/work/prototype"));

    const std::optional<GlobalCacheEntry> cache = listed(home, ".m2/repository");
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->leftAlone, std::nullopt);
    const QString repository = home.filePath(".m2/repository");
    EXPECT_EQ(cache->ownEntries,
        (QStringList { repository + "/com/google/guava/guava/32.1.3-jre",
            repository + "/org/apache/commons/commons-lang3/3.14.0" }));
    EXPECT_EQ(cache->kept,
        "com/me/corelib/1.4.0-SNAPSHOT, com/me/legacy-codec/0.9 and 1 more (installed locally, never downloaded); "
        "com/me/work/prototype (a repository); org/example/copied/1.0 (no record that Maven downloaded it); "
        "org/example/noted/1.0 (holds files Maven doesn't make)");

    clearAndPutBack(home, *cache,
        { "com/google/guava/guava/32.1.3-jre", "org/apache/commons/commons-lang3/3.14.0" },
        home.filePath(m2 + "com/me/work/prototype"));
}

// Clearing Maven's downloads leaves its group folders empty: listed again, the repository is an empty cache,
// with nothing said to stay, while a group holding a file of the user's is still named.
TEST(MavenRepositoryByVersion, GroupsLeftEmptyByAClearingAreNoOnesAndTheCacheIsEmpty)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    const QString m2 = ".m2/repository/";
    for (const auto& [folder, artifact] : { std::pair { "aopalliance/aopalliance/1.0", "aopalliance-1.0" },
             std::pair { "com/google/guava/guava/32.1.3-jre", "guava-32.1.3-jre" } }) {
        home.writeFile(m2 + folder + "/" + artifact + ".pom", "<project/>\n");
        home.writeFile(
            m2 + folder + "/_remote.repositories", resolverHeader + QByteArray(artifact) + ".pom>central=\n");
    }
    const std::optional<GlobalCacheEntry> full = listed(home, ".m2/repository");
    ASSERT_TRUE(full);
    ASSERT_EQ(full->ownEntries.size(), 2);
    EXPECT_EQ(GlobalCacheClearing::clear({ *full }, home.path()).failures, QList<TrashFailure> {});
    ASSERT_TRUE(QFileInfo(home.filePath(m2 + "com/google/guava/guava")).isDir());

    const std::optional<GlobalCacheEntry> cleared = listed(home, ".m2/repository");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->leftAlone, std::nullopt);
    EXPECT_EQ(cleared->ownEntries, QStringList {});
    EXPECT_EQ(cleared->kept, QString());

    home.writeFile(m2 + "com/google/README.txt", "mirrors we trust\n");
    const std::optional<GlobalCacheEntry> noted = listed(home, ".m2/repository");
    ASSERT_TRUE(noted);
    EXPECT_EQ(noted->kept, "com (not this cache's own)");
}

// The user's work, as a project item knows it: a repository of any kind, a project by any build file.
enum class Work { gitRepository, mercurialClone, bareMirror, packageProject, makefileProject };

// Makes `work` at `folder`: a git repository with uncommitted work, a Mercurial clone as hg lays one out, a
// bare mirror made by git, or a project by its package.json or its Makefile.
void makeWork(Work work, const QString& folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [&folder](const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + "/" + name).path()));
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    switch (work) {
    case Work::gitRepository:
        repositoryWithWork(folder);
        return;
    case Work::mercurialClone:
        write("main.c", "int main(void) { return 0; }\n");
        write(".hg/requires", "dotencode\nfncache\ngeneraldelta\nrevlogv1\nstore\n");
        write(".hg/store/00changelog.i", QByteArray(64, '\0'));
        return;
    case Work::bareMirror:
        ASSERT_EQ(QProcess::execute("git", { "init", "-q", "--bare", folder }), 0);
        return;
    case Work::packageProject:
        write("package.json", "{ \"name\": \"mine\" }\n");
        return;
    case Work::makefileProject:
        write("Makefile", "all:\n\tcc -o tool tool.c\n");
        write("tool.c", "int main(void) { return 0; }\n");
        return;
    }
}

// The user's work deep inside an entry named as the tool names one.
struct BuriedCase {
    std::string name;
    QString cache;
    QStringList toolFiles; // below the cache's folder
    QString work; // below the folder
    Work kind = Work::gitRepository;
    QString kept; // the row's words
    QStringList gone; // what goes, below the cache's folder
};

class GlobalCacheBuriedWorkTest : public testing::TestWithParam<BuriedCase> { };

TEST_P(GlobalCacheBuriedWorkTest, TheEntryHoldingItStaysAndIsNamed)
{
    const BuriedCase& param = GetParam();
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    for (const QString& file : param.toolFiles)
        home.writeFile(param.cache + "/" + file, "the tool's\n");
    const QString work = home.filePath(param.cache + "/" + param.work);
    makeWork(param.kind, work);

    const std::optional<GlobalCacheEntry> cache = listed(home, param.cache);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->leftAlone, std::nullopt);
    EXPECT_EQ(cache->kept, param.kept);
    clearAndPutBack(home, *cache, param.gone, param.kind == Work::gitRepository ? work : QString());
}

const BuriedCase buriedCases[] = {
    { "a fork among npm's contents", ".npm/_cacache",
        { "content-v2/sha512/ab/cd/0123", "index-v5/aa/bb/entry" }, "content-v2/my-fork", Work::gitRepository,
        "content-v2 (holds the repository content-v2/my-fork)", { "index-v5" } },
    { "a fork two folders down in npm's tmp", ".npm/_cacache",
        { "content-v2/sha512/ab/blob", "tmp/x/partial" }, "tmp/work/my-fork", Work::gitRepository,
        "tmp (holds the repository tmp/work/my-fork)", { "content-v2" } },
    { "build logic among gradle's scripts", ".gradle/caches",
        { "modules-2/files-2.1/g/a/1/h/a.jar", "8.5/scripts/0a1b/proj/classes/A.class" },
        "8.5/scripts/my-buildlogic", Work::gitRepository,
        "8.5 (holds the repository 8.5/scripts/my-buildlogic)", { "modules-2" } },
    { "a project without git deep in gradle's modules", ".gradle/caches",
        { "modules-2/files-2.1/g/a/1/h/a.jar", "jars-9/j.jar" }, "modules-2/files-2.1/me/tool",
        Work::packageProject, "modules-2 (holds the project modules-2/files-2.1/me/tool)", { "jars-9" } },
    { "a fork inside a package yarn unpacked", "Library/Caches/Yarn",
        { "v6/npm-left-pad-1.3.0-5b8a3a7765dfe001261dde915589e782f8c94d1e-integrity/node_modules/left-pad/"
          "package.json",
            "v5/npm-a-1.0.0-0123456789abcdef0123456789abcdef01234567-integrity/node_modules/a/package.json" },
        "v6/npm-left-pad-1.3.0-5b8a3a7765dfe001261dde915589e782f8c94d1e-integrity/node_modules/left-pad/src",
        Work::gitRepository,
        "v6 (holds the repository "
        "v6/npm-left-pad-1.3.0-5b8a3a7765dfe001261dde915589e782f8c94d1e-integrity/node_modules/left-pad/src)",
        { "v5" } },
    // A crate's sources hold a Cargo.toml and a package its package.json: both are the tool's unpacking.
    { "the user's project beside crates cargo unpacked", ".cargo/registry",
        { "index/index.crates.io-6f17d22bba15001f/.git/HEAD",
            "src/index.crates.io-6f17d22bba15001f/serde-1.0.0/Cargo.toml",
            "cache/index.crates.io-6f17d22bba15001f/serde-1.0.0.crate" },
        "src/mine", Work::packageProject, "src (holds the project src/mine)", { "cache", "index" } },
    { "a Mercurial clone in npm's tmp", ".npm/_cacache", { "content-v2/sha512/ab/blob", "tmp/x/partial" },
        "tmp/hg-fork", Work::mercurialClone, "tmp (holds the repository tmp/hg-fork)", { "content-v2" } },
    { "a bare mirror among gradle's modules", ".gradle/caches",
        { "modules-2/files-2.1/g/a/1/h/a.jar", "jars-9/j.jar" }, "modules-2/mirrors/tool.git",
        Work::bareMirror, "modules-2 (holds the repository modules-2/mirrors/tool.git)", { "jars-9" } },
    { "a Makefile project in pip's cache", "Library/Caches/pip",
        { "http-v2/a/b/c/d/e/blob", "wheels/ab/x.whl" }, "http-v2/my-tool", Work::makefileProject,
        "http-v2 (holds the project http-v2/my-tool)", { "wheels" } },
};

INSTANTIATE_TEST_SUITE_P(EveryPlace, GlobalCacheBuriedWorkTest, testing::ValuesIn(buriedCases),
    [](const testing::TestParamInfo<BuriedCase>& info) { return vellumtide::test::caseName(info.param.name); });

// Gradle's caches folder, linked where a user also keeps years and dates: only the names Gradle makes go.
TEST(GradleCacheNames, AreExactlyTheFoldersGradleMakes)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    const QStringList gradles { "8.5", "8.10.2", "7.6.1", "8.11-rc-1", "8.12-milestone-1", "modules-2", "jars-9",
        "transforms-4", "build-cache-1", "journal-1", "kotlin-dsl" };
    const QStringList users { "2023", "2024.10", "2024.10.31", "10", "8", "8.5 notes", "modules-3", "jars",
        "transforms-x", "build-cache-2", "8.11-rc", "v8.5" };
    for (const QString& name : gradles + users)
        home.writeFile(".gradle/caches/" + name + "/file", "x");

    const std::optional<GlobalCacheEntry> cache = listed(home, ".gradle/caches");
    ASSERT_TRUE(cache);
    QStringList own;
    for (const QString& path : cache->ownEntries)
        own << QFileInfo(path).fileName();
    QStringList expected = gradles;
    expected.sort();
    EXPECT_EQ(own, expected);
    for (const QString& name : users)
        EXPECT_FALSE(own.contains(name)) << qPrintable(name);
}

// The look through a folder fails closed: past its bound, the folder counts as holding work.
struct LookCase {
    std::string name;
    QStringList files;
    WorkInside::Rules rules;
    std::optional<WorkInside::Finding> expected;
};

class WorkInsideTest : public testing::TestWithParam<LookCase> { };

TEST_P(WorkInsideTest, FindsWorkAtAnyDepthAndFailsClosed)
{
    vellumtide::test::TempHome home;
    ASSERT_TRUE(home.isValid());
    for (const QString& file : GetParam().files)
        home.writeFile("look/" + file, "x");
    EXPECT_EQ(WorkInside::find(home.filePath("look"), GetParam().rules), GetParam().expected);
}

using FoundKind = WorkInside::Finding::Kind;

const LookCase lookCases[] = {
    { "nothing but files", { "a/b/c/d/e/f", "g/h" }, {}, std::nullopt },
    { "a repository twelve folders down", { "1/2/3/4/5/6/7/8/9/10/11/12/.git/HEAD" }, {},
        WorkInside::Finding { FoundKind::repository, "1/2/3/4/5/6/7/8/9/10/11/12" } },
    { "a project by its marker", { "a/b/pom.xml" }, {}, WorkInside::Finding { FoundKind::project, "a/b" } },
    { "a project by its Makefile", { "tools/t/Makefile" }, {},
        WorkInside::Finding { FoundKind::project, "tools/t" } },
    { "a Mercurial clone", { "deps/fork/.hg/requires" }, {},
        WorkInside::Finding { FoundKind::repository, "deps/fork" } },
    { "a bare mirror", { "m.git/HEAD", "m.git/objects/pack/p", "m.git/refs/heads/main" }, {},
        WorkInside::Finding { FoundKind::repository, "m.git" } },
    { "a HEAD without refs", { "x/HEAD", "x/objects/1" }, {}, std::nullopt },
    { "the folder itself is a repository", { ".git/HEAD" }, {},
        WorkInside::Finding { FoundKind::repository, "" } },
    { "a marker in an unpacked package", { "pkgs/p/sub/package.json" }, { "pkgs/[^/]+" }, std::nullopt },
    { "a repository in an unpacked package", { "pkgs/p/.git/HEAD" }, { "pkgs/[^/]+" },
        WorkInside::Finding { FoundKind::repository, "pkgs/p" } },
    { "the tool's own checkout", { "clones/c/.git/HEAD", "clones/c/Cargo.toml" }, { {}, "clones/[^/]+" },
        std::nullopt },
    { "more folders than the bound", { "a/1", "b/1", "c/1", "d/1" }, { {}, {}, 3 },
        WorkInside::Finding { FoundKind::tooLarge, "c" } },
    { "deeper than the bound", { "a/b/c/d/file" }, { {}, {}, 100, 2 },
        WorkInside::Finding { FoundKind::tooLarge, "a/b/c" } },
};

INSTANTIATE_TEST_SUITE_P(EveryTree, WorkInsideTest, testing::ValuesIn(lookCases),
    [](const testing::TestParamInfo<LookCase>& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
