// The small settings files the look reads to know a folder's tool (a project's package.json, pyproject.toml,
// Bundler's .bundle/config, Terraform's own terraform.tfstate) lie where anyone may have put something else:
// a pipe no one writes to, or a link to an endless device, never stops the scan, and the folder is then
// not ticked. The same folders with the files as their tools write them are ticked.

#include "core/scan/DeveloperHomeBuilding.h"
#include "core/scan/ScanEngineTestSupport.h"

#include "scan/HomeMap.h"
#include "scan/look/ItemLook.h"

#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vellumtide;
using namespace vellumtide::test;

// Named, since the folder compiles as one unit and its other tests have cases of their own.
namespace settings_file_look {

using Files = QList<std::pair<const char*, QByteArray>>;

QByteArray program()
{
    QFile file(QStringLiteral("/bin/true"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ToolFolder {
    const char* name;
    Files tracked;
    Files ignored;
    // The settings file the look reads, below the project.
    const char* settings;
    // The folder the scan offers, below the project.
    const char* item;
};

const QList<ToolFolder>& toolFolders()
{
    static const QList<ToolFolder> folders {
        { "a bundler's dist",
            { { "package.json",
                  "{\"scripts\": {\"build\": \"vite build\"}, \"devDependencies\": {\"vite\": "
                  "\"^5.0.0\"}}\n" },
                { ".gitignore", "dist/\n" } },
            { { "dist/index.html", "<!doctype html>\n" },
                { "dist/assets/index-4f9a.js", "console.log(1)\n" } },
            "package.json", "dist" },
        { "a Python package's build",
            { { "pyproject.toml",
                  "[build-system]\nrequires = [\"setuptools\"]\n[project]\nname = \"survey\"\n" },
                { "survey/__init__.py", "" }, { ".gitignore", "build/\n" } },
            { { "build/lib/survey/__init__.py", "" } }, "pyproject.toml", "build" },
        { "Bundler's gems in vendor",
            { { "Gemfile", "source 'https://rubygems.org'\ngem 'rake'\n" },
                { "Gemfile.lock", "GEM\n  remote: https://rubygems.org/\n  specs:\n    rake (13.0.6)\n" },
                { ".gitignore", "vendor/\n.bundle/\n" } },
            { { ".bundle/config", "---\nBUNDLE_PATH: \"vendor/bundle\"\n" },
                { "vendor/bundle/ruby/3.1.0/gems/rake-13.0.6/lib/rake.rb", "module Rake; end\n" },
                { "vendor/bundle/ruby/3.1.0/specifications/rake-13.0.6.gemspec",
                    "# rake 13.0.6, as Bundler installed it\n" } },
            ".bundle/config", "vendor" },
        { "Terraform's providers", { { "main.tf", "terraform {}\n" }, { ".gitignore", ".terraform/\n" } },
            { { ".terraform/providers/registry.terraform.io/hashicorp/aws/5.0.0/linux_amd64/"
                "terraform-provider-aws",
                  program() },
                { ".terraform/terraform.tfstate", "{\"version\": 3, \"backend\": {\"type\": \"s3\"}}\n" } },
            ".terraform/terraform.tfstate", ".terraform" },
    };
    return folders;
}

// What stands in the settings file's place.
enum class InPlace { theFile, aPipe, aLinkToAnEndlessDevice };

struct SettingsCase {
    ToolFolder folder;
    InPlace inPlace;
};

QList<SettingsCase> settingsCases()
{
    QList<SettingsCase> cases;
    for (const ToolFolder& folder : toolFolders())
        for (const InPlace inPlace : { InPlace::theFile, InPlace::aPipe, InPlace::aLinkToAnEndlessDevice })
            cases.append({ folder, inPlace });
    return cases;
}

std::string caseNameOf(const SettingsCase& settings)
{
    static const char* const inPlace[] { "as written", "a pipe", "a link to an endless device" };
    return caseName(std::string(settings.folder.name) + " " + inPlace[static_cast<int>(settings.inPlace)]);
}

class SettingsFileLookTest : public ::testing::TestWithParam<SettingsCase> {
protected:
    TempHome home;
};

TEST_P(SettingsFileLookTest, EndsTheScanAndTicksTheFolderOnlyWhereTheFileIsOne)
{
    const ToolFolder& folder = GetParam().folder;
    repositoryAt(home, QStringLiteral("Code/settings"), folder.tracked, folder.ignored, true);
    if (HasFatalFailure()) return;
    const QString settings = home.filePath(QStringLiteral("Code/settings/") + folder.settings);
    switch (GetParam().inPlace) {
    case InPlace::theFile:
        break;
    case InPlace::aPipe:
        ASSERT_TRUE(QFile::remove(settings));
        ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0644), 0);
        break;
    case InPlace::aLinkToAnEndlessDevice:
        ASSERT_TRUE(QFile::remove(settings));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), settings));
        break;
    }

    const QString root = home.filePath(QStringLiteral("Code"));
    const RecordedScan log = recordScan(root, ScanOptions::of(root, HomeMap::current(home.path())));

    const QString item = canonical(home.filePath(QStringLiteral("Code/settings/") + folder.item));
    std::optional<CleanableItem> found;
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
        for (const CleanableItem& offered : classified.items)
            if (QDir::cleanPath(offered.url) == item) found = offered;
    const bool ticked = found && found->confidence == CleanConfidence::safe;
    EXPECT_EQ(ticked, GetParam().inPlace == InPlace::theFile)
        << qPrintable(found ? found->note : "not offered");
    // The door reads the same files and ends too.
    if (found) {
        EXPECT_EQ(ItemLook::whyHeldBack(item).has_value(), !ticked);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, SettingsFileLookTest, ::testing::ValuesIn(settingsCases()),
    [](const auto& info) { return caseNameOf(info.param); });

} // namespace settings_file_look
