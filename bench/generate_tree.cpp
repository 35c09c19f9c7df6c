// Builds a deterministic folder of projects for the scan benchmark: JavaScript projects with
// node_modules, Rust projects with target/, Python projects with .venv, each laid out as npm, Cargo and
// venv with pip leave them, some of them git repositories (fully synced with a bare remote, or dirty), some
// holding a nested project. The same options give the same tree, file for file and byte for byte.
//
//     generate_tree --root /tmp/projects [--projects 1000] [--git 200] [--files 1000] [--kinds JRP] ...
//
// The bare remotes of the synced repositories go to ROOT.remotes, beside the tree, so that scans of ROOT
// do not walk them. Delete both folders afterwards.

#include "base/ProcessRunner.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <algorithm>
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
#include <string_view>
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
    std::string kinds = "JRP"; // taken in turn by the projects: J JavaScript, R Rust, P Python
};

void usage()
{
    std::cerr
        << "usage: generate_tree --root DIR [--projects N] [--git N] [--synced-percent P] [--files N]\n"
           "                     [--kinds LETTERS] [--depth N] [--nested-every N] [--jobs N] [--seed N]\n"
           "  --projects        projects in the tree (default 1000)\n"
           "  --git             how many of them are git repositories (default 200)\n"
           "  --synced-percent  of the repositories, fully synced with a bare remote (default 50)\n"
           "  --files           files in each node_modules, target/ and .venv (default 1000)\n"
           "  --kinds           the projects' kinds, one letter each, taken in turn: J JavaScript,\n"
           "                    R Rust, P Python (default JRP; JJRP makes half of them JavaScript)\n"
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
        else if (name == "--kinds")
            options.kinds = value;
        else if (name == "--seed")
            options.seed = std::strtoull(value, nullptr, 10);
        else if (const auto found = integers.find(name); found != integers.end())
            *found->second = std::atoi(value);
        else
            return false;
    }
    return argc % 2 == 1 && !options.root.empty() && options.projects > 0 && options.jobs > 0
        && !options.kinds.empty() && options.kinds.find_first_not_of("JRP") == std::string::npos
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

