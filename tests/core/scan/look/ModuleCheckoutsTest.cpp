// The repositories tools clone into their folders (Terraform's modules, FetchContent's sources, Maven's
// release checkout), real git repositories here, are judged by their git state: clean and at a commit a
// remote has is the tool's; the owner's fix not pushed, or an edit not committed, holds the folder back.

#include "core/scan/DeveloperHomeBuilding.h"

#include "scan/look/ItemLook.h"

#include "support/TestNames.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace module_checkouts_look {

// A module is cloned on a branch, or at a tag with its HEAD detached.
enum class State { pushed, committedNotPushed, committedOnDetachedHead, edited };

// A module's repository pushed to a bare remote beside it, cloned to `checkout` as a tool clones it, then
// left in `state`.
void cloneInto(const QString& scratch, const QString& checkout, State state)
{
    const QString source = scratch + "/module-source";
    writeFiles(source, { { "main.tf", "variable \"cidr\" {}\n" } });
    gitAt(source, { "init", "-q" });
    gitAt(source, { "add", "-A" });
    gitAt(source, { "commit", "-q", "-m", "first" });
    gitAt(scratch, { "clone", "-q", "--bare", source, scratch + "/module.git" });
    gitAt(scratch, { "clone", "-q", scratch + "/module.git", checkout });
    if (state == State::pushed) return;
    if (state == State::committedOnDetachedHead) gitAt(checkout, { "checkout", "-q", "--detach" });
    writeFiles(checkout, { { "main.tf", "variable \"cidr\" { default = \"10.0.0.0/16\" }\n" } });
    if (state != State::edited) gitAt(checkout, { "commit", "-q", "-am", "the fix" });
}

const QByteArray modulesList
    = "{\"Modules\":[{\"Key\":\"\",\"Source\":\"\",\"Dir\":\".\"},{\"Key\":\"vpc\","
      "\"Source\":\"git::https://example.com/vpc.git\",\"Dir\":\".terraform/modules/vpc\"},"
      "{\"Key\":\"dns\",\"Source\":\"registry.terraform.io/acme/dns/aws\",\"Version\":\"1.0.0\","
      "\"Dir\":\".terraform/modules/dns\"}]}\n";

struct CheckoutCase {
    const char* name;
    QList<std::pair<const char*, QByteArray>> project;
    const char* item;
    const char* checkout; // below the item
    State state;
    QString note; // empty where the folder stays pre-ticked
};

class ToolCheckoutTest : public ::testing::TestWithParam<CheckoutCase> { };

TEST_P(ToolCheckoutTest, IsTheToolsOnlyWhileANewCloneGivesItBack)
{
    const CheckoutCase& c = GetParam();
    QTemporaryDir dir;
    const QString project = dir.path() + "/project";
    writeFiles(project, c.project);
    cloneInto(dir.path(), project + '/' + c.item + '/' + c.checkout, c.state);
    if (HasFatalFailure()) return;

    EXPECT_EQ(ItemLook::whyHeldBack(project + '/' + c.item).value_or(QString()), c.note);
}

const QList<std::pair<const char*, QByteArray>> terraformProject { { "main.tf", "module \"vpc\" {}\n" },
    { ".terraform/modules/modules.json", modulesList },
    { ".terraform/modules/dns/main.tf", "resource \"aws_route53_zone\" \"z\" {}\n" } };
const QList<std::pair<const char*, QByteArray>> mavenProject { { "pom.xml", "<project/>\n" },
    { "target/classes/App.class", "\xca\xfe\xba\xbe" }, { "target/app-1.0.jar", "PK" } };

INSTANTIATE_TEST_SUITE_P(Checkouts, ToolCheckoutTest,
    ::testing::Values(CheckoutCase { "a Terraform module clean and pushed", terraformProject, ".terraform",
                          "modules/vpc", State::pushed, {} },
        CheckoutCase { "a Terraform module with the owner's fix not pushed", terraformProject, ".terraform",
            "modules/vpc", State::committedNotPushed,
            "holds modules/vpc, a checkout that has a branch that is not pushed" },
        CheckoutCase { "a Terraform module at a tag with the owner's fix", terraformProject, ".terraform",
            "modules/vpc", State::committedOnDetachedHead,
            "holds modules/vpc, a checkout that has commits that are not pushed" },
        CheckoutCase { "a Terraform module with an edit", terraformProject, ".terraform", "modules/vpc",
            State::edited, "holds modules/vpc, a checkout that has uncommitted changes" },
        CheckoutCase { "a clone Terraform's list does not name", terraformProject, ".terraform",
            "modules/network", State::pushed, "holds a repository of its own at modules/network" },
        CheckoutCase { "Maven's release checkout clean and pushed", mavenProject, "target", "checkout",
            State::pushed, {} },
        CheckoutCase { "Maven's release checkout with a fix not pushed", mavenProject, "target", "checkout",
            State::committedNotPushed, "holds checkout, a checkout that has a branch that is not pushed" }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(FetchContentCheckoutTest, AClonePassesBesideARealCMakeBuildAndAnEditInItDoesNot)
{
    for (const char* tool : { "cmake", "ninja", "cc" })
        if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not here";
    QTemporaryDir dir;
    const QString project = dir.path() + "/solver";
    writeFiles(project,
        { { "CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.16)\nproject(solver C)\nadd_executable(solver main.c)\n" },
            { "main.c", "int main(void) { return 0; }\n" } });
    if (HasFatalFailure()) return;
    for (const QStringList& command :
        { QStringList { "cmake", "-S", project, "-B", project + "/build", "-G", "Ninja" },
            QStringList { "cmake", "--build", project + "/build" } }) {
        QProcess process;
        process.start(command.first(), command.mid(1));
        ASSERT_TRUE(process.waitForFinished(180'000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    cloneInto(dir.path(), project + "/build/_deps/zlib-src", State::pushed);
    writeFiles(project, { { "build/_deps/zlib-build/CMakeFiles/zlib.dir/deflate.c.o", "o" } });
    if (HasFatalFailure()) return;

    EXPECT_EQ(ItemLook::whyHeldBack(project + "/build"), std::nullopt);

    writeFiles(project, { { "build/_deps/zlib-src/main.tf", "# my change\n" } });
    EXPECT_EQ(ItemLook::whyHeldBack(project + "/build"),
        "holds _deps/zlib-src, a checkout that has uncommitted changes");
}

} // namespace module_checkouts_look
