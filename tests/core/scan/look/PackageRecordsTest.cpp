// Package folders known by what their package managers recorded: a package no record names is the owner's,
// a file pip's RECORDs don't name and the environment's layout doesn't place is too, a file added to or
// changed in a package after the install wrote its record is too, and a tool's cache holds only the kinds
// the tool writes there. Real installs (npm from a local package, pip from a local wheel, Bundler from a
// local gem, Composer from a local path) stay pre-ticked.

#include "core/scan/DeveloperHomeBuilding.h"

#include "scan/look/ItemLook.h"
#include "scan/look/PackageRecords.h"

#include "support/AgentRecords.h"
#include "support/TestNames.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
                             " \"node_modules/@acme/ui\": { \"version\": \"2.0.0\" },"
                             " \"node_modules/babel-loader\": { \"version\": \"9.1.0\" } } }\n";
const Files npmInstall { { "package.json", "{ \"dependencies\": { \"left-pad\": \"^1.3.0\" } }\n" },
    { "node_modules/.package-lock.json", npmRecord }, { "node_modules/left-pad/package.json", "{}\n" },
    { "node_modules/babel-loader/lib/index.js", "x\n" },
    { "node_modules/left-pad/index.js", "module.exports = 1;\n" },
    { "node_modules/left-pad/node_modules/pad-core/index.js", "x\n" },
    { "node_modules/@acme/ui/index.js", "x\n" } };

// pip's RECORD of what it installed in an environment, as pip writes it from site-packages after the files:
// each with its digest and size, the RECORD itself without either.
const QByteArray sitePackages = ".venv/lib/python3.11/site-packages/";

QByteArray wheelRecord(const Files& installed)
{
    QByteArray record;
    for (const auto& [path, bytes] : installed) {
        const QByteArray relative = QByteArray(path).startsWith(sitePackages)
            ? QByteArray(path).mid(sitePackages.size())
            : "../../../" + QByteArray(path).mid(qstrlen(".venv/"));
        const QByteArray quoted = relative.contains(',') ? '"' + relative + '"' : relative;
        record += quoted + ",sha256="
            + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)
                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            + ',' + QByteArray::number(bytes.size()) + '\n';
    }
    return record + "tidy-0.1.dist-info/RECORD,,\n";
}

// An environment of a project: the files a wheel put there, the RECORD written after them.
Files environmentOf(const Files& installed)
{
    Files files { { ".git/HEAD", "ref: refs/heads/main\n" }, { "requirements.txt", "tidy\n" },
        { ".venv/pyvenv.cfg", "home = /usr/bin\n" }, { ".venv/bin/python3", "x" },
        { ".venv/bin/activate", "x" } };
    files.append(installed);
    files.append({ ".venv/lib/python3.11/site-packages/tidy-0.1.dist-info/RECORD", wheelRecord(installed) });
    return files;
}

const Files environment
    = environmentOf({ { ".venv/lib/python3.11/site-packages/tidy/__init__.py", "VALUE = 1\n" },
        { ".venv/lib/python3.11/site-packages/tidy.py", "import tidy\n" },
        { ".venv/lib/python3.11/site-packages/odd,name.pth", "tidy\n" },
        { ".venv/lib/python3.11/site-packages/tidy-0.1.dist-info/METADATA", "Name: tidy\n" },
        { ".venv/bin/tidy-run", "#!python\nprint(1)\n" }, { ".venv/share/tidy/schema.json", "{}\n" } });

const Files terraformProviders { { "main.tf", "\n" },
    { ".terraform/providers/registry.terraform.io/hashicorp/aws/5.0.0/linux_amd64/"
      "terraform-provider-aws_v5.0.0_x5",
        "x" } };

