// Homes of developers of other kinds than the scan's own tests build: a data scientist's notebooks and
// outputs, a Python package's wheels, a game developer's renders and release builds, an infrastructure
// repository's keys and state, a JavaScript monorepo, a Rust workspace, an ordinary home kept in git whose
// projects lie under it, and a dotfiles repository the home links into. Each is scanned as the app scans
// it (`ScanOptions::of` with the home's map); what the default selection holds must be what a rebuild or a
// download gives back, every row held back says why, and what the default selection moves to the Trash
// comes back from it by Path= byte for byte.

#include "core/scan/DeveloperHomeBuilding.h"
#include "core/scan/ScanEngineTestSupport.h"

#include "scan/HomeMap.h"
#include "trash/TrashService.h"

#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/TrashInfoReader.h"
#include "support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// How strict a row is: ticked needs the item offered with confidence safe; unticked also passes
// when the item is not offered at all; linkedAndUnticked needs it offered, not safe, and with a
// non-empty linkedFrom.
enum class Expected { ticked, unticked, linkedAndUnticked };

// The path goes through canonical() before it is looked up, so a row must name a place that the
// builder really makes.
struct ItemExpectation {
    const char* path; // relative to the home
    Expected expected;
};

// One home and what a scan of it must say. The builder may stop on a failed ASSERT, which returns
// from the builder alone, so the tests ask HasFatalFailure() straight after calling it.
struct HomeCase {
    const char* name;
    std::function<void(const TempHome&)> build;
    const char* root; // the scanned folder, relative to the home; empty for the home itself
    QList<ItemExpectation> items;
};

// Text of a trained model stored under a plain .txt name: the extension says nothing, the content
// does.
const QByteArray lightGbmModel = "tree\nversion=v4\nnum_class=1\n";

// Nearly everything ignored here is work that cannot be made again by a command: models, data,
// runs, notebook checkpoints. Of the rows listed for this home, __pycache__ alone must be ticked.
// The .venv has no row, so it is covered just by the general checks on notes and on the way back
// from the Trash.
void dataScientists(const TempHome& home)
{
    repositoryAt(home, "Code/churn",
        { { "churn.ipynb", "{}\n" }, { "requirements.txt", "pandas\n" },
            { ".gitignore",
                "output/\n.ipynb_checkpoints/\n__pycache__/\nmlruns/\ndata/\n.venv/\nmodels/\nwandb/\n" } },
        { { "output/rf_churn.pkl", {} }, { "output/lgbm_churn.txt", lightGbmModel },
            { ".ipynb_checkpoints/churn-checkpoint.ipynb", {} }, { "__pycache__/util.cpython-311.pyc", {} },
            { "mlruns/0/meta.yaml", {} }, { "data/train.csv", {} }, { ".venv/pyvenv.cfg", "home = /usr\n" },
            { ".venv/lib/python3.11/site-packages/pandas/__init__.py", {} }, { "models/best.bin", {} },
            { "wandb/run-1/files/config.yaml", {} } },
        false);
}

// The counterpart of a dist folder with results in it: here dist holds nothing but a wheel and
// must be ticked, as must build and the tool folders. The egg-info inside src must not be.
void pythonPackage(const TempHome& home)
{
    repositoryAt(home, "Code/wheelie",
        { { "pyproject.toml", "[project]\nname = \"wheelie\"\n" }, { "src/wheelie/__init__.py", {} },
            { ".gitignore", "dist/\nbuild/\n*.egg-info/\n.tox/\n.pytest_cache/\n" } },
        { { "dist/wheelie-1.0-py3-none-any.whl", {} }, { "build/lib/wheelie/__init__.py", {} },
            { "src/wheelie.egg-info/PKG-INFO", {} }, { ".tox/py311/pyvenv.cfg", {} },
            { ".pytest_cache/v/cache/lastfailed", {} } },
        true);
}

