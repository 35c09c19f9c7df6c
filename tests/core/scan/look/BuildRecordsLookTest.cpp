// Real CMake builds (Ninja, Make, Ninja Multi-Config) in clean, pushed repositories that ignore them, as
// their owners leave them: a build's records vouch only for the outputs they name, as the tool wrote them,
// so a file the owner put there or changed since holds the build back and is named, while what a rebuild
// gives back (images made after the link, a map, an install into the build, a build kept inside it, what a
// firmware framework's configure step writes) stays ticked. Records that are not what they seem (a pipe, a
// link to a device, a file that includes itself) never stop the look.

#include "core/scan/DeveloperHomeBuilding.h"
#include "core/scan/ScanEngineTestSupport.h"

#include "scan/HomeMap.h"
#include "scan/look/BuildRecords.h"
#include "scan/look/ItemLook.h"

#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include <sys/stat.h>

using namespace vellumtide;
using namespace vellumtide::test;

// Named, since the folder compiles as one unit and its other tests have cases of their own.
namespace build_records_look {

using Files = QList<std::pair<const char*, QByteArray>>;

QByteArray openSshKey()
{
    return "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n"
           "-----END OPENSSH PRIVATE KEY-----\n";
}

QByteArray sqliteBytes()
{
    return QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0');
}

// A file the owner wrote into the build after it ran, later than anything the build wrote.
void writeLater(const QString& path, const QByteArray& bytes, bool append = false)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(append ? QIODevice::Append : QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
}

// A project of a program, `main.c`, and `more` of the project's CMake after it.
Files programSources(const QByteArray& more, const Files& others = {})
{
    Files files { { "CMakeLists.txt",
                      "cmake_minimum_required(VERSION 3.16)\nproject(app C)\nadd_executable(app main.c)\n"
                          + more },
        { "main.c", "int main(void) { return 0; }\n" }, { ".gitignore", "build/\n" } };
    files.append(others);
    return files;
}

struct BuildCase {
    const char* name;
    const char* generator;
    Files sources;
    Files beforeConfigure = {}; // in the build folder, before CMake runs
    std::function<void(const QString& build)> afterBuild = {};
    // What the row must name; empty for a build still ticked.
    const char* named = "";
    bool install = false;
    // The project's folder below the home; the case's name in ~/Code where empty.
    const char* folder = "";
};

// What a program's build leaves that its owner made: an input of a custom command, a header the sources
// include from the build, a database copied by the build and written by the program since, a program kept
// from an older build, a script, a mesh saved as an object file.
QList<BuildCase> ownersFilesUnder(const char* generator, const char* program)
{
    const QString programPath = QString::fromLatin1(program);
    return {
        { "an input a plot lists", generator,
            programSources("add_custom_command(OUTPUT plot.svg COMMAND ${CMAKE_COMMAND} -E touch plot.svg\n"
                           "  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/runs/results.csv)\n"
                           "add_custom_target(plot ALL DEPENDS plot.svg)\n"),
            { { "runs/results.csv", "reynolds,drag\n4000,0.31\n" } }, {}, "runs/results.csv" },
        { "a header the sources include from the build", generator,
            programSources("target_include_directories(app PRIVATE ${CMAKE_CURRENT_BINARY_DIR})\n",
                { { "main.c", "#include \"local_config.h\"\nint main(void) { return 0; }\n" } }),
            { { "local_config.h", "#define API_TOKEN \"sk-live-4f9a\"\n" } }, {}, "local_config.h" },
        { "a copied database the program wrote to", generator,
            programSources("add_custom_command(OUTPUT app.db COMMAND ${CMAKE_COMMAND} -E copy\n"
                           "  ${CMAKE_CURRENT_SOURCE_DIR}/seed.db app.db DEPENDS seed.db)\n"
                           "add_custom_target(seed ALL DEPENDS app.db)\n",
                { { "seed.db", sqliteBytes() } }),
            {}, [](const QString& build) { writeLater(build + "/app.db", "three months of readings", true); },
            "app.db" },
        { "a program kept from an older build", generator, programSources({}), {},
            [programPath](const QString& build) {
                ASSERT_TRUE(QDir().mkpath(build + "/keep"));
                ASSERT_TRUE(QFile::copy(build + '/' + programPath, build + "/keep/solver-known-good"));
            },
            "keep/solver-known-good" },
        { "a script of the owner's", generator, programSources({}), {},
            [](const QString& build) {
                writeLater(build + "/run-all.sh", "#!/bin/sh\n./app --all\n");
                ASSERT_EQ(::chmod(QFile::encodeName(build + "/run-all.sh").constData(), 0755), 0);
            },
            "run-all.sh" },
        { "a mesh saved as an object file", generator, programSources({}), {},
            [](const QString& build) { writeLater(build + "/exports/vase-scan.obj", "v 0 0 0\nv 1 0 0\n"); },
            "exports/vase-scan.obj" },
        { "results of an unknown kind", generator, programSources({}), {},
            [](const QString& build) { writeLater(build + "/results.dat", QByteArray(3000, '\x17')); },
            "results.dat" },
        { "a deploy key", generator, programSources({}), {},
            [](const QString& build) { writeLater(build + "/deploy_key", openSshKey()); }, "deploy_key" },
        { "a database the program wrote after the build", generator, programSources({}), {},
            [](const QString& build) { writeLater(build + "/readings.sqlite", sqliteBytes()); },
            "readings.sqlite" },
        { "a copy of a database under a name that does not say so", generator, programSources({}), {},
            [](const QString& build) { writeLater(build + "/backup/readings.copy", sqliteBytes()); },
            "readings.copy" },
        { "an environment's packages", generator, programSources({}), {},
            [](const QString& build) {
                writeLater(build + "/py/lib/python3.11/site-packages/fitter/__init__.py", "GAIN = 2\n");
            },
            "fitter/__init__.py" },
        // What is at stake comes first: the key, before the script and the data beside it.
        { "a key among the owner's other files", generator, programSources({}), {},
            [](const QString& build) {
                writeLater(build + "/a-run.sh", "#!/bin/sh\n./app\n");
                writeLater(build + "/aa-results.dat", QByteArray(3000, '\x17'));
                writeLater(build + "/zz/id_deploy", openSshKey());
            },
            "holds zz/id_deploy, a private key" },
    };
}

// A program whose link writes a map, with images made after the link, a configured header, a file the
// configure step generates, and an install.
const QByteArray firmwareOutputs
    = "target_link_options(app PRIVATE -Wl,-Map=app.map)\n"
      "add_custom_command(TARGET app POST_BUILD COMMAND objcopy -O binary $<TARGET_FILE:app> app.bin\n"
      "  COMMAND objcopy -O ihex $<TARGET_FILE:app> app.hex BYPRODUCTS app.bin app.hex)\n"
      "configure_file(version.h.in version.h)\n"
      "install(TARGETS app DESTINATION bin)\n";

const Files firmwareSources { { "version.h.in", "#define VERSION \"1\"\n" } };

QByteArray helperProject()
{
    return "cmake_minimum_required(VERSION 3.16)\nproject(helper C)\nadd_library(helper STATIC helper.c)\n"
           "add_executable(tool helper.c)\ninstall(TARGETS helper tool)\n";
}

// Zephyr's build as its tools leave one: its marks in the cache, what its configure step writes, the
// program and the images made of it.
const QByteArray zephyrShaped
    = "cmake_minimum_required(VERSION 3.16)\nproject(sensor C)\n"
      "set(ZEPHYR_BASE /opt/zephyrproject/zephyr CACHE PATH \"Zephyr's sources\")\n"
      "foreach(file zephyr/.config zephyr/zephyr.dts zephyr/zephyr.dts.pre zephyr/edt.pickle\n"
      "    zephyr/include/generated/autoconf.h zephyr/include/generated/devicetree_generated.h\n"
      "    zephyr/runners.yaml zephyr_modules.txt zephyr_settings.txt build_info.yml)\n"
      "  file(WRITE ${CMAKE_BINARY_DIR}/${file} \"generated\\n\")\n"
      "endforeach()\n"
      "add_executable(zephyr.elf main.c)\n"
      "set_target_properties(zephyr.elf PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/zephyr)\n"
      "target_link_options(zephyr.elf PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/zephyr/zephyr.map)\n"
      "add_custom_command(OUTPUT zephyr/zephyr.hex zephyr/zephyr.bin\n"
      "  COMMAND objcopy -O ihex zephyr/zephyr.elf zephyr/zephyr.hex\n"
      "  COMMAND objcopy -O binary zephyr/zephyr.elf zephyr/zephyr.bin DEPENDS zephyr.elf)\n"
      "add_custom_target(images ALL DEPENDS zephyr/zephyr.hex zephyr/zephyr.bin)\n";

// ESP-IDF's build as idf.py leaves one: its marks in the cache, what its configure step writes (some by
// file(GENERATE)), the logs idf.py keeps, the application's image and the bootloader's build inside.
const QByteArray espIdfShaped
    = "cmake_minimum_required(VERSION 3.16)\nproject(gateway C)\n"
      "set(IDF_TARGET esp32 CACHE STRING \"The chip\")\n"
      "foreach(file config.env project_description.json ldgen_libraries.in config/sdkconfig.h\n"
      "    config/sdkconfig.json config/sdkconfig.cmake config/kconfig_menus.json\n"
      "    log/idf_py_stdout_output_31337 log/idf_py_stderr_output_31337)\n"
      "  file(WRITE ${CMAKE_BINARY_DIR}/${file} \"generated\\n\")\n"
      "endforeach()\n"
      "foreach(file flash_args flash_app_args flash_bootloader_args flash_project_args flasher_args.json\n"
      "    ldgen_libraries)\n"
      "  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/${file} CONTENT \"generated\\n\")\n"
      "endforeach()\n"
      "add_executable(gateway.elf main.c)\n"
      "target_link_options(gateway.elf PRIVATE -Wl,--Map=${CMAKE_BINARY_DIR}/gateway.map)\n"
      // As ESP-IDF writes the image: beside the timestamp its command names, and listed for the clean step.
      "add_custom_command(OUTPUT .bin_timestamp COMMAND objcopy -O binary gateway.elf gateway.bin\n"
      "  COMMAND ${CMAKE_COMMAND} -E touch .bin_timestamp DEPENDS gateway.elf)\n"
      "add_custom_target(app ALL DEPENDS .bin_timestamp)\n"
      "set_property(DIRECTORY APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${CMAKE_BINARY_DIR}/gateway.bin)\n"
      "include(ExternalProject)\n"
      "ExternalProject_Add(bootloader SOURCE_DIR ${CMAKE_SOURCE_DIR}/bootloader\n"
      "  BINARY_DIR ${CMAKE_BINARY_DIR}/bootloader INSTALL_COMMAND \"\")\n";

const Files espIdfBootloader {
    { "bootloader/CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.16)\nproject(bootloader C)\n"
        "add_executable(bootloader.elf main.c)\n"
        "target_link_options(bootloader.elf PRIVATE -Wl,--Map=${CMAKE_BINARY_DIR}/bootloader.map)\n"
        "add_custom_command(OUTPUT bootloader.bin COMMAND objcopy -O binary bootloader.elf bootloader.bin\n"
        "  DEPENDS bootloader.elf)\n"
        "add_custom_target(image ALL DEPENDS bootloader.bin)\n" },
    { "bootloader/main.c", "int main(void) { return 0; }\n" }
};

Files withFiles(Files files, const Files& more)
{
    files.append(more);
    return files;
}

// A custom command writing `output` beside a second program.
QByteArray notesOutput(const char* output)
{
    return QByteArray("add_executable(other main.c)\nadd_custom_command(OUTPUT ") + output
        + " COMMAND ${CMAKE_COMMAND} -E touch " + output + ")\nadd_custom_target(notes ALL DEPENDS " + output
        + ")\n";
}

// The project of `build` changed as its owner changes one (`files` written, `removed` gone), committed and
// pushed, and built again with `arguments`.
void rebuildAfter(const QString& build, const Files& files, const QStringList& removed = {},
    const QStringList& arguments = {})
{
    const QString project = QFileInfo(build).path();
    writeFiles(project, files);
    for (const QString& file : removed)
        ASSERT_TRUE(QFile::remove(project + '/' + file));
    gitAt(project, { "add", "-A" });
    gitAt(project, { "commit", "-q", "-m", "changed" });
    gitAt(project, { "push", "-q" });
    run(project, QStringList { "cmake", "--build", build } + arguments);
}

// A build run again after its records were written: the outputs the records still name as written are
// offered; one whose rule is gone is no rebuild's, unless it lies where CMake alone writes (its object of a
// source since renamed, in the target's CMakeFiles folder).
// A build kept inside the item (ExternalProject's, a bootloader's) in a folder whose path the shell must be
// given quoted: the rules that build it change into it by the quoted path (Make's doubling each `$`), and it
// is read by its own records all the same.
QList<BuildCase> subBuildsUnder(const char* generator)
{
    QList<BuildCase> cases;
    for (const auto& [name, project, subBuild] :
        { std::tuple { "a sub-build in a project folder with a space", "Code/Ada firmware", "bootloader" },
            std::tuple { "a sub-build in a folder with a space", "Code/firmware", "boot loader" },
            std::tuple {
                "a sub-build in folders with an apostrophe", "Code/Ada's firmware", "Ada's bootloader" },
            std::tuple {
                "a sub-build in a folder named beyond ASCII", "Code/firmware", "chargeur de d\u00e9marrage" },
            std::tuple { "a sub-build in a folder with a dollar", "Code/firmware", "boot$loader" },
            std::tuple { "a sub-build in a folder with a backquote, an ampersand and brackets",
                "Code/firmware", "boot`loader & (2)" } }) {
        const QByteArray cmake = "include(ExternalProject)\nset(folder [=[" + QByteArray(subBuild)
            + "]=])\nExternalProject_Add(boot SOURCE_DIR ${CMAKE_SOURCE_DIR}/helper\n"
              "  BINARY_DIR \"${CMAKE_BINARY_DIR}/${folder}\" INSTALL_COMMAND \"\")\n";
        const QString inside = QString::fromUtf8(subBuild);
        cases.append({ name, generator,
            programSources(cmake,
                { { "helper/CMakeLists.txt", helperProject() },
                    { "helper/helper.c", "int main(void) { return 0; }\n" } }),
            {},
            [inside](const QString& build) {
                ASSERT_TRUE(QFileInfo(build + '/' + inside + "/tool").isExecutable()) << "it did not build";
            },
            "", false, project });
    }
    return cases;
}

QList<BuildCase> rebuiltUnder(const char* generator)
{
    const bool ninja = QByteArray(generator) == "Ninja";
    QList<BuildCase> cases {
        { "a source changed and one target built again", generator, programSources(notesOutput("notes.txt")),
            {},
            [](const QString& build) {
                rebuildAfter(
                    build, { { "main.c", "int main(void) { return 1; }\n" } }, {}, { "--target", "app" });
            } },
        { "a source renamed", generator, programSources({}), {},
            [](const QString& build) {
                rebuildAfter(build,
                    { { "CMakeLists.txt",
                          "cmake_minimum_required(VERSION 3.16)\nproject(app C)\nadd_executable(app "
                          "app.c)\n" },
                        { "app.c", "int main(void) { return 0; }\n" } },
                    { "main.c" });
            } },
        { "a custom command's output renamed", generator, programSources(notesOutput("notes-v1.txt")), {},
            [](const QString& build) { rebuildAfter(build, programSources(notesOutput("notes-v2.txt"))); },
            "notes-v1.txt" },
    };
    if (!ninja) return cases;
    // Ninja keeps the renamed output's line in its log while the file is there, compacted or not; cleandead
    // removes the file.
    for (const auto& [name, tool, named] :
        { std::tuple {
              "a custom command's output renamed and the log compacted", "recompact", "notes-v1.txt" },
            std::tuple { "a custom command's output renamed and dead outputs cleaned", "cleandead", "" } })
        cases.append({ name, generator, programSources(notesOutput("notes-v1.txt")), {},
            [tool](const QString& build) {
                rebuildAfter(build, programSources(notesOutput("notes-v2.txt")));
                run(build, { "ninja", "-t", tool });
            },
            named });
    return cases;
}

const QList<BuildCase>& buildCases()
{
    static const QList<BuildCase> cases = [] {
        QList<BuildCase> all;
        for (const auto& [generator, program] : { std::pair { "Ninja", "app" },
                 std::pair { "Unix Makefiles", "app" }, std::pair { "Ninja Multi-Config", "Debug/app" } })
            all.append(ownersFilesUnder(generator, program));
        for (const char* generator : { "Ninja", "Unix Makefiles", "Ninja Multi-Config" })
            all.append(rebuiltUnder(generator));
        for (const char* generator : { "Ninja", "Unix Makefiles" })
            all.append(subBuildsUnder(generator));
        for (const char* generator : { "Ninja", "Unix Makefiles", "Ninja Multi-Config" })
            all.append({ "a program's images, map and install", generator,
                withFiles(programSources(firmwareOutputs), firmwareSources), {}, {}, "", true });
        // The configure step's file(GENERATE) output, which CMake's Make records name.
        all.append({ "a generated file", "Unix Makefiles",
            programSources("file(GENERATE OUTPUT gen.txt CONTENT \"x\")\n") });
        for (const char* generator : { "Ninja", "Unix Makefiles" })
            all.append({ "a local folder's external project", generator,
                programSources(
                    "include(ExternalProject)\nExternalProject_Add(helper SOURCE_DIR "
                    "${CMAKE_SOURCE_DIR}/helper\n  CMAKE_ARGS -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>)\n",
                    { { "helper/CMakeLists.txt", helperProject() },
                        { "helper/helper.c", "int main(void) { return 0; }\n" } }) });
        const Files zephyrProject { { "CMakeLists.txt", zephyrShaped },
            { "main.c", "int main(void) { return 0; }\n" }, { ".gitignore", "build/\n" } };
        const Files espProject
            = withFiles({ { "CMakeLists.txt", espIdfShaped }, { "main.c", "int main(void) { return 0; }\n" },
                            { ".gitignore", "build/\n" } },
                espIdfBootloader);
        // Rules read through a link out of the build vouch for nothing in it: the link, which no record
        // names, holds the build back.
        all.append({ "rules included through a link out of the build", "Ninja", programSources({}), {},
            [](const QString& build) {
                const QString elsewhere = QFileInfo(build).path() + "/../../notes";
                writeLater(elsewhere + "/rules.ninja", "build results.dat: CUSTOM_COMMAND\n");
                ASSERT_TRUE(QFile::link(QDir(elsewhere).canonicalPath(), build + "/shared"));
                writeLater(build + "/build.ninja", "include shared/rules.ninja\n", true);
                writeLater(build + "/results.dat", QByteArray(3000, '\x17'));
            },
            "shared" });
        all.append({ "a Zephyr build", "Ninja", zephyrProject });
        all.append({ "an ESP-IDF build", "Ninja", espProject });
        all.append({ "a calibration beside a Zephyr build", "Ninja", zephyrProject, {},
            [](const QString& build) { writeLater(build + "/calibration.json", "{\"gain\": 1.02}\n"); },
            "calibration.json" });
        all.append({ "a logic analyser's capture beside an ESP-IDF build", "Ninja", espProject, {},
            [](const QString& build) { writeLater(build + "/captures/boot-uart.sr", "PK\x03\x04"); },
            "boot-uart.sr" });
        all.append({ "a flash dump beside an ESP-IDF build", "Ninja", espProject, {},
            [](const QString& build) {
                writeLater(build + "/flash-dump-2024-06.bin", QByteArray(4096, '\xff'));
            },
            "flash-dump-2024-06.bin" });
        return all;
    }();
    return cases;
}

QHash<QString, CleanableItem> itemsIn(const TempHome& home)
{
    const QString root = home.filePath("Code");
    const RecordedScan log = recordScan(root, ScanOptions::of(root, HomeMap::current(home.path())));
    QHash<QString, CleanableItem> found;
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
        for (const CleanableItem& item : classified.items)
            found.insert(QDir::cleanPath(item.url), item);
    return found;
}

// The row of the item at `path` among those the scan `found`, and the door's answer again.
void expectRow(const QHash<QString, CleanableItem>& found, const QString& path, const char* named)
{
    SCOPED_TRACE(qPrintable(path));
    ASSERT_TRUE(found.contains(canonical(path))) << qPrintable(found.keys().join(", "));
    const CleanableItem& item = found.value(canonical(path));
    if (*named == 0) {
        EXPECT_EQ(item.confidence, CleanConfidence::safe) << qPrintable(item.note);
    } else {
        EXPECT_EQ(item.confidence, CleanConfidence::caution);
        EXPECT_TRUE(item.note.contains(QString::fromUtf8(named))) << qPrintable(item.note);
    }
    EXPECT_EQ(ItemLook::whyHeldBack(canonical(path)).has_value(), *named != 0);
}

bool toolsHere(const char* generator)
{
    const char* tool = QByteArray(generator).startsWith("Ninja") ? "ninja" : "make";
    return !QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty()
        && !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("objcopy")).isEmpty();
}

