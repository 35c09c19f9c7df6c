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

#include <fcntl.h>
#include <sys/stat.h>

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

// A file a program that crashed leaves: ELF of the core type.
QByteArray coreDump()
{
    return QByteArray::fromHex("7f454c4602010100000000000000000004003e00") + QByteArray(4000, '\0');
}

// A CMake build with Ninja as CMake writes it: the generated rules, the build log, and what they name. The
// log's times (2100) are later than the fixture's files, so each output is as the log says Ninja left it.
const Files solverBuild { { "build/CMakeCache.txt", "CMAKE_GENERATOR:INTERNAL=Ninja\n" },
    { "build/build.ninja",
        "ninja_required_version = 1.5\n"
        "cmake_ninja_workdir = /src/solver/build/\n"
        "include CMakeFiles/rules.ninja\n"
        "build CMakeFiles/solver.dir/main.c.o: C_COMPILER__solver_unscanned_Release /src/solver/main.c || "
        "cmake_object_order_depends_target_solver\n"
        "build solver: C_EXECUTABLE_LINKER__solver_Release CMakeFiles/solver.dir/main.c.o\n"
        "build build.ninja: RERUN_CMAKE | /src/solver/CMakeLists.txt CMakeCache.txt\n" },
    { "build/CMakeFiles/rules.ninja", "rule C_COMPILER__solver_unscanned_Release\n  command = cc $in\n" },
    { "build/.ninja_log",
        "# ninja log v5\n3\t250\t4102444800000000000\tCMakeFiles/solver.dir/main.c.o\t1a2b\n"
        "250\t400\t4102444800000000000\tsolver\t3c4d\n" },
    { "build/CMakeFiles/solver.dir/main.c.o", "o" }, { "build/solver", executable() } };

const Files cmakeProject { { "CMakeLists.txt", "project(solver C)\n" }, { ".gitignore", "build/\n" } };

// Firmware as CMake builds it for a microcontroller: the images its custom commands make from the program,
// the map its link writes, the settings and device tree its configure step writes, each named by the
// generated rules or the build log.
// The time the ESP-IDF-shaped build's log keeps for its outputs, in seconds since the epoch.
constexpr qint64 espLoggedTime = 4'102'444'800;

void setTimeAsLogged(const QString& path, qint64 seconds)
{
    const struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << qPrintable(path);
}

const Files espBuild { { "build/CMakeCache.txt",
                           "CMAKE_GENERATOR:INTERNAL=Ninja\nIDF_TARGET:STRING=esp32\n" },
    { "build/build.ninja",
        "cmake_ninja_workdir = /src/gateway/build/\n"
        "build project_elf_src_esp32.c: CUSTOM_COMMAND\n"
        "build CMakeFiles/gateway.elf.dir/project_elf_src_esp32.c.obj: C_COMPILER__gateway.2eelf_Debug "
        "project_elf_src_esp32.c\n"
        "build gateway.elf | gateway.map: CXX_EXECUTABLE_LINKER__gateway.2eelf_Debug "
        "CMakeFiles/gateway.elf.dir/project_elf_src_esp32.c.obj\n"
        "build .bin_timestamp | ${cmake_ninja_workdir}.bin_timestamp: CUSTOM_COMMAND gateway.elf\n"
        "build bootloader/bootloader.bin bootloader-prefix/src/bootloader-stamp/bootloader-done: "
        "CUSTOM_COMMAND\n"
        "build partition_table/partition-table.bin: CUSTOM_COMMAND /src/gateway/partitions.csv\n"
        "build flash_args flasher_args.json: CUSTOM_COMMAND flash_args.in\n"
        "build images/gateway$ v2.hex: CUSTOM_COMMAND gateway.elf\n"
        "build build.ninja: RERUN_CMAKE | /src/gateway/CMakeLists.txt /src/gateway/sdkconfig config.env "
        "config/sdkconfig.json\n" },
    { "build/.ninja_log",
        "# ninja log v5\n10\t900\t4102444800000000000\tgateway.bin\tab12\n"
        "10\t900\t4102444800000000000\tproject_elf_src_esp32.c\tcd34\n" },
    // Its image is written beside the timestamp its command names as output, and listed for the clean step.
    { "build/CMakeFiles/clean_additional.cmake",
        "# Additional clean files\ncmake_minimum_required(VERSION 3.16)\n\n"
        "if(\"${CONFIG}\" STREQUAL \"\" OR \"${CONFIG}\" STREQUAL \"Debug\")\n  file(REMOVE_RECURSE\n"
        "  \"gateway.bin\"\n  )\nendif()\n" },
    { "build/.ninja_deps",
        QByteArray("# ninjadeps\n\x04\0\0\0", 16) + QByteArray("\x18\0\0\0", 4)
            + QByteArray("config/sdkconfig.h\0\0", 20) + QByteArray("\xfe\xff\xff\xff", 4) },
    { "build/project_elf_src_esp32.c", "" }, { "build/gateway.elf", executable() },
    { "build/gateway.bin", QByteArray("\xe9\x05\x02\x20", 4) + QByteArray(2048, '\xff') },
    { "build/gateway.map", "Archive member included to satisfy reference by file (symbol)\n" },
    { "build/.bin_timestamp", "" }, { "build/bootloader/bootloader.bin", QByteArray(1024, '\xe9') },
    { "build/partition_table/partition-table.bin", QByteArray(3072, '\xaa') },
    { "build/flash_args", "--flash_mode dio\n0x1000 bootloader/bootloader.bin\n0x10000 gateway.bin\n" },
    { "build/flasher_args.json", "{\"flash_files\": {}}\n" },
    { "build/config.env", "{\"IDF_TARGET\": \"esp32\"}\n" },
    { "build/config/sdkconfig.json", "{\"IDF_TARGET\": \"esp32\"}\n" },
    { "build/config/sdkconfig.h", "#define CONFIG_IDF_TARGET \"esp32\"\n" },
    { "build/images/gateway v2.hex", ":10000000\n" },
    { "build/CMakeFiles/gateway.elf.dir/project_elf_src_esp32.c.obj", "o" } };