void gameDevelopers(const TempHome& home)
{
    // Two markers, Godot's and CMake's, stand in one project, and build holds a binary beside an
    // artist's .exr. The folder's ordinary name must not be enough to tick it while such a file
    // lies in it.
    repositoryAt(home, "Code/islands",
        { { "project.godot", "config_version=5\n" }, { "CMakeLists.txt", "project(islands)\n" },
            { ".gitignore", ".godot/\nexport/\nbuild/\n" } },
        { { "build/islands.x86_64", {} }, { "build/assets/island_keyart_4k_FINAL.exr", {} },
            { "export/islands.pck", {} }, { ".godot/imported/sea.ctex", {} } },
        true);
    // The package.json makes output and out look like a web build's folders, but what they hold is
    // a rendered picture and a film, so both must stay unticked.
    repositoryAt(home, "Code/hero",
        { { "hero.blend", {} }, { "package.json", "{}\n" }, { ".gitignore", "output/\nout/\n" } },
        { { "output/hero_turntable_final_0001.png", {} }, { "out/hero_turntable.mp4", {} } }, true);
    // Of this game project's three ignored folders obj alone is expected ticked; Library and
    // Builds are held.
    repositoryAt(home, "Code/kart",
        { { "Assets/Scripts/Kart.cs", {} }, { "ProjectSettings/ProjectVersion.txt", {} },
            { "Assembly-CSharp.csproj", "<Project/>\n" }, { ".gitignore", "Library/\nobj/\nBuilds/\n" } },
        { { "Library/ArtifactDB", {} }, { "obj/Debug/Assembly-CSharp.dll", {} }, { "Builds/kart.exe", {} } },
        true);
}

void infrastructure(const TempHome& home)
{
    // All of the second list is covered by the .gitignore, yet being ignored proves little: state,
    // a private key and a password file are ignored as well. Only .terraform, which holds a
    // downloaded provider, must be ticked. The vendor folder here is a Ruby bundle and stays
    // unticked, unlike the Go one below.
    repositoryAt(home, "Code/cluster",
        { { "main.tf", "terraform {}\n" }, { "Gemfile", "source 'https://rubygems.org'\n" },
            { ".gitignore",
                ".terraform/\n*.tfstate\n*.tfstate.backup\nout/\n.vagrant/\nterraform.tfstate.d/\ntmp/\n"
                "vendor/\n" } },
        { { ".terraform/providers/registry.terraform.io/hashicorp/aws/5.0.0/linux_amd64/"
            "terraform-provider-aws_v5.0.0_x5",
              {} },
            { "terraform.tfstate", "{}\n" }, { "out/ca-key.pem", {} },
            { ".vagrant/machines/default/virtualbox/private_key", {} },
            { "terraform.tfstate.d/prod/terraform.tfstate", "{}\n" }, { "tmp/vault_pass.txt", {} },
            { "vendor/bundle/ruby/3.2.0/gems/rake-13.0.6/lib/rake.rb", {} } },
        true);
    // The modules.txt names github.com/acme/retry, the very package that lies in vendor, and that
    // folder must be ticked. The bin folder must not be, although it holds a file named after the
    // project.
    repositoryAt(home, "Code/deployer",
        { { "go.mod", "module deployer\n" }, { "main.go", "package main\n" },
            { ".gitignore", "vendor/\nbin/\n" } },
        { { "vendor/github.com/acme/retry/retry.go", {} },
            { "vendor/modules.txt", "# github.com/acme/retry v1.2.0\n## explicit\ngithub.com/acme/retry\n" },
            { "bin/deployer", {} } },
        true);
}

