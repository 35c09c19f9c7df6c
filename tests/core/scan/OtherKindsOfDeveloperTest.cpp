// Homes of three more kinds of developer, each built whole with its projects and its tools' caches: a
// machine-learning developer's (notebooks, trained weights, data sets, a virtual environment, a Hugging Face
// hub with a downloaded model and a hand-made entry, experiment runs, a package built with setuptools), a
// JavaScript and mobile developer's (a Next.js site, a React Native app with its Android and iOS builds, a
// pnpm workspace with a standalone Next.js server and an Angular admin, an Expo app, npm's and Gradle's
// caches) and a systems developer's (Cargo, Go, CMake and Maven, each with its project and its cache, a
// derive macro tested with trybuild, a Kotlin Multiplatform app). Each home is scanned from ~/Code and from
// the home itself as the app scans it; what the default selection holds must be what a rebuild or a download
// gives back, every row held back says why, the caches and models go with their tool's own alone, and
// everything put back from the Trash by Path= gives the home back byte for byte.

#include "core/scan/DeveloperHomeBuilding.h"
#include "core/scan/ScanEngineTestSupport.h"

#include "aimodels/AIModelCatalog.h"
#include "scan/GlobalCacheCatalog.h"
#include "scan/GlobalCacheClearing.h"
#include "scan/HomeMap.h"
#include "trash/TrashService.h"

#include "support/AllocatedBytes.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// Names of the length the hub's cache gives its files: 64 hex digits as in a SHA-256 for the
// blobs, 40 as in a commit hash for the revision.
const QString blobA = QString(64, u'a');
const QString blobB = QString(64, u'b');
const QString revision = QString(40, u'c');

// Builds two Python projects and a model hub. The projects set tool output against results that
// nobody can download again, often within one folder; the hub sets a real download against an
// entry made by hand.
void machineLearningHome(const TempHome& home)
{
    // Everything in the second list is ignored by git, but of the rows listed for this project
    // only .venv may be ticked. Its RECORD lists both files that the site-packages folder holds,
    // the package's module and the RECORD itself, so nothing in there is unaccounted for.
    repositoryAt(home, "Code/vision",
        { { "train.ipynb", "{\"cells\": []}\n" }, { "requirements.txt", "torch\nsafetensors\n" },
            { ".gitignore",
                "output/\ncheckpoints/\ndata/\n.venv/\nmlruns/\n.ipynb_checkpoints/\n__pycache__/\n" } },
        { { "output/classifier.pkl", {} }, { "checkpoints/epoch-03.pt", {} },
            { "checkpoints/final.safetensors", {} }, { "data/train.parquet", {} },
            { "data/test.parquet", {} }, { ".venv/pyvenv.cfg", "home = /usr/bin\n" },
            { ".venv/lib/python3.11/site-packages/torch/__init__.py", {} },
            { ".venv/lib/python3.11/site-packages/torch-2.3.0.dist-info/RECORD",
                "torch/__init__.py,,2\ntorch-2.3.0.dist-info/RECORD,,\n" },
            { "mlruns/0/3f2a/metrics/loss", {} }, { ".ipynb_checkpoints/train-checkpoint.ipynb", {} } },
        true);
    // A package built with setuptools, whose wheel staging copies its JupyterLab extension, and whose results
    // land in the ignored folders (a Keras model saved beside the wheels).
    repositoryAt(home, "Code/tabular",
        { { "pyproject.toml", "[project]\nname = \"tabular\"\n" }, { "src/tabular/__init__.py", {} },
            { "src/tabular/labextension/package.json", "{ \"name\": \"tabular-lab\" }\n" },
            { ".gitignore", "build/\ndist/\noutput/\nlightning_logs/\n.tox/\n" } },
        { { "build/lib/tabular/__init__.py", {} },
            { "build/lib/tabular/labextension/package.json", "{ \"name\": \"tabular-lab\" }\n" },
            { "build/bdist.linux-x86_64/wheel/tabular/labextension/package.json",
                "{ \"name\": \"tabular-lab\" }\n" },
            { "dist/tabular-0.1-py3-none-any.whl", {} }, { "dist/forecaster.h5", QByteArray(512, 'h') },
            { "output/forest.joblib", QByteArray(256, 'j') }, { "output/ranker.onnx", QByteArray(256, 'o') },
            { "lightning_logs/version_0/checkpoints/epoch=3-step=400.ckpt", QByteArray(256, 'c') },
            { ".tox/py311/pyvenv.cfg", "home = /usr/bin\n" },
            { ".tox/py311/lib/python3.11/site-packages/numpy/core/tests/data/umath-validation-set-exp.csv",
                {} } },
        true);
    // The hub as its tools lay a download out, and an entry the user made by hand with a fine-tune of theirs.
    const QString hub = ".cache/huggingface/hub/";
    // In a downloaded model the content lies in blobs, and the snapshot folder has nothing but
    // links with readable names to it.
    home.writeFile(hub + "models--acme--bert-base/blobs/" + blobA, QByteArray(8192, 'w'));
    home.writeFile(hub + "models--acme--bert-base/blobs/" + blobB, "{\"hidden_size\": 768}\n");
    // The link lies in snapshots/<revision>/, so "../../" climbs back to the model's folder and
    // "blobs/" goes down again. Being relative, it still works when the whole model folder is
    // moved to the Trash and back.
    home.makeSymlink(
        hub + "models--acme--bert-base/snapshots/" + revision + "/model.safetensors", "../../blobs/" + blobA);
    home.makeSymlink(
        hub + "models--acme--bert-base/snapshots/" + revision + "/config.json", "../../blobs/" + blobB);
    // Ties the name "main" to the snapshot folder: the content of this file is that folder's name.
    home.writeFile(hub + "models--acme--bert-base/refs/main", revision.toUtf8());
    // The hand-made entry copies the naming but not the structure: a real file directly in the
    // snapshot, no blobs and no refs. That is what the models test relies on to see it treated as
    // the user's.
    home.writeFile(hub + "models--me--bert-tuned/snapshots/main/model.safetensors", QByteArray(4096, 't'));
    home.writeFile(hub + "models--me--bert-tuned/snapshots/main/config.json", "{}\n");
    // A note that no hub tool writes, and one that could not be downloaded again.
    home.writeFile(hub + "models--me--bert-tuned/NOTES.md", "lr 3e-5, three epochs\n");
}