// A project of `sources` at `relative` in the home, built by CMake with `generator` into its `build`.
QString builtAt(const TempHome& home, const QString& relative, const char* generator, const Files& sources,
    const Files& beforeConfigure = {}, bool install = false)
{
    const QString project = home.filePath(relative);
    repositoryAt(home, relative, sources, {}, true);
    writeFiles(project + "/build", beforeConfigure);
    run(project, { "cmake", "-S", project, "-B", project + "/build", "-G", generator });
    run(project, { "cmake", "--build", project + "/build" });
    // A build of several configurations installs the one it names.
    if (install)
        run(project,
            { "cmake", "--install", project + "/build", "--prefix", project + "/build/stage", "--config",
                "Debug" });
    return project;
}

class BuildRecordsLookTest : public ::testing::TestWithParam<BuildCase> {
protected:
    TempHome home;
};

TEST_P(BuildRecordsLookTest, TicksWhatTheRecordsSayTheBuildWroteAndNamesTheOwnersFile)
{
    const BuildCase& built = GetParam();
    if (!toolsHere(built.generator)) GTEST_SKIP() << "CMake, " << built.generator << " or objcopy is missing";
    const QString project = builtAt(home,
        *built.folder ? QString::fromUtf8(built.folder)
                      : QStringLiteral("Code/") + QString::fromStdString(caseName(built.name)),
        built.generator, built.sources, built.beforeConfigure, built.install);
    if (HasFatalFailure()) return;
    if (built.afterBuild) built.afterBuild(project + "/build");
    if (HasFatalFailure()) return;

    expectRow(itemsIn(home), project + "/build", built.named);
}

