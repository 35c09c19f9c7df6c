#include "scan/look/ToolLayout.h"

#include "base/PathContainment.h"
#include "scan/look/BuildRecords.h"
#include "scan/look/CMakeBuild.h"
#include "scan/look/ModelWeights.h"
#include "scan/look/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

#include <fcntl.h>

namespace vellumtide {

namespace {

// What every tool's folder may hold as a release: a signed Android bundle or package and the mapping that
// reads its crash reports, an iOS archive or package, an installer, a game's pack as Godot exports it. None
// is rebuilt byte for byte.
const QStringList& releaseOutputs()
{
    static const QStringList paths {
        QStringLiteral("(.*/)?outputs/(bundle|apk)/(.*/)?[^/]*[Rr]elease[^/]*/.*"),
        // Flutter copies the signed packages it built, and their digests, beside Gradle's outputs.
        QStringLiteral("(.*/)?outputs/flutter-apk/[^/]*[Rr]elease[^/]*"),
        QStringLiteral("(.*/)?outputs/mapping/.*"),
        QStringLiteral("(.*/)?mapping\\.txt"),
        QStringLiteral("(.*/)?[^/]+\\.xcarchive/.*"),
        QStringLiteral(".*\\.(ipa|dmg|msi|msix|appx|pkg|deb|rpm|AppImage|snap|pck)"),
    };
    return paths;
}

// A bundler's output: scripts, styles, maps, pages and fonts at any depth; its manifests, its licence
// notes and a robots.txt where it writes them; data only in its assets folders.
const QString bundlerFiles = QStringLiteral(
    "(.*/)?[^/]+\\.(js|mjs|cjs|jsx|map|css|html?|xml|webmanifest|woff2?|ttf|otf|eot|svg|ico|wasm|br|"
    "d\\.[mc]?ts|tsbuildinfo|LICENSE|LICENSE\\.txt)|"
    "(.*/)?(LICENSE[^/]*|_headers|_redirects|\\.nojekyll|CNAME|BUILD_ID)|(.*/)?\\.vite/.*|robots\\.txt|"
    "[^/]*manifest[^/]*\\.json|([^/]+/)?package\\.json|(.*/)?(assets|static)/(.*/)?[^/]+\\.(json|txt)");
// What a bundler writes of the kinds that are the user's elsewhere: the images and media it emits into its
// assets folders, and the compressed copies of its own files.
const QString bundlerMedia = QStringLiteral(
    "(.*/)?(assets|static|media|img|images|icons)/(.*/)?[^/]+\\.(png|jpe?g|gif|webp|avif|bmp|mp4|webm|mp3|"
    "wav)|(.*/)?[^/]+\\.(js|mjs|cjs|css|html?|svg|json|wasm|xml|txt|map)\\.gz");
// The names a linker gives the program a map describes: `fw`, `fw.elf`, `fw.exe`…
constexpr const char* programSuffixes[] { "", ".elf", ".exe", ".out", ".axf" };

// What Gradle writes in a build folder, below `prefix` (an Android build of Flutter's, one per plugin):
// its outputs' folders, an installed application's launchers and libraries, its reports and the temporary
// files of its tasks. A file the installed application wrote beside them (its data) is not Gradle's.
QStringList gradleFiles(const QString& prefix)
{
    return { prefix
            + QStringLiteral("(intermediates|generated|classes|kotlin|kotlinToolingMetadata|libs|"
                             "test-results|resources|distributions|scripts|scripts-tmp|docs|javadoc|jacoco|"
                             "\\.transforms|native-libs|snapshot|dependency-cache|publications|"
                             "processedResources|sourcemaps|compose-compiler|ksp|js|wasm|compileSync|"
                             "kotlin-webpack|binaries|bin|cxx|spotless|checkstyle|compose|"
                             "productionExecutable|developmentExecutable)/.*"),
        prefix + QStringLiteral("install/[^/]+/(bin/[^/]+|lib/[^/]+\\.(jar|so|dylib|dll|jnilib))"),
        // Its outputs lie in a folder per type and variant ("outputs/apk/debug/app-debug.apk" beside its
        // output-metadata.json), a library's archives, the logs and Flutter's copies in one per type.
        prefix + QStringLiteral("outputs/([^/]+/[^/]+/.*|(aar|logs|flutter-apk)/[^/]+)"),
        prefix
            + QStringLiteral(
                "tmp/[^/]+/(.*/)?([^/]+\\.(MF|bin|class|jar|java|kt|kapt_metadata|txt|lst|properties|"
                "json|tab|dex)|[^/]+\\.class\\.uniqueId[0-9]+)"),
        prefix
            + QStringLiteral(
                "reports/(.*/)?[^/]+\\.(html|css|js|json|xml|txt|svg|gif|png|csv|sarif|ico|woff2?)") };
}

// A package Gradle or Flutter signs for other than a debug variant is signed with the owner's key: a release,
// wherever it lies among the outputs ("outputs/apk/staging/app-staging.apk", one moved to the top).
const QString signedPackages = QStringLiteral(
    "(.*/)?outputs/(?!(apk|bundle|apk_from_bundle)/(.*/)?[^/]*[Dd]ebug[^/]*/|flutter-apk/[^/]*[Dd]ebug[^/]*$)"
    "(.*/)?[^/]+\\.(apk|aab|apks)");

// The files of the user's kinds Gradle writes: Android's resources, its documentation's and reports'
// images and tables, the archives of a distribution.
QStringList gradleUsersKinds(const QString& prefix)
{
    return { prefix
            + QStringLiteral("((intermediates|generated|docs|javadoc|reports)/"
                             ".*\\.(png|jpe?g|gif|webp)|reports/.*\\.csv)"),
        prefix + QStringLiteral("distributions/[^/]+\\.(zip|tar|tgz|tar\\.gz|tar\\.bz2|tar\\.xz)") };
}
const QString anyPath = QStringLiteral(".*");
// The kinds a tool writes into a cache of its own, at any depth there: entries named by their digest (no
// dotted ending), its indexes, packs, logs and locks, the scripts and maps it compiled, its own dotted
// state. A table, an archive, a model, a key or a password store is none of them.
const QString cacheFiles = QStringLiteral(
    "(.*/)?([^/.]+|\\.[^/]+|[^/]+\\.(json|gz|br|pack|old|js|mjs|cjs|jsx|ts|map|css|html|tsbuildinfo|txt|lock|"
    "cache|log|mdb|stamp|d))");

// The text of a small settings file (the project's beside the folder, or one the tool wrote in it), read as a
// record is: a regular file, bounded; empty when it is none or not small.
QByteArray settingsText(const QString& path)
{
    return RecordFile::read(AT_FDCWD, QFile::encodeName(path).constData(), 1024 * 1024)
        .value_or(QByteArray());
}

// Whether the package.json beside the folder builds something with one of `tools`: a build script, or the
// tool run by a script or among its dependencies. A package.json holding only a deploy script builds nothing.
bool packageBuilds(const QString& parentFolder, const QStringList& tools)
{
    const QJsonObject package
        = QJsonDocument::fromJson(settingsText(parentFolder + u'/' + QLatin1String("package.json"))).object();
    const QJsonObject scripts = package.value(QStringLiteral("scripts")).toObject();
    const auto runs = [&tools](const QString& command) {
        const QStringList words
            = command.split(QRegularExpression(QStringLiteral("[\\s;&|()]+")), Qt::SkipEmptyParts);
        return std::any_of(
            words.cbegin(), words.cend(), [&tools](const QString& word) { return tools.contains(word); });
    };
    for (auto it = scripts.begin(); it != scripts.end(); ++it)
        if (it.key() == QLatin1String("build") || it.key().startsWith(QLatin1String("build:"))
            || runs(it.value().toString()))
            return true;
    for (const char* field : { "dependencies", "devDependencies" }) {
        const QJsonObject dependencies = package.value(QLatin1String(field)).toObject();
        for (auto it = dependencies.begin(); it != dependencies.end(); ++it)
            if (tools.contains(it.key())) return true;
    }
    return false;
}

const QStringList& javaScriptBuilders()
{
    static const QStringList tools { QStringLiteral("vite"), QStringLiteral("webpack"),
        QStringLiteral("rollup"), QStringLiteral("parcel"), QStringLiteral("esbuild"), QStringLiteral("next"),
        QStringLiteral("nuxt"), QStringLiteral("react-scripts"), QStringLiteral("@angular/cli"),
        QStringLiteral("ng"), QStringLiteral("typescript"), QStringLiteral("tsc"), QStringLiteral("tsup"),
        QStringLiteral("@sveltejs/kit"), QStringLiteral("gatsby"), QStringLiteral("astro"),
        QStringLiteral("@vue/cli-service"), QStringLiteral("vue-cli-service"), QStringLiteral("ember-cli"),
        QStringLiteral("@babel/cli"), QStringLiteral("babel"), QStringLiteral("@swc/cli"),
        QStringLiteral("swc"), QStringLiteral("microbundle"), QStringLiteral("@remix-run/dev"),
        QStringLiteral("electron-builder") };
    return tools;
}

const QStringList& testRunners()
{
    static const QStringList tools { QStringLiteral("jest"), QStringLiteral("vitest"), QStringLiteral("nyc"),
        QStringLiteral("c8"), QStringLiteral("karma"), QStringLiteral("--coverage") };
    return tools;
}

constexpr const char* pythonPackageTables[] { "[build-system]", "[project]", "[tool.poetry]",
    "[tool.setuptools", "[tool.hatch", "[tool.flit", "[tool.pdm", "[tool.maturin" };

// Whether the Python project beside the folder is built: setup.py is setuptools', and a pyproject.toml that
// describes a package or names a build backend builds one; one that only sets linters up builds nothing.
bool pythonBuilds(const QString& parentFolder, const QSet<QString>& siblings)
{
    if (siblings.contains(QStringLiteral("setup.py"))) return true;
    if (!siblings.contains(QStringLiteral("pyproject.toml"))) return false;
    const QByteArray text = settingsText(parentFolder + u'/' + QLatin1String("pyproject.toml"));
    return std::any_of(std::begin(pythonPackageTables), std::end(pythonPackageTables),
        [&text](const char* table) { return text.contains(table); });
}

bool hasAny(const QSet<QString>& siblings, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
        [&siblings](const char* name) { return siblings.contains(QLatin1String(name)); });
}

// Whether the Ruby project beside the folder has Bundler install its gems there (`bundle config set --local
// path vendor/bundle`, kept in .bundle/config).
bool bundlesIntoVendor(const QString& parentFolder, const QSet<QString>& siblings)
{
    if (!hasAny(siblings, { "Gemfile" }) || !hasAny(siblings, { ".bundle" })) return false;
    static const QRegularExpression path(
        QStringLiteral("(^|\\n)BUNDLE_PATH:\\s*\"?(\\./)?vendor(/|\"|\\s|$)"));
    return path.match(QString::fromUtf8(settingsText(parentFolder + u'/' + QLatin1String(".bundle/config"))))
        .hasMatch();
}

// Whether the project says what its Python environment holds, so that an install gives it back: a package's
// settings, a requirements file, a lock file.
bool pythonDeclaresDependencies(const QSet<QString>& siblings)
{
    return hasAny(siblings,
               { "pyproject.toml", "setup.py", "setup.cfg", "Pipfile", "Pipfile.lock", "poetry.lock",
                   "uv.lock", "pdm.lock", "environment.yml", "environment.yaml", "requirements.in" })
        || std::any_of(siblings.cbegin(), siblings.cend(), [](const QString& sibling) {
               return sibling.startsWith(QLatin1String("requirements"))
                   && sibling.endsWith(QLatin1String(".txt"));
           });
}

// Whether clangd indexes the project beside the folder into `.cache/clangd`: it does where the project
// gives it the compile commands, beside it or in `build/`, where CMake exports them and clangd looks.
bool clangdIndexes(const QString& parentFolder, const QSet<QString>& siblings)
{
    return hasAny(siblings, { "compile_commands.json", "compile_flags.txt" })
        || QFileInfo(parentFolder + QStringLiteral("/build/compile_commands.json")).isFile();
}

bool hasEnding(const QSet<QString>& siblings, std::initializer_list<const char*> endings)
{
    return std::any_of(siblings.cbegin(), siblings.cend(), [&endings](const QString& sibling) {
        return std::any_of(endings.begin(), endings.end(),
            [&sibling](const char* ending) { return sibling.endsWith(QLatin1String(ending)); });
    });
}

// The folder Cargo builds the project in `project` into where its settings name one (`target-dir` in the
// `[build]` table of `.cargo/config.toml`, or `build.target-dir`), relative to the project; empty where
// they name none. Cargo reads `config.toml` first, then the older `config`.
QString cargoTargetDir(const QString& project)
{
    static const QRegularExpression setting(
        QStringLiteral("^(build\\.)?target-dir\\s*=\\s*(\"([^\"]+)\"|'([^']+)')\\s*(#.*)?$"));
    for (const char* file : { "/.cargo/config.toml", "/.cargo/config" }) {
        const QByteArray text = settingsText(project + QLatin1String(file));
        if (text.isEmpty()) continue;
        QString table;
        for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(u'[')) {
                table = trimmed;
                continue;
            }
            const QRegularExpressionMatch match = setting.match(trimmed);
            const bool dotted = match.hasMatch() && !match.captured(1).isEmpty();
            if (match.hasMatch() && (dotted ? table.isEmpty() : table == QLatin1String("[build]")))
                return match.captured(3) + match.captured(4);
        }
        return {};
    }
    return {};
}

} // namespace