// Builds four projects and two tool caches. Several of the generated folders contain package.json,
// build.gradle or CMakeLists.txt files of their own, so a scan that took every such file for a
// project would split or misjudge the folders around them.
void javaScriptAndMobileHome(const TempHome& home)
{
    // Three package.json files lie inside .next, written by the build and not by a person. The row
    // still wants .next offered under its own path and ticked. The out folder goes with the
    // "export" setting in the configuration and must be ticked too.
    repositoryAt(home, "Code/storefront",
        { { "package.json", "{ \"dependencies\": { \"next\": \"14.2.0\", \"react\": \"18.2.0\" } }\n" },
            { "next.config.js", "module.exports = { output: 'export' }\n" }, { "pages/index.js", {} },
            { ".gitignore", "node_modules/\n.next/\nout/\n" } },
        { { "node_modules/next/package.json", {} },
            { "node_modules/.package-lock.json", hiddenLockfile({ "next" }) },
            { ".next/cache/webpack/client-production/0.pack", {} }, { ".next/server/pages/index.html", {} },
            { "out/index.html", {} }, { ".next/package.json", "{\"type\": \"commonjs\"}" },
            { ".next/types/package.json", "{\"type\": \"module\"}" },
            { ".next/dev/package.json", "{\"type\": \"commonjs\"}" } },
        true);
    // One repository with three build systems in it: npm at the top, Gradle in android, CocoaPods
    // and Xcode in ios. The build folders are offered at their own depth, android/build and
    // android/app/build separately, and the CMakeLists.txt generated inside the latter must not
    // keep it from being ticked.
    repositoryAt(home, "Code/RideApp",
        { { "package.json", "{ \"dependencies\": { \"react-native\": \"0.74.0\" } }\n" }, { "App.tsx", {} },
            { "android/build.gradle", "buildscript {}\n" }, { "android/settings.gradle", "include ':app'\n" },
            { "android/app/build.gradle", "apply plugin: 'com.android.application'\n" },
            { "ios/Podfile", "platform :ios, '13.4'\n" }, { "ios/Podfile.lock", "PODS:\n" },
            { "ios/RideApp.xcodeproj/project.pbxproj", {} },
            { ".gitignore",
                "node_modules/\nandroid/build/\nandroid/app/build/\nandroid/.gradle/\nios/Pods/\n"
                "ios/DerivedData/\n" } },
        { { "node_modules/react-native/package.json", {} },
            { "node_modules/.package-lock.json", hiddenLockfile({ "react-native" }) },
            { "android/build/generated/x.java", {} },
            { "android/app/build/outputs/apk/debug/app-debug.apk", {} },
            { "android/app/build/generated/source/codegen/jni/CMakeLists.txt", "project(appmodules)\n" },
            { "android/.gradle/8.6/checksums/checksums.lock", {} }, { "ios/Pods/Manifest.lock", {} },
            { "ios/Pods/React-Core/React/Base/RCTBridge.h", {} },
            { "ios/DerivedData/RideApp-abcdefghijklmnopqrstuvwxyzab/Build/Products/Debug-iphonesimulator/x",
                {} } },
        true);
    // A pnpm workspace whose Next.js site builds a standalone server, and an Angular admin on Vite's server.
    repositoryAt(home, "Code/shop",
        { { "package.json", "{ \"private\": true }\n" }, { "pnpm-workspace.yaml", "packages: ['apps/*']\n" },
            { "apps/web/package.json", "{ \"type\": \"module\" }\n" },
            { "apps/web/next.config.mjs", "export default { output: 'standalone' }\n" },
            { "apps/admin/package.json", "{}\n" }, { "apps/admin/angular.json", "{}\n" },
            { ".gitignore", "node_modules/\n.next/\n.angular/\ndist/\n" } },
        { { "node_modules/.pnpm/next@16.0.0/node_modules/next/package.json", "{}\n" },
            { "apps/web/.next/package.json", "{\"type\": \"commonjs\"}" },
            { "apps/web/.next/types/package.json", "{\"type\": \"module\"}" },
            { "apps/web/.next/standalone/package.json", "{}\n" },
            { "apps/web/.next/standalone/apps/web/package.json", "{ \"type\": \"module\" }\n" },
            { "apps/web/.next/standalone/apps/web/.next/package.json", "{\"type\": \"commonjs\"}" },
            { "apps/web/.next/standalone/node_modules/.pnpm/next@16.0.0/node_modules/next/package.json",
                "{}\n" },
            { "apps/web/.next/dev/package.json", "{\"type\": \"commonjs\"}" },
            { "apps/admin/.angular/cache/21.0.0/admin/vite/deps/package.json",
                "{\n  \"type\": \"module\"\n}\n" },
            { "apps/admin/.angular/cache/21.0.0/admin/vite/deps/_metadata.json", "{}\n" },
            { "apps/admin/dist/admin/browser/index.html", {} } },
        true);
    // An Expo app whose native folders are made by prebuild and ignored whole.
    repositoryAt(home, "Code/TrailExpo",
        { { "package.json", "{ \"dependencies\": { \"expo\": \"54.0.0\" } }\n" }, { "app.json", "{}\n" },
            { "App.tsx", {} }, { ".gitignore", "node_modules/\n.expo/\n/android\n/ios\n" } },
        { { "node_modules/expo/package.json", "{}\n" },
            { "node_modules/.package-lock.json", hiddenLockfile({ "expo" }) },
            { ".expo/devices.json", "{}\n" }, { "android/build.gradle", "buildscript {}\n" },
            { "android/settings.gradle", "include ':app'\n" },
            { "android/app/build.gradle", "apply plugin: 'com.android.application'\n" },
            { "android/app/build/generated/source/codegen/jni/CMakeLists.txt", "project(appmodules)\n" },
            { "android/app/build/generated/autolinking/src/main/jni/Android-autolinking.cmake", {} },
            { "ios/Podfile", "platform :ios, '15.1'\n" }, { "ios/TrailExpo.xcodeproj/project.pbxproj", {} },
            { "ios/Pods/Manifest.lock", {} } },
        true);
    // The caches lie in the home, outside any project. In Gradle's, 8.6 is a version's folder,
    // while 2024 looks a little like one but holds a receipt: the first must go when the cache is
    // cleared, the second must stay and be named as kept. The npm path with a slash at its end
    // stands for a folder, which is expected to go as well.
    writeFiles(home.path(),
        { { ".npm/_cacache/content-v2/sha512/ab/cd/0123", {} }, { ".npm/_cacache/index-v5/ab/cd/0123", {} },
            { ".npm/_cacache/tmp/", {} },
            { ".gradle/caches/modules-2/files-2.1/com.squareup.okio/okio/3.6.0/f00/okio-3.6.0.jar", {} },
            { ".gradle/caches/8.6/kotlin-dsl/accessors/x.jar", {} },
            { ".gradle/caches/journal-1/file-access.bin", {} },
            { ".gradle/caches/2024/receipts/march.pdf", "%PDF-1.7\n" } });
}