void writeText(const std::string& path, std::string_view text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

// `length` bytes: `head`, then filler. A file shorter than its head is its head.
std::string contentOf(size_t length, std::string_view head = {})
{
    std::string content(head);
    content.resize(std::max(length, head.size()), 'x');
    return content;
}

void writeFile(const std::string& path, size_t length, std::string_view head = {})
{
    writeText(path, contentOf(length, head));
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
    // Made also when it holds no package, as a nested project's with few files, for its hidden record.
    makeFolders(project + "/node_modules");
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

void makeLink(const std::string& target, const std::string& path, bool hard)
{
    if ((hard ? ::link(target.c_str(), path.c_str()) : ::symlink(target.c_str(), path.c_str())) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// The files of one tool's folder, counted against the share it is to hold.
class Budget {
public:
    Budget(int files, std::uint64_t key)
        : m_files(files)
        , m_key(key)
    {
    }

    bool room() const { return m_made < m_files; }
    int left() const { return m_files - m_made; }

    // A file of the usual size that starts with `head`, while the folder has room for it.
    void put(const std::string& path, std::string_view head = {})
    {
        if (room()) add(path, contentOf(sizeAhead(), head));
    }

    // A file of the given text, while the folder has room for it.
    void putText(const std::string& path, const std::string& text)
    {
        if (room()) add(path, text);
    }

    void putLink(const std::string& target, const std::string& path, bool hard)
    {
        if (!room()) return;
        makeLink(target, path, hard);
        ++m_made;
    }

    // A file whatever the room: one its tool's records name, which must be there as they say.
    void add(const std::string& path, const std::string& content)
    {
        writeText(path, content);
        ++m_made;
    }

    // The size of the next file, or of the one `later` files after it: a package's files are all made before
    // any is written, as its RECORD names them.
    size_t sizeAhead(size_t later = 0) const
    {
        return fileSize(m_key + static_cast<std::uint64_t>(m_made) + later);
    }

private:
    int m_files;
    std::uint64_t m_key;
    int m_made = 0;
};

// `length` characters of `alphabet` chosen by `key`, as the tools name their files by digests.
std::string digestName(std::uint64_t key, size_t length, std::string_view alphabet)
{
    std::string name;
    for (std::uint64_t bits = mix(key); name.size() < length; bits = mix(bits))
        name += alphabet[bits % alphabet.size()];
    return name;
}

// A key from a text (FNV-1a), the same on every run and machine.
std::uint64_t textKey(std::string_view text)
{
    std::uint64_t key = 0xCBF29CE484222325ULL;
    for (const char c : text)
        key = (key ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return key;
}

std::string hex(std::uint64_t key)
{
    return digestName(key, 16, "0123456789abcdef");
}

std::string base36(std::uint64_t key, size_t length)
{
    return digestName(key, length, "0123456789abcdefghijklmnopqrstuvwxyz");
}

// The first bytes of what the compiler and linker write: ELF's ident, its type (1 an object, 3 a program
// or shared library as Rust links them) and machine (x86-64); a static library's archive; rustc's
// metadata and its incremental caches.
std::string elfHead(char type)
{
    return std::string("\x7f"
                       "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
               16)
        + type + std::string("\0\x3e\0", 3);
}
const std::string_view archiveHead = "!<arch>\n";
const std::string_view metadataHead { "rust\0\0\0\x0a", 8 };
const std::string_view incrementalHead { "RSIC\0\0\x1d"
                                         "1.78.0",
    13 };

// A make-style list of the sources `output` was built from, as rustc writes it beside each output.
std::string dependencyList(const std::string& output, const std::string& source)
{
    return output + ": " + source + "\n\n" + source + ":\n";
}

// One unit of a Cargo build: a crate's library, a program, or a build script and its run.
struct CargoUnit {
    std::string crate;
    std::string hash; // of the unit, in its folders' and files' names
    std::string source;
};

// Cargo's record of one unit: `.fingerprint/<crate>-<hash>/`, holding the fingerprint of the target `name`
// (`lib-serde`, `bin-app`, `build-script-build-script-build`), its JSON, the sources it read and when it
// was started.
void fingerprint(
    Budget& out, const std::string& profile, const CargoUnit& unit, const std::string& name, bool ran = false)
{
    const std::string folder = profile + "/.fingerprint/" + unit.crate + "-" + unit.hash;
    makeFolders(folder);
    out.putText(folder + "/" + name, hex(textKey(folder + name)));
    out.put(folder + "/" + name + ".json", "{\"rustc\":");
    if (ran) return; // a build script's run keeps only its fingerprint
    std::string sources { "\x01\0\0\0\xff\x01\x01\0\0\0\0", 11 };
    out.putText(folder + "/dep-" + name, sources + unit.source);
    out.putText(folder + "/invoked.timestamp", "This file has an mtime of when this was started.");
}

// A build script as Cargo builds it (`build/<crate>-<hash>/`, its program linked twice) and runs it
// (`build/<crate>-<other hash>/`, what it printed and the files it generated in `out/`).
void buildScript(
    Budget& out, const std::string& profile, const std::string& crate, std::uint64_t key, bool native)
{
    const CargoUnit build { crate, hex(key), "build.rs" };
    const CargoUnit run { crate, hex(key + 1), "build.rs" };
    fingerprint(out, profile, build, "build-script-build-script-build");
    fingerprint(out, profile, run, "run-build-script-build-script-build", true);
    const std::string built = profile + "/build/" + crate + "-" + build.hash;
    makeFolders(built);
    const std::string program = built + "/build_script_build-" + build.hash;
    out.put(program, elfHead(3));
    out.putLink(program, built + "/build-script-build", true);
    out.putText(program + ".d", dependencyList(program, build.source));
    const std::string ran = profile + "/build/" + crate + "-" + run.hash;
    makeFolders(ran + "/out");
    out.putText(ran + "/invoked.timestamp", "This file has an mtime of when this was started.");
    out.putText(ran + "/output", "cargo:rerun-if-changed=build.rs\ncargo:rustc-cfg=has_feature\n");
    out.putText(ran + "/root-output", ran + "/out");
    out.putText(ran + "/stderr", "");
    out.put(ran + "/out/generated.rs", "// generated\n");
    if (!native) return;
    // A crate that builds C code keeps the objects and the library it linked them into.
    for (int i = 0; i < 4; ++i)
        out.put(ran + "/out/" + hex(key + 2 + i) + "-shim" + std::to_string(i) + ".o", elfHead(1));
    out.put(ran + "/out/lib" + crate + "_shim.a", archiveHead);
}

// A crate's session of incremental compilation: its objects and caches in `s-<time>-<random>-<digest>/`,
// the session's lock beside it.
void incrementalSession(Budget& out, const std::string& profile, const std::string& crate, std::uint64_t key,
    int objects, bool library)
{
    const std::string crateFolder = profile + "/incremental/" + crate + "-" + base36(key, 13);
    const std::string session = crateFolder + "/s-" + base36(key + 1, 10) + "-" + base36(key + 2, 7);
    const std::string folder = session + "-" + base36(key + 3, 25);
    makeFolders(folder);
    for (int i = 0; i < objects; ++i)
        out.put(folder + "/" + base36(key + 10 + i, 25) + ".o", elfHead(1));
    for (const char* cache : { "dep-graph.bin", "query-cache.bin", "work-products.bin" })
        out.put(folder + "/" + cache, incrementalHead);
    if (library) out.put(folder + "/metadata.rmeta", metadataHead);
    out.putText(session + ".lock", "");
}

// One profile's folder (`debug/`, `release/`) as `cargo build` leaves it: the program `app` with its build
// script, then the dependencies it needs until the folder holds its share. Some dependencies are proc-macros
// (a shared library), some have build scripts, some build C code; those of the workspace are compiled
// incrementally where the profile does.
void cargoProfile(
    Budget& out, const std::string& profile, const std::string& project, std::uint64_t key, bool incremental)
{
    for (const char* folder : { "/.fingerprint", "/build", "/deps", "/examples", "/incremental" })
        makeFolders(profile + folder);
    out.putText(profile + "/.cargo-lock", "");
    const CargoUnit app { "app", hex(key), project + "/src/main.rs" };
    fingerprint(out, profile, app, "bin-app");
    const std::string program = profile + "/deps/app-" + app.hash;
    out.put(program, elfHead(3));
    out.putText(program + ".d", dependencyList(program, app.source));
    out.putLink(program, profile + "/app", true);
    out.putText(profile + "/app.d", dependencyList(profile + "/app", app.source));
    buildScript(out, profile, "app", key + 10, false);
    if (incremental) {
        incrementalSession(out, profile, "app", key + 20, 24 + static_cast<int>(mix(key) % 40), false);
        incrementalSession(out, profile, "build_script_build", key + 30, 12, false);
    }
    for (std::uint64_t dependency = 0; out.room(); ++dependency) {
        const std::uint64_t at = key + 1000 + dependency * 100;
        const std::string crate = "dep" + std::to_string(dependency);
        const CargoUnit library { crate, hex(at), project + "/../" + crate + "/src/lib.rs" };
        fingerprint(out, profile, library, "lib-" + crate);
        const std::string deps = profile + "/deps/";
        if (dependency % 7 == 3) {
            out.put(deps + "lib" + crate + "-" + library.hash + ".so", elfHead(3));
        } else {
            out.put(deps + "lib" + crate + "-" + library.hash + ".rlib", archiveHead);
            out.put(deps + "lib" + crate + "-" + library.hash + ".rmeta", metadataHead);
        }
        out.putText(deps + crate + "-" + library.hash + ".d",
            dependencyList(deps + "lib" + crate + "-" + library.hash + ".rlib", library.source));
        if (dependency % 5 == 1) buildScript(out, profile, crate, at + 10, dependency % 15 == 1);
        if (incremental && dependency % 10 == 0)
            incrementalSession(out, profile, crate, at + 20, 8 + static_cast<int>(mix(at) % 24), true);
    }
}

void rustProject(const std::string& project, const Options& options, std::uint64_t key)
{
    makeFolders(project + "/src");
    writeText(project + "/Cargo.toml",
        "[package]\nname = \"app\"\nversion = \"0.1.0\"\nedition = \"2021\"\n\n[dependencies]\n");
    writeText(project + "/build.rs", "fn main() {\n    println!(\"cargo:rerun-if-changed=build.rs\");\n}\n");
    writeFile(project + "/src/main.rs", fileSize(key + 100), "fn main() {}\n");
    const std::string target = project + "/target";
    // Every other project was built for release too, which takes about a third of its target/.
    const bool release = mix(key + 3) % 2 == 0;
    const int releaseFiles = release ? options.filesPerArtifact / 3 : 0;
    Budget debug(options.filesPerArtifact - releaseFiles, key);
    makeFolders(target);
    debug.putText(target + "/CACHEDIR.TAG",
        "Signature: 8a477f597d28d172789f06886806bc55\n"
        "# This file is a cache directory tag created by cargo.\n"
        "# For information about cache directory tags see https://bford.info/cachedir/\n");
    debug.put(target + "/.rustc_info.json", "{\"rustc_fingerprint\":");
    cargoProfile(debug, target + "/debug", project, key, true);
    if (!release) return;
    Budget optimised(releaseFiles, key + 50'000);
    cargoProfile(optimised, target + "/release", project, key + 50'000, false);
}

// A file of an installed package, as its wheel's RECORD lists it: the path from site-packages and what
// it holds.
struct WheelEntry {
    std::string path;
    std::string content;
};

std::string recordDigest(const std::string& content)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(content.data(), static_cast<qsizetype>(content.size())), QCryptographicHash::Sha256);
    return digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
}

// A package as pip installs a wheel into site-packages: its modules (`__init__.py` and others in the
// package and its subpackages, each compiled into `__pycache__`), some data, and its `.dist-info` with the
// RECORD that names every file with its digest and size, the compiled files and itself without. `files`
// is how many files of the package's own it holds; `scripts` are its console scripts in bin/.
void installPackage(Budget& out, const std::string& environment, const std::string& name,
    const std::string& version, int files, const std::vector<std::string>& scripts)
{
    const std::string sitePackages = environment + "/lib/python3.11/site-packages/";
    std::vector<WheelEntry> entries;
    for (int group = 0; static_cast<int>(entries.size()) < files; ++group) {
        const std::string folder = group == 0 ? name : name + "/sub" + std::to_string(group);
        const auto size = [&out, &entries] { return out.sizeAhead(entries.size()); };
        for (int module = 0; module < 4 && static_cast<int>(entries.size()) < files; ++module) {
            const std::string stem = module == 0 ? "__init__" : "module" + std::to_string(module);
            entries.push_back({ folder + "/" + stem + ".py", contentOf(size(), "\"\"\"A module.\"\"\"\n") });
            if (static_cast<int>(entries.size()) < files)
                entries.push_back({ folder + "/__pycache__/" + stem + ".cpython-311.pyc",
                    contentOf(size(), std::string_view("\xa7\x0d\x0d\x0a\0\0\0\0", 8)) });
        }
        if (static_cast<int>(entries.size()) < files)
            entries.push_back({ folder + (group % 2 ? "/words.txt" : "/schema.json"),
                contentOf(size(), group % 2 ? "word\n" : "{\"type\": \"object\"}") });
    }
    const std::string distInfo = name + "-" + version + ".dist-info";
    entries.push_back({ distInfo + "/INSTALLER", "pip\n" });
    entries.push_back({ distInfo + "/METADATA",
        contentOf(out.sizeAhead(entries.size()),
            "Metadata-Version: 2.1\nName: " + name + "\nVersion: " + version + "\nSummary: A package\n\n") });
    entries.push_back({ distInfo + "/WHEEL",
        "Wheel-Version: 1.0\nGenerator: bdist_wheel (0.41.2)\nRoot-Is-Purelib: true\n"
        "Tag: py3-none-any\n\n" });
    entries.push_back({ distInfo + "/top_level.txt", name + "\n" });
    entries.push_back({ distInfo + "/REQUESTED", "" });
    if (!scripts.empty()) {
        std::string points = "[console_scripts]\n";
        for (const std::string& script : scripts) {
            points += script + " = " + name + ".cli:main\n";
            entries.push_back({ "../../../bin/" + script,
                "#!" + environment + "/bin/python3\n# -*- coding: utf-8 -*-\nimport re\nimport sys\nfrom "
                    + name + ".cli import main\nif __name__ == '__main__':\n"
                    + "    sys.argv[0] = re.sub(r'(-script\\.pyw|\\.exe)?$', '', sys.argv[0])\n"
                    + "    sys.exit(main())\n" });
        }
        entries.push_back({ distInfo + "/entry_points.txt", points });
    }
    std::vector<std::string> lines { distInfo + "/RECORD,," };
    for (const WheelEntry& entry : entries) {
        const std::string path = sitePackages + entry.path;
        makeFolders(path.substr(0, path.rfind('/')));
        out.add(path, entry.content);
        lines.push_back(entry.path.ends_with(".pyc") ? entry.path + ",,"
                                                     : entry.path + ",sha256=" + recordDigest(entry.content)
                    + "," + std::to_string(entry.content.size()));
        if (entry.path.starts_with("../")) ::chmod(path.c_str(), 0755);
    }
    std::sort(lines.begin(), lines.end());
    std::string record;
    for (const std::string& line : lines)
        record += line + "\n";
    out.add(sitePackages + distInfo + "/RECORD", record);
}

// The files of a package's own, of a share of `left` files: a whole package's, unless so few would be left
// that the last package could not hold its dist-info and a module.
int packageShare(int left, int distInfoFiles)
{
    constexpr int wholePackage = 36;
    const int smallest = distInfoFiles + 1;
    int share = std::min(left, distInfoFiles + wholePackage);
    if (left > share && left - share < smallest) share = left - smallest;
    return std::max(1, share - distInfoFiles);
}

// .venv as `python3 -m venv` and pip leave it: the environment's settings, the interpreter's links and the
// activation scripts in bin/, and site-packages holding pip (its console scripts in bin/) and then packages
// until the environment holds its share. Returns the packages besides pip, for the requirements.
int virtualEnvironment(const std::string& environment, int files, std::uint64_t key)
{
    Budget out(files, key);
    makeFolders(environment + "/bin");
    makeFolders(environment + "/include/python3.11");
    makeFolders(environment + "/lib/python3.11/site-packages");
    out.add(environment + "/pyvenv.cfg",
        "home = /usr/bin\ninclude-system-site-packages = false\nversion = 3.11.7\n"
        "executable = /usr/bin/python3.11\ncommand = /usr/bin/python3 -m venv "
            + environment + "\n");
    makeLink("lib", environment + "/lib64", false);
    makeLink("/usr/bin/python3", environment + "/bin/python3", false);
    makeLink("python3", environment + "/bin/python", false);
    makeLink("python3", environment + "/bin/python3.11", false);
    for (const char* script : { "activate", "activate.csh", "activate.fish", "Activate.ps1" })
        out.add(environment + "/bin/" + script,
            contentOf(out.sizeAhead() % 8192, "# This file must be used with \"source bin/activate\"\n"));
    const std::vector<std::string> pipScripts { "pip", "pip3", "pip3.11" };
    installPackage(out, environment, "pip", "23.2.1", packageShare(out.left(), 10), pipScripts);
    int packages = 0;
    for (; out.left() > 0; ++packages)
        installPackage(
            out, environment, "pkg" + std::to_string(packages), "1.0", packageShare(out.left(), 6), {});
    return packages;
}

void pythonProject(const std::string& project, const Options& options, std::uint64_t key)
{
    writeFile(project + "/app.py", fileSize(key + 100), "import pkg0\n");
    const int packages = virtualEnvironment(project + "/.venv", options.filesPerArtifact, key);
    std::string requirements;
    for (int package = 0; package < packages; ++package)
        requirements += "pkg" + std::to_string(package) + "==1.0\n";
    writeText(project + "/requirements.txt", requirements);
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
    const char kind = options.kinds[static_cast<size_t>(index) % options.kinds.size()];
    return path + "/" + (kind == 'J' ? "web" : kind == 'R' ? "crate" : "tool") + std::to_string(index);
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
            const size_t turn = static_cast<size_t>(index) % options.kinds.size();
            if (options.kinds[turn] == 'J') {
                // Which JavaScript project it is, counted from the first.
                const long long ordinal = (index / static_cast<long long>(options.kinds.size()))
                        * std::count(options.kinds.begin(), options.kinds.end(), 'J')
                    + std::count(options.kinds.begin(), options.kinds.begin() + static_cast<long>(turn), 'J');
                javaScriptProject(
                    project, options, key, options.nestedEvery > 0 && ordinal % options.nestedEvery == 0);
            } else if (options.kinds[turn] == 'R') {
                rustProject(project, options, key);
            } else {
                pythonProject(project, options, key);
            }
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
