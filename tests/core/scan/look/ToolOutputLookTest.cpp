// Homes whose folders look like build output by name and by their project's marker, each in a clean, pushed
// repository that ignores them: only a folder in which a look finds nothing but what the tool that makes it
// writes there is ticked by default, and a row held back names what is at stake first. Beside them the
// real output of the tools this machine has (CMake with Ninja and with Make, Cargo, setuptools) is still
// ticked, everything ticked comes back from the Trash byte for byte, and the scan never ticks what the
// Trash's door refuses.

#include "core/scan/DeveloperHomeBuilding.h"
#include "core/scan/ScanEngineTestSupport.h"

#include "scan/HomeMap.h"
#include "scan/look/ItemLook.h"
#include "trash/TrashService.h"

#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;
using namespace vellumtide::test;

// Named, since the folder compiles as one unit and its other tests have rows and homes of their own.
namespace tool_output_look {

using Files = QList<std::pair<const char*, QByteArray>>;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program as a linker leaves one.
QByteArray executable()
{
    return fileBytes(QStringLiteral("/bin/true"));
}

QByteArray sqliteDatabase()
{
    return QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0');
}

QByteArray openSshKey()
{
    return "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n"
           "-----END OPENSSH PRIVATE KEY-----\n";
}

// Keys in DER as `openssl` writes them, each with the project that holds it: an Ed25519 key in PKCS#8, a
// 512-bit RSA key in PKCS#1, a P-256 key in SEC 1, and an Ed25519 public key, which is not a private one.
QList<std::pair<const char*, QByteArray>> derKeys()
{
    return {
        { "Code/web-pkcs8",
            QByteArray::fromHex(
                "302e020100300506032b657004220420dff91166baf0d9753ca268ea218ef3f56234d6b3dcecf245609716ac"
                "79a9c4ea") },
        { "Code/web-pkcs1",
            QByteArray::fromHex(
                "3082013a020100024100dee68fe3e93c7d625b7cd29edba76675dfc5283d5a447d40257b46507d7902bb7987"
                "f800079708b42f06323ef889c79090bc3e2d411737a683936c4a22689475020301000102403d2ee24e37e62f"
                "b080d64965eb7b0ea7ca4d6ed73060de546e35613e94c2539a28f49e4b6d791a4330a357a2a29a584774cca5"
                "6fa961a55412a551f3d26f08c1022100f67cb27b90d99c301a276e267ee0a05268e7319d39244c9b4653323d"
                "002d0171022100e780d46187bd03d4428b3a0368fb7ebcc0b305040eee914ec791e01132c1c145022011c089"
                "5a3ce46f4b4796ef67f65b5730983d8e65346858dc160487e9bcc981010221009ad42fb696e8d441c6cb84de"
                "38fd52b2fc91fe3dcb9ac4b612853e7d621bf19d02204a43d771ec67331575bed3574f3a3e1f18abda2f472e"
                "e7e1227e964a134e3f5b") },
        { "Code/web-ec",
            QByteArray::fromHex(
                "307702010104202d21f9954b54b72756aa5ca5248c7e41d8797ee3e4f85e8045c287398cbf1222a00a06082a"
                "8648ce3d030107a14403420004cccf2df60fe6193420df185a172e019855745eb605826f76318eed0b2230c6"
                "bda0e439fc84871dca4c71dfb371f1127e5ecb84bb921b3c54f1b243b85969ec66") },
        { "Code/web-public",
            QByteArray::fromHex(
                "302a300506032b657003210024eeceb6b83c279922fc6ab7d438f3ca51f56370335e1d27c0c316e0eff97de8") },
    };
}

// Vite's output as `vite build` names it.
const Files viteOutput { { "dist/index.html", "<!doctype html>\n" },
    { "dist/assets/index-4f1c2a.js", "console.log(1)\n" }, { "dist/assets/index-9b2e7d.css", "a{}\n" },
    { "dist/assets/index-4f1c2a.js.map", "{}\n" }, { "dist/assets/inter-latin-400.woff2", "w" },
    { "dist/assets/logo-77ab1c.svg", "<svg/>\n" }, { "dist/vite.svg", "<svg/>\n" },
    { "dist/.vite/manifest.json", "{\"index.html\": {\"file\": \"assets/index-4f1c2a.js\"}}\n" } };

const QByteArray viteSettings
    = "{ \"name\": \"web\", \"scripts\": { \"dev\": \"vite\", \"build\": \"vite build\" },"
      " \"devDependencies\": { \"vite\": \"^5.0.0\" } }\n";

Files with(Files files, const Files& more)
{
    files.append(more);
    return files;
}

enum class Tick { safe, caution };

struct Row {
    const char* path; // relative to the home
    Tick tick;
    const char* named = ""; // what the note must name; empty for a safe row
    const char* notNamed = ""; // what the note must not name first
};

struct HomeCase {
    const char* name;
    std::function<void(const TempHome&)> build;
    QList<Row> rows;
};

void project(const TempHome& home, const char* relative, const Files& tracked, const Files& ignored)
{
    repositoryAt(home, QString::fromUtf8(relative), tracked, ignored, true);
}

const QList<HomeCase>& homeCases()
{
    static const QList<HomeCase> cases {
        { "a simulation's results in CMake's build",
            [](const TempHome& home) {
                project(home, "Code/solver",
                    { { "CMakeLists.txt", "project(solver C)\n" }, { ".gitignore", "build/\n" } },
                    { { "build/CMakeCache.txt", "CMAKE_BUILD_TYPE:STRING=Release\n" },
                        { "build/CMakeFiles/solver.dir/main.c.o", "o" }, { "build/solver", executable() },
                        { "build/runs/re4000/checkpoint_000300.dat", QByteArray(512, 'd') },
                        { "build/runs/re4000/field_0300.vtk", "# vtk DataFile Version 3.0\n" },
                        { "build/runs/re4000/NOTES", "took 71 h on 64 cores\n" } });
            },
            { { "Code/solver/build", Tick::caution, "runs/re4000/" } } },
        { "collected data in a Python package's build",
            [](const TempHome& home) {
                project(home, "Code/survey",
                    { { "pyproject.toml", "[build-system]\nrequires = [\"setuptools\"]\n" },
                        { ".gitignore", "build/\n" } },
                    { { "build/lib/survey/__init__.py", {} },
                        { "build/collected/session-04.mat", "MATLAB 5.0" } });
            },
            { { "Code/survey/build", Tick::caution, "collected/session-04.mat, a data set" } } },
        { "keys whose name says nothing in a JavaScript dist",
            [](const TempHome& home) {
                project(home, "Code/web-ssh",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                    with(viteOutput, { { "dist/deploy_key", openSshKey() } }));
                project(home, "Code/web-p8",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                    with(viteOutput,
                        { { "dist/AuthKey_7XQ2M9.p8",
                            "-----BEGIN PRIVATE KEY-----\nMIGTAgEA\n-----END PRIVATE KEY-----\n" } }));
                project(home, "Code/web-sa",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                    with(viteOutput,
                        { { "dist/assets/firebase-admin.json",
                            "{\"type\": \"service_account\", \"private_key\": \"-----BEGIN\"}\n" } }));
                project(home, "Code/ops-ts",
                    { { "tsconfig.json", "{}\n" }, { "package.json", "{}\n" }, { ".gitignore", "out/\n" } },
                    { { "out/index.js", "exports.a = 1;\n" },
                        { "out/cluster", "apiVersion: v1\nusers:\n- user:\n    client-key-data: LS0t\n" } });
                project(home, "Code/web-pair",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                    with(viteOutput,
                        { { "dist/id_ed25519.pub", "ssh-ed25519 AAAA me@host\n" },
                            { "dist/id_ed25519", openSshKey() } }));
                project(home, "Code/web-cert",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                    with(viteOutput,
                        { { "dist/server.crt",
                              "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n" },
                            { "dist/server.key", openSshKey() } }));
                project(home, "Code/web-age",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                    with(viteOutput,
                        { { "dist/keys.txt",
                            "# created: 2024-05-01T10:00:00Z\n"
                            "# public key: age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p\n"
                            "AGE-SECRET-KEY-"
                            "1GFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPYYSJZGFPQ4EGAEX\n" } }));
                for (const auto& [folder, key] : derKeys())
                    project(home, folder, { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                        with(viteOutput, { { "dist/signing.der", key } }));
            },
            { { "Code/web-ssh/dist", Tick::caution, "deploy_key, a private key" },
                { "Code/web-p8/dist", Tick::caution, "AuthKey_7XQ2M9.p8, a private key" },
                { "Code/web-sa/dist", Tick::caution, "firebase-admin.json, a private key" },
                { "Code/ops-ts/out", Tick::caution, "cluster, a private key" },
                { "Code/web-pair/dist", Tick::caution, "id_ed25519, a private key", "id_ed25519.pub" },
                { "Code/web-cert/dist", Tick::caution, "server.key, a private key", "server.crt" },
                { "Code/web-age/dist", Tick::caution, "keys.txt, a private key" },
                { "Code/web-pkcs8/dist", Tick::caution, "signing.der, a private key" },
                { "Code/web-pkcs1/dist", Tick::caution, "signing.der, a private key" },
                { "Code/web-ec/dist", Tick::caution, "signing.der, a private key" },
                { "Code/web-public/dist", Tick::caution, "signing.der, a key or certificate" } } },
        { "trained models under other names and a release in build",
            [](const TempHome& home) {
                project(home, "Code/churn",
                    { { "setup.py", "from setuptools import setup\n" }, { ".gitignore", "build/\n" } },
                    { { "build/lib/churn/__init__.py", {} },
                        { "build/models/booster.bst", QByteArray(256, 'b') } });
                project(home, "Code/app",
                    { { "build.gradle", "plugins {}\n" }, { ".gitignore", "build/\n" } },
                    { { "build/intermediates/dex/release/classes.dex", "dex" },
                        { "build/outputs/bundle/release/app-release.aab", "PK\x03\x04" },
                        { "build/outputs/mapping/release/mapping.txt", "a -> b\n" } });
            },
            { { "Code/churn/build", Tick::caution, "models/booster.bst, a trained model" },
                { "Code/app/build", Tick::caution, "app-release.aab, a release build" } } },
        { "saves in a .NET bin and scraped data in a TypeScript out",
            [](const TempHome& home) {
                project(home, "Code/game",
                    { { "Game.csproj", "<Project/>\n" }, { ".gitignore", "bin/\nobj/\n" } },
                    { { "bin/Debug/net8.0/Game.dll", "MZ" }, { "bin/Debug/net8.0/Game.pdb", "p" },
                        { "bin/Debug/net8.0/saves/slot1.sav", "save" },
                        { "obj/project.assets.json", "{}\n" } });
                project(home, "Code/scraper",
                    { { "tsconfig.json", "{}\n" }, { "package.json", "{}\n" }, { ".gitignore", "out/\n" } },
                    { { "out/index.js", "exports.a = 1;\n" }, { "out/listings-2024-12-01.json", "[{}]\n" } });
            },
            { { "Code/game/bin", Tick::caution, "saves/slot1.sav" }, { "Code/game/obj", Tick::safe },
                { "Code/scraper/out", Tick::caution, "listings-2024-12-01.json" } } },
        { "high-tier folders looked into",
            [](const TempHome& home) {
                project(home, "Code/ledger",
                    { { "Cargo.toml", "[package]\nname = \"ledger\"\n" }, { ".gitignore", "target/\n" } },
                    { { "target/release/ledger", executable() }, { "target/release/ledger.d", "x" },
                        { "target/release/deps/ledger-1a2b.d", "x" },
                        { "target/release/data/ledger.sqlite", sqliteDatabase() } });
                project(home, "Code/notifier",
                    { { "Cargo.toml", "[package]\nname = \"notifier\"\n" }, { ".gitignore", "target/\n" } },
                    { { "target/debug/notifier", executable() },
                        { "target/debug/.env", "SMTP_PASSWORD=hunter2\n" } });
                project(home, "Code/infra",
                    { { "main.tf", "terraform {}\n" }, { "package.json", "{}\n" },
                        { ".gitignore", ".terraform/\n" } },
                    { { ".terraform/providers/registry.terraform.io/hashicorp/aws/5.0.0/linux_amd64/"
                        "terraform-provider-aws",
                          executable() },
                        { ".terraform/prod.tfstate",
                            "{\"version\": 4, \"resources\": [{\"type\": \"aws_s3_bucket\"}]}\n" } });
                project(home, "Code/infra-stub",
                    { { "main.tf", "terraform {}\n" }, { "package.json", "{}\n" },
                        { ".gitignore", ".terraform/\n" } },
                    { { ".terraform/providers/registry.terraform.io/hashicorp/aws/5.0.0/linux_amd64/"
                        "terraform-provider-aws",
                          executable() },
                        { ".terraform/terraform.tfstate",
                            "{\"version\": 3, \"backend\": {\"type\": \"s3\"}}\n" },
                        { ".terraform/modules/modules.json", "{}\n" } });
                project(home, "Code/infra-old",
                    { { "main.tf", "terraform {}\n" }, { "package.json", "{}\n" },
                        { ".gitignore", ".terraform/\n" } },
                    { { ".terraform/terraform.tfstate",
                        "{\"version\": 4, \"resources\": [{\"type\": \"aws_instance\"}]}\n" } });
            },
            { { "Code/ledger/target", Tick::caution, "data/ledger.sqlite, a database" },
                { "Code/notifier/target", Tick::caution, "debug/.env, a password or secret" },
                { "Code/infra/.terraform", Tick::caution, "prod.tfstate" },
                { "Code/infra-stub/.terraform", Tick::safe },
                { "Code/infra-old/.terraform", Tick::caution, "terraform.tfstate" } } },
        { "repositories and projects of any spelling",
            [](const TempHome& home) {
                project(home, "Code/shop",
                    { { "Gemfile", "source 'x'\n" }, { "config.ru", "run App\n" }, { "Rakefile", "\n" },
                        { ".gitignore", "tmp/\n" } },
                    { { "tmp/cache/bootsnap/x", "c" },
                        { "tmp/data-backup.git/HEAD", "ref: refs/heads/main\n" },
                        { "tmp/data-backup.git/objects/", {} }, { "tmp/data-backup.git/refs/heads/", {} } });
                project(home, "Code/zlib-user",
                    { { "CMakeLists.txt", "project(z)\n" }, { ".gitignore", "build/\n" } },
                    { { "build/CMakeCache.txt", "x\n" }, { "build/deps/zlib-fork/.hg/requires", "store\n" },
                        { "build/deps/zlib-fork/deflate.c", "int x;\n" } });
                project(home, "Code/scratch-user",
                    { { "CMakeLists.txt", "project(s)\n" }, { ".gitignore", "build/\n" } },
                    { { "build/CMakeCache.txt", "x\n" }, { "build/Makefile", "all:\n" },
                        { "build/cmake_install.cmake", "\n" },
                        { "build/scratch-c/Makefile", "all:\n\tcc main.c\n" },
                        { "build/scratch-c/main.c", "int main(){}\n" } });
                project(home, "Code/site",
                    { { "tsconfig.json", "{}\n" }, { "package.json", "{}\n" }, { ".gitignore", "out/\n" } },
                    { { "out/index.js", "x\n" }, { "out/site-packages/mine/__init__.py", "x = 1\n" } });
                project(home, "Code/godot-game",
                    { { "project.godot", "\n" },
                        { "package.json",
                            "{ \"scripts\": { \"deploy\": \"butler push build/ me/game\" } }\n" },
                        { ".gitignore", "build/\n" } },
                    { { "build/game.x86_64", executable() }, { "build/game.pck", "GDPC" } });
            },
            { { "Code/shop/tmp", Tick::caution, "data-backup.git" },
                { "Code/zlib-user/build", Tick::caution, "deps/zlib-fork" },
                { "Code/scratch-user/build", Tick::caution, "scratch-c" },
                { "Code/site/out", Tick::caution, "site-packages/mine" },
                { "Code/godot-game/build", Tick::caution,
                    "no tool of this project is known to make a folder called build" } } },
        { "the weightiest reason first",
            [](const TempHome& home) {
                project(home, "Code/photos",
                    { { "Gemfile", "source 'x'\n" }, { "config.ru", "run App\n" }, { "Rakefile", "\n" },
                        { ".gitignore", "tmp/*\n!tmp/.keep\n" }, { "tmp/.keep", "" } },
                    { { "tmp/uploads/IMG_0001.jpg", "\xff\xd8\xff" } });
                project(home, "Code/poky", { { "oe-init-build-env", "x\n" }, { ".gitignore", "/build/\n" } },
                    { { "build/conf/local.conf", "MACHINE = \"qemux86-64\"\n" },
                        { "build/tmp/work/x/y/z/temp/log.do_compile", "x\n" },
                        { "build/workspace/sources/linux-yocto/.git/HEAD", "ref: refs/heads/main\n" },
                        { "build/workspace/sources/linux-yocto/drivers/acme.c", "int x;\n" } });
                project(home, "Code/weather-station",
                    { { "platformio.ini", "[env:uno]\n" }, { ".gitignore", ".pio/\n" } },
                    { { ".pio/build/uno/firmware.elf", executable() },
                        { ".pio/libdeps/uno/MyBME280Fork/.git/HEAD", "ref: refs/heads/main\n" },
                        { ".pio/libdeps/uno/MyBME280Fork/BME280.cpp", "int x;\n" } });
                project(home, "Code/nested",
                    { { "go.mod", "module nested\n" }, { ".gitignore", "vendor/\n" } },
                    { { "vendor/modules.txt", "# x\n" },
                        { "vendor/golang.org/x/text/doc.go", "package text\n" },
                        { "vendor/github.com/me/fork/.git/HEAD", "ref: refs/heads/main\n" } });
            },
            { { "Code/photos/tmp", Tick::caution, "uploads/IMG_0001.jpg, an image or render" },
                { "Code/poky/build", Tick::caution,
                    "repository of its own at workspace/sources/linux-yocto" },
                { "Code/weather-station/.pio", Tick::caution,
                    "repository of its own at libdeps/uno/MyBME280Fork" },
                { "Code/nested/vendor", Tick::caution, "repository of its own at github.com/me/fork" } } },
        { "what the tools make, laid out as they lay it out",
            [](const TempHome& home) {
                project(home, "Code/web",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\nnode_modules/\n" } },
                    with(viteOutput,
                        { { "node_modules/.package-lock.json",
                              "{ \"packages\": { \"node_modules/vite\": {}, \"node_modules/@types/node\": {},"
                              " \"node_modules/rollup\": {},"
                              " \"node_modules/rollup/node_modules/fsevents\": {} } }\n" },
                            { "node_modules/.bin/vite", "#!/usr/bin/env node\n" },
                            { "node_modules/vite/package.json", "{}\n" },
                            { "node_modules/vite/dist/node/cli.js", "x\n" },
                            { "node_modules/@types/node/package.json", "{}\n" },
                            { "node_modules/@types/node/test/fixtures/key.pem",
                                "-----BEGIN PRIVATE KEY-----\n" },
                            { "node_modules/rollup/package.json", "{}\n" },
                            { "node_modules/rollup/node_modules/fsevents/package.json", "{}\n" } }));
                project(home, "Code/next-site",
                    { { "package.json", "{ \"scripts\": { \"build\": \"next build\" } }\n" },
                        { "next.config.mjs", "export default {}\n" }, { ".gitignore", ".next/\n" } },
                    { { ".next/BUILD_ID", "abc\n" }, { ".next/build-manifest.json", "{}\n" },
                        { ".next/package.json", "{\"type\": \"commonjs\"}\n" },
                        { ".next/server/app/page.js", "x\n" }, { ".next/static/chunks/main-1a2b.js", "x\n" },
                        { ".next/cache/webpack/client-production/0.pack", "p" },
                        { ".next/types/package.json", "{}\n" }, { ".next/standalone/package.json", "{}\n" },
                        { ".next/standalone/server.js", "x\n" } });
                project(home, "Code/analysis",
                    { { "requirements.txt", "numpy\n" }, { ".gitignore", ".venv/\n" } },
                    { { ".venv/pyvenv.cfg", "home = /usr/bin\n" }, { ".venv/bin/python", executable() },
                        { ".venv/lib/python3.11/site-packages/numpy/__init__.py", {} },
                        { ".venv/lib/python3.11/site-packages/numpy/core/tests/data/"
                          "umath-validation-set-exp.csv",
                            "a,b\n" } });
            },
            { { "Code/web/dist", Tick::safe }, { "Code/web/node_modules", Tick::safe },
                { "Code/next-site/.next", Tick::safe }, { "Code/analysis/.venv", Tick::safe } } },
    };
    return cases;
}

QHash<QString, CleanableItem> itemsOf(const RecordedScan& log)
{
    QHash<QString, CleanableItem> found;
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
        for (const CleanableItem& item : classified.items)
            found.insert(QDir::cleanPath(item.url), item);
    return found;
}

// A home whose ~/Code the scan looks through as the application does.
class ScannedCodeFolder : public ::testing::Test {
protected:
    QHash<QString, CleanableItem> scanned() const
    {
        const QString root = home.filePath("Code");
        return itemsOf(recordScan(root, ScanOptions::of(root, HomeMap::current(home.path()))));
    }

    TempHome home;
};

class HeldBackHomeTest : public ScannedCodeFolder, public ::testing::WithParamInterface<HomeCase> { };

TEST_P(HeldBackHomeTest, IsTickedOnlyWhereItsToolMadeEverythingInItAndSaysWhatIsAtStake)
{
    GetParam().build(home);
    if (HasFatalFailure()) return;
    const QHash<QString, CleanableItem> found = scanned();
    for (const Row& row : GetParam().rows) {
        SCOPED_TRACE(row.path);
        const QString path = canonical(home.filePath(QString::fromUtf8(row.path)));
        ASSERT_TRUE(found.contains(path)) << "not offered; offered: " << qPrintable(found.keys().join(", "));
        const CleanableItem& item = found.value(path);
        EXPECT_EQ(item.confidence == CleanConfidence::safe, row.tick == Tick::safe)
            << qPrintable(toString(item.confidence) + ": " + item.note);
        EXPECT_TRUE(item.note.contains(QString::fromUtf8(row.named))) << qPrintable(item.note);
        if (*row.notNamed) {
            EXPECT_FALSE(item.note.startsWith("holds " + QString::fromUtf8(row.notNamed)))
                << qPrintable(item.note);
        }
        // The door gives the answer the scan gave.
        EXPECT_EQ(ItemLook::whyHeldBack(path).has_value(), row.tick == Tick::caution);
    }
}

TEST_P(HeldBackHomeTest, WhatIsTickedComesBackFromTheTrashByteForByte)
{
    GetParam().build(home);
    if (HasFatalFailure()) return;
    const QMap<QString, QByteArray> before = treeDigest(home.path(), { ".local/share/Trash" });
    QList<TrashService::Item> ticked;
    for (const CleanableItem& item : scanned())
        if (item.confidence == CleanConfidence::safe)
            ticked.append({ item.url, item.identity, {}, TrashService::Claim::project });
    if (ticked.isEmpty()) return;

    const TrashOutcome outcome = TrashService::trash(ticked, home.filePath("Code"));

    EXPECT_TRUE(outcome.failures.isEmpty()) << qPrintable(outcome.failures.constFirst().message);
    EXPECT_EQ(putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

INSTANTIATE_TEST_SUITE_P(Homes, HeldBackHomeTest, ::testing::ValuesIn(homeCases()),
    [](const auto& info) { return caseName(info.param.name); });

// A tool run for real in a project of its own; nothing when the tool is missing here.
struct ToolRun {
    const char* name;
    const char* tool; // the program that must be on this machine
    Files sources;
    const char* output; // the folder the tool makes, relative to the project
    std::function<QList<QStringList>(const QString& project)> commands;
    std::function<QProcessEnvironment()> environment
        = [] { return QProcessEnvironment::systemEnvironment(); };
};

const Files cSources {
    { "CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.16)\nproject(hello C)\n"
        "add_library(greet STATIC greet.c)\nadd_library(shout SHARED shout.c)\n"
        "add_executable(hello main.c)\ntarget_link_libraries(hello greet shout)\n"
        "configure_file(version.h.in version.h)\nenable_testing()\nadd_test(NAME runs COMMAND hello)\n" },
    { "version.h.in", "#define VERSION \"1\"\n" }, { "greet.c", "int greet(void) { return 1; }\n" },
    { "shout.c", "int shout(void) { return 2; }\n" },
    { "main.c", "int greet(void); int shout(void); int main(void) { return greet() + shout() - 3; }\n" },
    { ".gitignore", "build/\n" }
};

QList<QStringList> cmakeWith(const QString& project, const char* generator)
{
    return { { "cmake", "-S", project, "-B", project + "/build", "-G", generator,
                 "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON" },
        { "cmake", "--build", project + "/build" }, { "ctest", "--test-dir", project + "/build" } };
}

// rustup finds its toolchains in the home the test replaced.
QProcessEnvironment cargoEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString cargo = QStandardPaths::findExecutable(QStringLiteral("cargo"));
    if (!environment.contains(QStringLiteral("RUSTUP_HOME")) && !cargo.isEmpty())
        environment.insert(QStringLiteral("RUSTUP_HOME"), QFileInfo(cargo).absolutePath() + "/../../.rustup");
    return environment;
}

const QList<ToolRun>& toolRuns()
{
    static const QList<ToolRun> runs {
        { "CMake with Ninja", "ninja", cSources, "build",
            [](const QString& project) { return cmakeWith(project, "Ninja"); } },
        { "CMake with Make", "make", cSources, "build",
            [](const QString& project) { return cmakeWith(project, "Unix Makefiles"); } },
        { "Cargo", "cargo",
            { { "Cargo.toml", "[package]\nname = \"tally\"\nversion = \"0.1.0\"\nedition = \"2021\"\n" },
                { "src/main.rs", "fn main() { println!(\"{}\", tally::count()); }\n" },
                { "src/lib.rs", "pub fn count() -> u32 { 3 }\n" }, { "examples/demo.rs", "fn main() {}\n" },
                { ".gitignore", "target/\n" } },
            "target",
            [](const QString& project) {
                return QList<QStringList> { { "cargo", "build", "--offline", "--all-targets",
                                                "--manifest-path", project + "/Cargo.toml" },
                    { "cargo", "build", "--offline", "--release", "--manifest-path",
                        project + "/Cargo.toml" } };
            },
            cargoEnvironment },
        { "setuptools", "/usr/bin/python3",
            { { "setup.py",
                  "from setuptools import setup\nsetup(name='tidy', version='0.1', packages=['tidy'])\n" },
                { "tidy/__init__.py", "VALUE = 1\n" }, { ".gitignore", "build/\n*.egg-info/\n" } },
            "build",
            [](const QString& project) {
                return QList<QStringList> { { "/usr/bin/python3", project + "/setup.py", "-q", "build" } };
            } },
        // The package's build script, run as npm runs it.
        { "a bundler", "rollup",
            { { "package.json",
                  "{ \"name\": \"shop\", \"scripts\": { \"build\": \"rollup -c\" },"
                  " \"devDependencies\": { \"rollup\": \"^3.15.0\" } }\n" },
                { "rollup.config.mjs",
                    "export default { input: 'src/main.js',"
                    " output: { dir: 'dist', format: 'es', sourcemap: true } };\n" },
                { "src/main.js", "import('./cart.js').then((cart) => console.log(cart.total([1, 2])));\n" },
                { "src/cart.js", "export const total = (prices) => prices.reduce((a, b) => a + b, 0);\n" },
                { ".gitignore", "dist/\n" } },
            "dist",
            [](const QString&) {
                return QList<QStringList> { { "rollup", "-c" } };
            } },
    };
    return runs;
}

class RealToolOutputTest : public ScannedCodeFolder, public ::testing::WithParamInterface<ToolRun> { };

TEST_P(RealToolOutputTest, IsStillTickedAndComesBackFromTheTrashByteForByte)
{
    const ToolRun& run = GetParam();
    if (QStandardPaths::findExecutable(QString::fromUtf8(run.tool)).isEmpty()
        && !QFileInfo(run.tool).isExecutable())
        GTEST_SKIP() << run.tool << " is not on this machine";
    const QString project = home.filePath(QStringLiteral("Code/") + QString::fromUtf8(caseName(run.name)));
    repositoryAt(home, QDir(home.path()).relativeFilePath(project), run.sources, {}, true);
    if (HasFatalFailure()) return;
    for (const QStringList& command : run.commands(project)) {
        QProcess process;
        process.setWorkingDirectory(project);
        process.setProcessEnvironment(run.environment());
        process.start(command.first(), command.mid(1));
        ASSERT_TRUE(process.waitForFinished(180'000)) << qPrintable(command.join(' '));
        ASSERT_EQ(process.exitCode(), 0)
            << qPrintable(command.join(' ')) << ": " << process.readAllStandardError().toStdString();
    }
    const QString output = canonical(project + '/' + QString::fromUtf8(run.output));
    const QString root = home.filePath("Code");
    const QHash<QString, CleanableItem> found = scanned();
    ASSERT_TRUE(found.contains(output)) << qPrintable(found.keys().join(", "));
    const CleanableItem& item = found.value(output);
    EXPECT_EQ(item.confidence, CleanConfidence::safe) << qPrintable(item.note);

    const QMap<QString, QByteArray> before = treeDigest(home.path(), { ".local/share/Trash" });
    const TrashOutcome outcome
        = TrashService::trash({ { item.url, item.identity, {}, TrashService::Claim::project } }, root);
    EXPECT_TRUE(outcome.failures.isEmpty()) << qPrintable(outcome.failures.constFirst().message);
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_EQ(putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

INSTANTIATE_TEST_SUITE_P(Tools, RealToolOutputTest, ::testing::ValuesIn(toolRuns()),
    [](const auto& info) { return caseName(info.param.name); });

class ScanAndDoorTest : public ScannedCodeFolder { };

TEST_F(ScanAndDoorTest, AnEnvironmentNoProjectHoldsIsNeitherTickedNorMoved)
{
    home.writeFile("Code/scratch/.venv/pyvenv.cfg", "home = /usr/bin\n");
    home.writeFile("Code/scratch/.venv/lib/python3.11/site-packages/rich/__init__.py", "x = 1\n");
    home.writeFile("Code/scratch/notes.py", "print(1)\n");
    const QString venv = canonical(home.filePath("Code/scratch/.venv"));

    const QHash<QString, CleanableItem> found = scanned();

    ASSERT_TRUE(found.contains(venv)) << qPrintable(found.keys().join(", "));
    const CleanableItem& item = found.value(venv);
    EXPECT_EQ(item.confidence, CleanConfidence::caution);
    EXPECT_TRUE(item.note.contains("the environment ~/Code/scratch/.venv")) << qPrintable(item.note);
    const TrashOutcome outcome = TrashService::trash(
        { { item.url, item.identity, {}, TrashService::Claim::project } }, home.filePath("Code"));
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.constFirst().message.contains("environment"))
        << qPrintable(outcome.failures.constFirst().message);
    EXPECT_TRUE(QFileInfo::exists(venv));
}

TEST_F(ScanAndDoorTest, AnEnvironmentOfAProjectIsTickedAndMoved)
{
    home.writeFile("Code/tool/requirements.txt", "rich\n");
    home.writeFile("Code/tool/.venv/pyvenv.cfg", "home = /usr/bin\n");
    home.writeFile("Code/tool/.venv/lib/python3.11/site-packages/rich/__init__.py", "x = 1\n");
    const QString venv = canonical(home.filePath("Code/tool/.venv"));

    const QHash<QString, CleanableItem> found = scanned();

    ASSERT_TRUE(found.contains(venv));
    const CleanableItem& item = found.value(venv);
    EXPECT_EQ(item.confidence, CleanConfidence::safe) << qPrintable(item.note);
    const TrashOutcome outcome = TrashService::trash(
        { { item.url, item.identity, {}, TrashService::Claim::project } }, home.filePath("Code"));
    EXPECT_TRUE(outcome.failures.isEmpty()) << qPrintable(outcome.failures.constFirst().message);
}

TEST_F(ScanAndDoorTest, AScannedProjectGitIgnoresIsARowThatSaysSo)
{
    repositoryAt(home, "Code/poky",
        { { "oe-init-build-env", "x\n" }, { ".gitignore", "/meta-*/\n/build/\n" } }, {}, true);
    const QString layer = home.filePath("Code/poky/meta-acme");
    writeFiles(layer, { { "conf/layer.conf", "BBPATH .= \":${LAYERDIR}\"\n" } });
    gitAt(layer, { "init", "-q" });
    gitAt(layer, { "add", "-A" });
    gitAt(layer, { "commit", "-q", "-m", "layer" });
    writeFiles(layer, { { "recipes-core/driver/driver.bb", "uncommitted\n" } });
    if (HasFatalFailure()) return;

    const QHash<QString, CleanableItem> found = scanned();

    const QString path = canonical(layer);
    ASSERT_TRUE(found.contains(path)) << qPrintable(found.keys().join(", "));
    EXPECT_EQ(found.value(path).confidence, CleanConfidence::caution);
    EXPECT_EQ(found.value(path).note, "is a repository of its own");
}

} // namespace tool_output_look