// Builds six projects and the caches of Cargo, Go and Maven. Its most delicate part is the Maven
// repository, where downloaded and locally installed artifacts lie side by side and must be told
// apart.
void systemsHome(const TempHome& home)
{
    // The binary's content is split after "\x7f" because the E of "ELF" is itself a hex digit and
    // would otherwise be read into the escape.
    repositoryAt(home, "Code/grepper",
        { { "Cargo.toml", "[package]\nname = \"grepper\"\n" }, { "src/main.rs", "fn main() {}\n" },
            { ".gitignore", "/target\n" } },
        { { "target/debug/grepper",
              "\x7f"
              "ELF grepper\n" },
            { "target/debug/grepper.d", {} }, { "target/debug/.cargo-lock", {} },
            { "target/debug/.fingerprint/grepper-1a/bin", {} } },
        true);
    // Cargo links its final binary to the one in deps.
    ASSERT_TRUE(QDir().mkpath(home.filePath("Code/grepper/target/debug/deps")));
    // A hard link: two names for one file on the disk. Adding up both names would count its blocks
    // twice, which du does not do, so the measuring test depends on this. The deps folder must
    // exist before the call, and link() returns 0 on success.
    ASSERT_EQ(
        ::link(QFile::encodeName(home.filePath("Code/grepper/target/debug/grepper")).constData(),
            QFile::encodeName(home.filePath("Code/grepper/target/debug/deps/grepper-1a2b")).constData()),
        0);
    // A project without anything to clean. It has no ignored files and no row, and is there to be
    // scanned without causing harm.
    repositoryAt(home, "Code/relay",
        { { "go.mod", "module example.com/relay\n" }, { "main.go", "package main\n" },
            { ".gitignore", "/relay\n" } },
        {}, true);
    // The build folder explains itself: the cache names the project raster, and the Ninja file
    // names both the linked program and the object it is made from. So the binary beside them,
    // which has no extension, is accounted for and the folder can be ticked.
    repositoryAt(home, "Code/raster",
        { { "CMakeLists.txt", "project(raster CXX)\n" }, { "src/raster.cpp", {} },
            { ".gitignore", "build/\n" } },
        { { "build/CMakeCache.txt", "CMAKE_PROJECT_NAME:STATIC=raster\n" },
            { "build/build.ninja",
                "build raster: CXX_EXECUTABLE_LINKER__raster_ CMakeFiles/raster.dir/x.o\n" },
            { "build/CMakeFiles/raster.dir/x.o", {} },
            { "build/raster",
                "\x7f"
                "ELF raster\n" } },
        true);
    // A pom.xml lies below target as a test's copied resource. It must not turn part of the build
    // folder into a project, since target is expected as one ticked row.
    repositoryAt(home, "Code/ledger",
        { { "pom.xml", "<project/>\n" }, { "src/main/java/Ledger.java", {} }, { ".gitignore", "target/\n" } },
        { { "target/classes/Ledger.class", {} }, { "target/ledger-1.0.jar", {} },
            { "target/test-classes/projects/simple/pom.xml", "<project/>\n" } },
        true);
    // A derive macro tested with trybuild, and a Kotlin Multiplatform app with a JavaScript target.
    repositoryAt(home, "Code/derive-kit",
        { { "Cargo.toml", "[package]\nname = \"derive-kit\"\n[lib]\nproc-macro = true\n" },
            { "src/lib.rs", {} }, { "tests/ui/missing.rs", {} }, { ".gitignore", "/target\n" } },
        { { "target/debug/libderive_kit.so", {} },
            { "target/tests/trybuild/derive-kit/Cargo.toml", "[package]\nname = \"derive-kit-tests\"\n" },
            { "target/tests/trybuild/derive-kit/tests/ui/missing.rs", {} } },
        true);
    // Kotlin's JavaScript target leaves a whole npm workspace in build/js, with its own
    // package.json and node_modules. The row names Code/orbit/build, so the folder has to be
    // offered as a whole in spite of that.
    repositoryAt(home, "Code/orbit",
        { { "settings.gradle.kts", "rootProject.name = \"orbit\"\n" },
            { "build.gradle.kts", "plugins { kotlin(\"multiplatform\") }\n" },
            { "src/jsMain/kotlin/Main.kt", {} }, { ".gitignore", "build/\n.gradle/\n" } },
        { { "build/js/package.json", "{ \"private\": true, \"workspaces\": [\"packages/*\"] }\n" },
            { "build/js/packages/orbit/package.json", "{ \"name\": \"orbit\" }\n" },
            { "build/js/node_modules/format-util/package.json", "{}\n" },
            { "build/classes/kotlin/js/main/default/manifest", {} },
            { ".gradle/8.10/checksums/checksums.lock", {} } },
        true);
    // In Maven's _remote.repositories the text between ">" and "=" names where a file came from.
    // "slf4j-api-2.0.9.jar>central=" was downloaded and may go; "ledger-core-1.0.jar>=" names no
    // repository, so the file was installed locally and must stay, as must orbit-core, which has
    // no such record. For Go, the download cache and an unpacked module are both present, but only
    // the former is listed to be cleared.
    writeFiles(home.path(),
        { { ".bashrc", "export GOPATH=$HOME/go\nexport PATH=$PATH:$GOPATH/bin\n" },
            { "go/pkg/mod/cache/download/golang.org/x/text/@v/v0.14.0.zip", {} },
            { "go/pkg/mod/cache/download/golang.org/x/text/@v/list", {} },
            { "go/pkg/mod/golang.org/x/text@v0.14.0/go.mod", "module golang.org/x/text\n" },
            { ".cargo/registry/index/index.crates.io-6f17d22bba15001f/.last-updated", {} },
            { ".cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.200.crate", {} },
            { ".cargo/registry/src/index.crates.io-6f17d22bba15001f/serde-1.0.200/Cargo.toml", {} },
            { ".m2/repository/org/slf4j/slf4j-api/2.0.9/slf4j-api-2.0.9.jar", {} },
            { ".m2/repository/org/slf4j/slf4j-api/2.0.9/slf4j-api-2.0.9.pom", {} },
            { ".m2/repository/org/slf4j/slf4j-api/2.0.9/_remote.repositories",
                "#NOTE: This is a Maven Resolver internal implementation file\n"
                "slf4j-api-2.0.9.jar>central=\nslf4j-api-2.0.9.pom>central=\n" },
            { ".m2/repository/com/me/ledger-core/1.0/ledger-core-1.0.jar", {} },
            { ".m2/repository/com/me/ledger-core/1.0/_remote.repositories", "ledger-core-1.0.jar>=\n" },
            // A snapshot Maven downloaded, with the copy under the version's own name it makes beside it.
            { ".m2/repository/org/acme/acme-client/2.1-SNAPSHOT/acme-client-2.1-20241201.101500-4.jar", {} },
            { ".m2/repository/org/acme/acme-client/2.1-SNAPSHOT/acme-client-2.1-20241201.101500-4.pom", {} },
            { ".m2/repository/org/acme/acme-client/2.1-SNAPSHOT/acme-client-2.1-SNAPSHOT.jar", {} },
            { ".m2/repository/org/acme/acme-client/2.1-SNAPSHOT/acme-client-2.1-SNAPSHOT.pom", {} },
            { ".m2/repository/org/acme/acme-client/2.1-SNAPSHOT/maven-metadata-snapshots.xml",
                "<metadata/>\n" },
            { ".m2/repository/org/acme/acme-client/2.1-SNAPSHOT/resolver-status.properties", {} },
            { ".m2/repository/org/acme/acme-client/2.1-SNAPSHOT/_remote.repositories",
                "acme-client-2.1-20241201.101500-4.jar>snapshots=\nacme-client-2.1-20241201.101500-4.pom>"
                "snapshots=\n"
                "acme-client-2.1-SNAPSHOT.jar>snapshots=\nacme-client-2.1-SNAPSHOT.pom>snapshots=\n" },
            // What Gradle's publishToMavenLocal writes: no record of a repository at all.
            { ".m2/repository/com/me/orbit-core/0.3.0/orbit-core-0.3.0.jar", {} },
            { ".m2/repository/com/me/orbit-core/0.3.0/orbit-core-0.3.0.pom", {} },
            { ".m2/repository/com/me/orbit-core/0.3.0/orbit-core-0.3.0.module", {} },
            { ".m2/repository/com/me/orbit-core/maven-metadata-local.xml",
                "<metadata><versioning><versions><version>0.3.0</version></versions></versioning></"
                "metadata>\n" },
            { ".m2/repository/com/me/ledger-core/maven-metadata-local.xml",
                "<metadata><versioning><versions><version>1.0</version></versions></versioning></"
                "metadata>\n" } });
}