// A program as a linker leaves one.
QByteArray program()
{
    QFile file(QStringLiteral("/bin/true"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const Files cargoBuild { { "Cargo.toml", "[package]\nname = \"app\"\n" }, { "target/CACHEDIR.TAG", "x" },
    { "target/release/.cargo-lock", "" }, { "target/release/app", program() },
    { "target/release/app.d", "x" }, { "target/release/deps/app-1a2b3c4d5e6f7a8b", program() },
    { "target/release/examples/demo", program() },
    { "target/debug/build/ring-0123456789abcdef/build-script-build", program() },
    { "target/thumbv7em-none-eabihf/release/.cargo-lock", "" },
    { "target/thumbv7em-none-eabihf/release/fw", program() },
    { "target/thumbv7em-none-eabihf/release/fw.d", "x" },
    { "target/criterion/report/index.html", "<html>\n" },
    { "target/criterion/parse/base/estimates.json", "{}\n" },
    { "target/criterion/parse/base/raw.csv", "group,id\n" },
    { "target/criterion/parse/new/sample.json", "{}\n" },
    { "target/criterion/parse/change/estimates.json", "{}\n" },
    { "target/criterion/parse/report/pdf.svg", "<svg/>\n" } };

const Files gradleBuild { { "build.gradle", "plugins {}\n" },
    { "build/intermediates/dex/debug/classes.dex", "dex" },
    { "build/outputs/apk/debug/app-debug.apk", "PK\x03\x04" },
    { "build/outputs/apk/debug/output-metadata.json", "{}\n" },
    { "build/outputs/logs/manifest-merger-debug-report.txt", "x" } };

Files with(Files files, const Files& more)
{
    files.append(more);
    return files;
}

// Composer 2's list: each package's folder from vendor/composer.
const Files composerInstall { { "composer.json", "{}\n" }, { "vendor/autoload.php", "x" },
    { "vendor/composer/autoload_real.php", "x" },
    { "vendor/composer/installed.json",
        "{ \"packages\": [ { \"name\": \"monolog/monolog\", \"install-path\": \"../monolog/monolog\" },"
        " { \"name\": \"acme/meta\", \"type\": \"metapackage\", \"install-path\": null } ],"
        " \"dev\": true }\n" },
    { "vendor/monolog/monolog/src/Logger.php", "x" } };

const Files goVendor { { "go.mod", "module example.com/app\n" },
    { "vendor/modules.txt",
        "# golang.org/x/text v0.14.0\n## explicit; go 1.18\ngolang.org/x/text/unicode/norm\n"
        "# example.com/lib v1.0.0 => ../lib\n## explicit\nexample.com/lib\n" },
    { "vendor/golang.org/x/text/unicode/norm/norm.go", "package norm\n" },
    { "vendor/example.com/lib/lib.go", "package lib\n" } };

// node_modules as npm 6, yarn classic and bun leave it: no hidden record, the project's lockfile beside it.
const Files npm6Install { { "package.json", "{ \"dependencies\": { \"left-pad\": \"^1.3.0\" } }\n" },
    { "package-lock.json",
        "{ \"lockfileVersion\": 1, \"dependencies\": { \"left-pad\": { \"version\": \"1.3.0\","
        " \"dependencies\": { \"pad-core\": { \"version\": \"1.0.0\" } } } } }\n" },
    { "node_modules/left-pad/package.json", "{ \"_from\": \"left-pad@^1.3.0\" }\n" },
    { "node_modules/left-pad/index.js", "x\n" },
    { "node_modules/left-pad/node_modules/pad-core/index.js", "x\n" } };
const QList<const char*> npm6Packed { "node_modules/left-pad/index.js",
    "node_modules/left-pad/node_modules/pad-core/index.js" };
const Files yarnInstall { { "package.json", "{}\n" },
    { "yarn.lock",
        "# THIS IS AN AUTOGENERATED FILE. DO NOT EDIT THIS FILE DIRECTLY.\n# yarn lockfile v1\n\n\n"
        "\"@babel/core@^7.0.0\", \"@babel/core@^7.1.0\":\n  version \"7.24.0\"\n\n"
        "left-pad@^1.3.0:\n  version \"1.3.0\"\n" },
    { "node_modules/@babel/core/index.js", "x\n" }, { "node_modules/left-pad/index.js", "x\n" } };
const Files bunInstall { { "package.json", "{}\n" },
    { "bun.lock",
        "{\n  // bun writes trailing commas\n  \"lockfileVersion\": 1,\n  \"workspaces\": { \"\": {"
        " \"name\": \"web\", }, },\n  \"packages\": {\n    \"left-pad\": [\"left-pad@1.3.0\", \"\", {},"
        " \"sha512-x\"],\n    \"react-dom/scheduler\": [\"scheduler@0.23.0\", \"\", {}, \"sha512-y\"],\n"
        "    \"@types/node\": [\"@types/node@20.0.0\", \"\", {}, \"sha512-z\"],\n  },\n}\n" },
    { "node_modules/left-pad/index.js", "x\n" },
    { "node_modules/react-dom/node_modules/scheduler/index.js", "x\n" },
    { "node_modules/@types/node/index.d.ts", "x\n" } };

// bun 1.1's binary lockfile, as `bun install` wrote it for is-number, is-odd (which places an older
// is-number in its own node_modules) and @isaacs/string-locale-compare.
QByteArray bunBinaryLockfile()
{
    QFile file(QStringLiteral(MOSSGATE_TEST_DATA_DIR "/bun/bun.lockb"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const Files bunBinaryInstall { { "package.json", "{}\n" }, { "bun.lockb", bunBinaryLockfile() },
    { "node_modules/is-number/index.js", "x\n" }, { "node_modules/is-odd/index.js", "x\n" },
    { "node_modules/is-odd/node_modules/is-number/index.js", "x\n" },
    { "node_modules/@isaacs/string-locale-compare/index.js", "x\n" } };

// Bundler's install into vendor/bundle, as `bundle install` with `path vendor/bundle` leaves it: each gem
// the lockfile names unpacked, then its gemspec written.
const Files bundlerInstall { { "Gemfile", "source 'https://rubygems.org'\ngem 'rake'\ngem 'nokogiri'\n" },
    { "Gemfile.lock",
        "GEM\n  remote: https://rubygems.org/\n  specs:\n    nokogiri (1.16.0-x86_64-linux)\n"
        "      racc (~> 1.4)\n    rake (13.0.6)\n\nPLATFORMS\n  x86_64-linux\n\nDEPENDENCIES\n  nokogiri\n"
        "  rake\n\nBUNDLED WITH\n   2.3.15\n" },
    { ".bundle/config", "---\nBUNDLE_PATH: \"vendor/bundle\"\n" },
    { "vendor/bundle/ruby/3.1.0/gems/rake-13.0.6/rake.gemspec", "# rake 13.0.6, as published\n" },
    { "vendor/bundle/ruby/3.1.0/gems/rake-13.0.6/lib/rake.rb", "module Rake; end\n" },
    { "vendor/bundle/ruby/3.1.0/gems/rake-13.0.6/doc/example/data.csv", "a,b\n" },
    { "vendor/bundle/ruby/3.1.0/gems/nokogiri-1.16.0-x86_64-linux/lib/nokogiri.rb",
        "module Nokogiri; end\n" },
    { "vendor/bundle/ruby/3.1.0/extensions/x86_64-linux/3.1.0/nokogiri-1.16.0-x86_64-linux/"
      "gem.build_complete",
        "" },
    { "vendor/bundle/ruby/3.1.0/bin/rake", "#!/usr/bin/env ruby\n" },
    { "vendor/bundle/ruby/3.1.0/cache/rake-13.0.6.gem", "x" },
    { "vendor/bundle/ruby/3.1.0/specifications/rake-13.0.6.gemspec", "# rake 13.0.6, as installed\n" },
    { "vendor/bundle/ruby/3.1.0/specifications/nokogiri-1.16.0-x86_64-linux.gemspec", "# nokogiri\n" } };

struct StoreCase {
    const char* name;
    Files files; // as the install left them, an hour ago, its records written last
    const char* item;
    const char* noted; // what the note names; empty for a folder that stays pre-ticked
    QList<std::pair<const char*, const char*>> links = {}; // a link's path, and where it leads
    Files later = {}; // what the owner added or changed since
    QList<const char*> packed = {}; // files npm 6 left with the time `npm pack` gives every file
};

class PackageStoreTest : public ::testing::TestWithParam<StoreCase> { };

TEST_P(PackageStoreTest, IsPreTickedOnlyWhereItsRecordsAndLayoutAccountForEverything)
{
    QTemporaryDir dir;
    writeFiles(dir.path(), GetParam().files);
    if (HasFatalFailure()) return;
    const QDateTime installed = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const auto& [path, bytes] : GetParam().files)
        if (!QByteArray(path).endsWith('/')) setModified(dir.filePath(path), installed);
    for (const char* path : GetParam().packed)
        setModified(dir.filePath(path), utc("1985-10-26T08:15:00Z"));
    writeFiles(dir.path(), GetParam().later);
    if (HasFailure()) return;
    for (const auto& [link, target] : GetParam().links) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(link)).path()));
        ASSERT_TRUE(QFile::link(dir.filePath(target), dir.filePath(link)));
    }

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
        StoreCase { "a key in a package npm recorded",
            with(npmInstall, { { "node_modules/left-pad/deploy_key", privateKey } }), "node_modules",
            "left-pad/deploy_key, a private key" },
        StoreCase { "a package installed after npm wrote its hidden record",
            with(npmInstall,
                { { "package-lock.json",
                      "{ \"lockfileVersion\": 3, \"packages\": { \"\": {},"
                      " \"node_modules/left-pad\": {}, \"node_modules/axios\": {} } }\n" },
                    { "node_modules/axios/package.json", "{ \"name\": \"axios\" }\n" },
                    { "node_modules/axios/index.js", "x\n" } }),
            "node_modules", "" },
        StoreCase { "packages npm 6 installed", npm6Install, "node_modules", "", {}, {}, npm6Packed },
        StoreCase { "a file changed in a package npm 6 installed", npm6Install, "node_modules",
            "left-pad/index.js", {}, {}, { "node_modules/left-pad/node_modules/pad-core/index.js" } },
        StoreCase { "the owner's code beside npm 6's lockfile",
            with(npm6Install, { { "node_modules/app/lib/pricing.js", "x\n" } }), "node_modules",
            "app/lib/pricing.js" },
        StoreCase { "packages yarn classic installed", yarnInstall, "node_modules", "" },
        StoreCase { "the owner's code beside yarn's lockfile",
            with(yarnInstall, { { "node_modules/billing/index.js", "x\n" } }), "node_modules",
            "billing/index.js, which Yarn does not write there" },
        StoreCase { "packages bun installed", bunInstall, "node_modules", "" },
        StoreCase { "the owner's code beside bun's lockfile",
            with(bunInstall, { { "node_modules/react-dom/index.js", "x\n" } }), "node_modules",
            "react-dom/index.js" },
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
        StoreCase { "the owner's folder where no package manager kept a record",
            { { "package.json", "{}\n" }, { "node_modules/app/lib/pricing.js", "x\n" } }, "node_modules",
            "app/lib/pricing.js, which npm does not write there" },
        StoreCase {
            "packages bun 1.1 installed beside its binary lockfile", bunBinaryInstall, "node_modules", "" },
        StoreCase { "the owner's folder beside bun's binary lockfile",
            with(bunBinaryInstall, { { "node_modules/app/lib/pricing.js", "x\n" } }), "node_modules",
            "app/lib/pricing.js, which bun does not write there" },
        StoreCase { "a file changed in a package bun installed", bunBinaryInstall, "node_modules",
            "is-odd/index.js", {}, { { "node_modules/is-odd/index.js", "x // mine\n" } } },
        StoreCase { "results the owner put in a package npm recorded", npmInstall, "node_modules",
            "left-pad/results.csv", {}, { { "node_modules/left-pad/results.csv", "run,loss\n" } } },
        StoreCase { "a calibration the owner put in a package npm recorded", npmInstall, "node_modules",
            "left-pad/calib.json", {}, { { "node_modules/left-pad/calib.json", "{ \"gain\": 1.02 }\n" } } },
        StoreCase { "a calibration the owner put in pnpm's store",
            { { "package.json", "{}\n" }, { "pnpm-lock.yaml", "lockfileVersion: '9.0'\n" },
                { "node_modules/.modules.yaml", "layoutVersion: 5\nvirtualStoreDir: .pnpm\n" },
                { "node_modules/.pnpm/left-pad@1.3.0/node_modules/left-pad/index.js", "x\n" } },
            "node_modules", "left-pad/calib.json, which pnpm does not write there", {},
            { { "node_modules/.pnpm/left-pad@1.3.0/node_modules/left-pad/calib.json", "{}\n" } } },
        StoreCase { "a cache a package keeps under its name",
            with(npmInstall, { { "node_modules/.cache/babel-loader/4f1c2a.json", "{}\n" } }), "node_modules",
            "" },
        StoreCase { "settings in a cache no package keeps", npmInstall, "node_modules",
            ".cache/mine/prefs.json, which npm does not write there", {},
            { { "node_modules/.cache/mine/prefs.json", "{ \"theme\": \"dark\" }\n" } } },
        StoreCase { "a password store in a cache in node_modules",
            with(npmInstall,
                { { "node_modules/.cache/babel-loader/4f1c2a.json", "{}\n" },
                    { "node_modules/.cache/babel-loader/vault.kdbx", "x" } }),
            "node_modules", ".cache/babel-loader/vault.kdbx" },
        StoreCase { "an environment pip recorded", environment, ".venv", "" },
        StoreCase { "the owner's folder in site-packages",
            with(environment,
                { { ".venv/lib/python3.11/site-packages/mywork/results.csv", "run,loss\n" },
                    { ".venv/lib/python3.11/site-packages/mywork/id_ed25519", privateKey } }),
            ".venv", "site-packages/mywork/id_ed25519, a private key" },
        StoreCase { "a database a package's RECORD does not list",
            with(environment, { { ".venv/lib/python3.11/site-packages/tidy/labels.sqlite", database } }),
            ".venv", "site-packages/tidy/labels.sqlite, a database" },
        StoreCase { "a module changed since pip wrote it",
            with(environment, { { ".venv/lib/python3.11/site-packages/tidy.py", "import tidy  # mine\n" } }),
            ".venv", "site-packages/tidy.py, changed since pip wrote it" },
        StoreCase { "modules Python compiled beside those pip wrote",
            with(environment,
                { { ".venv/lib/python3.11/site-packages/tidy/__pycache__/__init__.cpython-311.pyc", "pyc" },
                    { ".venv/lib/python3.11/site-packages/__pycache__/tidy.cpython-311.pyc", "pyc" } }),
            ".venv", "" },
        StoreCase { "an older editable install's lists of paths",
            with(environment,
                { { ".venv/lib/python3.11/site-packages/easy-install.pth", "/src/tidy\n" },
                    { ".venv/lib/python3.11/site-packages/tidy.egg-link", "/src/tidy\n.\n" } }),
            ".venv", "" },
        StoreCase { "a package no RECORD names",
            with(environment, { { ".venv/lib/python3.11/site-packages/mine/__init__.py", "x = 1\n" } }),
            ".venv", "site-packages/mine/__init__.py" },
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
        StoreCase { "signing settings in Gradle's cache",
            { { "build.gradle", "\n" }, { ".gradle/8.5/fileHashes/fileHashes.bin", "x" },
                { ".gradle/8.5/gc.properties", "" }, { ".gradle/buildOutputCleanup/cache.properties", "x" },
                { ".gradle/my-signing/keystore.properties", "storePassword=hunter2\nkeyAlias=upload\n" } },
            ".gradle", "my-signing/keystore.properties" },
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
        StoreCase { "a provider Terraform linked into its plugin cache",
            with(terraformProviders,
                { { "plugin-cache/registry.terraform.io/hashicorp/random/3.6.0/linux_amd64/"
                    "terraform-provider-random_v3.6.0_x5",
                    "x" } }),
            ".terraform", "",
            { { ".terraform/providers/registry.terraform.io/hashicorp/random/3.6.0/linux_amd64",
                "plugin-cache/registry.terraform.io/hashicorp/random/3.6.0/linux_amd64" } } },
        StoreCase { "a workspace the owner chose",
            with(terraformProviders, { { ".terraform/environment", "staging" } }), ".terraform",
            "environment, which selects the workspace staging" },
        StoreCase { "the default workspace",
            with(terraformProviders, { { ".terraform/environment", "default" } }), ".terraform", "" },
        StoreCase { "credentials in the backend's settings",
            with(terraformProviders,
                { { ".terraform/terraform.tfstate",
                    "{\"version\": 3, \"backend\": {\"type\": \"s3\", \"config\": {\"bucket\": \"state\","
                    " \"access_key\": \"AKIAIOSFODNN7EXAMPLE\", \"secret_key\": \"wJalrXUtnFEMI\"}}}\n" } }),
            ".terraform", "terraform.tfstate, a password or secret" },
        StoreCase { "the backend's settings without credentials",
            with(terraformProviders,
                { { ".terraform/terraform.tfstate",
                    "{\"version\": 3, \"backend\": {\"type\": \"s3\", \"config\": {\"bucket\": \"state\","
                    " \"access_key\": null}}}\n" } }),
            ".terraform", "" },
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
        StoreCase { "Composer's packages", composerInstall, "vendor", "" },
        StoreCase { "a package's code named like a secret",
            { { "composer.json", "{}\n" },
                { "vendor/composer/installed.json",
                    "{ \"packages\": [ { \"name\": \"symfony/password-hasher\","
                    " \"install-path\": \"../symfony/password-hasher\" } ] }\n" },
                { "vendor/symfony/password-hasher/PasswordHasher.php", "<?php\n" } },
            "vendor", "" },
        StoreCase { "a package Composer installed patched since", composerInstall, "vendor",
            "monolog/monolog/src/Logger.php", {},
            { { "vendor/monolog/monolog/src/Logger.php", "<?php // patched\n" } } },
        StoreCase { "a file of the owner's in a package Composer installed", composerInstall, "vendor",
            "monolog/monolog/src/Mine.php", {}, { { "vendor/monolog/monolog/src/Mine.php", "<?php\n" } } },
        StoreCase { "a package Composer did not install",
            with(composerInstall, { { "vendor/acme/internal-tools/src/Deploy.php", "<?php\n" } }), "vendor",
            "acme/internal-tools/src/Deploy.php" },
        StoreCase { "packages Composer 1 installed",
            { { "composer.json", "{}\n" }, { "vendor/autoload.php", "x" },
                { "vendor/composer/installed.json", "[{\"name\": \"monolog/monolog\"}]\n" },
                { "vendor/monolog/monolog/src/Logger.php", "x" } },
            "vendor", "" },
        StoreCase { "modules Go vendored", goVendor, "vendor", "" },
        StoreCase { "a folder Go's list of modules does not name",
            with(goVendor, { { "vendor/example.com/mine/tool.go", "package mine\n" } }), "vendor",
            "example.com/mine/tool.go" },
        StoreCase { "gems Bundler installed", bundlerInstall, "vendor", "" },
        StoreCase { "a gem neither the lockfile nor a gemspec names",
            with(bundlerInstall,
                { { "vendor/bundle/ruby/3.1.0/gems/acme-internal-0.1.0/lib/acme/internal.rb",
                    "module Acme; end\n" } }),
            "vendor", "gems/acme-internal-0.1.0/lib/acme/internal.rb, which Bundler does not write there" },
        StoreCase { "a gem installed by hand that the lockfile does not name",
            with(bundlerInstall,
                { { "vendor/bundle/ruby/3.1.0/gems/acme-internal-0.1.0/lib/acme/internal.rb",
                      "module Acme; end\n" },
                    { "vendor/bundle/ruby/3.1.0/specifications/acme-internal-0.1.0.gemspec", "# acme\n" } }),
            "vendor", "gems/acme-internal-0.1.0/lib/acme/internal.rb" },
        StoreCase { "a gem edited in place", bundlerInstall, "vendor", "gems/rake-13.0.6/lib/rake.rb", {},
            { { "vendor/bundle/ruby/3.1.0/gems/rake-13.0.6/lib/rake.rb",
                "module Rake; def self.x; end; end\n" } } },
        StoreCase { "a new file in a gem", bundlerInstall, "vendor", "gems/rake-13.0.6/lib/rake/hotfix.rb",
            {}, { { "vendor/bundle/ruby/3.1.0/gems/rake-13.0.6/lib/rake/hotfix.rb", "x\n" } } },
        StoreCase { "results the owner put in a gem", bundlerInstall, "vendor",
            "gems/rake-13.0.6/results.csv", {},
            { { "vendor/bundle/ruby/3.1.0/gems/rake-13.0.6/results.csv", "run,loss\n" } } },
        StoreCase { "an extension rebuilt by hand", bundlerInstall, "vendor",
            "nokogiri-1.16.0-x86_64-linux/nokogiri.so", {},
            { { "vendor/bundle/ruby/3.1.0/extensions/x86_64-linux/3.1.0/nokogiri-1.16.0-x86_64-linux/"
                "nokogiri.so",
                "x" } } },
        StoreCase { "a database in Composer's folder",
            { { "composer.json", "{}\n" }, { "vendor/composer/autoload_real.php", "x" },
                { "vendor/composer/orders.sqlite", database } },
            "vendor", "composer/orders.sqlite, a database" },
        StoreCase {
            "Cargo's programs where it links them and Criterion's own folders", cargoBuild, "target", "" },
        StoreCase { "a program the owner kept in a profile's folder",
            with(cargoBuild, { { "target/release/keep/app-v0.1-good", program() } }), "target",
            "release/keep/app-v0.1-good" },
        StoreCase { "a baseline saved under the owner's name",
            with(cargoBuild, { { "target/criterion/parse/before-simd/estimates.json", "{}\n" } }), "target",
            "criterion/parse/before-simd/estimates.json" },
        StoreCase { "Gradle's debug package", gradleBuild, "build", "" },
        StoreCase { "a package moved into a folder of the owner's among Gradle's outputs",
            with(gradleBuild, { { "build/outputs/keep/app-release.aab", "PK\x03\x04" } }), "build",
            "outputs/keep/app-release.aab, a release build" },
        StoreCase { "a package at the top of Gradle's outputs",
            with(gradleBuild, { { "build/outputs/wallet-1.4.0.aab", "PK\x03\x04" } }), "build",
            "outputs/wallet-1.4.0.aab, a release build" },
        StoreCase { "a staging variant's signed package",
            with(gradleBuild, { { "build/outputs/apk/staging/app-staging.apk", "PK\x03\x04" } }), "build",
            "outputs/apk/staging/app-staging.apk, a release build" }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(BunBinaryLockfileTest, NamesTheFoldersItsHoistedTreesPlaceAndNothingOfAnotherLayout)
{
    const QByteArray lockfile = bunBinaryLockfile();
    ASSERT_FALSE(lockfile.isEmpty());

    EXPECT_EQ(PackageRecords::bunBinaryPackages(lockfile),
        QSet<QString>(
            { "is-number", "is-odd", "is-odd/node_modules/is-number", "@isaacs/string-locale-compare" }));
    // Cut short, or of another format version, it names nothing.
    EXPECT_TRUE(PackageRecords::bunBinaryPackages(lockfile.left(lockfile.size() / 2)).isEmpty());
    QByteArray otherVersion = lockfile;
    otherVersion[42] = 3;
    EXPECT_TRUE(PackageRecords::bunBinaryPackages(otherVersion).isEmpty());
}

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

TEST(RealPackageInstallTest, NpmWithoutALockfileKeepsItsHiddenRecordAndTheOwnersResultsInAPackageAreHeld)
{
    if (QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty()) GTEST_SKIP() << "npm is not here";
    QTemporaryDir dir;
    writeFiles(dir.path(),
        { { "gauge/package.json", "{ \"name\": \"gauge\", \"version\": \"1.0.0\" }\n" },
            { "gauge/index.js", "module.exports = 1;\n" }, { "gauge/data/ranges.json", "{}\n" },
            { "rig/package.json", "{ \"name\": \"rig\", \"version\": \"1.0.0\" }\n" },
            { "rig/.npmrc", "package-lock=false\n" } });
    if (HasFatalFailure()) return;
    const QString rig = dir.path() + "/rig";
    const QStringList offline { "--offline", "--no-audit", "--no-fund", "--cache",
        dir.path() + "/npm-cache" };
    run(dir.path() + "/gauge", QStringList { "npm", "pack", "--pack-destination", dir.path() } + offline);
    run(rig, QStringList { "npm", "install", dir.path() + "/gauge-1.0.0.tgz" } + offline);
    if (HasFatalFailure()) return;
    // npm keeps its hidden record whether or not the project keeps a lockfile.
    ASSERT_FALSE(QFile::exists(rig + "/package-lock.json"));
    ASSERT_TRUE(QFile::exists(rig + "/node_modules/.package-lock.json"));

    EXPECT_EQ(ItemLook::whyHeldBack(rig + "/node_modules"), std::nullopt);

    writeFiles(rig, { { "node_modules/gauge/data/calib.json", "{ \"gain\": 1.02 }\n" } });
    const std::optional<QString> note = ItemLook::whyHeldBack(rig + "/node_modules");
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->contains("gauge/data/calib.json")) << qPrintable(*note);
}

TEST(RealPackageInstallTest, GemsBundlerInstalledStayPreTickedAndTheOwnersGemAndEditsDoNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("bundle")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gem")).isEmpty())
        GTEST_SKIP() << "Bundler is not here";
    QTemporaryDir dir;
    writeFiles(dir.path(),
        { { "tally/tally.gemspec",
              "Gem::Specification.new do |s|\n  s.name = 'tally'\n  s.version = '0.1.0'\n"
              "  s.summary = 'Counts.'\n  s.authors = ['A']\n  s.files = ['lib/tally.rb', 'data/rates.csv']\n"
              "end\n" },
            { "tally/lib/tally.rb", "module Tally; end\n" }, { "tally/data/rates.csv", "from,to\n" },
            { "shop/Gemfile", "source 'https://rubygems.org'\ngem 'tally'\n" } });
    if (HasFatalFailure()) return;
    const QStringList hermetic { "env", "HOME=" + dir.path() };
    const QString shop = dir.path() + "/shop";
    run(dir.path() + "/tally", hermetic + QStringList { "gem", "build", "tally.gemspec" });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/gems"));
    ASSERT_TRUE(QFile::rename(dir.path() + "/tally/tally-0.1.0.gem", dir.path() + "/gems/tally-0.1.0.gem"));
    // Installed from a folder of gems as from a server: offline, and nothing in the project's vendor/cache.
    for (const QStringList& command : { QStringList { "config", "set", "--local", "path", "vendor/bundle" },
             QStringList { "config", "set", "--local", "cache_path", "../gems" },
             QStringList { "install", "--local" } })
        run(shop, hermetic + QStringList { "bundle" } + command);
    if (HasFatalFailure()) return;
    const QStringList rubies
        = QDir(shop + "/vendor/bundle/ruby").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(rubies.size(), 1);
    const QString gems = shop + "/vendor/bundle/ruby/" + rubies.first();
    ASSERT_TRUE(QFile::exists(gems + "/gems/tally-0.1.0/data/rates.csv"));

    EXPECT_EQ(ItemLook::whyHeldBack(shop + "/vendor"), std::nullopt);

    const auto heldFor = [&](const QString& path) {
        const std::optional<QString> note = ItemLook::whyHeldBack(shop + "/vendor");
        EXPECT_TRUE(note && note->contains(path)) << qPrintable(note.value_or("pre-ticked"));
    };
    // The owner's own gem, their only copy, which neither the lockfile nor a specification names.
    writeFiles(gems, { { "gems/acme-internal-0.1.0/lib/acme/internal.rb", "module Acme; end\n" } });
    heldFor("gems/acme-internal-0.1.0/lib/acme/internal.rb");
    ASSERT_TRUE(QDir(gems + "/gems/acme-internal-0.1.0").removeRecursively());
    // A new file in a gem, and a gem edited in place, as `bundle open` leaves it.
    writeFiles(gems, { { "gems/tally-0.1.0/data/rates-2025.csv", "from,to\n" } });
    heldFor("gems/tally-0.1.0/data/rates-2025.csv");
    ASSERT_TRUE(QFile::remove(gems + "/gems/tally-0.1.0/data/rates-2025.csv"));
    EXPECT_EQ(ItemLook::whyHeldBack(shop + "/vendor"), std::nullopt);
    QFile edited(gems + "/gems/tally-0.1.0/lib/tally.rb");
    ASSERT_TRUE(edited.open(QIODevice::Append));
    edited.write("# fixed for our rates\n");
    edited.close();
    heldFor("gems/tally-0.1.0/lib/tally.rb");
}

TEST(RealPackageInstallTest, PackagesComposerInstalledStayPreTickedAndAPatchedOneDoesNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("composer")).isEmpty())
        GTEST_SKIP() << "Composer is not here";
    QTemporaryDir dir;
    writeFiles(dir.path(),
        { { "logger/composer.json",
              "{ \"name\": \"acme/logger\", \"version\": \"1.0.0\","
              " \"autoload\": { \"psr-4\": { \"Acme\\\\Logger\\\\\": \"src/\" } } }\n" },
            { "logger/src/Logger.php", "<?php\nnamespace Acme\\Logger;\nclass Logger {}\n" },
            { "shop/composer.json",
                "{ \"require\": { \"acme/logger\": \"1.0.0\" }, \"repositories\": ["
                " { \"type\": \"path\", \"url\": \"../logger\", \"options\": { \"symlink\": false } },"
                " { \"packagist.org\": false } ] }\n" } });
    if (HasFatalFailure()) return;
    const QString shop = dir.path() + "/shop";
    run(shop,
        { "env", "HOME=" + dir.path(), "COMPOSER_HOME=" + dir.path() + "/composer-home",
            "COMPOSER_ALLOW_SUPERUSER=1", "composer", "install", "--no-interaction", "--no-progress" });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QFile::exists(shop + "/vendor/composer/installed.json"));

    EXPECT_EQ(ItemLook::whyHeldBack(shop + "/vendor"), std::nullopt);

    writeFiles(shop, { { "vendor/acme/logger/src/Logger.php", "<?php\nclass Logger { /* patched */ }\n" } });
    const std::optional<QString> note = ItemLook::whyHeldBack(shop + "/vendor");
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->contains("acme/logger/src/Logger.php")) << qPrintable(*note);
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

    // Python compiles what it imports; an older editable install (setuptools' develop, as pip runs it for
    // a setup.py project) leaves its lists of paths.
    const QString editable = dir.path() + "/ledger";
    writeFiles(editable,
        { { "setup.py",
              "from setuptools import setup\nsetup(name='ledger', version='0.1', packages=['ledger'])\n" },
            { "ledger/__init__.py", "TOTAL = 0\n" } });
    run(project, { project + "/.venv/bin/python", "-c", "import tidy, json, email.parser" });
    run(editable, { project + "/.venv/bin/python", "setup.py", "-q", "develop" });
    if (HasFatalFailure()) return;
    const QString site = project + "/.venv/lib/python3.11/site-packages";
    if (!QFile::exists(site + "/easy-install.pth"))
        GTEST_SKIP() << "this Python's setuptools made no path list";
    ASSERT_TRUE(QFile::exists(site + "/tidy/__pycache__"));

    EXPECT_EQ(ItemLook::whyHeldBack(project + "/.venv"), std::nullopt);

    writeFiles(project, { { ".venv/lib/python3.11/site-packages/tidy/labels.sqlite", database } });
    EXPECT_EQ(ItemLook::whyHeldBack(project + "/.venv"),
        "holds lib/python3.11/site-packages/tidy/labels.sqlite, a database");
    ASSERT_TRUE(QFile::remove(site + "/tidy/labels.sqlite"));

    writeFiles(project, { { ".venv/bin/deploy_key", privateKey } });
    EXPECT_EQ(ItemLook::whyHeldBack(project + "/.venv"), "holds bin/deploy_key, a private key");
}