// The layouts, built once; a friend of ToolLayout so that it fills the private lists.
struct ToolLayoutTable {
    static ToolLayout make(const char* tool, QStringList files, QStringList packages = {},
        QStringList executables = {}, QStringList checkouts = {}, QStringList usersKinds = {})
    {
        ToolLayout layout;
        layout.m_tools = QString::fromLatin1(tool);
        layout.m_files = std::move(files);
        layout.m_packages = std::move(packages);
        layout.m_executables = std::move(executables);
        layout.m_checkouts = std::move(checkouts);
        layout.m_usersKinds = std::move(usersKinds);
        layout.m_release = releaseOutputs();
        return layout;
    }

    static ToolLayout cmake()
    {
        // Its outputs, programs and objects among them, count only where its records name them (it always
        // writes some) or in its own folders: a hand-written `repro.c`, a program kept from an older build,
        // a mesh saved as `.obj` or a program's `results.json` elsewhere in the build is not its.
        ToolLayout layout = make("CMake",
            { QStringLiteral(
                  "(.*/)?(CMakeCache\\.txt|build(-[^/]+)?\\.ninja|rules\\.ninja|\\.ninja_deps|\\.ninja_log|"
                  "install_manifest[^/]*\\.txt|DartConfiguration\\.tcl|"
                  // The CMake files it writes itself; one of the owner's that the build reads is theirs.
                  "cmake_install\\.cmake|CTestTestfile\\.cmake|CPack(Source)?Config\\.cmake|"
                  "[^/]+(Config|ConfigVersion|-config|-config-version|Targets|-targets)(-[^/]+)?\\.cmake|"
                  "[^/]+\\.(vcxproj(\\.filters)?|pc|qrc|qm|qmltypes|qmldir|stamp))|compile_commands\\.json"),
                QStringLiteral("(.*/)?(CMakeFiles|\\.cmake|Testing|\\.qt|[^/]+_autogen|[^/]+\\.xcodeproj|"
                               "[^/]+\\.dir|[^/]+-prefix/tmp|[^/]+-prefix/src/[^/]+-stamp)/.*") },
            // FetchContent's sources and the builds that fetch them; ExternalProject's sources. The builds of
            // either are read by their own records.
            { QStringLiteral(
                "(.*/)?(_deps/[^/]+-(src|subbuild)|[^/]+-prefix/src/(?![^/]+-(build|stamp)$)[^/]+)") },
            {},
            // FetchContent's and ExternalProject's clones of their sources.
            { QStringLiteral("(.*/)?(_deps/[^/]+-src|[^/]+-prefix/src/[^/]+)") });
        layout.m_generatorMarks = { QStringLiteral("CMakeFiles"), QStringLiteral("cmake_install.cmake"),
            QStringLiteral("CMakeCache.txt") };
        layout.m_cmake = true;
        layout.m_linkerMaps = true;
        return layout;
    }