void javaScriptMonorepo(const TempHome& home)
{
    // Pairs of like-named folders with opposite answers: packages/ui has a build script and its
    // dist is ticked, while packages/legacy has none and its dist is not; apps/web/out holds a
    // page beside a Next.js configuration and is ticked, while apps/docs/out holds a PDF and is
    // not. The package folder's own node_modules comes with a hidden lockfile that names react,
    // the package in it.
    repositoryAt(home, "Code/mono",
        { { "package.json",
              "{ \"workspaces\": [\"packages/*\", \"apps/*\"], \"devDependencies\": { \"vitest\": \"1\" } "
              "}\n" },
            { "packages/ui/package.json", "{ \"scripts\": { \"build\": \"tsup\" } }\n" },
            { "packages/legacy/package.json", "{}\n" }, { "apps/web/package.json", "{}\n" },
            { "apps/web/next.config.js", "module.exports = {}\n" }, { "apps/docs/package.json", "{}\n" },
            { ".gitignore", "node_modules/\ndist/\n.turbo/\nout/\ncoverage/\n.next/\n" } },
        { { "node_modules/.pnpm/react@18.2.0/node_modules/react/index.js", {} },
            { "packages/ui/dist/index.js", {} }, { "packages/ui/node_modules/react/index.js", {} },
            { "packages/legacy/dist/index.js", {} }, { "packages/legacy/dist/extra.js", {} },
            { "apps/web/out/index.html", {} }, { "apps/web/.next/cache/webpack/x.pack", {} },
            { "apps/docs/out/handbook.pdf", {} }, { "coverage/lcov.info", {} }, { ".turbo/cookies/1", {} },
            { "packages/ui/node_modules/.package-lock.json", hiddenLockfile({ "react" }) } },
        false);
    // Published packages keep their built files in git although git ignores the folder.
    gitAt(home.filePath("Code/mono"), { "add", "-f", "packages/legacy/dist/index.js" });
    // Until the commit the file is merely staged. Afterwards legacy's dist is mixed: index.js is
    // tracked, extra.js is ignored, and the folder as a whole must stay unticked.
    gitAt(home.filePath("Code/mono"), { "commit", "-q", "-m", "ship legacy's build" });
}

void rustWorkspace(const TempHome& home)
{
    // The pattern "/target" is anchored at the workspace root, where the members' builds land
    // together, so one row covers them. The binary's first bytes are split into two string
    // literals because a hex escape takes in all hex digits that follow: "\x7fE" in one piece
    // would read the E of ELF as part of the number.
    repositoryAt(home, "Code/engine",
        { { "Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\n" },
            { "crates/core/Cargo.toml", "[package]\nname = \"core\"\n" },
            { "crates/cli/Cargo.toml", "[package]\nname = \"cli\"\n" }, { ".gitignore", "/target\n" } },
        { { "target/debug/engine",
              "\x7f"
              "ELF engine\n" },
            { "target/debug/engine.d", {} }, { "target/debug/.cargo-lock", {} },
            { "target/debug/deps/engine-1f2e", {} }, { "target/release/.fingerprint/core-9a/lib-core", {} } },
        true);
}

// The home kept in git itself (everything ignored but the dotfiles it names), with projects under it that
// have no repository of their own, an npm install run right in the home and folders of common names.
void ordinaryHomeInGit(const TempHome& home)
{
    // The "*" ignores everything and the two "!" lines take .gitignore and .bashrc back out. So
    // the tax papers in build, the passport in out and the thesis are all ignored by git without
    // being output of anything, which is why every row of this case is unticked.
    writeFiles(home.path(),
        { { ".gitignore", "*\n!.gitignore\n!.bashrc\n" }, { ".bashrc", "alias ll='ls -l'\n" },
            { "package.json", "{ \"dependencies\": { \"left-pad\": \"1\" } }\n" },
            { "node_modules/left-pad/index.js", {} }, { "build/tax-2025.pdf", {} },
            { "out/passport.png", {} }, { "tmp/notes.txt", {} }, { "bin/backup.sh", {} },
            { "Documents/thesis/build/thesis.pdf", {} }, { "Code/app/package.json", "{}\n" },
            { "Code/app/dist/app.js", {} }, { "Code/app/output/final-cut.mp4", {} } });
    gitAt(home.path(), { "init", "-q" });
    // Adds just .gitignore and .bashrc of the files written above, so Code/app stays an ignored
    // folder of the home's repository and gets none of its own.
    gitAt(home.path(), { "add", "-A" });
    gitAt(home.path(), { "commit", "-q", "-m", "dotfiles" });
}

