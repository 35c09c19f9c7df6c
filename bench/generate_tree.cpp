// Builds a deterministic folder of projects for the scan benchmark: JavaScript projects with
// node_modules, Rust projects with target/, Python projects with .venv, some of them git repositories
// (fully synced with a bare remote, or dirty), some holding a nested project. The same options give the
// same tree, file for file and byte for byte.
//
//     generate_tree --root /tmp/projects [--projects 1000] [--git 200] [--files 1000] ...
//
// The bare remotes of the synced repositories go to ROOT.remotes, beside the tree, so that scans of ROOT
// do not walk them. Delete both folders afterwards.

#include "base/ProcessRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    std::string root;
    int projects = 1000;
    int gitRepositories = 200;
    int syncedPercent = 50; // of the repositories; the others are left dirty
    int filesPerArtifact = 1000; // in each node_modules, target/ or .venv
    int depth = 2; // folders above each project
    int nestedEvery = 10; // every n-th JavaScript project holds a nested package; 0 for none
    int jobs = 8;
    std::uint64_t seed = 1;
};

void usage()
{
    std::cerr
        << "usage: generate_tree --root DIR [--projects N] [--git N] [--synced-percent P] [--files N]\n"
           "                     [--depth N] [--nested-every N] [--jobs N] [--seed N]\n"
           "  --projects        projects in the tree (default 1000; kinds rotate: JavaScript, Rust, Python)\n"
           "  --git             how many of them are git repositories (default 200)\n"
           "  --synced-percent  of the repositories, fully synced with a bare remote (default 50)\n"
           "  --files           files in each node_modules, target/ and .venv (default 1000)\n"
           "  --depth           folders between the root and each project (default 2)\n"
           "  --nested-every    every n-th JavaScript project holds a nested package (default 10; 0: none)\n"
           "  --jobs            threads that write (default 8)\n"
           "  --seed            varies file sizes (default 1)\n";
}

bool parse(int argc, char** argv, Options& options)
{
    const std::map<std::string, int*> integers { { "--projects", &options.projects },
        { "--git", &options.gitRepositories }, { "--synced-percent", &options.syncedPercent },
        { "--files", &options.filesPerArtifact }, { "--depth", &options.depth },
        { "--nested-every", &options.nestedEvery }, { "--jobs", &options.jobs } };
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--root")
            options.root = value;
        else if (name == "--seed")
            options.seed = std::strtoull(value, nullptr, 10);
        else if (const auto found = integers.find(name); found != integers.end())
            *found->second = std::atoi(value);
        else
            return false;
    }
    return argc % 2 == 1 && !options.root.empty() && options.projects > 0 && options.jobs > 0
        && options.gitRepositories >= 0 && options.gitRepositories <= options.projects;
}

// A small deterministic generator (splitmix64), so that file sizes vary the same way on every run.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Mostly small files, as dependency folders hold them, with a tail of larger ones.
size_t fileSize(std::uint64_t key)
{
    const std::uint64_t r = mix(key);
    const std::uint64_t bucket = r % 100;
    if (bucket < 70) return (r >> 8) % 2048;
    if (bucket < 95) return 2048 + (r >> 8) % 14'336;
    return 16'384 + (r >> 8) % 49'152;
}

void makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