    // What ESP-IDF's configure step writes in a build without a record of it: its settings for the flash
    // tool and the IDE, the project's configuration in every form, the linker fragments' libraries, the
    // debugger's scripts and the logs idf.py keeps of its runs; in the build at `prefix`, a pattern.
    static ToolLayout espIdf(const QString& prefix)
    {
        return make("ESP-IDF",
            { prefix
                + QStringLiteral("(config\\.env|project_description\\.json|flasher_args\\.json|"
                                 "(flash|flash_app|flash_bootloader|flash_project|[^/]+-flash)_args|"
                                 "ldgen_libraries(\\.in)?|kconfigs(_projbuild)?\\.in|"
                                 "config/(sdkconfig\\.[^/]+|kconfig_menus\\.json)|gdbinit/[^/]+|"
                                 "log/idf_py_std(out|err)_output_[0-9]+)") });
    }

    // What Zephyr's configure step writes in a build without a record of it: the configuration, the
    // devicetree in each form, the headers generated from both, the runners' settings and what it found;
    // in the build at `prefix`, a pattern.
    static ToolLayout zephyr(const QString& prefix)
    {
        return make("Zephyr",
            { prefix
                + QStringLiteral(
                    "(zephyr/"
                    "(\\.config(\\.old)?|zephyr\\.dts(\\.pre|\\.d)?|edt\\.pickle|runners\\.yaml|dts\\.cmake|"
                    "include/generated/.*|misc/generated/.*)|"
                    "zephyr_modules\\.txt|zephyr_settings\\.txt|build_info\\.yml|domains\\.yaml|Kconfig/[^/"
                    "]+)") },
            {}, {}, {},
            // Its devicetree, pickled for the build's scripts: no data set of the owner's.
            { prefix + QStringLiteral("zephyr/edt\\.pickle") });
    }

    // A framework's layout in the build at `below`, by the marks its cache holds.
    static std::optional<ToolLayout> framework(const CMakeBuild::Inside& build)
    {
        const QString prefix
            = build.below.isEmpty() ? QString() : QRegularExpression::escape(build.below) + u'/';
        switch (build.build.framework()) {
        case CMakeBuild::Framework::espIdf:
            return espIdf(prefix);
        case CMakeBuild::Framework::zephyr:
            return zephyr(prefix);
        case CMakeBuild::Framework::none:
            break;
        }
        return std::nullopt;
    }

    static ToolLayout cargo()
    {
        // A profile's folder ("debug", "release", a custom profile's), in a target triple's folder when it
        // builds for one ("thumbv7em-none-eabihf/release"): a triple has three or four parts.
        const QString profile = QStringLiteral("([^/-]+-[^/-]+-[^/]+/)?[^/]+/");
        // Criterion's own folders per benchmark: the last run, the one before, the change between them and
        // the report; a baseline saved under a name of the owner's is the owner's.
        const QString criterion = QStringLiteral("criterion/([^/]+/)*(base|new|change|report)/.*");
        ToolLayout layout = make("Cargo",
            { QStringLiteral("CACHEDIR\\.TAG|\\.rustc_info\\.json|\\.rustdoc_fingerprint\\.json|"
                             "\\.future-incompat-report\\.json|\\.package-cache|"
                             // A target triple's folder, as it builds for one with `--target`.
                             "[^/-]+-[^/-]+-[^/]+/(CACHEDIR\\.TAG|doc/.*)"),
                profile + QStringLiteral("(\\.fingerprint|build|deps|incremental|examples|\\.tmp[^/]*)/.*"),
                profile
                    + QStringLiteral(
                        "(\\.cargo-lock|[^/]+\\.(d|rlib|rmeta|so|dylib|dll|a|lib|exe|pdb|wasm|js))"),
                QStringLiteral("(doc|tmp|nextest|llvm-cov-target|flycheck[0-9]*|rust-analyzer)/.*"),
                criterion },
            { QStringLiteral(
                "package|([^/-]+-[^/-]+-[^/]+/)?[^/]+/build/[^/]+/out|tests/trybuild|semver-checks") },
            // Its programs only where it links them: a profile's deps and examples, a build script's own
            // folder; never in a folder of the owner's below them.
            { profile + QStringLiteral("((deps|examples)/[^/]+|build/[^/]+-[0-9a-f]+/[^/]+)") });
        // And at a profile's top, which is a profile's only where Cargo's lock shows it (`target/keep/` of
        // the owner's is none), each beside the dependency list it writes with it: a copy kept there
        // (`solver-known-good`, `solver.bak`) has none.
        layout.m_markedExecutables = { profile + QStringLiteral("[^/]+") };
        layout.m_executablesMark = QStringLiteral(".cargo-lock");
        layout.m_executablesCompanion = QStringLiteral(".d");
        // rustdoc's own logos and icons; Criterion's plots and samples.
        layout.m_usersKinds = { QStringLiteral("doc/static\\.files/.*"), criterion };
        // A unit's fingerprint (its hash, its JSON, its dependency list, the time it ran) and what a build
        // script printed: nothing of the owner's is ever put there.
        layout.m_books = { profile + QStringLiteral("\\.fingerprint/[^/]+/[^/]+"),
            profile + QStringLiteral("build/[^/]+/(output|root-output|stderr|invoked\\.timestamp)") };
        return layout;
    }

    static ToolLayout maven()
    {
        ToolLayout layout = make("Maven",
            { QStringLiteral("(classes|test-classes|generated-sources|generated-test-sources|maven-status|"
                             "maven-archiver|surefire-reports|failsafe-reports|site|antrun|jacoco[^/]*|"
                             "apidocs|dependency|quarkus-app|lib)/.*"),
                QStringLiteral("[^/]+\\.(jar|war|ear|exec|original)") },
            { QStringLiteral("(test-)?classes") }, {}, { QStringLiteral("checkout") });
        // A site's images, an assembly's archives.
        layout.m_usersKinds = { QStringLiteral("site/.*\\.(png|gif|jpe?g)|[^/]+\\.(zip|tar\\.gz|tgz)") };
        return layout;
    }

    static ToolLayout gradle()
    {
        ToolLayout layout = make("Gradle", gradleFiles({}),
            { QStringLiteral("generated/source/codegen|js|wasm|cocoapods/synthetic|resources/[^/]+") });
        layout.m_usersKinds = gradleUsersKinds({});
        layout.m_release += signedPackages;
        return layout;
    }

