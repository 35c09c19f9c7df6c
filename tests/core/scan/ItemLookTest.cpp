/*
 * Builds each project of a table as a small file tree in a temporary directory, asks
 * ItemLook::whyHeldBack about one folder in it and compares the note word for word. No note means
 * the folder may be pre-ticked. The cases differ in file names alone: those beside the folder
 * decide whether a tool is known to make it, those inside decide whether it holds something of the
 * user's.
 */
#include "scan/ItemLook.h"

#include "support/FixtureTree.h"
#include "support/TestNames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using testsupport::makeTree;

namespace {

// A folder of a common name: pre-ticked only where a tool of the project makes it and it holds only what
// that tool writes there; otherwise its note names what is at stake first.
struct ItemLookCase {
    // caseName turns it into the test's name, and GoogleTest needs those to be distinct within the
    // suite.
    const char* name;
    QStringList files; // relative to the project; the candidate is the first path component of the last one
    // Must be a folder that `files` creates, since it is joined to the project's path as it
    // stands.
    const char* candidate;
    QString note; // empty for a folder that may be pre-selected
};

class ItemLookTest : public ::testing::TestWithParam<ItemLookCase> { };

TEST_P(ItemLookTest, IsPreTickedOnlyWhereItsToolMakesItAndItHoldsNothingOfTheUsers)
{
    // Each case gets a fresh directory, removed with `dir`, so one case's project files cannot
    // vouch for another's folder.
    QTemporaryDir dir;
    makeTree(dir.path(), GetParam().files);
    const QString candidate = dir.path() + "/" + GetParam().candidate;

    // value_or makes "no reason" an empty string, to match the `{}` of the table.
    EXPECT_EQ(ItemLook::whyHeldBack(candidate).value_or(QString()), GetParam().note);
}

// The same folder name gets different answers by what lies beside it: vendor passes with
// composer.json and is held back with a Gemfile. What lies inside outweighs a known tool:
// out/ca-key.pem is named even beside tsconfig.json. The file is given relative to the folder, so
// dist/model/rf.pkl reads "model/rf.pkl". PasswordHasher.php under password-hasher shows that the
// word alone does not make a secret.
INSTANTIATE_TEST_SUITE_P(Folders, ItemLookTest,
    ::testing::Values(
        ItemLookCase { "a Next.js export",
            { "next.config.js", "package.json", "out/index.html", "out/_next/app.js" }, "out", {} },
        ItemLookCase { "a build beside no project", { "main.c", "build/main.o" }, "build",
            "no tool of this project is known to make a folder called build" },
        ItemLookCase { "a CMake build of object files",
            { "CMakeLists.txt", "build/CMakeFiles/app.dir/main.c.o", "build/libapp.a",
                "build/CMakeCache.txt" },
            "build", {} },
        ItemLookCase { "a dist beside a package.json that builds nothing",
            { "package.json", "dist/index.js", "dist/index.js.map" }, "dist",
            "no tool of this project is known to make a folder called dist" },
        ItemLookCase { "a .NET project's bin", { "App.csproj", "bin/Debug/net8.0/App.dll" }, "bin", {} },
        ItemLookCase {
            "Rails' tmp", { "Gemfile", "config.ru", "Rakefile", "tmp/cache/bootsnap/x" }, "tmp", {} },
        ItemLookCase { "Composer's vendor",
            { "composer.json", "vendor/symfony/password-hasher/PasswordHasher.php" }, "vendor", {} },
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
            "holds shots/final.exr, an image or render" }),
    [](const auto& info) { return test::caseName(info.param.name); });

} // namespace