// GOPATH named in ~/.bashrc alone, away from Go's usual place: a module there is Go's, checked against its
// sums, never a project whose folders a scan of the home may take.
void systemsHomeWithGoPathElsewhere(const TempHome& home)
{
    // Must come first: it writes a .bashrc that names the usual place, and the call below replaces
    // that file with one naming gopath. The modules in ~/go stay where they are.
    systemsHome(home);
    // The module has a package.json, a node_modules and a build folder, just as a project would.
    // The only signs against it are its place below gopath and the GOPATH line, so a scan that
    // missed these would offer to tick parts of it.
    writeFiles(home.path(),
        { { ".bashrc", "export GOPATH=\"$HOME/gopath\"\n" },
            { "gopath/pkg/mod/github.com/acme/web@v1.2.0/go.mod", "module github.com/acme/web\n" },
            { "gopath/pkg/mod/github.com/acme/web@v1.2.0/package.json", "{}\n" },
            { "gopath/pkg/mod/github.com/acme/web@v1.2.0/node_modules/left-pad/index.js", {} },
            { "gopath/pkg/mod/github.com/acme/web@v1.2.0/build/index.html", {} } });
}

// What a row expects of an item's confidence: safe means exactly that value, held means any other.
enum class Tick { safe, held };

// Stricter than a mere "not ticked": the item must be offered even when it is held, so the user
// gets to see it together with its reason.
struct Row {
    const char* path; // relative to the home
    Tick tick;
};

