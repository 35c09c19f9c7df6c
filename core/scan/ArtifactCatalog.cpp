#include "scan/ArtifactCatalog.h"

#include "base/TrimmedText.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <mutex>

namespace vellumtide::ArtifactCatalog {

namespace {

struct Entry {
    ArtifactKind kind;
    CatalogTier tier;
    QStringList requiredSiblings; // at least one must stand beside the folder; empty: no requirement
};

using Table = QHash<QString, Entry>;

const Table& builtInTable()
{
    static const Table table = [] {
        using K = ArtifactKind;
        constexpr CatalogTier high = CatalogTier::high;
        constexpr CatalogTier medium = CatalogTier::medium;
        Table t;
        t.reserve(31);
        t.insert(QStringLiteral("node_modules"), { K::dependencies, high, {} });
        t.insert(QStringLiteral(".venv"), { K::virtualEnv, high, {} });
        t.insert(QStringLiteral("venv"), { K::virtualEnv, high, {} });
        t.insert(QStringLiteral(".tox"), { K::virtualEnv, high, {} });
        t.insert(QStringLiteral("__pycache__"), { K::cache, high, {} });
        t.insert(QStringLiteral(".pytest_cache"), { K::cache, high, {} });
        t.insert(QStringLiteral(".mypy_cache"), { K::cache, high, {} });
        t.insert(QStringLiteral(".ruff_cache"), { K::cache, high, {} });
        // Xcode's build folder where a project keeps it beside itself; elsewhere a folder of that name may
        // hold anything (a study's derived data sets).
        t.insert(QStringLiteral("DerivedData"),
            { K::buildOutput, high,
                { QStringLiteral("*.xcodeproj"), QStringLiteral("*.xcworkspace"),
                    QStringLiteral("Package.swift") } });
        t.insert(QStringLiteral("Pods"), { K::dependencies, high, { QStringLiteral("Podfile") } });
        t.insert(QStringLiteral(".next"), { K::buildOutput, high, {} });
        t.insert(QStringLiteral(".nuxt"), { K::buildOutput, high, {} });
        t.insert(QStringLiteral(".svelte-kit"), { K::buildOutput, high, {} });
        t.insert(QStringLiteral(".gradle"), { K::cache, high, {} });
        t.insert(QStringLiteral(".dart_tool"), { K::cache, high, {} });
        t.insert(QStringLiteral(".turbo"), { K::cache, high, {} });
        t.insert(QStringLiteral(".parcel-cache"), { K::cache, high, {} });
        t.insert(QStringLiteral(".angular"), { K::cache, high, {} });
        t.insert(QStringLiteral(".terraform"), { K::dependencies, high, {} });
        t.insert(QStringLiteral("target"),
            { K::buildOutput, high, { QStringLiteral("Cargo.toml"), QStringLiteral("pom.xml") } });
        t.insert(QStringLiteral("build"), { K::buildOutput, medium, {} });
        t.insert(QStringLiteral("dist"), { K::buildOutput, medium, {} });
        t.insert(QStringLiteral("out"), { K::buildOutput, medium, {} });
        t.insert(QStringLiteral("output"), { K::buildOutput, medium, {} });
        t.insert(QStringLiteral(".output"), { K::buildOutput, medium, {} });
        t.insert(QStringLiteral("coverage"), { K::buildOutput, medium, {} });
        t.insert(QStringLiteral(".cache"), { K::cache, medium, {} });
        t.insert(QStringLiteral("tmp"), { K::cache, medium, {} });
        t.insert(QStringLiteral("bin"), { K::buildOutput, medium, {} });
        t.insert(QStringLiteral("obj"), { K::buildOutput, medium, {} });
        t.insert(QStringLiteral("vendor"), { K::dependencies, medium, {} });
        return t;
    }();
    return table;
}

// The user rules are swapped as a whole while scan threads look names up. Readers hold the lock
// only to copy one row; the writer builds the new table outside it and holds it for the swap.
class UserRules {
public:
    std::optional<Entry> find(const QString& name) const
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_table.constFind(name);
        if (it == m_table.cend()) return std::nullopt;
        return *it;
    }

