#include "scan/look/ItemLook.h"
#include "scan/SizeCalculator.h"
#include "scan/SizeHelpers.h"
#include "scan/look/FileContent.h"

#include "support/FixtureTree.h"
#include "support/RefusingOpener.h"
#include "support/TestNames.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;
using testsupport::makeTree;

namespace {

// A folder of a common name: pre-ticked only where a tool of the project makes it and it holds only what
// that tool writes there; otherwise its note names what is at stake first.
struct ItemLookCase {
    const char* name;
    QStringList files; // relative to the project; the candidate is the first path component of the last one
    const char* candidate;
    QString note; // empty for a folder that may be pre-selected
};

class ItemLookTest : public ::testing::TestWithParam<ItemLookCase> { };

TEST_P(ItemLookTest, IsPreTickedOnlyWhereItsToolMakesItAndItHoldsNothingOfTheUsers)
{
    QTemporaryDir dir;
    makeTree(dir.path(), GetParam().files);
    const QString candidate = dir.path() + "/" + GetParam().candidate;

    EXPECT_EQ(ItemLook::whyHeldBack(candidate).value_or(QString()), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(Folders, ItemLookTest,
    ::testing::Values(
        ItemLookCase { "a Next.js export",
            { "next.config.js", "package.json", "out/index.html", "out/_next/app.js" }, "out", {} },
        ItemLookCase { "a build beside no project", { "main.c", "build/main.o" }, "build",
            "no tool of this project is known to make a folder called build" },
        ItemLookCase { "a CMake build of object files",
            { "CMakeLists.txt", "build/CMakeFiles/app.dir/main.c.o", "build/CMakeCache.txt" }, "build", {} },
        ItemLookCase { "a library no record of CMake's names",
            { "CMakeLists.txt", "build/CMakeFiles/app.dir/main.c.o", "build/libapp.a",
                "build/CMakeCache.txt" },
            "build", "holds libapp.a, which CMake does not write there" },
        ItemLookCase { "a dist beside a package.json that builds nothing",
            { "package.json", "dist/index.js", "dist/index.js.map" }, "dist",
            "no tool of this project is known to make a folder called dist" },
        ItemLookCase { "a .NET project's bin", { "App.csproj", "bin/Debug/net8.0/App.dll" }, "bin", {} },
        ItemLookCase {
            "Rails' tmp", { "Gemfile", "config.ru", "Rakefile", "tmp/cache/bootsnap/x" }, "tmp", {} },
        ItemLookCase { "a training run's output", { "train.py", "output/rf_churn.pkl" }, "output",
            "holds rf_churn.pkl, a trained model" },
        ItemLookCase { "a Blender project's renders",
            { "hero.blend", "output/hero_turntable_final_0001.png" }, "output",
            "holds hero_turntable_final_0001.png, an image or render" },
        ItemLookCase { "a Godot project's release build", { "project.godot", "build/game.pck" }, "build",
            "no tool of this project is known to make a folder called build" },
        ItemLookCase { "an infrastructure repository's keys", { "main.tf", "out/ca-key.pem" }, "out",
            "holds ca-key.pem, a key or certificate" },
        ItemLookCase { "a vendor folder beside a Gemfile", { "Gemfile", "vendor/bundle/x.rb" }, "vendor",
            "no tool of this project is known to make a folder called vendor" },
        ItemLookCase { "a key in a TypeScript build's out", { "tsconfig.json", "out/ca-key.pem" }, "out",
            "holds ca-key.pem, a key or certificate" },
        ItemLookCase { "a vault password in Rails' tmp",
            { "Gemfile", "config.ru", "Rakefile", "tmp/.vault_password" }, "tmp",
            "holds .vault_password, a password or secret" },
        ItemLookCase { "a pickle in a Python package's dist", { "pyproject.toml", "dist/model/rf.pkl" },
            "dist", "holds model/rf.pkl, a trained model" },
        ItemLookCase { "renders in a Gradle build", { "build.gradle", "build/shots/final.exr" }, "build",
            "holds shots/final.exr, an image or render" },
        ItemLookCase { "an installer in a CMake build", { "CMakeLists.txt", "build/App-x86_64.AppImage" },
            "build", "holds App-x86_64.AppImage, a release build" },
        ItemLookCase { "an iOS archive in a Flutter build",
            { "pubspec.yaml", "build/ios/archive/Runner.xcarchive/Info.plist" }, "build",
            "holds ios/archive/Runner.xcarchive/Info.plist, a release build" },
        ItemLookCase { "raw captures in a Gradle build", { "build.gradle", "build/captures/scan_0001.raw" },
            "build", "holds captures/scan_0001.raw, a data set" },
        ItemLookCase { "an LMDB environment in a Gradle build",
            { "build.gradle", "build/index/lock.mdb", "build/index/data.mdb" }, "build",
            "holds index/data.mdb, a database" },
        ItemLookCase { "a signed package Flutter copied beside Gradle's outputs",
            { "pubspec.yaml", "build/app/outputs/flutter-apk/app-release.apk" }, "build",
            "holds app/outputs/flutter-apk/app-release.apk, a release build" },
        ItemLookCase { "a build deeper than the look goes",
            { "CMakeLists.txt", "build/" + QString("a/").repeated(70) + "main.o" }, "build",
            "too large to look through" },
        ItemLookCase { "an environment of a requirements file",
            { ".git/HEAD", "requirements-dev.txt", ".venv/pyvenv.cfg", ".venv/bin/python3" }, ".venv", {} },
        ItemLookCase { "an environment nothing says the contents of",
            { ".git/HEAD", "notes.py", ".venv/pyvenv.cfg", ".venv/lib/python3.12/site-packages/six.py" },
            ".venv", "holds packages nothing in this project lists, which no install gives back" }),
    [](const auto& info) { return test::caseName(info.param.name); });

// A real tool folder of any size is looked through whole: the bound counts only what the tool's records and
// layout don't account for.
struct LargeFolderCase {
    const char* name;
    std::function<QStringList()> files; // relative to the project; the last one lies in the candidate
    // The records the tool wrote after those files, relative to the project, with what they hold.
    QList<std::pair<const char*, QByteArray>> records = {};
};

// Cargo's target after building 3,500 crates in two profiles: the fingerprints of each crate, read for what
// they hold as their names say nothing.
QStringList cargoTarget()
{
    QStringList files { "Cargo.toml", "target/CACHEDIR.TAG" };
    for (const char* profile : { "debug", "release" }) {
        for (int crate = 0; crate < 3500; ++crate) {
            const QString fingerprint
                = QString("target/%1/.fingerprint/crate%2-1f2e3d4c/").arg(profile).arg(crate);
            files << fingerprint + QString("lib-crate%1").arg(crate)
                  << fingerprint + QString("lib-crate%1.json").arg(crate)
                  << fingerprint + QString("dep-lib-crate%1").arg(crate);
        }
    }
    return files;
}

QStringList babelCache()
{
    QStringList files { "package.json", "node_modules/react/package.json" };
    for (int entry = 0; entry < 21000; ++entry)
        files << QString("node_modules/.cache/babel-loader/%1.json").arg(entry, 8, 16, QChar('0'));
    return files;
}

class LargeToolFolderTest : public ::testing::TestWithParam<LargeFolderCase> { };

TEST_P(LargeToolFolderTest, IsLookedThroughWholeAndPreTicked)
{
    QTemporaryDir dir;
    const QStringList files = GetParam().files();
    makeTree(dir.path(), files);
    for (const auto& [path, bytes] : GetParam().records) {
        QFile record(dir.filePath(path));
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write(bytes);
    }
    const QString candidate = dir.path() + "/" + files.last().section('/', 0, 0);

    EXPECT_EQ(ItemLook::whyHeldBack(candidate).value_or(QString()), QString());
}

INSTANTIATE_TEST_SUITE_P(Folders, LargeToolFolderTest,
    ::testing::Values(LargeFolderCase { "a Cargo target of 3500 crates in two profiles", cargoTarget },
        LargeFolderCase { "a babel cache of 21000 files in node_modules", babelCache,
            { { "node_modules/.package-lock.json",
                "{ \"lockfileVersion\": 3, \"packages\": { \"node_modules/react\": {},"
                " \"node_modules/babel-loader\": {} } }\n" } } }),
    [](const auto& info) { return test::caseName(info.param.name); });

// The look riding on the walk that measures the item, shown its folders by several threads in any order,
// finds what the look alone finds: of two findings of one weight the first in the look's order, and nothing
// past the first folder it could not see. It vouches that no repository lies inside only where it saw every
// folder.
struct RidingLookCase {
    const char* name;
    QStringList files; // below the item, build/ of a CMake project
    QSet<QByteArray> refused; // folders that may not be read
    QString note;
    bool sawNoRepository;
};

class ItemLookRidingTest : public ::testing::TestWithParam<RidingLookCase> { };

TEST_P(ItemLookRidingTest, FindsWhatTheLookAloneFinds)
{
    QTemporaryDir dir;
    QStringList files { "CMakeLists.txt", "build/CMakeCache.txt" };
    for (int folder = 0; folder < 40; ++folder) // for the walk's helpers to take over
        files.append(QString("build/CMakeFiles/app%1.dir/main.c.o").arg(folder));
    for (const QString& file : GetParam().files)
        files.append("build/" + file);
    makeTree(dir.path(), files);
    const QString item = dir.path() + "/build";
    const DirectoryOpener opener = testsupport::refusing(GetParam().refused);
    SizeHelpers helpers(8);

    EXPECT_EQ(ItemLook::whyHeldBack(item, {}, opener).value_or(QString()), GetParam().note);
    for (int round = 0; round < 10; ++round) {
        ItemLook::Watch watch(item, ItemLook::Scope::everything, opener);
        SizeCalculator::measurement(item, helpers, {}, &watch, opener);
        const std::optional<ItemLook::Finding> found = watch.finding();
        EXPECT_EQ(found ? found->words : QString(), GetParam().note) << "round " << round;
        EXPECT_EQ(watch.sawNoRepository(), GetParam().sawNoRepository) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ItemLookRidingTest,
    ::testing::Values(RidingLookCase { "nothing but the tool's", {}, {}, {}, true },
        RidingLookCase { "the first of three keys",
            { "zz/server-key.pem", "ab/ca-key.pem", "a/b/c/deep-key.pem" }, {},
            "holds a/b/c/deep-key.pem, a key or certificate", true },
        RidingLookCase { "a folder that can't be read before a repository",
            { "CMakeFiles/app2.dir/x/y.o", "m/.git/HEAD" }, { "app2.dir" },
            "CMakeFiles/app2.dir can't be read", false },
        RidingLookCase { "a repository before a folder that can't be read",
            { "CMakeFiles/app2.dir/.git/HEAD", "m/x.o" }, { "m" },
            "holds a repository of its own at CMakeFiles/app2.dir", false },
        RidingLookCase { "a key before a folder that can't be read", { "a/id-key.pem", "m/x.o" }, { "m" },
            "holds a/id-key.pem, a key or certificate", false }),
    [](const auto& info) { return test::caseName(info.param.name); });

// A tool's cache lets files of any name lie in it; a keystore is still told by its content, and a file
// named as a secret is still the user's.
struct ToolCacheCase {
    const char* name;
    const char* marker; // beside the cache, so that its tool is known
    const char* cache;
    const char* file; // inside the cache
    QByteArray bytes;
    QString note;
    const char* toolsOwn = "8.5/checksums/checksums.lock"; // a file the cache's tool writes, beside `file`
};

class ToolCacheTest : public ::testing::TestWithParam<ToolCacheCase> { };

TEST_P(ToolCacheTest, HoldsNoKeystoreOrSecretOfTheUsers)
{
    QTemporaryDir dir;
    const ToolCacheCase& c = GetParam();
    makeTree(dir.path(),
        { QString::fromUtf8(c.marker), QString::fromUtf8(c.cache) + "/" + c.toolsOwn,
            QString::fromUtf8(c.cache) + "/" + c.file });
    QFile file(dir.path() + "/" + c.cache + "/" + c.file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();

    EXPECT_EQ(ItemLook::whyHeldBack(dir.path() + "/" + c.cache).value_or(QString()), c.note);
}

INSTANTIATE_TEST_SUITE_P(Caches, ToolCacheTest,
    ::testing::Values(ToolCacheCase { "a Java keystore in Dart's cache", "pubspec.yaml", ".dart_tool",
                          "upload-keystore.jks", QByteArray("\xfe\xed\xfe\xed\0\0\0\x02", 8),
                          "holds upload-keystore.jks, a private key" },
        ToolCacheCase { "a PKCS#12 keystore in Gradle's cache", "build.gradle", ".gradle", "release.p12",
            QByteArray::fromHex("3082010a020103") + QByteArray(300, 0), "holds release.p12, a private key" },
        ToolCacheCase { "an environment file in Gradle's cache", "build.gradle", ".gradle", ".env",
            "API_SECRET=sk_live_1234\n", "holds .env, a password or secret" },
        ToolCacheCase { "Gradle's own files", "build.gradle", ".gradle", "file-system.probe", "probe", {} },
        // A tool's cache in node_modules is no package: what is in it is told by its content.
        ToolCacheCase { "a key in a cache in node_modules", "package.json", "node_modules",
            ".cache/gh-pages/deploy_key",
            "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE "
            "KEY-----\n",
            "holds .cache/gh-pages/deploy_key, a private key" },
        ToolCacheCase { "a database in Vite's cache", "package.json", "node_modules", ".vite/deps/state",
            QByteArray("SQLite format 3\0", 16) + QByteArray(512, 0), "holds .vite/deps/state, a database" },
        ToolCacheCase { "a database named as one in Gradle's cache", "build.gradle", ".gradle",
            "ledger.sqlite3", QByteArray("SQLite format 3\0", 16) + QByteArray(512, 0),
            "holds ledger.sqlite3, a database" },
        ToolCacheCase { "Vite's pre-bundled modules", "package.json", "node_modules",
            ".vite/deps/package.json", "{\"type\":\"module\"}\n", {}, ".vite/deps/_metadata.json" }),
    [](const auto& info) { return test::caseName(info.param.name); });

// A row says what a file of the user's truly is, and names the weightiest first. Each folder beside the
// project file that makes its tool known; files are empty unless given bytes.
struct KindWordsCase {
    const char* name;
    QStringList files; // relative to the project; the first is the project's own file
    QHash<QString, QByteArray> bytes; // of some of them
    const char* candidate;
    QString note;
    // Where two files of one finding may come first, as the folder lists them: the other one's words.
    QString orNote = {};
};

// An ELF header of the object type `type` (2 an executable, 4 a core dump) in the byte order `order` gives
// (1 little-endian, 2 big-endian).
QByteArray elf(char type, char order = 1)
{
    QByteArray header("\x7f"
                      "ELF\x02",
        5);
    header += order;
    header += QByteArray(10, '\1');
    header += order == 1 ? QByteArray(1, type) + '\0' : QByteArray(1, '\0') + type;
    return header + QByteArray(4000, '\0');
}

class KindWordsTest : public ::testing::TestWithParam<KindWordsCase> { };

TEST_P(KindWordsTest, SaysWhatTheFileTrulyIs)
{
    QTemporaryDir dir;
    const KindWordsCase& c = GetParam();
    makeTree(dir.path(), c.files);
    for (auto file = c.bytes.cbegin(); file != c.bytes.cend(); ++file) {
        QFile written(dir.path() + "/" + file.key());
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(*file);
    }

    const QString note = ItemLook::whyHeldBack(dir.path() + "/" + c.candidate).value_or(QString());
    if (c.orNote.isEmpty())
        EXPECT_EQ(note, c.note);
    else
        EXPECT_TRUE(note == c.note || note == c.orNote) << qPrintable(note);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindWordsTest,
    ::testing::Values(
        KindWordsCase { "a core dump in CMake's build", { "CMakeLists.txt", "build/app", "build/core" },
            { { "build/app", elf(2) }, { "build/core", elf(4) } }, "build", "holds core, a core dump" },
        KindWordsCase { "a big-endian core dump in Cargo's target",
            { "Cargo.toml", "target/debug/app", "target/debug/core.4121" },
            { { "target/debug/app", elf(3, 2) }, { "target/debug/core.4121", elf(4, 2) } }, "target",
            "holds debug/core.4121, a core dump" },
        KindWordsCase { "a wave recording", { "CMakeLists.txt", "build/take1.wav" }, {}, "build",
            "holds take1.wav, an audio recording" },
        KindWordsCase { "a lossless recording", { "CMakeLists.txt", "build/mix.flac" }, {}, "build",
            "holds mix.flac, an audio recording" },
        KindWordsCase { "a game's save", { "CMakeLists.txt", "build/slot1.sav" }, {}, "build",
            "holds slot1.sav, a save" },
        KindWordsCase { "Zephyr's pickled devicetree", { "CMakeLists.txt", "build/zephyr/edt.pickle" }, {},
            "build", "holds zephyr/edt.pickle, which CMake does not write there" },
        KindWordsCase { "a pickle that is no model", { "CMakeLists.txt", "build/features.pickle" }, {},
            "build", "holds features.pickle, a data set" },
        KindWordsCase { "an HDF5 file that is no model", { "CMakeLists.txt", "build/run.h5" }, {}, "build",
            "holds run.h5, a data set" },
        KindWordsCase { "compressed reads", { "CMakeLists.txt", "build/sample.fastq.gz" }, {}, "build",
            "holds sample.fastq.gz, a data set" },
        KindWordsCase { "a compressed brain scan", { "CMakeLists.txt", "build/t1.nii.gz" }, {}, "build",
            "holds t1.nii.gz, a data set" },
        KindWordsCase { "compressed variants", { "CMakeLists.txt", "build/calls.vcf.gz" }, {}, "build",
            "holds calls.vcf.gz, a data set" },
        KindWordsCase { "a password database", { "CMakeLists.txt", "build/team.kdbx" }, {}, "build",
            "holds team.kdbx, a password database" },
        KindWordsCase { "Terraform variables with a password", { "CMakeLists.txt", "build/prod.tfvars" },
            { { "build/prod.tfvars", "region = \"eu-west-1\"\ndb_password = \"hunter2\"\n" } }, "build",
            "holds prod.tfvars, a password or secret" },
        KindWordsCase { "a Godot export for Linux",
            { "CMakeLists.txt", "build/game.pck", "build/game.x86_64" }, { { "build/game.x86_64", elf(2) } },
            "build", "holds game.pck, a release build", "holds game.x86_64, a release build" },
        KindWordsCase { "a Godot export for Windows",
            { "CMakeLists.txt", "build/game.exe", "build/game.pck" }, { { "build/game.exe", "MZ" } }, "build",
            "holds game.pck, a release build", "holds game.exe, a release build" },
        KindWordsCase { "three models before a chart",
            { "train.py", "output/a_confusion.png", "output/churn_lr.joblib", "output/churn_rf.pkl",
                "output/churn_xgb.ubj" },
            {}, "output", "holds churn_lr.joblib, a trained model" },
        KindWordsCase { "an app package", { "CMakeLists.txt", "build/Runner.ipa" }, {}, "build",
            "holds Runner.ipa, a release build" },
        KindWordsCase { "a game's pack alone in a build", { "CMakeLists.txt", "build/export/demo.pck" }, {},
            "build", "holds export/demo.pck, a release build" },
        KindWordsCase { "signing passwords in a build", { "CMakeLists.txt", "build/keystore.properties" },
            { { "build/keystore.properties", "storeFile=upload.jks\nstorePassword=android-upload\n" } },
            "build", "holds keystore.properties, a password or secret" },
        KindWordsCase { "a connection string in a build",
            { "CMakeLists.txt", "build/mine/app.config", "build/mine/App.dll" },
            { { "build/mine/app.config", "<add connectionString=\"Server=db;Password=s3cret;\" />" } },
            "build", "holds mine/app.config, a password or secret" }),
    [](const auto& info) { return test::caseName(info.param.name); });

// The weightiest reason names the owner's file: of one weight, never a file whose name reads as the
// framework's own (ESP-IDF's and Zephyr's settings, arguments and headers that CMake's layout does not list)
// ahead of the owner's capture, dump or calibration, nor a certificate ahead of its private key, whatever
// the order the folders list them in.
INSTANTIATE_TEST_SUITE_P(OwnersFileFirst, KindWordsTest,
    ::testing::Values(KindWordsCase { "a capture beside a framework's settings",
                          { "CMakeLists.txt", "build/CMakeCache.txt", "build/config.env", "build/flash_args",
                              "build/project_description.json", "build/logic/uart-boot.sr" },
                          {}, "build", "holds logic/uart-boot.sr, a signal capture" },
        KindWordsCase { "a flash dump beside a framework's settings",
            { "CMakeLists.txt", "build/CMakeCache.txt", "build/config.env", "build/flasher_args.json",
                "build/flash_dump.bin" },
            {}, "build", "holds flash_dump.bin, a flash dump" },
        KindWordsCase { "a calibration among a framework's settings",
            { "CMakeLists.txt", "build/CMakeCache.txt", "build/config.env", "build/flash_args",
                "build/flash_app_args", "build/ldgen_libraries", "build/project_description.json",
                "build/sensor_offsets.json" },
            { { "build/sensor_offsets.json", "{\"x\": 0.12, \"y\": -0.03}\n" } }, "build",
            "holds sensor_offsets.json, which CMake does not write there" },
        KindWordsCase { "a calibration in a folder after the framework's",
            { "CMakeLists.txt", "build/CMakeCache.txt", "build/config/sdkconfig.h",
                "build/config/sdkconfig.json", "build/tuning/calibration.json" },
            {}, "build", "holds tuning/calibration.json, which CMake does not write there" },
        KindWordsCase { "a private key after its certificate",
            { "CMakeLists.txt", "build/a/ca.pem", "build/b/ca-key.pem" },
            { { "build/a/ca.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n" },
                { "build/b/ca-key.pem",
                    "-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n" } },
            "build", "holds b/ca-key.pem, a private key" },
        KindWordsCase { "a CA's key named after its certificate",
            { "main.tf", "out/ca.pem", "out/ca.csr", "out/ca-key.pem" }, {}, "out",
            "holds ca-key.pem, a key or certificate" }),
    [](const auto& info) { return test::caseName(info.param.name); });

// Godot's web export in a bundler's folder is a release, whichever of its files the folder lists first.
TEST(ItemLookReleaseTest, AGodotWebExportIsARelease)
{
    QTemporaryDir dir;
    makeTree(dir.path(),
        { "package.json", "vite.config.js", "build/index.html", "build/index.js", "build/index.wasm",
            "build/index.pck", "build/index.png", "build/index.icon.png", "build/index.audio.worklet.js" });

    const QString note = ItemLook::whyHeldBack(dir.path() + "/build").value_or(QString());

    EXPECT_TRUE(note.startsWith("holds index.") && note.endsWith(", a release build")) << qPrintable(note);
}

// A file's first bytes are read only where its name and place can't tell what it is: the count of files
// the look read, besides what it says. Text in a build is read (CMake's cache among it), a script never.
struct ReadsCase {
    const char* name;
    std::function<QStringList()> files; // relative to the project; the last one lies in the candidate
    QHash<QString, QByteArray> bytes; // of some of them
    int reads;
    QString note;
};

const QByteArray openSshKey
    = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n";

QStringList bundleWithKey()
{
    QStringList files { "package.json", "vite.config.js", "dist/index.html", "dist/LICENSE.txt" };
    for (int chunk = 0; chunk < 1000; ++chunk)
        files << QString("dist/assets/chunk-%1.js").arg(chunk);
    return files << "dist/deploy_key";
}

QStringList cargoCratesAndProgram()
{
    QStringList files { "Cargo.toml" };
    for (int crate = 0; crate < 100; ++crate)
        for (const char* ending : { ".rlib", ".rmeta", ".d" })
            files << QString("target/debug/deps/libcrate%1-9a8b7c%2").arg(crate).arg(ending);
    return files << "target/debug/deps/app-1f2e3d4c";
}

class ItemLookReadsTest : public ::testing::TestWithParam<ReadsCase> { };

TEST_P(ItemLookReadsTest, ReadsOnlyWhatItsNameAndPlaceCantTell)
{
    QTemporaryDir dir;
    const ReadsCase& c = GetParam();
    const QStringList files = c.files();
    makeTree(dir.path(), files);
    for (auto file = c.bytes.cbegin(); file != c.bytes.cend(); ++file) {
        QFile written(dir.path() + "/" + file.key());
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(*file);
    }
    const qint64 before = FileContent::headsRead();

    const QString note
        = ItemLook::whyHeldBack(dir.path() + "/" + files.last().section('/', 0, 0)).value_or(QString());

    EXPECT_EQ(FileContent::headsRead() - before, c.reads);
    EXPECT_EQ(note, c.note);
}

INSTANTIATE_TEST_SUITE_P(Folders, ItemLookReadsTest,
    ::testing::Values(ReadsCase { "a thousand scripts and a deploy key", bundleWithKey,
                          { { "dist/deploy_key", openSshKey } }, 1, "holds deploy_key, a private key" },
        ReadsCase { "Cargo's crates and a program", cargoCratesAndProgram,
            { { "target/debug/deps/app-1f2e3d4c", elf(2) } }, 1, {} },
        ReadsCase { "Cargo's fingerprints and a build script's output",
            [] {
                QStringList files { "Cargo.toml", "target/CACHEDIR.TAG" };
                for (const char* unit : { "serde-1a2b3c4d5e6f7a8b", "app-9f8e7d6c5b4a3f2e" })
                    for (const char* file : { "lib-x", "lib-x.json", "dep-lib-x", "invoked.timestamp" })
                        files << QString("target/debug/.fingerprint/%1/%2").arg(unit, file);
                for (const char* file : { "output", "root-output", "stderr", "invoked.timestamp" })
                    files << QString("target/debug/build/ring-0a1b2c3d4e5f6a7b/%1").arg(file);
                return files << "target/debug/incremental/app-1xq8p0vz5h2kd/s-h0-abc-def/dep-graph.bin";
            },
            // A unit's hash, as Cargo writes it.
            { { "target/debug/.fingerprint/app-9f8e7d6c5b4a3f2e/lib-x", "5f0e1d2c3b4a5968" } }, 1, {} },
        ReadsCase { "a key named as one among Cargo's fingerprints",
            [] {
                return QStringList { "Cargo.toml", "target/CACHEDIR.TAG",
                    "target/debug/.fingerprint/app-9f8e7d6c5b4a3f2e/lib-app",
                    "target/debug/.fingerprint/app-9f8e7d6c5b4a3f2e/id_ed25519" };
            },
            {}, 0, "holds debug/.fingerprint/app-9f8e7d6c5b4a3f2e/id_ed25519, a key or certificate" },
        ReadsCase { "a service account among CMake's settings",
            [] {
                return QStringList { "CMakeLists.txt", "build/CMakeCache.txt", "build/cmake_install.cmake",
                    "build/gcp/svc.json" };
            },
            { { "build/gcp/svc.json", "{\"type\": \"service_account\", \"private_key\": \"-----BEGIN\"}" } },
            2, "holds gcp/svc.json, a private key" },
        ReadsCase { "a program CMake linked beside a script of the owner's",
            [] {
                return QStringList { "CMakeLists.txt", "build/CMakeCache.txt", "build/build.ninja",
                    "build/app", "build/run-all.sh" };
            },
            { { "build/app", elf(2) }, { "build/run-all.sh", "#!/bin/sh\n./app --all\n" },
                { "build/build.ninja",
                    "rule CXX_EXECUTABLE_LINKER\n  command = c++ $in -o $out\n"
                    "build app: CXX_EXECUTABLE_LINKER CMakeFiles/app.dir/main.cpp.o\n" } },
            // The program build.ninja names is still asked what it is: a name proves no bytes.
            2, "holds run-all.sh, which CMake does not write there" }),
    [](const auto& info) { return test::caseName(info.param.name); });

} // namespace