INSTANTIATE_TEST_SUITE_P(Builds, BuildRecordsLookTest, ::testing::ValuesIn(buildCases()),
    [](const auto& info) { return caseName(std::string(info.param.name) + " " + info.param.generator); });

// Records that are not what they seem, in a real build: each look ends, reading each record once within its
// bound, and what the build's other records name is still its.
struct BrokenRecord {
    const char* name;
    std::function<void(const QString& build)> breakIt;
};

class BrokenRecordLookTest : public ::testing::TestWithParam<BrokenRecord> {
protected:
    TempHome home;
};

TEST_P(BrokenRecordLookTest, EndsAndTicksTheBuildByWhatItsOtherRecordsSay)
{
    if (!toolsHere("Ninja")) GTEST_SKIP() << "CMake, Ninja or objcopy is missing";
    const QString project = builtAt(home, QStringLiteral("Code/broken"), "Ninja", programSources({}));
    if (HasFatalFailure()) return;
    GetParam().breakIt(project + "/build");
    if (HasFatalFailure()) return;

    expectRow(itemsIn(home), project + "/build", "");
}

INSTANTIATE_TEST_SUITE_P(Records, BrokenRecordLookTest,
    ::testing::Values(BrokenRecord { "a pipe in the build log's place",
                          [](const QString& build) {
                              ASSERT_TRUE(QFile::remove(build + "/.ninja_log"));
                              ASSERT_EQ(
                                  ::mkfifo(QFile::encodeName(build + "/.ninja_log").constData(), 0644), 0);
                          } },
        BrokenRecord { "the build rules linked to an endless device",
            [](const QString& build) {
                ASSERT_TRUE(QFile::remove(build + "/build.ninja"));
                ASSERT_TRUE(QFile::link("/dev/zero", build + "/build.ninja"));
            } },
        BrokenRecord { "the build rules including themselves twenty times",
            [](const QString& build) {
                for (int time = 0; time < 20; ++time)
                    writeLater(build + "/build.ninja", "include build.ninja\nsubninja build.ninja\n", true);
            } }),
    [](const auto& info) { return caseName(info.param.name); });

