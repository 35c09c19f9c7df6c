// Package folders known by what their package managers recorded: a package no record names is the owner's,
// a file pip's RECORDs don't name and the environment's layout doesn't place is too, and a tool's cache
// holds only the kinds the tool writes there. Real installs (npm from a local package, pip from a local
// wheel) stay pre-ticked.

#include "core/scan/DeveloperHomeBuilding.h"

#include "scan/look/ItemLook.h"
#include "scan/look/PackageRecords.h"

#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace package_records_look {

using Files = QList<std::pair<const char*, QByteArray>>;

const QByteArray privateKey
    = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n"
      "-----END OPENSSH PRIVATE KEY-----\n";
const QByteArray database = QByteArray("SQLite format 3\0", 16) + QByteArray(512, '\0');

// npm's hidden lockfile naming left-pad and a package nested in it.
const QByteArray npmRecord = "{ \"name\": \"web\", \"lockfileVersion\": 3, \"packages\": {"
                             " \"node_modules/left-pad\": { \"version\": \"1.3.0\" },"
                             " \"node_modules/left-pad/node_modules/pad-core\": { \"version\": \"1.0.0\" },"
                             " \"node_modules/@acme/ui\": { \"version\": \"2.0.0\" } } }\n";
const Files npmInstall { { "package.json", "{ \"dependencies\": { \"left-pad\": \"^1.3.0\" } }\n" },
    { "node_modules/.package-lock.json", npmRecord }, { "node_modules/left-pad/package.json", "{}\n" },
    { "node_modules/left-pad/index.js", "module.exports = 1;\n" },
    { "node_modules/left-pad/node_modules/pad-core/index.js", "x\n" },
    { "node_modules/@acme/ui/index.js", "x\n" } };

// pip's RECORD of a wheel with a script, data and a top-level module, as pip writes it from site-packages.
const QByteArray wheelRecord = "tidy/__init__.py,sha256=x,8\n"
                               "tidy.py,sha256=x,8\n"
                               "\"odd,name.pth\",sha256=x,8\n"
                               "../../../bin/tidy-run,sha256=x,20\n"
                               "../../../share/tidy/schema.json,sha256=x,3\n"
                               "tidy-0.1.dist-info/RECORD,,\n";
const Files environment { { ".git/HEAD", "ref: refs/heads/main\n" }, { "requirements.txt", "tidy\n" },
    { ".venv/pyvenv.cfg", "home = /usr/bin\n" }, { ".venv/bin/python3", "x" }, { ".venv/bin/activate", "x" },
    { ".venv/lib/python3.11/site-packages/tidy-0.1.dist-info/RECORD", wheelRecord },
    { ".venv/lib/python3.11/site-packages/tidy/__init__.py", "x\n" },
    { ".venv/lib/python3.11/site-packages/tidy.py", "x\n" },
    { ".venv/lib/python3.11/site-packages/odd,name.pth", "x\n" }, { ".venv/bin/tidy-run", "#!python\n" },
    { ".venv/share/tidy/schema.json", "{}\n" } };

Files with(Files files, const Files& more)
{
    files.append(more);
    return files;
}

struct StoreCase {
    const char* name;
    Files files;
    const char* item;
    const char* noted; // what the note names; empty for a folder that stays pre-ticked
};

class PackageStoreTest : public ::testing::TestWithParam<StoreCase> { };