// A dotfiles repository the home's configuration links into, relatively as a linking tool makes them.
void dotfilesLinkedFromHome(const TempHome& home)
{
    // The node_modules here would be an ordinary download, with a lockfile that names its one
    // package. What sets it apart is the link made into it further down.
    repositoryAt(home, "dotfiles",
        { { "bashrc", "export EDITOR=nvim\n" }, { "nvim/init.lua", "-- init\n" },
            { "package.json", "{ \"devDependencies\": { \"typescript\": \"5\" } }\n" },
            { ".gitignore", "node_modules/\n" } },
        { { "node_modules/typescript/bin/tsc", {} }, { "node_modules/typescript/lib/tsc.js", {} },
            { "node_modules/.package-lock.json", hiddenLockfile({ "typescript" }) } },
        true);
    // A relative target is resolved from the folder the link lies in, not from the working
    // directory: no step up for a link in the home itself, one "../" from .config, two from
    // .local/bin.
    ASSERT_TRUE(QFile::link("dotfiles/bashrc", home.filePath(".bashrc")));
    // QFile::link() does not make missing parent folders, so they have to be there first.
    ASSERT_TRUE(QDir().mkpath(home.filePath(".config")));
    ASSERT_TRUE(QFile::link("../dotfiles/nvim", home.filePath(".config/nvim")));
    ASSERT_TRUE(QDir().mkpath(home.filePath(".local/bin")));
    // This link reaches inside node_modules, so removing that folder would break a command of the
    // home. The case therefore expects the folder, and the repository around it, offered but
    // unticked with linkedFrom filled.
    ASSERT_TRUE(
        QFile::link("../../dotfiles/node_modules/typescript/bin/tsc", home.filePath(".local/bin/tsc")));
}

// Projects kept inside Documents, as many users coming from another system keep them, scanned from there.
void projectsInDocuments(const TempHome& home)
{
    // The real project in this home. Its node_modules and dist must be ticked even though the scan
    // starts at Documents, so the place alone must not hold them back.
    repositoryAt(home, "Documents/Code/site",
        { { "package.json", "{ \"scripts\": { \"build\": \"vite build\" } }\n" },
            { ".gitignore", "node_modules/\ndist/\n" } },
        { { "node_modules/vite/index.js", {} }, { "dist/index.html", {} },
            { "node_modules/.package-lock.json", hiddenLockfile({ "vite" }) } },
        true);
    // The same common names directly in Documents, with no project file beside them. These must
    // stay unticked, or a thesis would go with the builds.
    writeFiles(
        home.path(), { { "Documents/build/thesis.pdf", {} }, { "Documents/node_modules/x/index.js", {} } });
}

// A folder holding a bare repository (".git" names "./.bare") and a worktree per branch beside it.
void bareRepositoryWithWorktrees(const TempHome& home)
{
    // Serves as the source of the clone below and lies outside Code, the folder this case scans.
    repositoryAt(home, "seed",
        { { "package.json", "{ \"scripts\": { \"build\": \"vite build\" } }\n" },
            { ".gitignore", "node_modules/\ndist/\n" } },
        {}, false);
    const QString project = home.filePath("Code/proj");
    ASSERT_TRUE(QDir().mkpath(project));
    // The order matters from here: the clone makes .bare, the .git file then points at it, and
    // only with both in place can git run the worktree commands from the project folder.
    gitAt(project, { "clone", "-q", "--bare", home.filePath("seed"), ".bare" });
    writeFiles(project, { { ".git", "gitdir: ./.bare\n" } });
    gitAt(project, { "worktree", "add", "-q", "main", "main" });
    // Makes the branch and the folder of the same name in one go: the first "feature" belongs to
    // -b, the second is the path.
    gitAt(project, { "worktree", "add", "-q", "-b", "feature", "feature" });
    // The checked-out .gitignore covers node_modules and dist in both worktrees but not wip.txt,
    // which is untracked work. So the build folders are to be ticked while the feature worktree as
    // a whole is not.
    writeFiles(project,
        { { "feature/node_modules/react/index.js", {} },
            { "feature/node_modules/.package-lock.json", hiddenLockfile({ "react" }) },
            { "feature/dist/index.js", {} }, { "feature/wip.txt", {} }, { "main/dist/index.js", {} } });
}