const Files zephyrBuild {
    { "build/CMakeCache.txt",
        "CMAKE_GENERATOR:INTERNAL=Ninja\nZEPHYR_BASE:PATH=/opt/zephyrproject/zephyr\n" },
    { "build/build.ninja",
        "build zephyr/isr_tables.c zephyr/isr_tables_vt.ld zephyr/isr_tables_swi.ld: CUSTOM_COMMAND "
        "zephyr/zephyr_pre0.elf\n"
        "build zephyr/zephyr.elf | zephyr/zephyr.map: C_EXECUTABLE_LINKER__zephyr_final_ "
        "zephyr/isr_tables.c\n"
        "build zephyr/zephyr.hex zephyr/zephyr.bin zephyr/zephyr.uf2 zephyr/zephyr.lst zephyr/zephyr.stat: "
        "CUSTOM_COMMAND zephyr/zephyr.elf\n"
        "build zephyr/include/generated/version.h: CUSTOM_COMMAND\n"
        "build build.ninja: RERUN_CMAKE | /src/app/CMakeLists.txt /src/app/prj.conf zephyr/.config "
        "zephyr/zephyr.dts zephyr/edt.pickle zephyr/include/generated/autoconf.h\n" },
    { "build/.ninja_log", "# ninja log v5\n1\t2\t0\tzephyr/isr_tables.c\tff\n" },
    { "build/zephyr/isr_tables.c", "" }, { "build/zephyr/zephyr.elf", executable() },
    { "build/zephyr/zephyr.map", "Memory Configuration\n" }, { "build/zephyr/zephyr.hex", ":10000000\n" },
    { "build/zephyr/zephyr.bin", QByteArray(512, '\x01') }, { "build/zephyr/zephyr.uf2", "UF2\n" },
    { "build/zephyr/zephyr.lst", "zephyr.elf: file format elf32-littlearm\n" },
    { "build/zephyr/zephyr.stat", "ELF Header:\n" }, { "build/zephyr/.config", "CONFIG_GPIO=y\n" },
    { "build/zephyr/zephyr.dts", "/dts-v1/;\n" }, { "build/zephyr/edt.pickle", "\x80\x04" },
    { "build/zephyr/include/generated/autoconf.h", "#define CONFIG_GPIO 1\n" },
    { "build/zephyr/include/generated/version.h", "#define KERNEL_VERSION 1\n" }
};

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
                { "Code/godot-game/build", Tick::caution, "a release build" } } },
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
        { "kinds a tool writes, where it does not write them",
            [](const TempHome& home) {
                project(home, "Code/cfd", cmakeProject,
                    with(solverBuild,
                        { { "build/runs/re4000/results.json", "{\"note\": \"took 71 h on 64 cores\"}\n" } }));
                project(home, "Code/bench", cmakeProject,
                    with(solverBuild, { { "build/baseline-2024-11-02.json", "{\"benchmarks\": []}\n" } }));
                project(home, "Code/repro", cmakeProject,
                    with(solverBuild, { { "build/repro-issue-812.c", "int main(void) { return 812; }\n" } }));
                project(home, "Code/rig", cmakeProject,
                    with(solverBuild, { { "build/calibration.json", "{\"gain\": 1.02}\n" } }));
                project(
                    home, "Code/crash", cmakeProject, with(solverBuild, { { "build/core", coreDump() } }));
                project(home, "Code/rusty",
                    { { "Cargo.toml", "[package]\nname = \"rusty\"\n" }, { ".gitignore", "target/\n" } },
                    { { "target/debug/rusty", executable() }, { "target/debug/core", coreDump() } });
                project(home, "Code/station",
                    { { "build.gradle", "plugins { id 'application' }\n" }, { ".gitignore", "build/\n" } },
                    { { "build/libs/station.jar", "PK\x03\x04" },
                        { "build/install/station/bin/station", "#!/bin/sh\n" },
                        { "build/install/station/lib/station.jar", "PK\x03\x04" },
                        { "build/install/station/data/readings-2024-06.json", "[{\"t\": 21.5}]\n" } });
                project(home, "Code/vault",
                    { { "build.gradle", "plugins {}\n" }, { ".gitignore", "build/\n" } },
                    { { "build/libs/vault.jar", "PK\x03\x04" },
                        { "build/libs/team.kdbx", "\x03\xd9\xa2\x9a" } });
                project(home, "Code/web-shots",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                    with(viteOutput, { { "dist/exports/q3-report.png", "\x89PNG\r\n" } }));
                project(home, "Code/web-data",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\n" } },
                    with(viteOutput, { { "dist/data/survey.json", "[{\"answer\": 4}]\n" } }));
                project(home, "Code/tidy",
                    { { "setup.py", "from setuptools import setup\nsetup(name='tidy', version='0.1')\n" },
                        { ".gitignore", "dist/\n" } },
                    { { "dist/tidy-0.1.tar.gz", "\x1f\x8b" },
                        { "dist/tidy-0.1-py3-none-any.whl", "PK\x03\x04" },
                        { "dist/backup-2024-11.tar.gz", "\x1f\x8b" } });
                for (const auto& [folder, file] :
                    { std::pair { "Code/app-table", "build/exports/churn.parquet" },
                        std::pair { "Code/app-model", "build/models/phi-3-mini.gguf" },
                        std::pair { "Code/app-notes", "build/RELEASE_NOTES.md" } })
                    project(home, folder, { { "pubspec.yaml", "name: app\n" }, { ".gitignore", "build/\n" } },
                        { { "build/app/intermediates/dex/debug/classes.dex", "dex" },
                            { "build/app/intermediates/merged_res/debug/drawable/icon.png", "\x89PNG" },
                            { "build/flutter_assets/assets/logo.png", "\x89PNG" },
                            { "build/.last_build_id", "1a2b\n" }, { file, "data" } });
            },
            { { "Code/cfd/build", Tick::caution,
                  "holds runs/re4000/results.json, which CMake does not write there" },
                { "Code/bench/build", Tick::caution, "baseline-2024-11-02.json" },
                { "Code/repro/build", Tick::caution, "repro-issue-812.c" },
                { "Code/rig/build", Tick::caution, "calibration.json" },
                { "Code/crash/build", Tick::caution, "holds core, a core dump" },
                { "Code/rusty/target", Tick::caution, "holds debug/core, a core dump" },
                { "Code/station/build", Tick::caution, "install/station/data/readings-2024-06.json" },
                { "Code/vault/build", Tick::caution, "libs/team.kdbx, a password database" },
                { "Code/web-shots/dist", Tick::caution, "exports/q3-report.png, an image or render" },
                { "Code/web-data/dist", Tick::caution, "data/survey.json" },
                { "Code/tidy/dist", Tick::caution, "backup-2024-11.tar.gz, an archive" },
                { "Code/app-table/build", Tick::caution, "exports/churn.parquet, a data set" },
                { "Code/app-model/build", Tick::caution, "models/phi-3-mini.gguf, a trained model" },
                { "Code/app-notes/build", Tick::caution,
                    "RELEASE_NOTES.md, which Flutter does not write there" } } },
        { "a published .NET app's uploads and settings beside MSBuild's lists",
            [](const TempHome& home) {
                const std::pair<const char*, Files> apps[] { { "Code/shop", {} },
                    { "Code/shop-uploads",
                        { { "bin/Release/net8.0/publish/wwwroot/uploads/2024/06/IMG_2041.jpg",
                              "\xff\xd8\xff" },
                            { "bin/Release/net8.0/publish/wwwroot/uploads/2024/06/signed-contract.pdf",
                                "%PDF" } } },
                    { "Code/shop-settings",
                        { { "bin/Release/net8.0/publish/appsettings.Production.json",
                            "{\"ConnectionStrings\": {\"Db\": \"Password=hunter2\"}}\n" } } } };
                for (const auto& [name, written] : apps) {
                    const QString bin = home.filePath(QString::fromUtf8(name)) + "/bin/Release/net8.0/";
                    const QByteArray built = (bin + "Shop.dll\n" + bin + "Shop.pdb\n" + bin
                        + "appsettings.json\n" + bin + "wwwroot/img/logo.png\n" + bin + "Shop\n")
                                                 .toUtf8();
                    const QByteArray published = (bin + "publish/Shop.dll\n" + bin
                        + "publish/appsettings.json\n" + bin + "publish/wwwroot/img/logo.png\n")
                                                     .toUtf8();
                    project(home, name,
                        { { "Shop.csproj", "<Project/>\n" }, { ".gitignore", "bin/\nobj/\n" } },
                        with(
                            { { "bin/Release/net8.0/Shop.dll", "MZ" }, { "bin/Release/net8.0/Shop.pdb", "p" },
                                { "bin/Release/net8.0/Shop", executable() },
                                { "bin/Release/net8.0/appsettings.json", "{}\n" },
                                { "bin/Release/net8.0/wwwroot/img/logo.png", "\x89PNG" },
                                { "bin/Release/net8.0/publish/Shop.dll", "MZ" },
                                { "bin/Release/net8.0/publish/appsettings.json", "{}\n" },
                                { "bin/Release/net8.0/publish/wwwroot/img/logo.png", "\x89PNG" },
                                { "obj/Release/net8.0/Shop.csproj.FileListAbsolute.txt", built },
                                { "obj/Release/net8.0/PublishOutputs.5c2d1a7e.txt", published },
                                { "obj/project.assets.json", "{}\n" } },
                            written));
                }
            },
            { { "Code/shop/bin", Tick::safe }, { "Code/shop/obj", Tick::safe },
                { "Code/shop-uploads/bin", Tick::caution,
                    "holds Release/net8.0/publish/wwwroot/uploads/2024/06/" },
                { "Code/shop-settings/bin", Tick::caution,
                    "holds Release/net8.0/publish/appsettings.Production.json, a password or secret" } } },
        { "firmware built with CMake's custom commands",
            [](const TempHome& home) {
                project(home, "Code/gateway",
                    { { "CMakeLists.txt", "project(gateway)\n" }, { ".gitignore", "build/\n" } }, espBuild);
                // Each output bears the time Ninja's log keeps for it, as the build left it.
                for (const char* output : { "gateway.bin", "project_elf_src_esp32.c" })
                    setTimeAsLogged(
                        home.filePath(QStringLiteral("Code/gateway/build/") + output), espLoggedTime);
                project(home, "Code/sensor",
                    { { "CMakeLists.txt", "project(sensor)\n" }, { ".gitignore", "build/\n" } }, zephyrBuild);
            },
            { { "Code/gateway/build", Tick::safe }, { "Code/sensor/build", Tick::safe } } },
        { "what the tools make, laid out as they lay it out",
            [](const TempHome& home) {
                project(home, "Code/web",
                    { { "package.json", viteSettings }, { ".gitignore", "dist/\nnode_modules/\n" } },
                    with(viteOutput,
                        { { "node_modules/.bin/vite", "#!/usr/bin/env node\n" },
                            { "node_modules/vite/package.json", "{}\n" },
                            { "node_modules/vite/dist/node/cli.js", "x\n" },
                            { "node_modules/@types/node/package.json", "{}\n" },
                            { "node_modules/rollup/package.json", "{}\n" },
                            { "node_modules/rollup/node_modules/fsevents/package.json", "{}\n" },
                            // npm writes its record after the packages.
                            { "node_modules/.package-lock.json",
                                "{ \"packages\": { \"node_modules/vite\": {}, \"node_modules/@types/node\": "
                                "{},"
                                " \"node_modules/rollup\": {},"
                                " \"node_modules/rollup/node_modules/fsevents\": {} } }\n" } }));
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
                            "a,b\n" },
                        { ".venv/lib/python3.11/site-packages/numpy-1.26.4.dist-info/RECORD",
                            "numpy/__init__.py,,\nnumpy/core/tests/data/umath-validation-set-exp.csv,,4\n"
                            "numpy-1.26.4.dist-info/RECORD,,\n" } });
            },
            { { "Code/web/dist", Tick::safe }, { "Code/web/node_modules", Tick::safe },
                { "Code/next-site/.next", Tick::safe }, { "Code/analysis/.venv", Tick::safe } } },
    };
    return cases;
}