// The two lists complement each other. Something in rows fails when it is absent; something in
// neverTicked passes when it is absent or held back and fails only when it is ticked.
struct ScanCase {
    const char* name;
    std::function<void(const TempHome&)> build;
    const char* root; // the scanned folder, relative to the home; empty for the home itself
    QList<Row> rows; // each must be offered
    QStringList neverTicked; // relative to the home: offered held back, or not at all
};

// In Code/tabular a saved Keras model beside the wheel is enough to hold dist, while build stays
// safe though it has copies of a package.json in it, and .tox stays safe though a .csv lies deep
// in one of its packages.
const QList<Row> machineLearningRows { { "Code/vision/output", Tick::held },
    { "Code/vision/checkpoints", Tick::held }, { "Code/vision/data", Tick::held },
    { "Code/vision/.venv", Tick::safe }, { "Code/vision/mlruns", Tick::held },
    { "Code/tabular/build", Tick::safe }, { "Code/tabular/dist", Tick::held },
    { "Code/tabular/output", Tick::held }, { "Code/tabular/.tox", Tick::safe } };
// For the Expo app the rows name android/app/build and ios/Pods, not android and ios, even though
// git ignores these two whole: what is ticked is the build output inside them.
const QList<Row> mobileRows { { "Code/storefront/node_modules", Tick::safe },
    { "Code/storefront/.next", Tick::safe }, { "Code/storefront/out", Tick::safe },
    { "Code/RideApp/node_modules", Tick::safe }, { "Code/RideApp/android/build", Tick::safe },
    { "Code/RideApp/android/app/build", Tick::safe }, { "Code/RideApp/ios/Pods", Tick::safe },
    { "Code/RideApp/ios/DerivedData", Tick::safe }, { "Code/shop/node_modules", Tick::safe },
    { "Code/shop/apps/web/.next", Tick::safe }, { "Code/shop/apps/admin/.angular", Tick::safe },
    { "Code/shop/apps/admin/dist", Tick::safe }, { "Code/TrailExpo/node_modules", Tick::safe },
    { "Code/TrailExpo/android/app/build", Tick::safe }, { "Code/TrailExpo/ios/Pods", Tick::safe } };
// Three of these folders hold a project file of their own inside: ledger's target a pom.xml,
// derive-kit's a Cargo.toml, orbit's build a package.json. They are still single rows. Code/relay
// is missing because it has nothing to offer.
const QList<Row> systemsRows { { "Code/grepper/target", Tick::safe }, { "Code/raster/build", Tick::safe },
    { "Code/ledger/target", Tick::safe }, { "Code/derive-kit/target", Tick::safe },
    { "Code/orbit/build", Tick::safe }, { "Code/orbit/.gradle", Tick::safe } };
// The tools' own stores and caches of the home are the caches page's, never a project's to tick.
const QStringList homeStores { ".cache", ".cache/huggingface", ".npm", ".gradle", ".gradle/caches", ".cargo",
    ".cargo/registry", "go", "go/pkg/mod", ".m2", ".m2/repository" };

// Holds a home for one test and scans it. The test body has to build the home before it calls
// recorded() or scanned(), as SetUp() only checks that the empty one is valid.
class OtherKindsOfDeveloperScanTest : public ::testing::TestWithParam<ScanCase> {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QString root() const
    {
        // Left empty, the root stands for the home itself, which is how the cases "scanned whole"
        // reach the tool caches beside Code.
        const QString relative = QString::fromUtf8(GetParam().root);
        return relative.isEmpty() ? home.path() : home.filePath(relative);
    }