    static ToolLayout setuptools(const QString& name)
    {
        if (name == QLatin1String("dist")) {
            // An archive is the project's sdist only by the project's name.
            ToolLayout layout = make("setuptools", { QStringLiteral("[^/]+\\.(whl|egg)") });
            layout.m_recordReaders = { &BuildRecords::pythonSdists };
            return layout;
        }
        return make("setuptools", { QStringLiteral("(lib|bdist|temp|scripts|src)([.-][^/]+)?/.*") },
            { QStringLiteral("lib(\\.[^/]+)?|bdist\\.[^/]+") });
    }

    static ToolLayout bundler(const QString& name)
    {
        ToolLayout layout = make("the JavaScript build",
            { bundlerFiles, bundlerMedia,
                name == QLatin1String("out") ? QStringLiteral("_next/.*") : QString() });
        layout.m_usersKinds
            = { bundlerMedia, name == QLatin1String("out") ? QStringLiteral("_next/.*") : QString() };
        // A library laid out to publish: its package.json, and one per entry point.
        layout.m_buildFiles = { QStringLiteral("([^/]+/)?package\\.json") };
        layout.m_copiesFrom = QStringLiteral("public");
        return layout;
    }

    static ToolLayout whole(
        const char* tool, QStringList packages = {}, QStringList checkouts = {}, QStringList usersKinds = {})
    {
        return make(tool, { anyPath }, std::move(packages), {}, std::move(checkouts), std::move(usersKinds));
    }

    // Flutter's build: its kernel files at the top, an Android build of Gradle's for the app and each plugin,
    // and a folder per platform it builds for, the desktop ones built with CMake, whose build files sit
    // beside its marks. The assets it copies are the project's, as are a web build's icons.
    static ToolLayout flutter()
    {
        QStringList files = gradleFiles(QStringLiteral("[^/]+/"));
        files += QStringLiteral(
            "\\.last_build_id|last_build_run\\.json|[^/]+\\.(dill|d|stamp)|kernel_snapshot[^/]*|"
            "(ios|macos|linux|windows|web|flutter_assets|native_assets|unit_test_assets|"
            "test_cache|aot)/.*");
        ToolLayout layout = make("Flutter", files);
        layout.m_usersKinds = gradleUsersKinds(QStringLiteral("[^/]+/"));
        layout.m_usersKinds
            += QStringLiteral("(.*/)?flutter_assets/.*|web/(assets|icons|canvaskit)/.*|web/favicon\\.png");
        layout.m_generatorMarks = cmake().m_generatorMarks;
        layout.m_release += signedPackages;
        return layout;
    }

    // Gatsby's cache: its stores (LMDB), webpack's and the queries' caches, its saved state, the folder each
    // plugin keeps under `caches/` (the images a source fetched) and the images it processed for `gatsby
    // develop`.
    static ToolLayout gatsby()
    {
        ToolLayout layout
            = make("Gatsby", { cacheFiles, QStringLiteral("(caches/[^/]+|_gatsby/(image|file)|redux)/.*") });
        layout.m_usersKinds = { QStringLiteral(
            "(caches/[^/]+|_gatsby/(image|file))/.*\\.(png|jpe?g|gif|webp|avif|svg|tiff?|bmp)|"
            "(caches-lmdb|data/datastore)/(data|lock)\\.mdb") };
        return layout;
    }

    // What Nx builds into the workspace's dist, a folder per project as the project lies in the workspace:
    // a bundler's output, and for a library the package.json it writes and the papers it copies beside it.
    static ToolLayout nxDist()
    {
        ToolLayout layout = make("Nx",
            { bundlerFiles, bundlerMedia,
                QStringLiteral("(.*/)?(package\\.json|README\\.md|CHANGELOG\\.md|3rdpartylicenses\\.txt|"
                               "prerendered-routes\\.json)") });
        layout.m_usersKinds = { bundlerMedia };
        layout.m_buildFiles = { QStringLiteral("(.*/)?package\\.json") };
        return layout;
    }

    static ToolLayout nxTmp()
    {
        return make("Nx", { QStringLiteral("local-registry/storage/\\.verdaccio-db\\.json") },
            { QStringLiteral("local-registry/storage/(@[^/]+/)?[^/]+|nx-e2e/[^/]+") });
    }

    static ToolLayout nextJs()
    {
        ToolLayout layout = make("Next.js",
            { QStringLiteral(
                "(cache|server|static|types|dev|diagnostics|export|standalone)/.*|[^/]+\\.(json|js)|"
                "BUILD_ID|trace|package\\.json") },
            { QStringLiteral("standalone") });
        // Its image optimizer's cache, the images it emits.
        layout.m_usersKinds = { QStringLiteral("cache/images/.*|static/media/.*") };
        // The package.json files it writes to set how its output loads.
        layout.m_buildFiles = { QStringLiteral("(dev/)?(types/)?package\\.json") };
        return layout;
    }

    static ToolLayout dotNet(const QString& name)
    {
        // MSBuild's lists name what a build or a publish wrote; without them only the places it builds in
        // count, per configuration and framework (`Debug/net8.0`, with a runtime's and a publish's folders
        // below): there the kinds it writes, the native libraries under `runtimes/` and the satellite
        // assemblies in a folder per culture. A published app's settings and web root, which the app run
        // from there writes to, are its only where a list names them.
        // A project of the old kind (Unity's among them) builds for one framework straight into
        // `Debug/` or `Release/`.
        const QString framework
            = QStringLiteral("([^/]+/(net[0-9][^/]*|netstandard[^/]*|netcoreapp[^/]*)|Debug|Release)/"
                             "([a-z]+(-[a-z]+)*-(x64|x86|arm64|arm)/)?");
        ToolLayout layout = name == QLatin1String("obj")
            ? make(".NET",
                { QStringLiteral("project\\.(assets\\.json|nuget\\.cache|packagespec\\.json)|"
                                 "[^/]+\\.nuget\\.(dgspec\\.json|g\\.props|g\\.targets|cache)"),
                    // In obj only by the names MSBuild gives its files, after the project
                    // (`<Project>.AssemblyInfo.cs`, `<Project>.csproj.CoreCompileInputs.cache`), the
                    // framework or the assembly, and in the folders it keeps for one purpose: a `.cs`, `.txt`
                    // or `.json` of another name there is the owner's.
                    framework
                        + QStringLiteral(
                            "([^/]+\\.(dll|exe|pdb|resources)|apphost(\\.exe)?|(ref|refint)/[^/]+\\.dll|"
                            "[^/]+\\.(AssemblyInfo|GlobalUsings\\.g|MvcApplicationPartsAssemblyInfo|"
                            "RazorAssemblyInfo|RazorTargetAssemblyInfo)\\.(cs|fs|vb)|"
                            "\\.NET[^/]*,Version=v[^/]+\\.AssemblyAttributes\\.(cs|fs|vb)|"
                            "[^/]+\\.(AssemblyInfoInputs|assets|genruntimeconfig|"
                            "MvcApplicationPartsAssemblyInfo|RazorAssemblyInfo|RazorTargetAssemblyInfo)\\."
                            "cache|"
                            "[^/]+\\.[a-z]+proj(\\.?[A-Za-z]+\\.cache|\\.(CopyComplete|Up2Date|"
                            "BuildWithSkipAnalyzers|FileListAbsolute\\.txt))|"
                            "DesignTimeResolveAssemblyReferences(Input)?\\.cache|TempPE/[^/]+\\.dll|"
                            "[^/]+\\.GeneratedMSBuildEditorConfig\\.editorconfig|[^/]+\\.sourcelink\\.json|"
                            "PublishOutputs\\.[0-9a-f]+\\.txt|[^/]+\\.dswa\\.cache\\.json|"
                            "staticwebassets[^/]*\\.(json|txt|sentinel)|staticwebassets/[^/]+\\.(props|json)|"
                            "(scopedcss|compressed|jsmodules|linked|R2R)/.*|"
                            // WPF's markup compiled beside the paths of its XAML.
                            "[^/]+_MarkupCompile\\.(cache|i\\.cache|lref)|"
                            "(.*/)?[^/]+\\.(g\\.cs|g\\.i\\.cs|g\\.vb|g\\.i\\.vb|baml))") })
            : make(".NET",
                { framework
                    + QStringLiteral("(publish/)?([^/]+\\.(dll|exe|pdb|xml|so|dylib|a|lib|config|deps\\.json|"
                                     "runtimeconfig(\\.dev)?\\.json|staticwebassets[^/]*\\.json)|"
                                     "[a-z]{2,3}(-[A-Za-z0-9]+)*/[^/]+\\.resources\\.dll)") },
                { framework + QStringLiteral("(publish/)?runtimes") },
                // The program's launcher, named after the project.
                { framework + QStringLiteral("(publish/)?[^/.]+") });
        layout.m_recordReaders = { &BuildRecords::msBuild };
        return layout;
    }