// The projects folder a link to a folder elsewhere (a second disk's), scanned by the link's name.
void projectsFolderLinkedElsewhere(const TempHome& home)
{
    // The target is made before the link, so that Code can be written through as a folder right
    // away.
    ASSERT_TRUE(QDir().mkpath(home.filePath("disk/work")));
    ASSERT_TRUE(QFile::link(home.filePath("disk/work"), home.filePath("Code")));
    // Written by way of the link, the project really lands in disk/work/web. The rows of this case
    // name it there, since found paths are compared in canonical form.
    repositoryAt(home, "Code/web",
        { { "package.json", "{}\n" }, { "tsconfig.json", "{}\n" },
            { ".gitignore", "node_modules/\nout/\n" } },
        { { "node_modules/typescript/lib/tsc.js", {} }, { "out/index.js", {} },
            { "node_modules/.package-lock.json", hiddenLockfile({ "typescript" }) } },
        true);
}

// A study whose derived data sets are kept in a folder named as Xcode's build folder is, and a project of
// Xcode's own that keeps its build folder beside the workspace.
void derivedDataOfTwoKinds(const TempHome& home)
{
    // A folder name shared with Xcode, but beside a Python script and holding a data set and a
    // plot: it must not be ticked for its name.
    repositoryAt(home, "Code/study",
        { { "requirements.txt", "pandas\n" }, { "analysis.py", {} }, { ".gitignore", "DerivedData/\n" } },
        { { "DerivedData/features.parquet", {} }, { "DerivedData/umap.png", {} } }, true);
    // Here the layout agrees with the name: a project file beside it and, inside, a folder made of
    // the project's name, a dash and 28 letters, with Build/Products below.
    repositoryAt(home, "Code/Weather",
        { { "Weather.xcodeproj/project.pbxproj", {} }, { "Package.swift", "// swift-tools-version:5.9\n" },
            { ".gitignore", "DerivedData/\n" } },
        { { "DerivedData/Weather-abcdefghijklmnopqrstuvwxyzab/Build/Products/Debug/Weather", {} } }, true);
}

// GoogleTest makes a new fixture for each test and parameter, so no test sees a home that another
// one has scanned or emptied.
class OtherDevelopersHomesTest : public ::testing::TestWithParam<HomeCase> {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so nothing is built in an
    // invalid home.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QString root() const
    {
        // An empty root means the home itself; "Code" means the folder Code inside it.
        const QString relative = QString::fromUtf8(GetParam().root);
        return relative.isEmpty() ? home.path() : home.filePath(relative);
    }

    TempHome home;
};