    // The old table ends up in `table` and is released after the lock.
    void replace(Table table)
    {
        std::lock_guard lock(m_mutex);
        m_table.swap(table);
    }

private:
    mutable std::mutex m_mutex;
    Table m_table;
};

UserRules& userRules()
{
    static UserRules rules;
    return rules;
}

std::optional<Entry> findEntry(const QString& name)
{
    const Table& builtIn = builtInTable();
    if (const auto it = builtIn.constFind(name); it != builtIn.cend()) return *it;
    return userRules().find(name);
}

// Whether `name` stands among `siblings`; a name starting with '*' stands for any name with that ending.
bool standsAmong(const QString& name, const QSet<QString>& siblings)
{
    if (!name.startsWith(QLatin1Char('*'))) return siblings.contains(name);
    const QStringView ending = QStringView(name).mid(1);
    return std::any_of(siblings.cbegin(), siblings.cend(), [ending](const QString& sibling) {
        return sibling.size() > ending.size() && sibling.endsWith(ending);
    });
}

bool hasAnyOf(const QStringList& required, const QSet<QString>& siblings)
{
    return std::any_of(required.cbegin(), required.cend(),
        [&siblings](const QString& name) { return standsAmong(name, siblings); });
}

// The tools that make each medium-tier folder, each known by names that stand beside the folder: all of one
// alternative must be there. A name starting with '*' stands for any name with that ending.
using Markers = QList<const char*>;
using Makers = QHash<QString, QList<Markers>>;

const Makers& makersTable()
{
    static const Makers table = [] {
        const QList<Markers> javaScriptPackage { { "package.json" } };
        const QList<Markers> pythonPackage { { "pyproject.toml" }, { "setup.py" }, { "setup.cfg" } };
        const QList<Markers> gradle { { "build.gradle" }, { "build.gradle.kts" }, { "settings.gradle" },
            { "settings.gradle.kts" } };
        const QList<Markers> dotNet { { "*.csproj" }, { "*.fsproj" }, { "*.vbproj" } };
        Makers t;
        t.insert(QStringLiteral("build"),
            javaScriptPackage + pythonPackage + gradle
                + QList<Markers> { { "CMakeLists.txt" }, { "pubspec.yaml" } });
        t.insert(QStringLiteral("dist"), javaScriptPackage + pythonPackage);
        // Next.js's static export, or a TypeScript build's output.
        t.insert(QStringLiteral("out"),
            { { "next.config.js" }, { "next.config.mjs" }, { "next.config.cjs" }, { "next.config.ts" },
                { "tsconfig.json" } });
        t.insert(QStringLiteral("output"), {}); // no tool's own: renders, exports, results
        t.insert(
            QStringLiteral(".output"), { { "nuxt.config.ts" }, { "nuxt.config.js" }, { "nuxt.config.mjs" } });
        t.insert(QStringLiteral("coverage"), javaScriptPackage);
        t.insert(QStringLiteral(".cache"), javaScriptPackage);
        t.insert(QStringLiteral("tmp"), { { "Gemfile", "config.ru", "Rakefile" } }); // a Rails application
        t.insert(QStringLiteral("bin"), dotNet);
        t.insert(QStringLiteral("obj"), dotNet);
        t.insert(QStringLiteral("vendor"), { { "composer.json" }, { "go.mod" } }); // Composer, Go modules
        return t;
    }();
    return table;
}

// Per folder name, where its tool puts packages of its own; see packagesInside().
const QHash<QString, QString>& packagesTable()
{
    static const QHash<QString, QString> table = [] {
        // Everything in these is what the tool fetched or made: a package manager's folder, an environment.
        const QString whole = QStringLiteral(".*");
        QHash<QString, QString> t;
        for (const char* name : { "node_modules", "vendor", "Pods", ".terraform", ".venv", "venv", ".tox" })
            t.insert(QString::fromLatin1(name), whole);
        // A package's own layout, ready to publish (dist/package.json, dist/<library>/package.json).
        t.insert(QStringLiteral("dist"), whole);
        // Next.js's standalone server copies the application's package.json; so does Nitro's server.
        t.insert(QStringLiteral(".next"), QStringLiteral("standalone"));
        t.insert(QStringLiteral(".output"), QStringLiteral("server"));
        // Vite's prebundled dependencies for Angular's development server, each with Vite's package.json.
        t.insert(QStringLiteral(".angular"), QStringLiteral("cache/[^/]+/([^/]+/)?vite/deps[^/]*"));
        // `cargo package` unpacks the crate it packs; a build script's output may hold sources it built;
        // trybuild makes a crate of each compile test, cargo-semver-checks one for each version it compares.
        // Maven copies the project's resources, test projects among them, into its classes.
        t.insert(QStringLiteral("target"),
            QStringLiteral("package|(.*/)?build/[^/]+/out|tests/trybuild|semver-checks|(test-)?classes"));
        // CMake's FetchContent and ExternalProject sources; React Native's codegen for the native modules;
        // Kotlin's npm packages for its JavaScript and WebAssembly targets, and the Xcode project it makes to
        // install its pods; Gradle's copy of the resources; setuptools' copy of the package and the wheel it
        // stages.
        t.insert(QStringLiteral("build"),
            QStringLiteral(
                "(.*/)?(_deps|[^/]+-prefix/src)|generated/source/codegen|js|wasm|cocoapods/synthetic"
                "|resources/[^/]+|lib(\\.[^/]+)?|bdist\\.[^/]+"));
        // Swift packages Xcode resolved.
        t.insert(QStringLiteral("DerivedData"), QStringLiteral("([^/]+/)?SourcePackages"));
        return t;
    }();
    return table;
}

// Per folder name, where its tool clones the packages it resolves; see checkoutsInside().
const QHash<QString, QString>& checkoutsTable()
{
    // Xcode's working copies of the Swift packages it resolved; Terraform's clones of the modules it fetched;
    // the release Maven checks out of the project's own repository to build and deploy it.
    static const QHash<QString, QString> table {
        { QStringLiteral("target"), QStringLiteral("checkout") },
        { QStringLiteral("DerivedData"), QStringLiteral("([^/]+/)?SourcePackages/checkouts/[^/]+") },
        { QStringLiteral(".terraform"), QStringLiteral("modules/[^/]+") },
    };
    return table;
}

// Per folder name, where its tool writes a marker of its own; see toolsMarkersIn().
const QHash<QString, QString>& toolsMarkersTable()
{
    // Next.js marks its output, the development server's apart, and the route types it writes as
    // CommonJS or as modules each with a package.json.
    static const QHash<QString, QString> table {
        { QStringLiteral(".next"), QStringLiteral("(dev)?|(dev/)?types") },
    };
    return table;
}

bool standsBeside(const char* marker, const QSet<QString>& siblings)
{
    return standsAmong(QString::fromLatin1(marker), siblings);
}

} // namespace