void writeFile(const std::string& path, size_t length)
{
    static const std::string filler(65'536, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    if (length > 0 && ::write(fd, filler.data(), length) != static_cast<ssize_t>(length)) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

void writeText(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// Writes `count` files below `folder`, `perFolder` to a folder, in folders named by `folderName` and
// each named by `fileName` from its folder's number and its own within that folder.
template <typename FolderName, typename FileName>
void fillArtifact(const std::string& folder, int count, int perFolder, std::uint64_t key,
    FolderName folderName, FileName fileName)
{
    for (int made = 0, group = 0; made < count; ++group) {
        const std::string dir = folder + "/" + folderName(group);
        makeFolders(dir);
        for (int i = 0; i < perFolder && made < count; ++i, ++made)
            writeFile(dir + "/" + fileName(group, i), fileSize(key + made));
    }
}

std::string scriptOrData(int, int i)
{
    return "f" + std::to_string(i) + (i % 3 ? ".js" : ".json");
}

// A package as npm unpacks it: its manifest, licence, readme and changelog at its top, then scripts, their
// maps and type declarations, and some data.
std::string packageFile(int group, int i)
{
    static const char* const top[] { "package.json", "LICENSE", "README.md", "CHANGELOG.md", "index.d.ts" };
    if (group % 4 == 0 && i < 5) return top[i];
    static const char* const endings[] { ".js", ".js.map", ".d.ts", ".json", ".cjs" };
    return "f" + std::to_string(i) + endings[i % 5];
}

// node_modules as npm leaves it: packages of 40 files in four folders each, and its hidden record naming
// every package, beside a package.json that lists them and its lockfile.
void nodeModules(const std::string& project, int files, std::uint64_t key)
{
    fillArtifact(
        project + "/node_modules", files, 10, key,
        [](int group) {
            const std::string package = "pkg-" + std::to_string(group / 4);
            return group % 4 == 0
                ? package
                : package + (group % 4 == 1 ? "/lib" : "/dist/esm" + std::to_string(group % 4));
        },
        packageFile);
    const int packages = (files + 39) / 40;
    std::string dependencies;
    std::string locked;
    for (int package = 0; package < packages; ++package) {
        const std::string name = "pkg-" + std::to_string(package);
        dependencies += (package ? ",\n    \"" : "\n    \"") + name + "\": \"^1.0.0\"";
        locked += ",\n    \"node_modules/" + name + "\": {\n      \"version\": \"1.0.0\",\n"
            + "      \"resolved\": \"https://registry.example/" + name + "/-/" + name + "-1.0.0.tgz\"\n    }";
    }
    writeText(project + "/package.json",
        "{\n  \"name\": \"app\",\n  \"version\": \"1.0.0\",\n  \"dependencies\": {" + dependencies
            + "\n  }\n}\n");
    const std::string lock
        = "{\n  \"name\": \"app\",\n  \"version\": \"1.0.0\",\n  \"lockfileVersion\": 3,\n"
          "  \"requires\": true,\n  \"packages\": {\n    \"\": {\n      \"name\": \"app\"\n    }"
        + locked + "\n  }\n}\n";
    writeText(project + "/package-lock.json", lock);
    writeText(project + "/node_modules/.package-lock.json", lock);
}

void javaScriptProject(const std::string& project, const Options& options, std::uint64_t key, bool nested)
{
    makeFolders(project + "/src");
    for (int i = 0; i < 8; ++i)
        writeFile(project + "/src/module" + std::to_string(i) + ".js", fileSize(key + 100 + i));
    nodeModules(project, options.filesPerArtifact, key);
    if (!nested) return;
    const std::string inner = project + "/packages/web";
    makeFolders(inner);
    nodeModules(inner, options.filesPerArtifact / 4, key + 7);
}

void rustProject(const std::string& project, const Options& options, std::uint64_t key)
{
    makeFolders(project + "/src");
    writeFile(project + "/Cargo.toml", 200);
    writeFile(project + "/src/main.rs", fileSize(key + 100));
    fillArtifact(
        project + "/target", options.filesPerArtifact, 50, key,
        [](int group) {
            static const char* const kinds[]
                = { "debug/deps", "debug/build/crate", "debug/incremental/app-s", "release/deps" };
            return std::string(kinds[group % 4]) + std::to_string(group / 4);
        },
        scriptOrData);
}

void pythonProject(const std::string& project, const Options& options, std::uint64_t key)
{
    writeFile(project + "/requirements.txt", 120);
    writeFile(project + "/app.py", fileSize(key + 100));
    fillArtifact(
        project + "/.venv", options.filesPerArtifact, 10, key,
        [](int group) {
            const std::string package = "lib/python3.11/site-packages/pkg" + std::to_string(group / 2);
            return group % 2 ? package + "/__pycache__" : package;
        },
        scriptOrData);
}

bool git(const std::string& folder, QStringList arguments)
{
    const QStringList fixed { "-C", QString::fromStdString(folder), "-c", "user.name=Bench", "-c",
        "user.email=bench@example.com", "-c", "init.defaultBranch=main", "-c", "commit.gpgSign=false" };
    const vellumtide::ProcessResult result = vellumtide::ProcessRunner::run(
        "/usr/bin/git", fixed + arguments, std::nullopt, { { "GIT_CONFIG_NOSYSTEM", "1" } }, 120);
    if (result.exitCode != 0)
        std::cerr << "git " << arguments.join(' ').toStdString() << ": " << result.errorText().toStdString();
    return result.exitCode == 0;
}

bool makeRepository(const std::string& project, const std::string& remotes, int index, bool synced)
{
    writeText(project + "/.gitignore", "node_modules/\ntarget/\n.venv/\n");
    if (!git(project, { "init", "--quiet" }) || !git(project, { "add", "--all" })
        || !git(project, { "commit", "--quiet", "-m", "initial" }))
        return false;
    if (!synced) {
        writeFile(project + "/notes.txt", 40);
        return true;
    }
    const std::string remote = remotes + "/p" + std::to_string(index) + ".git";
    makeFolders(remote);
    return git(remote, { "init", "--quiet", "--bare" })
        && git(project, { "remote", "add", "origin", QString::fromStdString(remote) })
        && git(project, { "push", "--quiet", "--set-upstream", "origin", "main" });
}

std::string projectPath(const Options& options, int index)
{
    std::string path = options.root;
    for (int level = 0, scale = 1; level < options.depth; ++level, scale *= 8)
        path += "/area" + std::to_string(level) + "-" + std::to_string((index / scale) % 8);
    static const char* const kinds[] = { "web", "crate", "tool" };
    return path + "/" + kinds[index % 3] + std::to_string(index);
}

// Whether the n-th of `total` things is among `chosen` of them spread evenly.
bool isChosen(long long n, long long chosen, long long total)
{
    return (n * chosen) / total != ((n + 1) * chosen) / total;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    while (options.root.size() > 1 && options.root.back() == '/')
        options.root.pop_back();
    const std::string remotes = options.root + ".remotes";
    makeFolders(options.root);

    std::atomic<int> next = 0;
    std::atomic<bool> failed = false;
    const auto work = [&] {
        for (int index; !failed && (index = next++) < options.projects;) {
            const std::string project = projectPath(options, index);
            makeFolders(project);
            const std::uint64_t key
                = options.seed * 1'000'003ULL + static_cast<std::uint64_t>(index) * 100'000ULL;
            if (index % 3 == 0)
                javaScriptProject(
                    project, options, key, options.nestedEvery > 0 && (index / 3) % options.nestedEvery == 0);
            else if (index % 3 == 1)
                rustProject(project, options, key);
            else
                pythonProject(project, options, key);
            if (!isChosen(index, options.gitRepositories, options.projects)) continue;
            const long long repository
                = (static_cast<long long>(index + 1) * options.gitRepositories) / options.projects - 1;
            const bool synced = isChosen(repository, options.syncedPercent, 100);
            if (!makeRepository(project, remotes, index, synced)) failed = true;
        }
    };
    std::vector<std::jthread> threads;
    for (int i = 0; i < options.jobs; ++i)
        threads.emplace_back(work);
    threads.clear();
    if (failed) return 1;
    std::cout << "generated " << options.projects << " projects (" << options.gitRepositories
              << " git repositories) in " << options.root << "\n";
    return 0;
}