    // Runs a new scan on each call. A test that needs both the items and their events has to keep
    // one log and read both from it.
    RecordedScan recorded() const
    {
        return recordScan(root(), ScanOptions::of(root(), HomeMap::current(home.path())));
    }

    // For tests that need just the final items by path; the log of events is dropped.
    QHash<QString, CleanableItem> scanned() const { return itemsByPath(recorded()); }

    TempHome home;
};

TEST_P(OtherKindsOfDeveloperScanTest, OnlyWhatARebuildOrADownloadGivesBackIsTickedAndEveryHeldRowSaysWhy)
{
    GetParam().build(home);
    // A failed ASSERT inside the builder leaves only the builder, so without this check the test
    // would go on with a half-built home.
    if (HasFatalFailure()) return;
    const QHash<QString, CleanableItem> found = scanned();

    for (const CleanableItem& item : found)
        // A whole project offered as reclonable says so by its confidence; the rest held back needs words.
        EXPECT_FALSE((item.confidence == CleanConfidence::caution
                         || item.confidence == CleanConfidence::ignoredButUnknown)
            && item.note.isEmpty())
            << qPrintable(item.url + " (" + toString(item.confidence) + ", " + toString(item.kind) + ")")
            << " is held back without a word";
    // Checks the rows by canonical path. A row that is not offered ends the test at once, and the
    // message lists what was offered instead.
    for (const Row& row : GetParam().rows) {
        const QString path = canonical(home.filePath(QString::fromUtf8(row.path)));
        SCOPED_TRACE(row.path);
        ASSERT_TRUE(found.contains(path)) << "not offered; offered: " << qPrintable(found.keys().join(", "));
        const CleanableItem& item = found.value(path);
        // Both sides are yes-or-no answers, so a held row accepts every confidence other than
        // safe.
        EXPECT_EQ(item.confidence == CleanConfidence::safe, row.tick == Tick::safe)
            << qPrintable(toString(item.confidence) + ": " + item.note);
    }
    // Empty for the scans of ~/Code. For a whole home it lists tool stores at several depths, such
    // as .gradle and .gradle/caches, so that neither the outer nor the inner folder can be ticked.
    for (const QString& relative : GetParam().neverTicked) {
        const QString path = canonical(home.filePath(relative));
        EXPECT_FALSE(found.contains(path) && found.value(path).confidence == CleanConfidence::safe)
            << qPrintable(relative) << " is ticked: " << qPrintable(found.value(path).note);
    }
}