// A project moved after its build ran, its build with a build kept inside it: the scan ends with an answer
// for the build where it now lies.
class MovedBuildTest : public ::testing::TestWithParam<const char*> {
protected:
    TempHome home;
};

TEST_P(MovedBuildTest, IsJudgedWhereItNowLies)
{
    if (!toolsHere(GetParam())) GTEST_SKIP() << "CMake, " << GetParam() << " or objcopy is missing";
    builtAt(home, QStringLiteral("Code/firmware"), GetParam(),
        programSources(
            "include(ExternalProject)\nExternalProject_Add(boot SOURCE_DIR ${CMAKE_SOURCE_DIR}/helper\n"
            "  BINARY_DIR ${CMAKE_BINARY_DIR}/bootloader INSTALL_COMMAND \"\")\n",
            { { "helper/CMakeLists.txt", helperProject() },
                { "helper/helper.c", "int main(void) { return 0; }\n" } }));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QDir().rename(home.filePath("Code/firmware"), home.filePath("Code/firmware-2023")));

    expectRow(itemsIn(home), home.filePath("Code/firmware-2023/build"), "");
}

INSTANTIATE_TEST_SUITE_P(Generators, MovedBuildTest, ::testing::Values("Ninja", "Unix Makefiles"),
    [](const auto& info) { return caseName(info.param); });