    // Bundler's install into vendor/bundle: the gemspec each gem was installed from, the archive it came in;
    // the gems themselves, their documents and compiled extensions are those its lockfile and their
    // gemspecs name (PackageRecords); a gem from git is a checkout of its own.
    static ToolLayout rubyGems()
    {
        const QString ruby = QStringLiteral("bundle/ruby/[^/]+/");
        ToolLayout layout = make("Bundler",
            { ruby
                + QStringLiteral("(specifications/[^/]+\\.gemspec|cache/[^/]+\\.gem|build_info/[^/]+\\.info|"
                                 "bin/[^/]+|plugin/.*)") },
            { ruby + QStringLiteral("bundler/gems/[^/]+") });
        // The gemspecs are the gems', not a project's.
        layout.m_buildFiles = { ruby + QStringLiteral("specifications/[^/]+\\.gemspec") };
        return layout;
    }

    static ToolLayout nodeModules()
    {
        // Its packages, and the caches they keep in .cache under their names, are those the package
        // manager's records name (PackageRecords); its own stores and links are places of its own. Another
        // folder of a dotted name is a tool's cache, which holds files of any name (Vite's pre-bundled
        // modules and the package.json it writes beside them): each is still told by its content there, as a
        // key or a database is no package's.
        ToolLayout layout = make("npm",
            { QStringLiteral(
                "\\.package-lock\\.json|\\.modules\\.yaml|\\.yarn-state\\.yml|\\.yarn-integrity|"
                "\\.pnpm-debug\\.log|\\.pnpm-workspace-state[^/]*\\.json|\\.(?!cache/)[^/]+/.*") },
            { QStringLiteral("\\.(pnpm|bin|staging|ignored)") });
        layout.m_buildFiles = { QStringLiteral("\\.[^/]+/.*") };
        return layout;
    }

    // The package manager that fills a project's node_modules, by the lockfile it keeps beside it.
    static QString nodePackageManager(const QSet<QString>& siblings)
    {
        if (siblings.contains(QStringLiteral("pnpm-lock.yaml"))) return QStringLiteral("pnpm");
        if (siblings.contains(QStringLiteral("yarn.lock"))) return QStringLiteral("Yarn");
        if (hasAny(siblings, { "bun.lockb", "bun.lock" })) return QStringLiteral("bun");
        return QStringLiteral("npm");
    }

    // The environment's own files, where venv and virtualenv put them; what pip installed (packages,
    // scripts, data, headers, top-level modules) is named file by file by the wheels' RECORDs, which account
    // for site-packages whole (PackageRecords).
    static ToolLayout environment()
    {
        return make("Python's venv",
            { QStringLiteral(
                "pyvenv\\.cfg|\\.gitignore|CACHEDIR\\.TAG|\\.lock|\\.nonadmin|conda-meta/.*|lib64|"
                "(bin|Scripts)/(python[^/]*|pypy[^/]*|activate[^/]*|Activate\\.ps1|deactivate[^/]*|"
                "pydoc[^/]*)|(.*/)?__pycache__/[^/]+\\.pyc|(lib/[^/]+|Lib)/site-packages/"
                "_virtualenv\\.(pth|py)") },
            { QStringLiteral("pkgs|conda-meta|condabin|compiler_compat|x86_64-[^/]+|libexec|ssl|Library|DLLs|"
                             "Tools|tcl") });
    }

    static ToolLayout terraform()
    {
        // Its modules are those its list of modules names (ModuleCheckouts); a provider's package holds the
        // provider and its papers.
        ToolLayout layout = make("Terraform",
            { QStringLiteral(
                "environment|terraform\\.tfstate|modules/modules\\.json|(providers|plugins)/(.*/)?"
                "(terraform-provider-[^/]+|LICENSE[^/]*|README[^/]*|CHANGELOG[^/]*)|"
                // With a plugin cache, a provider's folder is a link into the cache.
                "providers/[^/]+/[^/]+/[^/]+/[^/]+/[^/_]+_[^/]+") });
        layout.m_terraform = true;
        // Its backend's stub, told from a state of resources by what it holds.
        layout.m_usersKinds = { QStringLiteral("terraform\\.tfstate") };
        return layout;
    }

    using Maker
        = std::function<std::optional<ToolLayout>(const QString& parent, const QSet<QString>& siblings)>;