// A home whose ~/Code the scan looks through as the application does.
class ScannedCodeFolder : public ::testing::Test {
protected:
    QHash<QString, CleanableItem> scanned() const
    {
        const QString root = home.filePath("Code");
        return itemsByPath(recordScan(root, ScanOptions::of(root, HomeMap::current(home.path()))));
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
    [](const auto& info) { return test::caseName(info.param.name); });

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

// A firmware-like program: its link writes a map, custom commands make its images, and settings are
// configured into a header and a file of their own.
const Files cSources { { "CMakeLists.txt",
                           "cmake_minimum_required(VERSION 3.16)\nproject(hello C)\n"
                           "add_library(greet STATIC greet.c)\nadd_library(shout SHARED shout.c)\n"
                           "add_executable(fw main.c)\ntarget_link_libraries(fw greet shout)\n"
                           "target_include_directories(fw PRIVATE ${CMAKE_CURRENT_BINARY_DIR})\n"
                           "target_link_options(fw PRIVATE -Wl,-Map=fw.map)\n"
                           "add_custom_command(OUTPUT fw.bin fw.hex COMMAND objcopy -O binary fw fw.bin\n"
                           "  COMMAND objcopy -O ihex fw fw.hex DEPENDS fw)\n"
                           "add_custom_target(image ALL DEPENDS fw.bin fw.hex)\n"
                           "configure_file(version.h.in version.h)\nconfigure_file(flash.cfg.in flash.cfg)\n"
                           "enable_testing()\nadd_test(NAME runs COMMAND fw)\n" },
    { "version.h.in", "#define VERSION \"1\"\n" }, { "flash.cfg.in", "offset = 0x10000\n" },
    { "greet.c", "int greet(void) { return 1; }\n" }, { "shout.c", "int shout(void) { return 2; }\n" },
    { "main.c",
        "#include \"version.h\"\nint greet(void); int shout(void);\n"
        "int main(void) { return greet() + shout() - 3; }\n" },
    { ".gitignore", "build/\n" } };

QList<QStringList> cmakeWith(const QString& project, const char* generator)
{
    return { { "cmake", "-S", project, "-B", project + "/build", "-G", generator,
                 "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON" },
        { "cmake", "--build", project + "/build" }, { "ctest", "--test-dir", project + "/build" } };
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
        { "setuptools' archives", "/usr/bin/python3",
            { { "setup.py",
                  "from setuptools import setup\nsetup(name='tidy-up', version='0.1', packages=['tidy'])\n" },
                { "tidy/__init__.py", "VALUE = 1\n" }, { ".gitignore", "build/\ndist/\n*.egg-info/\n" } },
            "dist",
            [](const QString& project) {
                return QList<QStringList> { { "/usr/bin/python3", project + "/setup.py", "-q", "sdist",
                    "bdist_wheel" } };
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

bool toolIsHere(const ToolRun& run)
{
    return !QStandardPaths::findExecutable(QString::fromUtf8(run.tool)).isEmpty()
        || QFileInfo(run.tool).isExecutable();
}

// The project of `run` in a clean, pushed repository in ~/Code, built by its tool; `output` is the folder the
// tool made.
void buildInCode(const ToolRun& run, TempHome& home, QString& output)
{
    const QString project
        = home.filePath(QStringLiteral("Code/") + QString::fromUtf8(test::caseName(run.name)));
    repositoryAt(home, QDir(home.path()).relativeFilePath(project), run.sources, {}, true);
    for (const QStringList& command : run.commands(project)) {
        QProcess process;
        process.setWorkingDirectory(project);
        process.setProcessEnvironment(run.environment());
        process.start(command.first(), command.mid(1));
        ASSERT_TRUE(process.waitForFinished(180'000)) << qPrintable(command.join(' '));
        ASSERT_EQ(process.exitCode(), 0)
            << qPrintable(command.join(' ')) << ": " << process.readAllStandardError().toStdString();
    }
    output = canonical(project + '/' + QString::fromUtf8(run.output));
}

class RealToolOutputTest : public ScannedCodeFolder, public ::testing::WithParamInterface<ToolRun> { };

TEST_P(RealToolOutputTest, IsStillTickedAndComesBackFromTheTrashByteForByte)
{
    const ToolRun& run = GetParam();
    if (!toolIsHere(run)) GTEST_SKIP() << run.tool << " is not on this machine";
    QString output;
    buildInCode(run, home, output);
    if (HasFatalFailure()) return;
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
    [](const auto& info) { return test::caseName(info.param.name); });

// What the owner keeps in a real tool's output after it ran: none of it is the tool's, so the folder is held
// back and its row names it, the key before anything else.
struct OwnersFile {
    const char* name;
    const char* path; // below the tool's folder
    QByteArray bytes;
    const char* named;
    int mode = 0644;
};

QList<OwnersFile> ownersFiles()
{
    const QByteArray sqlite = sqliteDatabase();
    return {
        { "results of an unknown kind", "results.dat", QByteArray(3000, '\x17'), "results.dat" },
        { "a deploy key", "deploy_key", openSshKey(), "deploy_key, a private key" },
        { "a program kept aside", "keep/solver-known-good", executable(), "keep/solver-known-good", 0755 },
        { "a script of the owner's", "run-all.sh", "#!/bin/sh\nexec ./solver --all\n", "run-all.sh", 0755 },
        { "a database written after the build", "readings.sqlite", sqlite, "readings.sqlite" },
        { "a copy of a database under a name that does not say so", "backup/readings.copy", sqlite,
            "backup/readings.copy" },
        { "an environment's packages", "py/lib/python3.11/site-packages/fitter/__init__.py", "GAIN = 2\n",
            "fitter/__init__.py" },
        { "a key among the owner's other files", "zz/id_deploy", openSshKey(),
            "holds zz/id_deploy, a private key" },
    };
}

using OwnersFileCase = std::pair<ToolRun, OwnersFile>;

QList<OwnersFileCase> ownersFileCases()
{
    QList<OwnersFileCase> cases;
    for (const ToolRun& run : toolRuns())
        if (!QByteArray(run.name).startsWith("CMake")) // whose builds have a table of their own
            for (const OwnersFile& file : ownersFiles())
                cases.append({ run, file });
    return cases;
}

class OwnersFileInToolOutputTest : public ScannedCodeFolder,
                                   public ::testing::WithParamInterface<OwnersFileCase> { };

TEST_P(OwnersFileInToolOutputTest, HoldsItBackAndNamesWhatIsAtStake)
{
    const auto& [run, file] = GetParam();
    if (!toolIsHere(run)) GTEST_SKIP() << run.tool << " is not on this machine";
    QString output;
    buildInCode(run, home, output);
    if (HasFatalFailure()) return;
    const auto place = [&](const QString& below, const QByteArray& bytes, int mode) {
        home.writeFile(QDir(canonical(home.path())).relativeFilePath(output + '/' + below), bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(output + '/' + below).constData(), mode), 0);
    };
    if (QByteArray(file.name) == "a key among the owner's other files") {
        place("a-run.sh", "#!/bin/sh\n./solver\n", 0755);
        place("aa-results.dat", QByteArray(3000, '\x17'), 0644);
    }
    place(QString::fromUtf8(file.path), file.bytes, file.mode);
    if (HasFatalFailure()) return;

    const QHash<QString, CleanableItem> found = scanned();

    ASSERT_TRUE(found.contains(output)) << qPrintable(found.keys().join(", "));
    const CleanableItem& item = found.value(output);
    EXPECT_EQ(item.confidence, CleanConfidence::caution) << qPrintable(item.note);
    EXPECT_TRUE(item.note.contains(QString::fromUtf8(file.named))) << qPrintable(item.note);
    EXPECT_TRUE(ItemLook::whyHeldBack(output).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Tools, OwnersFileInToolOutputTest, ::testing::ValuesIn(ownersFileCases()), [](const auto& info) {
        return test::caseName(std::string(info.param.second.name) + " in " + info.param.first.name);
    });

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
    home.writeFile("Code/tool/.venv/lib/python3.11/site-packages/rich-13.7.1.dist-info/RECORD",
        "rich/__init__.py,,6\nrich-13.7.1.dist-info/RECORD,,\n");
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