bool isMadeByProjectTool(const QString& name, const QSet<QString>& siblings)
{
    const auto makers = makersTable().constFind(name);
    if (makers == makersTable().cend()) return false;
    return std::any_of(makers->cbegin(), makers->cend(), [&siblings](const Markers& markers) {
        return std::all_of(markers.cbegin(), markers.cend(),
            [&siblings](const char* marker) { return standsBeside(marker, siblings); });
    });
}

bool isBuiltInMedium(const QString& name)
{
    const auto entry = builtInTable().constFind(name);
    return entry != builtInTable().cend() && entry->tier == CatalogTier::medium;
}

std::optional<CatalogMatch> match(const QString& name, const QSet<QString>& siblings)
{
    const std::optional<Entry> entry = findEntry(name);
    if (!entry) return std::nullopt;
    if (!entry->requiredSiblings.isEmpty() && !hasAnyOf(entry->requiredSiblings, siblings))
        return std::nullopt;
    return CatalogMatch { entry->kind, entry->tier };
}

bool isKnown(const QString& name)
{
    return findEntry(name).has_value();
}

QString packagesInside(const QString& name)
{
    static const QString everywhere
        = QStringLiteral("(.*/)?(node_modules|bower_components|site-packages|dist-packages|META-INF/maven)");
    const QString own = packagesTable().value(name);
    return own.isEmpty() ? everywhere : everywhere + u'|' + own;
}

QString checkoutsInside(const QString& name)
{
    return checkoutsTable().value(name);
}

QString toolsMarkersIn(const QString& name)
{
    return toolsMarkersTable().value(name);
}

void setUserRules(const QList<UserRule>& rules)
{
    Table table;
    for (const UserRule& rule : rules) {
        const QString name = trimmedOfSpacesAndTabs(rule.name);
        if (name.isEmpty() || name.contains(QLatin1Char('/'))) continue;
        table.insert(name, Entry { rule.kind, rule.tier, {} });
    }
    userRules().replace(std::move(table));
}

} // namespace vellumtide::ArtifactCatalog