TEST_P(OtherKindsOfDeveloperScanTest, TheDefaultSelectionComesBackFromTheTrashByteForByte)
{
    GetParam().build(home);
    if (HasFatalFailure()) return;
    // Taken once the home is complete and before the scan. The Trash's own folder is excluded on
    // both sides of the comparison, since it may remain after everything has been put back.
    const QMap<QString, QByteArray> before = treeDigest(home.path(), { ".local/share/Trash" });
    QList<TrashService::Item> ticked;
    // Takes the items straight from the scan and not from the rows, so a folder ticked without
    // being listed anywhere goes through the Trash and back as well.
    for (const CleanableItem& item : scanned())
        if (item.confidence == CleanConfidence::safe)
            ticked.append({ item.url, item.identity, {}, TrashService::Claim::project });
    // Without this the rest would pass trivially if a scan ticked nothing, as each of these homes
    // has rows that must be safe.
    ASSERT_FALSE(ticked.isEmpty());

    const TrashOutcome outcome = TrashService::trash(ticked, root());

    EXPECT_TRUE(outcome.failures.isEmpty()) << qPrintable(outcome.failures.constFirst().message);
    // Together with the empty failure list this shows that no item was dropped in silence.
    EXPECT_EQ(outcome.trashed.size(), ticked.size());
    // Refills the home from the Trash and must therefore come before the final digest.
    EXPECT_EQ(putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

TEST_P(OtherKindsOfDeveloperScanTest, EveryItemMeasuresWhatDuCounts)
{
    GetParam().build(home);
    if (HasFatalFailure()) return;
    // Items and sizes are read from the same log, because a size event names its item by id only.
    const RecordedScan log = recorded();
    // Turns an item's id back into its path, which is needed to measure the same folder
    // independently.
    QHash<QUuid, QString> urls;
    for (const CleanableItem& item : itemsByPath(log))
        urls.insert(item.id, item.url);

    // A set, so an item whose size is reported more than once still counts as one in the final
    // comparison.
    QSet<QString> measured;
    for (const auto& size : log.all<ScanEvents::SizeUpdated>()) {
        // A size for an id that no offered item has is an error, and without the path there would
        // be nothing to measure.
        ASSERT_TRUE(urls.contains(size.itemID));
        const QString url = urls.value(size.itemID);
        measured.insert(url);
        // Holds for each update and not just for the last, so an intermediate or partial figure
        // would fail here. The expected value is the space allocated on the disk, not the length
        // of the files; grepper's hard-linked binary is where the two ways of counting part.
        EXPECT_EQ(size.bytes, allocatedBytes(url)) << qPrintable(url);
    }
    // The loop above checks only sizes that arrived; this catches items for which none did.
    EXPECT_EQ(measured.size(), urls.size()) << "every item offered is measured";
}

// Each home is scanned from ~/Code and as a whole with the same rows, so the wider scan must not
// change any answer about a project. The whole scans add homeStores; the one with GOPATH elsewhere
// brings its own list, which covers the module cache, and within it the folders that look like a
// project's.
INSTANTIATE_TEST_SUITE_P(Homes, OtherKindsOfDeveloperScanTest,
    ::testing::Values(ScanCase { "a machine-learning developer's ~/Code", machineLearningHome, "Code",
                          machineLearningRows, {} },
        ScanCase { "a machine-learning developer's home scanned whole", machineLearningHome, "",
            machineLearningRows, homeStores },
        ScanCase {
            "a JavaScript and mobile developer's ~/Code", javaScriptAndMobileHome, "Code", mobileRows, {} },
        ScanCase { "a JavaScript and mobile developer's home scanned whole", javaScriptAndMobileHome, "",
            mobileRows, homeStores },
        ScanCase { "a systems developer's ~/Code", systemsHome, "Code", systemsRows, {} },
        ScanCase { "a systems developer's home scanned whole", systemsHome, "", systemsRows, homeStores },
        ScanCase { "a systems developer's home with GOPATH elsewhere scanned whole",
            systemsHomeWithGoPathElsewhere, "", systemsRows,
            { "gopath", "gopath/pkg/mod", "gopath/pkg/mod/github.com/acme/web@v1.2.0/node_modules",
                "gopath/pkg/mod/github.com/acme/web@v1.2.0/build" } }),
    [](const auto& info) { return caseName(info.param.name); });

// One home, the caches that must be found in it, and what clearing them may take. The trashed list
// is exact, so an entry too many fails just as one missing does.
struct CacheCase {
    const char* name;
    std::function<void(const TempHome&)> build;
    const char* projects; // the projects folder, relative to the home; empty for the home itself
    QStringList ids; // the caches found, each clearable
    QStringList trashed; // exactly what clearing them moves, relative to the home
    QStringList keptWords; // words each found in some cache's `kept`
};

// The whole Trash as original paths relative to the home, sorted.
QStringList trashedRelative(const TempHome& home)
{
    // Trash entries record where they came from as absolute paths. Made relative to the home, they
    // can be compared with fixed lists although the temporary home lies somewhere else on each
    // run.
    QStringList paths;
    for (const TrashEntry& entry : readTrash(home.dataHome() + "/Trash")) {
        EXPECT_TRUE(entry.valid);
        paths << QDir(home.path()).relativeFilePath(QString::fromUtf8(entry.originalPath));
    }
    // The order in which the Trash is read carries no meaning, so the result is sorted. The
    // expected lists have to be written in the same order.
    paths.sort();
    return paths;
}

// Has no members of its own; the test makes its home itself.
class OtherKindsOfDeveloperCachesTest : public ::testing::TestWithParam<CacheCase> { };

TEST_P(OtherKindsOfDeveloperCachesTest, ClearingTakesTheToolsOwnAloneAndPutsBackByteForByte)
{
    TempHome home;
    ASSERT_TRUE(home.isValid());
    GetParam().build(home);
    if (HasFatalFailure()) return;
    const QString projects = QString::fromUtf8(GetParam().projects);
    // The projects folder is passed to finding the caches and again to clearing them, and must be
    // the same in both. One case of each pair makes it the home itself, so that the caches lie
    // inside the projects folder.
    const QString projectsFolder = projects.isEmpty() ? home.path() : home.filePath(projects);
    const QMap<QString, QByteArray> before = treeDigest(home.path(), { ".local/share/Trash" });

    QList<GlobalCacheEntry> clearable;
    QStringList ids;
    QString kept;
    for (const GlobalCacheEntry& entry :
        GlobalCacheCatalog::entries(home.path(), QProcessEnvironment::systemEnvironment(), projectsFolder)) {
        // A cache with a reason in leftAlone is one that will not be cleared. None of these homes
        // should have one, so it is reported as a failure and then skipped, which lets the test go
        // on to compare the rest.
        EXPECT_FALSE(entry.leftAlone) << qPrintable(entry.id + ": " + entry.leftAlone.value_or(QString()));
        if (entry.leftAlone) continue;
        ids << entry.id;
        // The texts of all caches are joined, since a case says which words must appear but not
        // for which cache. The line break keeps words from two entries from running together.
        kept += entry.kept + '\n';
        clearable << entry;
    }
    // Compares order as well as content, so the ids of a case must stand in the order in which the
    // catalog returns them.
    EXPECT_EQ(ids, GetParam().ids);
    for (const QString& words : GetParam().keptWords)
        EXPECT_TRUE(kept.contains(words)) << qPrintable(kept);

    const TrashOutcome outcome = GlobalCacheClearing::clear(clearable, home.path(), projectsFolder);

    EXPECT_TRUE(outcome.failures.isEmpty()) << qPrintable(outcome.failures.constFirst().message);
    // The central check: whatever the tools did not make, such as Gradle's 2024 folder or the
    // locally installed Maven artifacts, would appear here as an extra path if it were taken.
    EXPECT_EQ(trashedRelative(home), GetParam().trashed);
    // Clearing takes entries out of a cache folder and leaves the folder itself, so .npm/_cacache
    // must still be there after its three entries have gone.
    for (const GlobalCacheEntry& entry : clearable)
        EXPECT_TRUE(QFileInfo(entry.url).isDir())
            << qPrintable(entry.id) << "'s folder went with its entries";
    EXPECT_EQ(putBackEverything(home.dataHome() + "/Trash"), QStringList());
    // With everything back in place, the files that were kept are compared too, so a change made
    // to them during clearing would also show.
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

const QStringList mobileCaches { ".npm/_cacache", ".gradle/caches" };
// Holds .gradle/caches/8.6 but not .gradle/caches/2024, which is why "2024" is looked for among
// the kept words.
const QStringList mobileTrashed { ".gradle/caches/8.6", ".gradle/caches/journal-1",
    ".gradle/caches/modules-2", ".npm/_cacache/content-v2", ".npm/_cacache/index-v5", ".npm/_cacache/tmp" };
// These are the folders searched, not what goes; the paths taken out of them are in the list
// below.
const QStringList systemsCaches { ".cargo/registry", ".m2/repository", "go/pkg/mod/cache" };
// For Maven the unit is a version's folder. The downloaded snapshot goes as a whole, with the
// timestamped files and their copies, while nothing below com/me is listed.
const QStringList systemsTrashed { ".cargo/registry/cache", ".cargo/registry/index", ".cargo/registry/src",
    ".m2/repository/org/acme/acme-client/2.1-SNAPSHOT", ".m2/repository/org/slf4j/slf4j-api/2.0.9",
    "go/pkg/mod/cache/download" };

// One phrase for two cases that differ on the disk: ledger-core has a record without a repository,
// orbit-core has no record at all. Both must be reported as installed locally.
const QStringList systemsKept {
    "com/me/ledger-core/1.0 and com/me/orbit-core/0.3.0 (installed locally, never downloaded)"
};

// Both homes run with Code and with the home as projects folder and expect identical lists, so the
// choice of folder must not change what a cache gives up.
INSTANTIATE_TEST_SUITE_P(Homes, OtherKindsOfDeveloperCachesTest,
    ::testing::Values(CacheCase { "a JavaScript and mobile developer's with projects in Code",
                          javaScriptAndMobileHome, "Code", mobileCaches, mobileTrashed, { "2024" } },
        CacheCase { "a JavaScript and mobile developer's with the home as projects folder",
            javaScriptAndMobileHome, "", mobileCaches, mobileTrashed, { "2024" } },
        CacheCase { "a systems developer's with projects in Code", systemsHome, "Code", systemsCaches,
            systemsTrashed, systemsKept },
        CacheCase { "a systems developer's with the home as projects folder", systemsHome, "", systemsCaches,
            systemsTrashed, systemsKept }),
    [](const auto& info) { return caseName(info.param.name); });

// Removing the hub's models as the models page does: an entry holding nothing of the user's goes whole, one
// holding the user's files gives up only what the hub laid out in it.
TEST(OtherKindsOfDeveloperModelsTest, TheHubsDownloadGoesAndTheHandMadeEntryKeepsTheUsersFiles)
{
    // A single scenario without parameters, so the home is local and the builder is called
    // directly; the check for a fatal failure is needed all the same.
    TempHome home;
    ASSERT_TRUE(home.isValid());
    machineLearningHome(home);
    if (HasFatalFailure()) return;
    const QMap<QString, QByteArray> before = treeDigest(home.path(), { ".local/share/Trash" });
    // Returns no value when there is no hub, so the test stops here before the pointer-like uses
    // below.
    const std::optional<QString> hub = AIModelCatalog::huggingFaceHubFolder(home.path(), {});
    ASSERT_TRUE(hub);

    QStringList names;
    QList<TrashService::Item> items;
    for (const AIModel& model : AIModelCatalog::models(home.path(), {})) {
        names << QDir(*hub).relativeFilePath(model.url);
        // Asserted for each model before its path is queued, so nothing outside the hub folder can
        // get into the list.
        ASSERT_TRUE(AIModelCatalog::isInPlace(model, *hub));
        // Without files of the user's the model's folder goes as one item, which is why a single
        // path is expected in the Trash later on.
        if (model.keptFiles.isEmpty()) {
            items << TrashService::itemAt(model.url);
            continue;
        }
        // For a mixed entry just the parts listed as the hub's own are queued, and the folder with
        // the user's files stays.
        for (const QString& own : AIModelCatalog::modelParts(model).own)
            items << TrashService::itemAt(own);
    }
    // The names are collected for every model listed, so this also proves that bert-tuned was not
    // offered, although its folder name follows the hub's pattern.
    EXPECT_EQ(names, QStringList { "models--acme--bert-base" })
        << "a hand-made entry is the user's, never a download";

    const TrashOutcome outcome = TrashService::trash(items, *hub);

    EXPECT_TRUE(outcome.failures.isEmpty());
    // One path stands for the blobs, links and refs of the download, as the folder was moved
    // whole.
    EXPECT_EQ(trashedRelative(home), QStringList { ".cache/huggingface/hub/models--acme--bert-base" });
    // Checked while the Trash is still full. After putting everything back, the file would be
    // there in either case.
    EXPECT_TRUE(QFile::exists(
        home.filePath(".cache/huggingface/hub/models--me--bert-tuned/snapshots/main/model.safetensors")));
    EXPECT_EQ(putBackEverything(home.dataHome() + "/Trash"), QStringList());
    // The snapshot's relative links have to come back along with the blobs they point to for the
    // home to match again.
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

} // namespace
