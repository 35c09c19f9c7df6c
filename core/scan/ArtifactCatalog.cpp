/*
 * Decides from a folder's name, and for some names from what stands beside it, whether the folder
 * is a known kind of artifact and in which tier. A fixed built-in table is asked first and a
 * replaceable table of user rules second; both are looked up by exact, case-sensitive name. A row
 * found this way may still be turned down by match() when it requires siblings and none is there.
 * The built-in table is only read once built, so the lock guards the user rules alone.
 */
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

// Built on the first call and constant afterwards; initialisation of a local static is
// thread-safe, so scan threads may read it without a lock.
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
        // A folder "target" beside Cargo.toml or pom.xml matches; with neither there, match()
        // gives nothing although isKnown() still says true.
        t.insert(QStringLiteral("target"),
            { K::buildOutput, high, { QStringLiteral("Cargo.toml"), QStringLiteral("pom.xml") } });
        // From here on the names are medium tier and need no sibling; these are the rows
        // isBuiltInMedium() reports.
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
    // Returns the row by value, because an iterator into the table could not be used safely after
    // the lock is released and replace() swaps the table.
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

// The built-in row wins, so a user rule named "target" can neither change its tier nor lift its
// sibling requirement.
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
    // A view into `name`, which outlives the search below, so no string is copied.
    const QStringView ending = QStringView(name).mid(1);
    return std::any_of(siblings.cbegin(), siblings.cend(), [ending](const QString& sibling) {
        // The sibling must be longer than the ending: for "*.xcodeproj" the ending has 10
        // characters, so "App.xcodeproj" with 13 matches and a bare ".xcodeproj" does not.
        return sibling.size() > ending.size() && sibling.endsWith(ending);
    });
}

bool hasAnyOf(const QStringList& required, const QSet<QString>& siblings)
{
    return std::any_of(required.cbegin(), required.cend(),
        [&siblings](const QString& name) { return standsAmong(name, siblings); });
}

} // namespace

// Looks at the built-in table only, so a name that just a user rule puts in the medium tier gives
// false.
bool isBuiltInMedium(const QString& name)
{
    const auto entry = builtInTable().constFind(name);
    return entry != builtInTable().cend() && entry->tier == CatalogTier::medium;
}

std::optional<CatalogMatch> match(const QString& name, const QSet<QString>& siblings)
{
    const std::optional<Entry> entry = findEntry(name);
    if (!entry) return std::nullopt;
    // One required sibling is enough; user rules carry no requirement and pass straight through.
    if (!entry->requiredSiblings.isEmpty() && !hasAnyOf(entry->requiredSiblings, siblings))
        return std::nullopt;
    return CatalogMatch { entry->kind, entry->tier };
}

// Ignores the sibling requirement, so true here does not promise a match.
bool isKnown(const QString& name)
{
    return findEntry(name).has_value();
}

// Replaces the earlier user rules rather than adding to them; an empty list clears them.
void setUserRules(const QList<UserRule>& rules)
{
    Table table;
    for (const UserRule& rule : rules) {
        const QString name = trimmedOfSpacesAndTabs(rule.name);
        // Such a rule is skipped and the rest still apply.
        if (name.isEmpty() || name.contains(QLatin1Char('/'))) continue;
        // Of two rules whose trimmed names are equal, the later one stays.
        table.insert(name, Entry { rule.kind, rule.tier, {} });
    }
    userRules().replace(std::move(table));
}

} // namespace vellumtide::ArtifactCatalog