TEST_P(PackageStoreTest, IsPreTickedOnlyWhereItsRecordsAndLayoutAccountForEverything)
{
    QTemporaryDir dir;
    writeFiles(dir.path(), GetParam().files);
    if (HasFatalFailure()) return;

    const std::optional<QString> note = ItemLook::whyHeldBack(dir.path() + '/' + GetParam().item);

    if (*GetParam().noted == '\0') {
        EXPECT_EQ(note, std::nullopt) << qPrintable(*note);
    } else {
        ASSERT_TRUE(note.has_value());
        EXPECT_TRUE(note->contains(QString::fromUtf8(GetParam().noted))) << qPrintable(*note);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, PackageStoreTest,
    ::testing::Values(StoreCase { "packages npm recorded", npmInstall, "node_modules", "" },
        StoreCase { "the owner's code among packages npm recorded",
            with(npmInstall,
                { { "node_modules/app/package.json", "{ \"name\": \"app\" }\n" },
                    { "node_modules/app/server.js", "x\n" } }),
            "node_modules", "project of its own at app" },
        StoreCase { "a scope's package npm did not record",
            with(npmInstall, { { "node_modules/@acme/billing/index.js", "x\n" } }), "node_modules",
            "@acme/billing/index.js" },
        StoreCase { "packages beside no package.json",
            { { "node_modules/.package-lock.json", npmRecord }, { "node_modules/left-pad/index.js", "x\n" } },
            "node_modules", "holds packages nothing in this project lists" },
        StoreCase { "packages yarn recorded",
            { { "package.json", "{}\n" },
                { "node_modules/.yarn-integrity",
                    "{ \"topLevelPatterns\": [\"left-pad@^1.3.0\"], \"lockfileEntries\": {"
                    " \"left-pad@^1.3.0\": \"https://registry.yarnpkg.com/left-pad/-/left-pad-1.3.0.tgz\","
                    " \"@babel/core@^7.0.0\": \"x\" } }\n" },
                { "node_modules/left-pad/index.js", "x\n" }, { "node_modules/@babel/core/index.js", "x\n" } },
            "node_modules", "" },
        StoreCase { "the owner's code among packages yarn recorded",
            { { "package.json", "{}\n" },
                { "node_modules/.yarn-integrity",
                    "{ \"lockfileEntries\": { \"left-pad@^1.3.0\": \"x\" } }\n" },
                { "node_modules/left-pad/index.js", "x\n" }, { "node_modules/mine/index.js", "x\n" } },
            "node_modules", "mine/index.js" },
        StoreCase { "pnpm's store and the packages it hoisted",
            { { "package.json", "{}\n" },
                { "node_modules/.modules.yaml",
                    "hoistedDependencies:\n  /left-pad/1.3.0:\n    left-pad: public\n"
                    "layoutVersion: 5\nvirtualStoreDir: .pnpm\n" },
                { "node_modules/.pnpm/left-pad@1.3.0/node_modules/left-pad/index.js", "x\n" },
                { "node_modules/left-pad/index.js", "x\n" } },
            "node_modules", "" },
        StoreCase { "a package folder of a package manager that kept no record",
            { { "package.json", "{}\n" }, { "node_modules/left-pad/index.js", "x\n" } }, "node_modules", "" },
        StoreCase { "a password store in a cache in node_modules",
            with(npmInstall,
                { { "node_modules/.cache/babel-loader/4f1c2a.json", "{}\n" },
                    { "node_modules/.cache/babel-loader/vault.kdbx", "x" } }),
            "node_modules", ".cache/babel-loader/vault.kdbx" },
        StoreCase { "an environment pip recorded", environment, ".venv", "" },
        StoreCase { "a key in an environment's scripts",
            with(environment, { { ".venv/bin/deploy_key", privateKey } }), ".venv",
            "bin/deploy_key, a private key" },
        StoreCase { "a database at the top of site-packages",
            with(environment, { { ".venv/lib/python3.11/site-packages/annotations.sqlite", database } }),
            ".venv", "lib/python3.11/site-packages/annotations.sqlite, a database" },
        StoreCase { "a labelling tool's database in an environment's data",
            with(environment, { { ".venv/share/label-studio/label_studio.sqlite3", database } }), ".venv",
            "share/label-studio/label_studio.sqlite3, a database" },
        StoreCase { "a script no wheel installed",
            with(environment, { { ".venv/bin/sync-prod.sh", "#!/bin/sh\n" } }), ".venv", "bin/sync-prod.sh" },
        StoreCase { "Gradle's own files",
            { { "build.gradle", "\n" }, { ".gradle/8.5/fileHashes/fileHashes.bin", "x" },
                { ".gradle/8.5/fileHashes/fileHashes.lock", "x" },
                { ".gradle/buildOutputCleanup/cache.properties", "x" },
                { ".gradle/file-system.probe", "x" } },
            ".gradle", "" },
        StoreCase { "a password store in Gradle's cache",
            { { "build.gradle", "\n" }, { ".gradle/8.5/fileHashes/fileHashes.bin", "x" },
                { ".gradle/ledger.kdbx", "x" } },
            ".gradle", "ledger.kdbx" },
        StoreCase { "Turborepo's archives",
            { { "package.json", "{}\n" }, { ".turbo/cache/4f1c2a9b8e7d6c5b.tar.zst", "x" },
                { ".turbo/cache/4f1c2a9b8e7d6c5b-meta.json", "{}\n" } },
            ".turbo", "" },
        StoreCase { "an archive of the owner's in Turborepo's folder",
            { { "package.json", "{}\n" }, { ".turbo/cache/4f1c2a9b8e7d6c5b.tar.zst", "x" },
                { ".turbo/backup-2024.tar.zst", "x" } },
            ".turbo", "backup-2024.tar.zst" },
        StoreCase { "Parcel's store",
            { { "package.json", "{}\n" }, { ".parcel-cache/data.mdb", database },
                { ".parcel-cache/lock.mdb", "x" } },
            ".parcel-cache", "" },
        StoreCase { "a table in Dart's folder",
            { { "pubspec.yaml", "\n" }, { ".dart_tool/package_config.json", "{}\n" },
                { ".dart_tool/flutter_build/4f1c2a/app.dill", "x" },
                { ".dart_tool/exports/orders.parquet", "x" } },
            ".dart_tool", "exports/orders.parquet" },
        StoreCase { "a model in a JavaScript build's cache",
            { { "package.json", "{ \"scripts\": { \"build\": \"gatsby build\" } }\n" },
                { "vite.config.js", "export default {}\n" }, { ".cache/webpack/client/0.pack", "x" },
                { ".cache/llama-3-8b.Q4_K_M.gguf", "GGUF" } },
            ".cache", "llama-3-8b.Q4_K_M.gguf" },
        StoreCase { "a VPN profile among Terraform's providers",
            { { "main.tf", "\n" },
                { ".terraform/providers/registry.terraform.io/hashicorp/aws/5.0.0/linux_amd64/"
                  "terraform-provider-aws_v5.0.0_x5",
                    "x" },
                { ".terraform/providers/registry.terraform.io/hashicorp/aws/5.0.0/linux_amd64/office.ovpn",
                    "client\n" } },
            ".terraform", "office.ovpn" },
        StoreCase { "variables with a password in .NET's obj",
            { { "Api.csproj", "<Project/>\n" }, { "obj/Debug/net8.0/Api.AssemblyInfo.cs", "x" },
                { "obj/Debug/net8.0/apphost", "x" }, { "obj/Debug/prod.tfvars", "db_password = \"x\"\n" } },
            "obj", "prod.tfvars" },
        StoreCase { "Composer's autoloader",
            { { "composer.json", "{}\n" }, { "vendor/autoload.php", "x" },
                { "vendor/composer/autoload_real.php", "x" }, { "vendor/composer/installed.json", "{}\n" },
                { "vendor/monolog/monolog/src/Logger.php", "x" } },
            "vendor", "" },
        StoreCase { "a database in Composer's folder",
            { { "composer.json", "{}\n" }, { "vendor/composer/autoload_real.php", "x" },
                { "vendor/composer/orders.sqlite", database } },
            "vendor", "composer/orders.sqlite, a database" }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(RealPackageInstallTest, NpmsPackagesStayPreTickedAndTheOwnersCodeAmongThemDoesNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty()) GTEST_SKIP() << "npm is not here";
    QTemporaryDir dir;
    writeFiles(dir.path(),
        { { "local-pkg/package.json", "{ \"name\": \"local-pkg\", \"version\": \"1.0.0\" }\n" },
            { "local-pkg/index.js", "module.exports = 1;\n" },
            { "web/package.json", "{ \"name\": \"web\", \"version\": \"1.0.0\" }\n" } });
    if (HasFatalFailure()) return;
    const QString web = dir.path() + "/web";
    const QStringList offline { "--offline", "--no-audit", "--no-fund", "--cache",
        dir.path() + "/npm-cache" };
    run(dir.path() + "/local-pkg", QStringList { "npm", "pack", "--pack-destination", dir.path() } + offline);
    run(web, QStringList { "npm", "install", dir.path() + "/local-pkg-1.0.0.tgz" } + offline);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QFile::exists(web + "/node_modules/.package-lock.json"));

    EXPECT_EQ(ItemLook::whyHeldBack(web + "/node_modules"), std::nullopt);

    writeFiles(web, { { "node_modules/app/index.js", "require('local-pkg');\n" } });
    const std::optional<QString> note = ItemLook::whyHeldBack(web + "/node_modules");
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->contains("app/index.js")) << qPrintable(*note);
}