// A build folder named as its owner or an IDE names it (`cmake-build-debug`, `build-release`) is known by
// its own cache, which records the project as its source and the folder as its build: offered as `build` is,
// and still holding back what the owner put there; a copy of another project's build is not this one's. A
// `build` holding a build per configuration (`build/Debug`) is read by each one's records.
struct NamedBuild {
    const char* name;
    // Where CMake builds; the row is its first folder.
    const char* folder;
    const char* generator;
    std::function<void(const QString& build)> afterBuild;
    // The row's confidence, and what its note names.
    CleanConfidence confidence;
    const char* named;
};

class NamedBuildTest : public ::testing::TestWithParam<NamedBuild> {
protected:
    TempHome home;
};

TEST_P(NamedBuildTest, IsKnownByItsCache)
{
    const NamedBuild& built = GetParam();
    if (!toolsHere(built.generator)) GTEST_SKIP() << "CMake, " << built.generator << " or objcopy is missing";
    const QString project = home.filePath("Code/engine");
    const QString build = project + '/' + built.folder;
    const QString row = project + '/' + QString::fromUtf8(built.folder).section('/', 0, 0);
    repositoryAt(
        home, "Code/engine", programSources({}, { { ".gitignore", "build*/\ncmake-build-*/\n" } }), {}, true);
    if (HasFatalFailure()) return;
    run(project, { "cmake", "-S", project, "-B", build, "-G", built.generator });
    run(project, { "cmake", "--build", build });
    if (HasFatalFailure()) return;
    if (built.afterBuild) built.afterBuild(build);
    if (HasFatalFailure()) return;

    const QHash<QString, CleanableItem> found = itemsIn(home);

    ASSERT_TRUE(found.contains(canonical(row))) << qPrintable(found.keys().join(", "));
    const CleanableItem& item = found.value(canonical(row));
    EXPECT_EQ(item.confidence, built.confidence) << qPrintable(item.note);
    EXPECT_TRUE(item.note.contains(QString::fromUtf8(built.named))) << qPrintable(item.note);
    // The door asks the same look again of what the scan placed.
    if (built.confidence != CleanConfidence::ignoredButUnknown) {
        EXPECT_EQ(
            ItemLook::whyHeldBack(canonical(row)).has_value(), built.confidence != CleanConfidence::safe);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, NamedBuildTest,
    ::testing::Values(
        NamedBuild { "an IDE's build", "cmake-build-debug", "Ninja", {}, CleanConfidence::safe, "" },
        NamedBuild { "a release build", "build-release", "Unix Makefiles", {}, CleanConfidence::safe, "" },
        NamedBuild { "notes in a release build", "build-release", "Ninja",
            [](const QString& build) { writeLater(build + "/NOTES.txt", "core() is hot, try LTO\n"); },
            CleanConfidence::caution, "NOTES.txt" },
        NamedBuild { "builds per configuration", "build/Debug", "Ninja", {}, CleanConfidence::safe, "" },
        NamedBuild { "notes beside builds per configuration", "build/Release", "Unix Makefiles",
            [](const QString& build) { writeLater(build + "/../NOTES.txt", "Release is 3x faster\n"); },
            CleanConfidence::caution, "NOTES.txt" },
        NamedBuild { "another project's build copied in", "build-copy", "Ninja",
            [](const QString& build) {
                const QString cache = build + "/CMakeCache.txt";
                QFile file(cache);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                QByteArray text = file.readAll();
                file.close();
                text.replace("/Code/engine", "/Code/other");
                writeFiles(build, { { "CMakeCache.txt", text } });
            },
            CleanConfidence::ignoredButUnknown, "" }),
    [](const auto& info) { return caseName(info.param.name); });

// The folder a build's rules change into is read as a build of its own only where it lies in the item: one
// reached by `..` or through a link to a folder outside is not, whatever its records say of the item's files.
struct ChangedInto {
    const char* name;
    // The folder the rules change into, with the item's path before it; and whether it is the link `escape`.
    const char* folder;
    bool throughLink;
    bool read;
};

class ChangedIntoFolderTest : public ::testing::TestWithParam<ChangedInto> {
protected:
    TempHome home;
};

TEST_P(ChangedIntoFolderTest, IsReadOnlyInsideTheItem)
{
    const ChangedInto& changed = GetParam();
    const QString item = home.filePath("Code/app/build");
    // A build's records naming a file of the item's by a path up and out of that build.
    const Files otherBuild { { "CMakeCache.txt", "CMAKE_GENERATOR:INTERNAL=Ninja\n" },
        { "build.ninja", "rule CUSTOM_COMMAND\n  command = $COMMAND\nbuild ../owner.db: CUSTOM_COMMAND\n" } };
    writeFiles(item,
        { { "owner.db", sqliteBytes() }, { "CMakeCache.txt", "CMAKE_GENERATOR:INTERNAL=Ninja\n" },
            { "build.ninja",
                "rule CUSTOM_COMMAND\n  command = $COMMAND\nbuild stamp: CUSTOM_COMMAND\n  COMMAND = cd \""
                    + (item + changed.folder).toUtf8() + "\" && $$(MAKE)\n" } });
    const QString outside = home.filePath("Code/outside");
    writeFiles(
        changed.throughLink || QByteArray(changed.folder).startsWith("/..") ? outside : item + "/inside",
        otherBuild);
    if (changed.throughLink) {
        ASSERT_TRUE(QFile::link(outside, item + "/escape"));
    }
    if (HasFatalFailure()) return;

    EXPECT_EQ(BuildRecords::cmake(item).names("owner.db"), changed.read);
}

INSTANTIATE_TEST_SUITE_P(Folders, ChangedIntoFolderTest,
    ::testing::Values(ChangedInto { "a folder inside", "/inside", false, true },
        ChangedInto { "a folder up and out", "/../outside", false, false },
        ChangedInto { "a folder down and then out", "/inside/../../outside", false, false },
        ChangedInto { "a link to a folder outside", "/escape", true, false }),
    [](const auto& info) { return caseName(info.param.name); });

// MSBuild's lists as a build in the project's old place wrote them, its paths absolute: once the project
// moved, they still name what the build wrote in its bin and obj, and still account for its framework's
// folder file by file.
TEST(MovedDotNetProjectTest, IsOfferedByItsListsAndStillNamesWhatTheyDoNot)
{
    TempHome home;
    const QString old = QStringLiteral("/home/someone/src/Storefront");
    const QByteArray list = (old + "/bin/Debug/net8.0/Storefront.dll\n" + old
        + "/bin/Debug/net8.0/Storefront\n" + old + "/bin/Debug/net8.0/appsettings.Development.json\n" + old
        + "/bin/Debug/net8.0/de/Storefront.resources.dll\n" + old
        + "/obj/Debug/net8.0/Storefront.csproj.CopyComplete\n" + old + "/obj/Debug/net8.0/Storefront.dll\n")
                                .toUtf8();
    const Files built { { "bin/Debug/net8.0/Storefront.dll", "MZ" },
        { "bin/Debug/net8.0/Storefront",
            "\x7f"
            "ELF" },
        { "bin/Debug/net8.0/appsettings.Development.json", "{}\n" },
        { "bin/Debug/net8.0/de/Storefront.resources.dll", "MZ" },
        { "obj/Debug/net8.0/Storefront.csproj.CopyComplete", "" },
        { "obj/Debug/net8.0/Storefront.dll", "MZ" },
        { "obj/Debug/net8.0/Storefront.csproj.FileListAbsolute.txt", list },
        { "obj/project.assets.json", "{}\n" } };
    for (const char* name : { "Code/Storefront", "Code/Storefront-exports" })
        repositoryAt(home, name,
            { { "Storefront.csproj", "<Project Sdk=\"Microsoft.NET.Sdk\"/>\n" },
                { ".gitignore", "bin/\nobj/\n" } },
            built, true);
    if (HasFatalFailure()) return;
    writeLater(home.filePath("Code/Storefront-exports/bin/Debug/net8.0/exports/invoices-2024-06.xml"),
        "<invoices/>\n");

    const QHash<QString, CleanableItem> found = itemsIn(home);

    expectRow(found, home.filePath("Code/Storefront/bin"), "");
    expectRow(found, home.filePath("Code/Storefront/obj"), "");
    expectRow(found, home.filePath("Code/Storefront-exports/bin"), "exports/invoices-2024-06.xml");
}

} // namespace build_records_look