    // The tools that make each folder, by its name; each says whether the project configures it.
    static const QHash<QString, QList<Maker>>& makers()
    {
        static const QHash<QString, QList<Maker>> table = [] {
            QHash<QString, QList<Maker>> t;
            // Each layout is made and compiled once: its copies share the compiled expressions.
            const auto byName = [](ToolLayout layout) {
                layout.compile();
                return Maker(
                    [layout](const QString&, const QSet<QString>&) { return std::optional(layout); });
            };
            const auto when = [](std::function<bool(const QString&, const QSet<QString>&)> test,
                                  const std::function<ToolLayout()>& make) {
                ToolLayout layout = make();
                layout.compile();
                return Maker([test, layout](const QString& parent, const QSet<QString>& siblings) {
                    return test(parent, siblings) ? std::optional(layout) : std::nullopt;
                });
            };
            // A bundler's own settings beside the package.json configure it as much as a build script does.
            const auto jsBuild = [](const QString& parent, const QSet<QString>& siblings) {
                return siblings.contains(QStringLiteral("package.json"))
                    && (hasAny(siblings,
                            { "angular.json", "vite.config.js", "vite.config.ts", "vite.config.mjs",
                                "vite.config.mts", "webpack.config.js", "webpack.config.ts",
                                "webpack.config.cjs", "webpack.config.mjs", "rollup.config.js",
                                "rollup.config.mjs", "rollup.config.ts", "svelte.config.js",
                                "astro.config.mjs" })
                        || packageBuilds(parent, javaScriptBuilders()));
            };
            const auto python = [](const QString& parent, const QSet<QString>& siblings) {
                return pythonBuilds(parent, siblings);
            };
            const auto gradleHere = [](const QString&, const QSet<QString>& siblings) {
                return hasAny(siblings,
                    { "build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts" });
            };
            const auto dotNetHere = [](const QString&, const QSet<QString>& siblings) {
                return hasEnding(siblings, { ".csproj", ".fsproj", ".vbproj" });
            };
            t[QStringLiteral("build")] = {
                when([](const QString&,
                         const QSet<QString>& s) { return s.contains(QStringLiteral("CMakeLists.txt")); },
                    cmake),
                when(gradleHere, gradle),
                when(python, [] { return setuptools(QStringLiteral("build")); }),
                when(jsBuild, [] { return bundler(QStringLiteral("build")); }),
                when([](const QString&,
                         const QSet<QString>& s) { return s.contains(QStringLiteral("pubspec.yaml")); },
                    flutter),
            };
            t[QStringLiteral("dist")] = { when(jsBuild, [] { return bundler(QStringLiteral("dist")); }),
                when(python, [] { return setuptools(QStringLiteral("dist")); }) };
            t[QStringLiteral("out")] = {
                when(
                    [](const QString&, const QSet<QString>& s) {
                        return hasAny(
                            s, { "next.config.js", "next.config.mjs", "next.config.cjs", "next.config.ts" });
                    },
                    [] { return bundler(QStringLiteral("out")); }),
                when([](const QString&,
                         const QSet<QString>& s) { return s.contains(QStringLiteral("tsconfig.json")); },
                    [] {
                        return make("TypeScript",
                            { QStringLiteral("(.*/)?[^/]+\\.(js|mjs|cjs|jsx|map|d\\.[mc]?ts|tsbuildinfo)") });
                    }),
            };
            t[QStringLiteral(".output")] = { when(
                [](const QString&, const QSet<QString>& s) {
                    return hasAny(s, { "nuxt.config.ts", "nuxt.config.js", "nuxt.config.mjs" });
                },
                [] {
                    return make("Nuxt", { bundlerFiles, QStringLiteral("(public|server)/.*|nitro\\.json") },
                        { QStringLiteral("server") }, {}, {}, { bundlerMedia, QStringLiteral("public/.*") });
                }) };
            t[QStringLiteral("coverage")] = { when(
                [](const QString& parent, const QSet<QString>& s) {
                    return s.contains(QStringLiteral("package.json")) && packageBuilds(parent, testRunners());
                },
                [] {
                    return make("the test runner",
                        { QStringLiteral(
                            "(.*/)?[^/]+\\.(html|css|js|png|json|info|xml|svg|lcov)|(\\.tmp|tmp|lcov-report)/"
                            ".*") },
                        {}, {}, {}, { QStringLiteral("(.*/)?[^/]+\\.png") });
                }) };
            // Gatsby's and Parcel's caches, a store of data (LMDB) among them; clangd's index.
            t[QStringLiteral(".cache")]
                = { when(jsBuild, [] { return make("the JavaScript build", { cacheFiles }); }),
                      when(
                          [](const QString&, const QSet<QString>& s) {
                              return hasAny(s,
                                  { "gatsby-config.js", "gatsby-config.ts", "gatsby-config.mjs",
                                      "gatsby-node.js", "gatsby-node.ts" });
                          },
                          gatsby),
                      when(clangdIndexes,
                          [] { return make("clangd", { QStringLiteral("clangd/index/[^/]+\\.idx") }); }) };
            t[QStringLiteral("tmp")] = { when(
                [](const QString&, const QSet<QString>& s) {
                    return hasAny(s, { "Gemfile" }) && hasAny(s, { "config.ru" })
                        && hasAny(s, { "Rakefile" });
                },
                [] {
                    return make("Rails",
                        { QStringLiteral(
                            "(cache|pids|sockets|sessions|storage|miniprofiler|screenshots|capybara|"
                            "letter_opener)/.*|restart\\.txt|local_secret\\.txt|"
                            "development_secret\\.txt|caching-dev\\.txt|\\.keep|\\.gitkeep") },
                        {}, {}, {}, { QStringLiteral("(screenshots|capybara)/.*\\.png") });
                }) };
            // Nx builds each project of a workspace into its dist; its local registry (Verdaccio's store of
            // the packages it publishes there) and the workspaces a plugin's end-to-end tests generate lie in
            // tmp.
            const auto nxHere
                = [](const QString&, const QSet<QString>& s) { return hasAny(s, { "nx.json" }); };
            t[QStringLiteral("dist")].append(when(nxHere, nxDist));
            t[QStringLiteral("tmp")].append(when(nxHere, nxTmp));
            t[QStringLiteral("bin")] = { when(dotNetHere, [] { return dotNet(QStringLiteral("bin")); }) };
            t[QStringLiteral("obj")] = { when(dotNetHere, [] { return dotNet(QStringLiteral("obj")); }) };
            // Composer's and Go's packages are those their lists name (PackageRecords).
            t[QStringLiteral("vendor")]
                = { when(
                        [](const QString&, const QSet<QString>& s) {
                            return hasAny(s, { "composer.json", "go.mod" });
                        },
                        [] {
                            return make("Composer or Go",
                                { QStringLiteral("autoload\\.php|modules\\.txt|composer/"
                                                 "([^/]+\\.php|installed\\.json|LICENSE)|"
                                                 "bin/.*") });
                        }),
                      when(bundlesIntoVendor, rubyGems) };
            t[QStringLiteral("target")] = {
                when([](const QString&,
                         const QSet<QString>& s) { return s.contains(QStringLiteral("Cargo.toml")); },
                    cargo),
                when([](const QString&,
                         const QSet<QString>& s) { return s.contains(QStringLiteral("pom.xml")); },
                    maven),
            };
            // A package folder is laid out as ever, its packages the installer's, but where nothing in the
            // project lists them no install gives them back.
            const auto whereListed = [](ToolLayout listed, bool (*lists)(const QSet<QString>&)) {
                listed.compile();
                ToolLayout unlisted = listed;
                unlisted.m_notGivenBack = QStringLiteral(
                    "holds packages nothing in this project lists, which no install gives back");
                return Maker([listed, unlisted, lists](const QString&, const QSet<QString>& siblings) {
                    return std::optional(lists(siblings) ? listed : unlisted);
                });
            };
            t[QStringLiteral("node_modules")]
                = { [listed = whereListed(nodeModules(), [](const QSet<QString>& siblings) {
                      return siblings.contains(QStringLiteral("package.json"));
                  })](const QString& parent, const QSet<QString>& siblings) {
                      std::optional<ToolLayout> layout = listed(parent, siblings);
                      if (layout) layout->m_tools = nodePackageManager(siblings);
                      return layout;
                  } };
            t[QStringLiteral(".venv")] = { whereListed(environment(), pythonDeclaresDependencies) };
            t[QStringLiteral("venv")] = { whereListed(environment(), pythonDeclaresDependencies) };
            t[QStringLiteral(".tox")] = { byName(make("tox",
                { QStringLiteral(
                    "\\.tox-info\\.json|\\.gitignore|CACHEDIR\\.TAG|(\\.pkg|log|dist)/.*|"
                    "[^/]+/(pyvenv\\.cfg|\\.tox-info\\.json|\\.gitignore|CACHEDIR\\.TAG|log/.*|tmp/.*)") },
                { QStringLiteral("[^/]+/(bin|lib|lib64|include|share|Scripts|Lib|Include)") })) };
            t[QStringLiteral("__pycache__")]
                = { byName(make("Python", { QStringLiteral("[^/]+\\.py[co]") })) };
            t[QStringLiteral(".pytest_cache")] = { byName(
                make("pytest", { QStringLiteral("README\\.md|\\.gitignore|CACHEDIR\\.TAG|v/.*") })) };
            t[QStringLiteral(".mypy_cache")] = { byName(
                make("mypy", { QStringLiteral("\\.gitignore|CACHEDIR\\.TAG|missing_stubs|[^/]+/.*") })) };
            t[QStringLiteral(".ruff_cache")]
                = { byName(make("Ruff", { QStringLiteral("\\.gitignore|CACHEDIR\\.TAG|[^/]+/[^/]+") })) };
            t[QStringLiteral("DerivedData")]
                = { byName(whole("Xcode", { QStringLiteral("([^/]+/)?SourcePackages|.*/[^/]+\\.xcresult") },
                    { QStringLiteral("([^/]+/)?SourcePackages/checkouts/[^/]+") },
                    { QStringLiteral("([^/]+/)?Build/.*\\.(png|jpe?g|gif)") })) };
            t[QStringLiteral("Pods")] = { byName(make("CocoaPods",
                { QStringLiteral("Manifest\\.lock|Pods\\.xcodeproj/.*") }, { QStringLiteral("[^/]+") })) };
            t[QStringLiteral(".next")] = { byName(nextJs()) };
            t[QStringLiteral(".nuxt")]
                = { byName(make("Nuxt", { bundlerFiles, QStringLiteral("(dist|types|cache|schema|dev)/.*") },
                    {}, {}, {}, { bundlerMedia })) };
            t[QStringLiteral(".svelte-kit")] = { byName(make("SvelteKit",
                { bundlerFiles,
                    QStringLiteral("(generated|output|types|runtime|cloudflare|vercel|netlify)/.*") },
                {}, {}, {}, { bundlerMedia, QStringLiteral("output/.*") })) };
            // Its file hashes, execution history and configuration cache as .bin beside their .lock, its
            // settings as .properties; the sources and jars it generated for the build's scripts.
            t[QStringLiteral(".gradle")] = { byName(make("Gradle",
                { QStringLiteral(
                    "file-system\\.probe|(.*/)?[^/]+\\.(bin|lock|probe|fingerprint|log)|"
                    "(config|buildOutputCleanup/cache|vcs-[0-9]+/gc|[0-9][^/]*/(dependencies-accessors/)?gc)"
                    "\\.properties|"
                    "[0-9][^/]*/(expanded|vcsMetadata[^/]*|dependencies-accessors|kotlin-dsl)/.*|"
                    "kotlin/.*") })) };
            t[QStringLiteral(".dart_tool")] = { byName(make("Dart",
                { QStringLiteral("package_config(_subset)?(\\.json)?|package_graph\\.json|version"),
                    QStringLiteral("(pub|build|flutter_build|flutter_gen|extension_discovery|build_resolvers|"
                                   "hooks_runner|native_assets|dartpad|chrome-device|test|ffigen)/")
                        + cacheFiles,
                    QStringLiteral("[^/]+/(.*/)?[^/]+\\.(dill|dart|yaml|snapshot|so|dylib|dll)") })) };
            // Its cache's archives, each named by its task's digest beside their metadata; its runs'
            // summaries and the logs of each task.
            t[QStringLiteral(".turbo")] = { byName(make("Turborepo",
                { QStringLiteral("cache/[0-9a-f]+(-meta\\.json|\\.tar\\.(zst|gz))|runs/[^/]+\\.json|"
                                 "turbo-[^/]+\\.log|(daemon|cookies|preferences)/.*") },
                {}, {}, {}, { QStringLiteral("cache/[0-9a-f]+\\.tar\\.(zst|gz)") })) };
            // Its store (LMDB) and the entries too large for it, named by their digest.
            t[QStringLiteral(".parcel-cache")] = { byName(make("Parcel",
                { QStringLiteral("data\\.mdb|lock\\.mdb|[0-9a-f]{8,}([-.][^/]*)?|snapshot-[0-9a-f]+\\.txt") },
                {}, {}, {}, { QStringLiteral("(data|lock)\\.mdb") })) };
            t[QStringLiteral(".angular")]
                = { byName(whole("Angular", { QStringLiteral("cache/[^/]+/([^/]+/)?vite/deps[^/]*") })) };
            t[QStringLiteral(".terraform")] = { byName(terraform()) };
            return t;
        }();
        return table;
    }
};