TEST_P(OtherDevelopersHomesTest, OnlyWhatARebuildGivesBackIsTickedAndEveryHeldRowSaysWhy)
{
    GetParam().build(home);
    if (HasFatalFailure()) return;
    // The options are derived from the same folder that is scanned, together with the map of this
    // temporary home.
    const RecordedScan log = recordScan(root(), ScanOptions::of(root(), HomeMap::current(home.path())));

    // Gathers the items of all classification events under their cleaned paths. Should a path be
    // reported again, the later item replaces the earlier one.
    QHash<QString, CleanableItem> found;
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
        for (const CleanableItem& item : classified.items)
            found.insert(QDir::cleanPath(item.url), item);
    for (const CleanableItem& item : std::as_const(found)) {
        // Two confidences count as held back and owe the user a reason. This loop covers
        // everything offered, including items that no row mentions.
        const bool heldBack = item.confidence == CleanConfidence::caution
            || item.confidence == CleanConfidence::ignoredButUnknown;
        EXPECT_FALSE(heldBack && item.note.isEmpty())
            << qPrintable(item.url) << " is held back without a word";
    }
    for (const ItemExpectation& expected : GetParam().items) {
        // Resolves links in the expected path as well; without this, a row could miss an item
        // merely because the temporary folder is reached through a link.
        const QString path = canonical(home.filePath(QString::fromUtf8(expected.path)));
        SCOPED_TRACE(expected.path);
        // Not being offered is a pass for unticked alone. A linkedAndUnticked row goes on and
        // fails below if its item is absent.
        if (expected.expected == Expected::unticked && !found.contains(path)) continue; // not offered at all
        ASSERT_TRUE(found.contains(path)) << "not offered; offered: " << qPrintable(found.keys().join(", "));
        const CleanableItem& item = found.value(path);
        // Compares two yes-or-no answers, so a ticked row demands safe and the other two kinds
        // accept anything but safe.
        EXPECT_EQ(item.confidence == CleanConfidence::safe, expected.expected == Expected::ticked)
            << qPrintable(toString(item.confidence) + ": " + item.note);
        if (expected.expected == Expected::linkedAndUnticked) {
            EXPECT_FALSE(item.linkedFrom.isEmpty());
        }
    }
}

// The default selection goes to the Trash as the cleanup sends it, and a file manager putting everything back
// by Path= gives the home back byte for byte.
TEST_P(OtherDevelopersHomesTest, TheDefaultSelectionComesBackFromTheTrashByteForByte)
{
    GetParam().build(home);
    if (HasFatalFailure()) return;
    // Taken before the scan, so a change made by scanning would show as well. The Trash is left
    // out here and at the end, because its own folders are not part of what has to come back.
    const QMap<QString, QByteArray> before = treeDigest(home.path(), { ".local/share/Trash" });
    const RecordedScan log = recordScan(root(), ScanOptions::of(root(), HomeMap::current(home.path())));
    // Each item carries the identity that the scan recorded for it. The list may be empty: the
    // home kept in git, for one, has no row that must be ticked.
    QList<TrashService::Item> ticked;
    for (const auto& classified : log.all<ScanEvents::ItemsClassified>())
        for (const CleanableItem& item : classified.items)
            if (item.confidence == CleanConfidence::safe)
                ticked.append({ item.url, item.identity, {}, TrashService::Claim::project });

    const TrashOutcome outcome = TrashService::trash(ticked, root());

    // The streamed message is evaluated only when the check fails, so constFirst() is not reached
    // on an empty list.
    EXPECT_TRUE(outcome.failures.isEmpty()) << qPrintable(outcome.failures.constFirst().message);
    // Every ticked item must have been moved under its own entry; one lost without a reported
    // failure would show here.
    EXPECT_EQ(outcome.trashed.size(), ticked.size());
    // Has to run before the last digest, as it is what refills the home. An empty list means that
    // nothing was left to report.
    EXPECT_EQ(putBackEverything(home.dataHome() + "/Trash"), QStringList());
    EXPECT_EQ(treeDigest(home.path(), { ".local/share/Trash" }), before);
}