namespace build_records_look {

// ESP-IDF's build as idf.py leaves one, anywhere: its marks in the caches, what its configure step writes,
// each image beside the digest `.bin_timestamp` keeps of it, and the bootloader built always by an external
// project of its own, whose outputs the top build's rules name as byproducts.
const QByteArray espIdfApplication
    = "cmake_minimum_required(VERSION 3.16)\nproject(gateway C)\n"
      "set(IDF_TARGET esp32s3 CACHE STRING \"The chip\")\n"
      "foreach(file config.env project_description.json config/sdkconfig.h config/sdkconfig.json\n"
      "    config/kconfig_menus.json log/idf_py_stdout_output_31337)\n"
      "  file(WRITE ${CMAKE_BINARY_DIR}/${file} \"generated\\n\")\n"
      "endforeach()\n"
      "add_executable(gateway.elf main.c)\n"
      "target_link_options(gateway.elf PRIVATE -Wl,--Map=${CMAKE_BINARY_DIR}/gateway.map)\n"
      "add_custom_command(OUTPUT .bin_timestamp COMMAND objcopy -O binary gateway.elf gateway.bin\n"
      "  COMMAND ${CMAKE_COMMAND} -E md5sum ${CMAKE_BINARY_DIR}/gateway.bin > "
      "${CMAKE_BINARY_DIR}/.bin_timestamp\n"
      "  DEPENDS gateway.elf)\n"
      "add_custom_target(app ALL DEPENDS .bin_timestamp)\n"
      "set_property(DIRECTORY APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${CMAKE_BINARY_DIR}/gateway.bin)\n"
      "include(ExternalProject)\n"
      "ExternalProject_Add(bootloader SOURCE_DIR ${CMAKE_SOURCE_DIR}/bootloader\n"
      "  BINARY_DIR ${CMAKE_BINARY_DIR}/bootloader CMAKE_ARGS -DIDF_TARGET=${IDF_TARGET}\n"
      "  INSTALL_COMMAND \"\" BUILD_ALWAYS 1\n"
      "  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/bootloader/bootloader.elf\n"
      "    ${CMAKE_BINARY_DIR}/bootloader/bootloader.bin ${CMAKE_BINARY_DIR}/bootloader/bootloader.map)\n";

const Files espIdfProject { { "CMakeLists.txt", espIdfApplication },
    { "main.c", "int main(void) { return 0; }\n" },
    { "bootloader/CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.16)\nproject(bootloader C)\n"
        "foreach(file config.env project_description.json config/sdkconfig.h config/sdkconfig.json\n"
        "    config/kconfig_menus.json)\n"
        "  file(WRITE ${CMAKE_BINARY_DIR}/${file} \"generated\\n\")\n"
        "endforeach()\n"
        "add_executable(bootloader.elf main.c)\n"
        "target_link_options(bootloader.elf PRIVATE -Wl,--Map=${CMAKE_BINARY_DIR}/bootloader.map)\n"
        "add_custom_command(OUTPUT .bin_timestamp COMMAND objcopy -O binary bootloader.elf bootloader.bin\n"
        "  COMMAND ${CMAKE_COMMAND} -E md5sum ${CMAKE_BINARY_DIR}/bootloader.bin >\n"
        "    ${CMAKE_BINARY_DIR}/.bin_timestamp\n"
        "  DEPENDS bootloader.elf)\n"
        "add_custom_target(image ALL DEPENDS .bin_timestamp)\n"
        "set_property(DIRECTORY APPEND PROPERTY ADDITIONAL_CLEAN_FILES "
        "${CMAKE_BINARY_DIR}/bootloader.bin)\n" },
    { "bootloader/main.c", "int main(void) { return 0; }\n" } };

const Files zephyrApplication { { "CMakeLists.txt", zephyrShaped },
    { "main.c", "int main(void) { return 0; }\n" } };

QByteArray pngBytes()
{
    return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(64, '\0');
}

// A build CMake makes in `folder` below the project, with `arguments` after the generator's; by the preset
// of that name where `preset` is set (its folder is then `out/build/<preset>`); by Zephyr's sysbuild, as
// `west build --sysbuild` runs it, where `sysbuild` is set.
struct BuildAt {
    QString folder;
    QStringList arguments = {};
    bool preset = false;
    bool sysbuild = false;
};

// Zephyr's sources where west puts them, beside the projects: sysbuild, its own project that builds the
// application and MCUboot each in a folder of its own and lists them in `domains.yaml`, and MCUboot.
const Files zephyrSources {
    { "zephyrproject/zephyr/share/sysbuild/CMakeLists.txt",
        "cmake_minimum_required(VERSION 3.16)\nproject(sysbuild NONE)\n"
        "get_filename_component(base ${CMAKE_CURRENT_SOURCE_DIR}/../.. ABSOLUTE)\n"
        "set(ZEPHYR_BASE ${base} CACHE PATH \"Zephyr's sources\")\n"
        "set(APP_DIR ${APP_DIR} CACHE PATH \"The application\")\n"
        "get_filename_component(app ${APP_DIR} NAME)\n"
        "include(ExternalProject)\n"
        "ExternalProject_Add(${app} SOURCE_DIR ${APP_DIR} BINARY_DIR ${CMAKE_BINARY_DIR}/${app}\n"
        "  CMAKE_ARGS -DZEPHYR_BASE=${ZEPHYR_BASE} INSTALL_COMMAND \"\" BUILD_ALWAYS 1)\n"
        "ExternalProject_Add(mcuboot SOURCE_DIR ${ZEPHYR_BASE}/../bootloader/mcuboot\n"
        "  BINARY_DIR ${CMAKE_BINARY_DIR}/mcuboot\n"
        "  CMAKE_ARGS -DZEPHYR_BASE=${ZEPHYR_BASE} INSTALL_COMMAND \"\" BUILD_ALWAYS 1)\n"
        "file(WRITE ${CMAKE_BINARY_DIR}/domains.yaml \"default: ${app}\\nbuild_dir: "
        "${CMAKE_BINARY_DIR}\\n\"\n"
        "  \"domains:\\n  - name: ${app}\\n    build_dir: ${CMAKE_BINARY_DIR}/${app}\\n\"\n"
        "  \"  - name: mcuboot\\n    build_dir: ${CMAKE_BINARY_DIR}/mcuboot\\n\")\n" },
    { "zephyrproject/bootloader/mcuboot/CMakeLists.txt", zephyrShaped },
    { "zephyrproject/bootloader/mcuboot/main.c", "int main(void) { return 0; }\n" }
};

// A project's builds as the owner, an IDE or a framework's tool places them, read by each one's cache and
// records: what the build or its configure step wrote is offered wherever it lies, what the owner put there
// or the build reads is held back and named.
struct PlacedBuild {
    const char* name;
    Files sources;
    QList<BuildAt> builds;
    // The row's folder below the project.
    const char* row;
    // What the row must name; empty for a build still offered.
    const char* named = "";
    // In the first build's folder, before CMake runs; after the builds, with the project's folder.
    Files beforeConfigure = {};
    std::function<void(const QString& project)> afterBuild = {};
};

QByteArray presetsFor(const char* generator)
{
    return QByteArray("{\"version\": 3, \"configurePresets\": [{\"name\": \"x64-debug\", \"generator\": \"")
        + generator + "\", \"binaryDir\": \"${sourceDir}/out/build/${presetName}\"}]}\n";
}

const QList<PlacedBuild>& placedBuilds()
{
    static const QList<PlacedBuild> cases {
        // Make's rules name the copy without how it was written: it is still asked what it holds.
        { "a copied config holding a password",
            programSources("add_custom_command(OUTPUT config.json COMMAND ${CMAKE_COMMAND} -E copy\n"
                           "  ${CMAKE_CURRENT_SOURCE_DIR}/config.json config.json DEPENDS config.json)\n"
                           "add_custom_target(config ALL DEPENDS config.json)\n",
                { { "config.json", "{\"database\": \"db.internal\"}\n" } }),
            { { "build" } }, "build", "config.json", {},
            [](const QString& project) {
                writeLater(project + "/build/config.json",
                    "{\"database\": \"db.internal\", \"password\": \"hunter2-production\"}\n");
            } },
        { "a config.cmake the build includes",
            programSources("include(${CMAKE_BINARY_DIR}/config.cmake OPTIONAL)\n",
                { { "cmake/config.cmake", "set(WITH_GPU OFF)\n" } }),
            { { "build" } }, "build", "config.cmake", { { "config.cmake", "set(WITH_GPU ON)\n" } } },
        { "a version header configured under include",
            programSources(
                "configure_file(version.h.in ${CMAKE_BINARY_DIR}/include/${PROJECT_NAME}/version.h)\n"
                "target_include_directories(app PRIVATE ${CMAKE_BINARY_DIR}/include)\n",
                { { "version.h.in", "#define APP_VERSION \"@PROJECT_VERSION@\"\n" },
                    { "main.c", "#include \"app/version.h\"\nint main(void) { return 0; }\n" } }),
            { { "build" } }, "build" },
        { "a file generated into a folder of its own",
            programSources(
                "file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/meta/build-info.txt\n"
                "  CONTENT \"$<TARGET_FILE_NAME:app> built as $<IF:$<CONFIG:Debug>,debug,release>\\n\")\n"),
            { { "build" } }, "build" },
        { "a preset's build", programSources({}), { { "out/build/x64-debug", {}, true } }, "out" },
        { "an external project built always",
            programSources("include(ExternalProject)\nExternalProject_Add(helper SOURCE_DIR "
                           "${CMAKE_SOURCE_DIR}/helper\n  BINARY_DIR ${CMAKE_BINARY_DIR}/helper-build\n"
                           "  INSTALL_COMMAND \"\" BUILD_ALWAYS 1\n"
                           "  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/helper-build/tool)\n",
                { { "helper/CMakeLists.txt", helperProject() },
                    { "helper/helper.c", "int main(void) { return 0; }\n" } }),
            { { "build" } }, "build" },
        { "documentation in a folder the clean step removes",
            programSources(
                "add_custom_target(docs ALL\n"
                "  COMMAND ${CMAKE_COMMAND} -E make_directory html/search\n"
                "  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/doc/folderclosed.png html\n"
                "  COMMAND ${CMAKE_COMMAND} -E touch html/index.html html/search/search.js)\n"
                "set_property(TARGET docs APPEND PROPERTY ADDITIONAL_CLEAN_FILES "
                "${CMAKE_CURRENT_BINARY_DIR}/html)\n",
                { { "doc/folderclosed.png", pngBytes() } }),
            { { "build" } }, "build" },
        { "a key in a folder the clean step removes",
            programSources("add_custom_target(docs ALL COMMAND ${CMAKE_COMMAND} -E make_directory html)\n"
                           "set_property(TARGET docs APPEND PROPERTY ADDITIONAL_CLEAN_FILES "
                           "${CMAKE_CURRENT_BINARY_DIR}/html)\n"),
            { { "build" } }, "build", "html/id_deploy", {},
            [](const QString& project) { writeLater(project + "/build/html/id_deploy", openSshKey()); } },
        { "an ESP-IDF build", espIdfProject, { { "build" } }, "build" },
        { "an ESP-IDF build in a folder of its own", espIdfProject, { { "build-esp32s3" } },
            "build-esp32s3" },
        { "a calibration in an ESP-IDF bootloader's build", espIdfProject, { { "build-esp32s3" } },
            "build-esp32s3", "bootloader/calibration.json", {},
            [](const QString& project) {
                writeLater(project + "/build-esp32s3/bootloader/calibration.json", "{\"gain\": 1.02}\n");
            } },
        { "a Zephyr build in a folder of its own", zephyrApplication,
            { { "build-nrf52", { "-DBOARD=nrf52840dk_nrf52840" } } }, "build-nrf52" },
        { "a Zephyr build for two boards", zephyrApplication,
            { { "build/nrf52840dk_nrf52840", { "-DBOARD=nrf52840dk_nrf52840" } },
                { "build/esp32s3_devkitm", { "-DBOARD=esp32s3_devkitm" } } },
            "build" },
        { "a Zephyr application and MCUboot built by sysbuild", zephyrApplication,
            { { "build-nrf52", { "-DBOARD=nrf52840dk_nrf52840" }, false, true } }, "build-nrf52" },
        { "notes in a domain of a sysbuild", zephyrApplication,
            { { "build", { "-DBOARD=nrf52840dk_nrf52840" }, false, true } }, "build",
            "mcuboot/zephyr/NOTES.txt", {},
            [](const QString& project) {
                writeLater(project + "/build/mcuboot/zephyr/NOTES.txt", "slot 1 is the known-good image\n");
            } },
    };
    return cases;
}

class PlacedBuildTest : public ::testing::TestWithParam<std::tuple<PlacedBuild, const char*>> {
protected:
    TempHome home;
};

TEST_P(PlacedBuildTest, IsReadByItsOwnCacheAndRecords)
{
    const auto& [built, generator] = GetParam();
    if (!toolsHere(generator)) GTEST_SKIP() << "CMake, " << generator << " or objcopy is missing";
    const QString relative = QStringLiteral("Code/") + QString::fromStdString(caseName(built.name));
    const QString project = home.filePath(relative);
    Files sources = withFiles(built.sources, { { ".gitignore", "build/\nbuild-*/\nout/\n" } });
    if (built.builds.constFirst().preset) sources.append({ "CMakePresets.json", presetsFor(generator) });
    repositoryAt(home, relative, sources, {}, true);
    writeFiles(project + '/' + built.builds.constFirst().folder, built.beforeConfigure);
    writeFiles(home.path(), zephyrSources);
    for (const BuildAt& build : built.builds) {
        const QString source
            = build.sysbuild ? home.filePath("zephyrproject/zephyr/share/sysbuild") : project;
        run(project,
            build.preset ? QStringList { "cmake", "--preset", QFileInfo(build.folder).fileName() }
                         : QStringList { "cmake", "-S", source, "-B", project + '/' + build.folder, "-G",
                               generator, "-DAPP_DIR=" + project }
                    + build.arguments);
        run(project, { "cmake", "--build", project + '/' + build.folder });
    }
    if (HasFatalFailure()) return;
    if (built.afterBuild) built.afterBuild(project);
    if (HasFatalFailure()) return;

    expectRow(itemsIn(home), project + '/' + built.row, built.named);
}

INSTANTIATE_TEST_SUITE_P(Builds, PlacedBuildTest,
    ::testing::Combine(::testing::ValuesIn(placedBuilds()), ::testing::Values("Ninja", "Unix Makefiles")),
    [](const auto& info) {
        return caseName(std::string(std::get<0>(info.param).name) + " " + std::get<1>(info.param));
    });

} // namespace build_records_look