TEST(RealPackageInstallTest, AnEnvironmentPipFilledStaysPreTickedAndAKeyInItDoesNot)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) GTEST_SKIP() << "python3 is not here";
    QTemporaryDir dir;
    const QString project = dir.path() + "/tool";
    writeFiles(project, { { "requirements.txt", "tidy\n" }, { ".git/HEAD", "ref: refs/heads/main\n" } });
    if (HasFatalFailure()) return;
    // A wheel is a zip: this one with a package, a script and data, as a build backend makes it.
    run(dir.path(),
        { python, "-c",
            "import zipfile\n"
            "with zipfile.ZipFile('tidy-0.1-py3-none-any.whl', 'w') as z:\n"
            "    z.writestr('tidy/__init__.py', 'VALUE = 1\\n')\n"
            "    z.writestr('tidy-0.1.data/scripts/tidy-run', '#!python\\nprint(1)\\n')\n"
            "    z.writestr('tidy-0.1.data/data/share/tidy/schema.json', '{}\\n')\n"
            "    z.writestr('tidy-0.1.dist-info/METADATA', 'Metadata-Version: 2.1\\nName: tidy\\nVersion: "
            "0.1\\n')\n"
            "    z.writestr('tidy-0.1.dist-info/WHEEL', 'Wheel-Version: 1.0\\nGenerator: t\\n"
            "Root-Is-Purelib: true\\nTag: py3-none-any\\n')\n"
            "    z.writestr('tidy-0.1.dist-info/RECORD', '')\n" });
    run(project, { python, "-m", "venv", ".venv" });
    run(project,
        { project + "/.venv/bin/python", "-m", "pip", "install", "-q", "--no-index",
            "--disable-pip-version-check", dir.path() + "/tidy-0.1-py3-none-any.whl" });
    if (HasFatalFailure()) return;

    EXPECT_EQ(ItemLook::whyHeldBack(project + "/.venv"), std::nullopt);

    writeFiles(project, { { ".venv/bin/deploy_key", privateKey } });
    EXPECT_EQ(ItemLook::whyHeldBack(project + "/.venv"), "holds bin/deploy_key, a private key");
}

} // namespace package_records_look