std::optional<ToolLayout> ToolLayout::of(
    const QString& name, const QString& parentFolder, const QSet<QString>& siblings)
{
    std::optional<ToolLayout> layout;
    // Cargo's target folder under the name the project's Cargo settings give it is laid out as `target` is.
    const bool cargoTarget = name != QLatin1String("target")
        && isCargoTargetOfProject(
            parentFolder == QLatin1String("/") ? u'/' + name : parentFolder + u'/' + name, siblings);
    for (const ToolLayoutTable::Maker& maker :
        ToolLayoutTable::makers().value(cargoTarget ? QStringLiteral("target") : name)) {
        std::optional<ToolLayout> made = maker(parentFolder, siblings);
        if (!made) continue;
        if (layout)
            layout->add(*made);
        else
            layout = std::move(made);
    }
    // A folder another tool makes is not looked into for builds.
    if (!siblings.contains(QStringLiteral("CMakeLists.txt")) || (layout && !layout->m_cmake)) return layout;
    const QString folder = parentFolder == QLatin1String("/") ? u'/' + name : parentFolder + u'/' + name;
    const QList<CMakeBuild::Inside> builds = CMakeBuild::inside(folder);
    // A build called `build` is CMake's by the table already; under any other name, by its caches.
    if (!(layout && layout->m_cmake) && buildsOfProject(builds, folder, parentFolder)) {
        static const ToolLayout cmake = [] {
            ToolLayout made = ToolLayoutTable::cmake();
            made.compile();
            return made;
        }();
        if (layout)
            layout->add(cmake);
        else
            layout = cmake;
    }
    if (!layout || !layout->m_cmake) return layout;
    // Every build inside is read by its own cache: its framework writes its own files there, whatever the
    // folder is called.
    layout->m_cmakeBuilds = builds;
    for (const CMakeBuild::Inside& build : builds)
        if (std::optional<ToolLayout> framework = ToolLayoutTable::framework(build)) layout->add(*framework);
    return layout;
}

bool ToolLayout::isCargoTargetOfProject(const QString& folder, const QSet<QString>& siblings)
{
    if (!siblings.contains(QStringLiteral("Cargo.toml")) || !siblings.contains(QStringLiteral(".cargo")))
        return false;
    const qsizetype slash = folder.lastIndexOf(u'/');
    const QString project = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    const QString targetDir = cargoTargetDir(project);
    if (targetDir.isEmpty()) return false;
    return PathContainment::recordedFolderIs(
        QDir::cleanPath(QDir::isAbsolutePath(targetDir) ? targetDir : project + u'/' + targetDir), folder);
}

bool ToolLayout::isCMakeBuildOfProject(const QString& folder, const QSet<QString>& siblings)
{
    if (!siblings.contains(QStringLiteral("CMakeLists.txt"))) return false;
    const qsizetype slash = folder.lastIndexOf(u'/');
    return buildsOfProject(
        CMakeBuild::inside(folder), folder, slash <= 0 ? QStringLiteral("/") : folder.left(slash));
}

bool ToolLayout::buildsOfProject(
    const QList<CMakeBuild::Inside>& builds, const QString& folder, const QString& project)
{
    bool any = false;
    for (const CMakeBuild::Inside& build : builds) {
        if (build.framework) continue;
        if (!build.build.isBuildOf(build.below.isEmpty() ? folder : folder + u'/' + build.below, project))
            return false;
        any = true;
    }
    return any;
}