namespace build_records_look {

// What each of a real build's records proves of the outputs it names: Ninja's log the very time of an output
// alone on its edge, and of one its `restat` edge logged by an input's time only where the file bears it;
// ESP-IDF's `.bin_timestamp` an image's bytes; Make's rules, the clean lists and a linker's flags names only.
// Make's records name no linker's map but as another rule's byproduct: CMake's layout places it beside its
// program.
enum class Proof { none, name, time, digest };

struct RecordedOutput {
    const char* file;
    Proof underNinja;
    Proof underMake;
};

class RecordedOutputsTest : public ::testing::TestWithParam<const char*> {
protected:
    TempHome home;
};

TEST_P(RecordedOutputsTest, ProveOnlyWhatTheirRecordsKeep)
{
    const char* generator = GetParam();
    if (!toolsHere(generator)) GTEST_SKIP() << "CMake, " << generator << " or objcopy is missing";
    const QString project = builtAt(home, QStringLiteral("Code/gateway"), generator,
        withFiles(espIdfProject, { { ".gitignore", "build/\n" } }));
    if (HasFatalFailure()) return;
    const ToolRecords records = BuildRecords::cmake(project + "/build");
    const bool ninja = QByteArray(generator) == "Ninja";

    for (const RecordedOutput& output : { RecordedOutput { "gateway.elf", Proof::time, Proof::name },
             RecordedOutput { "CMakeFiles/gateway.elf.dir/main.c.o", Proof::time, Proof::name },
             RecordedOutput { "gateway.map", Proof::name, Proof::none },
             RecordedOutput { "gateway.bin", Proof::digest, Proof::digest },
             RecordedOutput { "bootloader/bootloader.elf", Proof::time, Proof::name },
             RecordedOutput { "bootloader/bootloader.bin", Proof::digest, Proof::digest },
             RecordedOutput { "bootloader/bootloader.map", Proof::name, Proof::name } }) {
        SCOPED_TRACE(output.file);
        const Proof proof = ninja ? output.underNinja : output.underMake;
        const WrittenAs* written = records.writtenAs(QString::fromLatin1(output.file));
        ASSERT_EQ(written == nullptr, proof == Proof::none);
        if (proof == Proof::none) continue;
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(project + "/build/" + output.file).constData(), &info), 0);
        switch (proof) {
        case Proof::none:
        case Proof::name:
            EXPECT_TRUE(written->isEmpty());
            break;
        case Proof::time:
            EXPECT_EQ(written->modified, qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec);
            EXPECT_FALSE(written->notAfter);
            break;
        case Proof::digest:
            EXPECT_EQ(written->size, qint64(info.st_size));
            EXPECT_EQ(written->sha256.size(), 32);
            EXPECT_FALSE(written->modified || written->notAfter);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generators, RecordedOutputsTest, ::testing::Values("Ninja", "Unix Makefiles"),
    [](const auto& info) { return caseName(info.param); });

} // namespace build_records_look