// The names are plain sentences, which GoogleTest does not accept as parameter names, so the last
// argument passes them through caseName(). A row's paths are relative to the home even when the
// case scans Code or Documents.
INSTANTIATE_TEST_SUITE_P(Homes, OtherDevelopersHomesTest,
    ::testing::Values(
        HomeCase { "a data scientist's notebooks and outputs", dataScientists, "Code",
            { { "Code/churn/output", Expected::unticked },
                { "Code/churn/.ipynb_checkpoints", Expected::unticked },
                { "Code/churn/__pycache__", Expected::ticked }, { "Code/churn/mlruns", Expected::unticked },
                { "Code/churn/data", Expected::unticked }, { "Code/churn/models", Expected::unticked },
                { "Code/churn/wandb", Expected::unticked } } },
        HomeCase { "a Python package with wheels in dist", pythonPackage, "Code",
            { { "Code/wheelie/dist", Expected::ticked }, { "Code/wheelie/build", Expected::ticked },
                { "Code/wheelie/.tox", Expected::ticked }, { "Code/wheelie/.pytest_cache", Expected::ticked },
                { "Code/wheelie/src/wheelie.egg-info", Expected::unticked } } },
        HomeCase { "a game developer's renders and release builds", gameDevelopers, "Code",
            { { "Code/islands/build", Expected::unticked }, { "Code/islands/export", Expected::unticked },
                { "Code/islands/.godot", Expected::unticked }, { "Code/hero/output", Expected::unticked },
                { "Code/hero/out", Expected::unticked }, { "Code/kart/obj", Expected::ticked },
                { "Code/kart/Library", Expected::unticked }, { "Code/kart/Builds", Expected::unticked } } },
        HomeCase { "an infrastructure repository with keys and state", infrastructure, "Code",
            { { "Code/cluster/.terraform", Expected::ticked },
                { "Code/cluster/terraform.tfstate", Expected::unticked },
                { "Code/cluster/out", Expected::unticked }, { "Code/cluster/.vagrant", Expected::unticked },
                { "Code/cluster/terraform.tfstate.d", Expected::unticked },
                { "Code/cluster/tmp", Expected::unticked }, { "Code/cluster/vendor", Expected::unticked },
                { "Code/deployer/vendor", Expected::ticked }, { "Code/deployer/bin", Expected::unticked } } },
        HomeCase { "a JavaScript monorepo", javaScriptMonorepo, "Code",
            { { "Code/mono/node_modules", Expected::ticked },
                { "Code/mono/packages/ui/dist", Expected::ticked },
                { "Code/mono/packages/ui/node_modules", Expected::ticked },
                { "Code/mono/packages/legacy/dist", Expected::unticked },
                { "Code/mono/apps/web/out", Expected::ticked },
                { "Code/mono/apps/web/.next", Expected::ticked },
                { "Code/mono/apps/docs/out", Expected::unticked }, { "Code/mono/coverage", Expected::ticked },
                { "Code/mono/.turbo", Expected::ticked } } },
        HomeCase {
            "a Rust workspace", rustWorkspace, "Code", { { "Code/engine/target", Expected::ticked } } },
        HomeCase { "an ordinary home kept in git scanned whole", ordinaryHomeInGit, "",
            { { "node_modules", Expected::unticked }, { "build", Expected::unticked },
                { "out", Expected::unticked }, { "tmp", Expected::unticked }, { "bin", Expected::unticked },
                { "Documents/thesis/build", Expected::unticked },
                { "Code/app/output", Expected::unticked } } },
        HomeCase { "a projects folder inside Documents", projectsInDocuments, "Documents",
            { { "Documents/Code/site/node_modules", Expected::ticked },
                { "Documents/Code/site/dist", Expected::ticked }, { "Documents/build", Expected::unticked },
                { "Documents/node_modules", Expected::unticked } } },
        HomeCase { "a bare repository beside its worktrees", bareRepositoryWithWorktrees, "Code",
            { { "Code/proj/feature/node_modules", Expected::ticked },
                { "Code/proj/feature/dist", Expected::ticked }, { "Code/proj/main/dist", Expected::ticked },
                { "Code/proj/feature", Expected::unticked }, { "Code/proj/.bare", Expected::unticked } } },
        HomeCase { "a projects folder linked to another disk", projectsFolderLinkedElsewhere, "Code",
            { { "disk/work/web/node_modules", Expected::ticked },
                { "disk/work/web/out", Expected::ticked } } },
        HomeCase { "a folder named as Xcode's build folder", derivedDataOfTwoKinds, "Code",
            { { "Code/study/DerivedData", Expected::unticked },
                { "Code/Weather/DerivedData", Expected::ticked } } },
        HomeCase { "a dotfiles repository the home links into", dotfilesLinkedFromHome, "",
            { { "dotfiles/node_modules", Expected::linkedAndUnticked },
                { "dotfiles", Expected::linkedAndUnticked } } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