// Nothing for an empty list, which matches no path without asking an expression. Compiled here, before
// any thread matches with it or one of its copies.
std::optional<ToolLayout::Expression> ToolLayout::anyOf(const QStringList& patterns)
{
    QStringList kept;
    for (const QString& pattern : patterns)
        if (!pattern.isEmpty()) kept.append(QStringLiteral("(?:%1)").arg(pattern));
    if (kept.isEmpty()) return std::nullopt;
    QRegularExpression whole(
        QRegularExpression::anchoredPattern(kept.join(u'|')), QRegularExpression::DontCaptureOption);
    whole.optimize();
    return Expression { whole, FixedTexts::of(patterns) };
}

// A path that holds none of the expression's fixed texts is not asked of it: most of the files a look
// judges hold none of a release output's.
bool ToolLayout::matchesWhole(const std::optional<Expression>& expression, const QString& below)
{
    return expression && expression->texts.admits(below) && expression->whole.match(below).hasMatch();
}

void ToolLayout::compile()
{
    m_filesExpression = anyOf(m_files);
    m_buildFilesExpression = anyOf(m_buildFiles);
    m_executablesExpression = anyOf(m_executables);
    m_markedExecutablesExpression = anyOf(m_markedExecutables);
    m_packagesExpression = anyOf(m_packages);
    m_checkoutsExpression = anyOf(m_checkouts);
    m_releaseExpression = anyOf(m_release);
    m_usersKindsExpression = anyOf(m_usersKinds);
    m_booksExpression = anyOf(m_books);
}

ToolRecords ToolLayout::records(const QString& folder) const
{
    ToolRecords records;
    if (m_cmake) records.add(BuildRecords::cmake(folder, m_cmakeBuilds));
    for (const auto read : m_recordReaders)
        records.add(read(folder));
    return records;
}

bool ToolLayout::writes(const QString& below) const
{
    return matchesWhole(m_filesExpression, below);
}

bool ToolLayout::writesUsersKind(const QString& below) const
{
    return matchesWhole(m_usersKindsExpression, below);
}

bool ToolLayout::writesLinkerMap(const QString& name, const QSet<QString>& siblings) const
{
    if (!m_linkerMaps || !name.endsWith(QLatin1String(".map"))) return false;
    const QString program = name.chopped(4);
    return std::any_of(std::begin(programSuffixes), std::end(programSuffixes),
        [&](const char* suffix) { return siblings.contains(program + QLatin1String(suffix)); });
}

bool ToolLayout::writesBuildFile(const QString& below) const
{
    return matchesWhole(m_buildFilesExpression, below);
}

bool ToolLayout::writesExecutable(const QString& below, const QSet<QString>& siblings) const
{
    if (matchesWhole(m_executablesExpression, below)) return true;
    if (!siblings.contains(m_executablesMark)) return false;
    if (!m_executablesCompanion.isEmpty()) {
        QString program = below.mid(below.lastIndexOf(u'/') + 1);
        if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) program.chop(4);
        if (!siblings.contains(program + m_executablesCompanion)) return false;
    }
    return matchesWhole(m_markedExecutablesExpression, below);
}

bool ToolLayout::isRelease(const QString& below) const
{
    return matchesWhole(m_releaseExpression, below);
}

bool ToolLayout::keepsOwnBooks(const QString& below) const
{
    return matchesWhole(m_booksExpression, below);
}

bool ToolLayout::isPackagePlace(const QString& below) const
{
    return matchesWhole(m_packagesExpression, below);
}

bool ToolLayout::isCheckout(const QString& below) const
{
    return matchesWhole(m_checkoutsExpression, below);
}

bool ToolLayout::generatesBuildFile(const QString& name, const QSet<QString>& names) const
{
    const bool generated = name == QLatin1String("Makefile") || name == QLatin1String("build.ninja")
        || name.endsWith(QLatin1String(".sln")) || name.endsWith(QLatin1String(".vcxproj"));
    return generated
        && std::any_of(m_generatorMarks.cbegin(), m_generatorMarks.cend(),
            [&names](const QString& mark) { return names.contains(mark); });
}

bool ToolLayout::holdsOwnersState(const QString& below, const QString& path) const
{
    if (!m_terraform || below != QLatin1String("terraform.tfstate")) return false;
    // Terraform writes a state of its own in .terraform only to note its backend: no resource in it.
    const QJsonObject state = QJsonDocument::fromJson(settingsText(path)).object();
    if (!state.contains(QStringLiteral("backend"))) return true;
    if (!state.value(QStringLiteral("resources")).toArray().isEmpty()) return true;
    const QJsonArray modules = state.value(QStringLiteral("modules")).toArray();
    return std::any_of(modules.begin(), modules.end(), [](const QJsonValue& module) {
        return !module.toObject().value(QStringLiteral("resources")).toObject().isEmpty();
    });
}

std::optional<ToolLayout::OwnersSetting> ToolLayout::ownersSetting(
    const QString& below, const QString& folder, const QString& name) const
{
    if (!m_terraform) return std::nullopt;
    if (below != QLatin1String("environment") && below != QLatin1String("terraform.tfstate"))
        return std::nullopt;
    const QString path = folder + u'/' + name;
    if (below == QLatin1String("environment")) {
        // Without it the next plan or apply runs against the default workspace.
        const QString workspace = QString::fromUtf8(settingsText(path)).trimmed();
        if (workspace.isEmpty() || workspace == QLatin1String("default")) return std::nullopt;
        return OwnersSetting { QStringLiteral("which selects the workspace %1").arg(workspace.left(64)) };
    }
    // The backend's settings as given on the command line (-backend-config) are kept in its stub.
    static const QRegularExpression credential(
        QStringLiteral("secret|password|token|access_key|private_key|credentials|client_certificate|sas"),
        QRegularExpression::CaseInsensitiveOption);
    const QJsonObject config = QJsonDocument::fromJson(settingsText(path))
                                   .object()
                                   .value(QStringLiteral("backend"))
                                   .toObject()
                                   .value(QStringLiteral("config"))
                                   .toObject();
    for (auto it = config.begin(); it != config.end(); ++it)
        if (credential.match(it.key()).hasMatch() && !it.value().toString().isEmpty())
            return OwnersSetting { ModelWeights::describe(ModelWeights::UserFile::secret), true };
    return std::nullopt;
}

void ToolLayout::add(const ToolLayout& other)
{
    m_tools += QStringLiteral(", ") + other.m_tools;
    m_files += other.m_files;
    m_buildFiles += other.m_buildFiles;
    m_executables += other.m_executables;
    m_markedExecutables += other.m_markedExecutables;
    if (m_executablesMark.isEmpty()) {
        m_executablesMark = other.m_executablesMark;
        m_executablesCompanion = other.m_executablesCompanion;
    }
    m_packages += other.m_packages;
    m_checkouts += other.m_checkouts;
    for (const QString& release : other.m_release)
        if (!m_release.contains(release)) m_release += release;
    m_usersKinds += other.m_usersKinds;
    m_books += other.m_books;
    m_generatorMarks += other.m_generatorMarks;
    m_recordReaders += other.m_recordReaders;
    m_cmake = m_cmake || other.m_cmake;
    if (m_cmakeBuilds.isEmpty()) m_cmakeBuilds = other.m_cmakeBuilds;
    if (m_copiesFrom.isEmpty()) m_copiesFrom = other.m_copiesFrom;
    m_linkerMaps = m_linkerMaps || other.m_linkerMaps;
    m_terraform = m_terraform || other.m_terraform;
    // Given back where any of the tools gives it back.
    if (other.m_notGivenBack.isEmpty()) m_notGivenBack.clear();
    compile();
}

} // namespace vellumtide
