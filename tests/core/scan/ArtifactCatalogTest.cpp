/*
 * Checks how ArtifactCatalog classifies a folder by its name and the names beside it, giving a
 * kind and a tier. Two tables cover the built-in rows, one of matches and one of near misses. The
 * remaining tests install user rules with setUserRules, which replaces a table shared by the whole
 * process, and look at the result through match and isKnown. The last one swaps that table while
 * four threads read it.
 */
#include "scan/ArtifactCatalog.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vellumtide;

namespace {

struct LookupCase {
    const char* name;
    QSet<QString> siblings;
    std::optional<CatalogMatch> expected;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// LookupCase. Failures then show the folder name instead of raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr auto high = CatalogTier::high;
constexpr auto medium = CatalogTier::medium;

CatalogMatch m(ArtifactKind kind, CatalogTier tier)
{
    return { kind, tier };
}

class CatalogLookupTest : public ::testing::TestWithParam<LookupCase> { };

TEST_P(CatalogLookupTest, Matches)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(ArtifactCatalog::match(QString::fromUtf8(c.name), c.siblings), c.expected);
}

using K = ArtifactKind;

// Folder names here differ only by a leading dot (.venv, venv) or only by their siblings (target), and
// the case name has to keep both apart.
std::string lookupName(const ::testing::TestParamInfo<LookupCase>& info)
{
    QString text = QString::fromUtf8(info.param.name);
    // ".venv" becomes "dot .venv" without its own leading dot, that is "dot venv", and so stays
    // apart from "venv".
    if (text.startsWith('.')) text.replace(0, 1, "dot ");
    QStringList siblings = info.param.siblings.values();
    // A QSet has no fixed order. Sorting keeps the test name the same from run to run, for example
    // "Pods beside Podfile README.md".
    siblings.sort();
    if (!siblings.isEmpty()) text += " beside " + siblings.join(' ');
    return vellumtide::test::caseName(text);
}

// Names such as node_modules match on their own, while DerivedData, Pods and target need a telling
// sibling, such as Podfile for Pods; further siblings do no harm. Everyday names such as build or
// tmp match with any siblings but only at the medium tier.
INSTANTIATE_TEST_SUITE_P(BuiltIn, CatalogLookupTest,
    ::testing::Values(LookupCase { "node_modules", {}, m(K::dependencies, high) },
        LookupCase { ".venv", {}, m(K::virtualEnv, high) }, LookupCase { "venv", {}, m(K::virtualEnv, high) },
        LookupCase { ".tox", {}, m(K::virtualEnv, high) },
        LookupCase { "__pycache__", {}, m(K::cache, high) },
        LookupCase { ".pytest_cache", {}, m(K::cache, high) },
        LookupCase { ".mypy_cache", {}, m(K::cache, high) },
        LookupCase { ".ruff_cache", {}, m(K::cache, high) },
        LookupCase { "DerivedData", { "Weather.xcodeproj" }, m(K::buildOutput, high) },
        LookupCase { "DerivedData", { "Weather.xcworkspace" }, m(K::buildOutput, high) },
        LookupCase { "DerivedData", { "Package.swift" }, m(K::buildOutput, high) },
        LookupCase { "Pods", { "Podfile", "README.md" }, m(K::dependencies, high) },
        LookupCase { ".next", {}, m(K::buildOutput, high) },
        LookupCase { ".nuxt", {}, m(K::buildOutput, high) },
        LookupCase { ".svelte-kit", {}, m(K::buildOutput, high) },
        LookupCase { ".gradle", {}, m(K::cache, high) }, LookupCase { ".dart_tool", {}, m(K::cache, high) },
        LookupCase { ".turbo", {}, m(K::cache, high) }, LookupCase { ".parcel-cache", {}, m(K::cache, high) },
        LookupCase { ".angular", {}, m(K::cache, high) },
        LookupCase { ".terraform", {}, m(K::dependencies, high) },
        LookupCase { "target", { "Cargo.toml" }, m(K::buildOutput, high) },
        LookupCase { "target", { "pom.xml" }, m(K::buildOutput, high) },
        LookupCase { "build", { "anything" }, m(K::buildOutput, medium) },
        LookupCase { "dist", {}, m(K::buildOutput, medium) },
        LookupCase { "out", {}, m(K::buildOutput, medium) },
        LookupCase { "output", {}, m(K::buildOutput, medium) },
        LookupCase { ".output", {}, m(K::buildOutput, medium) },
        LookupCase { "coverage", {}, m(K::buildOutput, medium) },
        LookupCase { ".cache", {}, m(K::cache, medium) }, LookupCase { "tmp", {}, m(K::cache, medium) },
        LookupCase { "bin", {}, m(K::buildOutput, medium) },
        LookupCase { "obj", {}, m(K::buildOutput, medium) },
        LookupCase { "vendor", {}, m(K::dependencies, medium) }),
    lookupName);

// Names are compared with regard to case, so "BUILD" is not "build". A name that needs a sibling
// fails without the right one, and a bare ".xcodeproj" with no project name before it does not
// count for DerivedData.
INSTANTIATE_TEST_SUITE_P(NoMatch, CatalogLookupTest,
    ::testing::Values(LookupCase { "Node_Modules", {}, std::nullopt },
        LookupCase { "BUILD", {}, std::nullopt }, LookupCase { "Pods", { "Cartfile" }, std::nullopt },
        LookupCase { "Pods", {}, std::nullopt }, LookupCase { "target", { "package.json" }, std::nullopt },
        LookupCase { "DerivedData", { "requirements.txt" }, std::nullopt },
        LookupCase { "DerivedData", { ".xcodeproj" }, std::nullopt }, LookupCase { "src", {}, std::nullopt },
        LookupCase { "", {}, std::nullopt }),
    lookupName);

class ArtifactCatalogRulesTest : public ::testing::Test {
protected:
    // The rules outlive a test, so they are cleared here; otherwise later tests in the same
    // process would see them.
    void TearDown() override { ArtifactCatalog::setUserRules({}); }
};

TEST_F(ArtifactCatalogRulesTest, UserRuleNamesAreTrimmedOfSpacesAndTabs)
{
    ArtifactCatalog::setUserRules({ { " scratch\t", K::cache, high } });
    EXPECT_EQ(ArtifactCatalog::match("scratch", {}), m(K::cache, high));
    EXPECT_TRUE(ArtifactCatalog::isKnown("scratch"));
    // Only the rule's name is trimmed. The name being looked up is taken as it is, since a
    // folder's name may really contain such characters.
    EXPECT_FALSE(ArtifactCatalog::isKnown(" scratch\t"));
}

// Trimming stops at spaces and tabs: the line break stays part of the name, and only a lookup that
// includes it succeeds.
TEST_F(ArtifactCatalogRulesTest, LineBreaksAreNotTrimmed)
{
    ArtifactCatalog::setUserRules({ { "scratch\n", K::cache, high } });
    EXPECT_FALSE(ArtifactCatalog::isKnown("scratch"));
    EXPECT_TRUE(ArtifactCatalog::isKnown("scratch\n"));
}

TEST_F(ArtifactCatalogRulesTest, BlankAndSlashedRulesAreDroppedOthersApply)
{
    ArtifactCatalog::setUserRules(
        { { " \t ", K::cache, high }, { "a/b", K::cache, high }, { "gen", K::buildOutput, medium } });
    // A folder's name cannot contain a slash, so "a/b" could never match. The blank rule trims to
    // nothing and must not make the empty name known. Dropping both leaves "gen" in force.
    EXPECT_FALSE(ArtifactCatalog::isKnown("a/b"));
    EXPECT_FALSE(ArtifactCatalog::isKnown(""));
    EXPECT_EQ(ArtifactCatalog::match("gen", {}), m(K::buildOutput, medium));
}

// "gen " equals "gen" once trimmed, so the two rules collide, and both kind and tier come from the
// second.
TEST_F(ArtifactCatalogRulesTest, LaterRuleOfSameNameWins)
{
    ArtifactCatalog::setUserRules({ { "gen", K::cache, high }, { "gen ", K::dependencies, medium } });
    EXPECT_EQ(ArtifactCatalog::match("gen", {}), m(K::dependencies, medium));
}

TEST_F(ArtifactCatalogRulesTest, BuiltInRowsShadowUserRules)
{
    ArtifactCatalog::setUserRules({ { "vendor", K::cache, high }, { "target", K::cache, high } });
    EXPECT_EQ(ArtifactCatalog::match("vendor", {}), m(K::dependencies, medium));
    // A built-in name stays closed to user rules even when its siblings do not fit: beside a
    // Makefile the built-in row for target gives no match, and the user's rule is not tried in its
    // place.
    EXPECT_EQ(ArtifactCatalog::match("target", { "Makefile" }), std::nullopt);
    EXPECT_TRUE(ArtifactCatalog::isKnown("target"));
}

TEST_F(ArtifactCatalogRulesTest, EachCallReplacesAllRules)
{
    ArtifactCatalog::setUserRules({ { "gen", K::cache, high } });
    // The second call does not add to the first, so "gen" is gone. An empty list removes the user
    // rules only, and built-in names stay known.
    ArtifactCatalog::setUserRules({ { "other", K::cache, high } });
    EXPECT_FALSE(ArtifactCatalog::isKnown("gen"));
    ArtifactCatalog::setUserRules({});
    EXPECT_FALSE(ArtifactCatalog::isKnown("other"));
    EXPECT_TRUE(ArtifactCatalog::isKnown("node_modules"));
}

// Every lookup made while the rules are swapped sees either the old or the new table, never a
// torn or missing row.
TEST_F(ArtifactCatalogRulesTest, LookupsDuringSwapsSeeOneWholeTable)
{
    // Both tables hold the same names but differ in kind and in tier, so a row mixed from the two
    // would equal neither.
    const QList<ArtifactCatalog::UserRule> first { { "gen", K::cache, high }, { "scratch", K::cache, high } };
    const QList<ArtifactCatalog::UserRule> second { { "gen", K::dependencies, medium },
        { "scratch", K::dependencies, medium } };
    ArtifactCatalog::setUserRules(first);

    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> lookups { 0 };
    // The threads are declared after the atomics they use, so they are destroyed, and thereby
    // joined, first.
    std::vector<std::jthread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const auto found = ArtifactCatalog::match("gen", {});
                // Either whole row is right at any moment; cache with medium, for example, would
                // count as torn. "scratch" is in both tables, so not finding it means that a swap
                // left a gap.
                if (found != m(K::cache, high) && found != m(K::dependencies, medium)) ++torn;
                if (!ArtifactCatalog::isKnown("scratch")) ++torn;
                ++lookups;
            }
        });
    }
    // The first table is already in place, so the swaps begin with the second and each one changes
    // the rules.
    for (int i = 0; i < 2000; ++i)
        ArtifactCatalog::setUserRules(i % 2 == 0 ? second : first);
    // The swaps could be over before the readers have properly started. Waiting for 1000 lookups
    // ensures that the readers have done real work before the count is judged.
    while (lookups.load() < 1000)
        std::this_thread::yield();
    done = true;
    // Clearing the vector joins the threads, so torn is final when it is read. done has to be set
    // first, because the loops watch only that flag and the join would otherwise never return.
    readers.clear();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