TEST(RealPackageInstallTest, APackageInstalledAfterNpmsHiddenRecordIsTheToolsByTheProjectsLockfile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty()) GTEST_SKIP() << "npm is not here";
    QTemporaryDir dir;
    writeFiles(dir.path(),
        { { "left-pad/package.json", "{ \"name\": \"left-pad\", \"version\": \"1.0.0\" }\n" },
            { "left-pad/index.js", "module.exports = 1;\n" },
            { "axios/package.json", "{ \"name\": \"axios\", \"version\": \"1.0.0\" }\n" },
            { "axios/index.js", "module.exports = 2;\n" },
            { "web/package.json", "{ \"name\": \"web\", \"version\": \"1.0.0\" }\n" } });
    if (HasFatalFailure()) return;
    const QString web = dir.path() + "/web";
    const QStringList offline { "--offline", "--no-audit", "--no-fund", "--cache",
        dir.path() + "/npm-cache" };
    for (const char* package : { "left-pad", "axios" })
        run(dir.path() + '/' + package,
            QStringList { "npm", "pack", "--pack-destination", dir.path() } + offline);
    run(web, QStringList { "npm", "install", dir.path() + "/left-pad-1.0.0.tgz" } + offline);
    if (HasFatalFailure()) return;
    QFile hidden(web + "/node_modules/.package-lock.json");
    ASSERT_TRUE(hidden.open(QIODevice::ReadOnly));
    const QByteArray before = hidden.readAll();
    hidden.close();
    run(web, QStringList { "npm", "install", dir.path() + "/axios-1.0.0.tgz" } + offline);
    if (HasFatalFailure()) return;
    // The hidden record as it was before axios came.
    writeFiles(web, { { "node_modules/.package-lock.json", before } });

    EXPECT_EQ(ItemLook::whyHeldBack(web + "/node_modules"), std::nullopt);

    writeFiles(web, { { "node_modules/axios/deploy_key", privateKey } });
    EXPECT_EQ(ItemLook::whyHeldBack(web + "/node_modules"), "holds axios/deploy_key, a private key");
}

TEST(RealToolPlacesTest, CargosProgramsStayPreTickedAndOneKeptInAFolderOfTheOwnersDoesNot)
{
    const QString cargo = QStandardPaths::findExecutable(QStringLiteral("cargo"));
    if (cargo.isEmpty()) GTEST_SKIP() << "cargo is not here";
    QTemporaryDir dir;
    const QString project = dir.path() + "/tally";
    writeFiles(project,
        { { "Cargo.toml", "[package]\nname = \"tally\"\nversion = \"0.1.0\"\nedition = \"2021\"\n" },
            { "src/main.rs", "fn main() { println!(\"3\"); }\n" }, { "examples/demo.rs", "fn main() {}\n" },
            { "build.rs", "fn main() {}\n" } });
    if (HasFatalFailure()) return;
    QProcess build;
    build.setWorkingDirectory(project);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("RUSTUP_HOME")))
        environment.insert(QStringLiteral("RUSTUP_HOME"), QFileInfo(cargo).absolutePath() + "/../../.rustup");
    build.setProcessEnvironment(environment);
    build.start(cargo, { "build", "--offline", "--release", "--all-targets" });
    ASSERT_TRUE(build.waitForFinished(300'000));
    ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();

    EXPECT_EQ(ItemLook::whyHeldBack(project + "/target"), std::nullopt);

    ASSERT_TRUE(QDir().mkpath(project + "/target/release/keep"));
    ASSERT_TRUE(
        QFile::copy(project + "/target/release/tally", project + "/target/release/keep/tally-v0.1-good"));
    const std::optional<QString> note = ItemLook::whyHeldBack(project + "/target");
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->contains("release/keep/tally-v0.1-good")) << qPrintable(*note);
}

TEST(RealToolPlacesTest, TerraformsChoiceOfAWorkspaceIsTheOwners)
{
    const QString terraform = QStandardPaths::findExecutable(QStringLiteral("terraform"));
    if (terraform.isEmpty()) GTEST_SKIP() << "terraform is not here";
    QTemporaryDir dir;
    writeFiles(dir.path(), { { "main.tf", "output \"region\" { value = \"eu-west-1\" }\n" } });
    if (HasFatalFailure()) return;
    for (const QStringList& command :
        { QStringList { "init", "-input=false" }, QStringList { "workspace", "new", "staging" } }) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TF_IN_AUTOMATION"), QStringLiteral("1"));
        environment.insert(QStringLiteral("CHECKPOINT_DISABLE"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(terraform, command);
        ASSERT_TRUE(process.waitForFinished(120'000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    EXPECT_EQ(ItemLook::whyHeldBack(dir.path() + "/.terraform"),
        "holds environment, which selects the workspace staging");
}

} // namespace package_records_look
