/*
 * Checks that a digest of a tree recognises an equal copy and names the first thing that differs.
 * Each row changes a fixed tree, and digestOf() feeds both trees to a CopyDigest, items first and
 * file hashes afterwards. The Sum detail answers only same or not through sameAs(), while Items
 * also lets differenceFrom() word the difference. Every row runs through two tests, once with
 * permissions compared and once with them left out.
 */
#include "archive/CopyDigest.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// One item of a tree as a digest takes it: a regular file with its hash, or another item.
struct Entry {
    // Relative to the tree; the empty path is the tree's own folder, which messages call "The
    // folder itself".
    QByteArray path;
    ItemDigest item;
    QByteArray hash; // a regular file's
};

// The rows change this tree by position: 0 is the folder itself, 2 and 3 are the two files and 4
// is the link. Inserting an entry earlier would make them change something else.
std::vector<Entry> original()
{
    return {
        { "", { 'd', 0755, {} }, {} },
        { "src", { 'd', 0700, {} }, {} },
        { "src/a.cpp", { 'f', 0644, {} }, QByteArray(32, 'a') },
        { "src/b.cpp", { 'f', 0644, {} }, QByteArray(32, 'b') },
        { "link", { 'l', 0, "src/a.cpp" }, {} },
    };
}

CopyDigest digestOf(const std::vector<Entry>& entries, CopyDigest::Detail detail = CopyDigest::Detail::Sum)
{
    CopyDigest digest(detail);
    for (const Entry& entry : entries)
        digest.add(entry.path, entry.item);
    // The hashes come after all items and in the other order, as the readers of a tree may give them.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->item.kind == 'f') digest.addFileHash(entry->path, entry->hash);
    return digest;
}

struct CopyChangeCase {
    const char* name;
    // A plain function pointer, so the lambdas in the rows cannot capture anything.
    void (*change)(std::vector<Entry>& copy);
    const char* difference; // nothing when the copy holds the same
    // Matters only in the second test: a 0755 folder turned 0700 is a difference in the first and
    // none there.
    bool onlyModes = false; // the copy holds the same when permissions are left out
};

class CopyChangeTest : public testing::TestWithParam<CopyChangeCase> { };

} // namespace

TEST_P(CopyChangeTest, TheSumTellsAndTheListNamesTheFirstDifference)
{
    std::vector<Entry> copy = original();
    GetParam().change(copy);

    const bool same = GetParam().difference == nullptr;
    EXPECT_EQ(digestOf(original()).sameAs(digestOf(copy)), same);
    const std::optional<QString> difference = digestOf(original(), CopyDigest::Detail::Items)
                                                  .differenceFrom(digestOf(copy, CopyDigest::Detail::Items));
    // Compares the optionals whole, so an unexpected text fails for an equal copy just as a
    // missing one does for a changed copy.
    EXPECT_EQ(difference, same ? std::nullopt : std::optional<QString>(GetParam().difference));
}

TEST_P(CopyChangeTest, LeavingPermissionsOutProvesEverythingElse)
{
    std::vector<Entry> copy = original();
    GetParam().change(copy);

    const bool same = GetParam().difference == nullptr || GetParam().onlyModes;
    // The false leaves permissions out. Kinds, link targets, hashes and missing or extra items
    // must still count.
    EXPECT_EQ(digestOf(original()).sameAs(digestOf(copy), false), same);
    const std::optional<QString> difference
        = digestOf(original(), CopyDigest::Detail::Items)
              .differenceFrom(digestOf(copy, CopyDigest::Detail::Items), false);
    EXPECT_EQ(difference, same ? std::nullopt : std::optional<QString>(GetParam().difference));
}

// The first row swaps the folder itself with the link, so the result may not depend on the order
// of adding. Swapping the two contents leaves the same set of hashes, so each hash has to be tied
// to its path; both files then differ and src/a.cpp is the one named.
INSTANTIATE_TEST_SUITE_P(Rows, CopyChangeTest,
    testing::Values(CopyChangeCase { "the same items in another order",
                        [](std::vector<Entry>& copy) { std::swap(copy.front(), copy.back()); }, nullptr },
        CopyChangeCase { "a file missing", [](std::vector<Entry>& copy) { copy.erase(copy.begin() + 3); },
            "src/b.cpp is missing from the copy" },
        CopyChangeCase { "an extra file",
            [](std::vector<Entry>& copy) {
                copy.push_back({ "src/c.cpp", { 'f', 0644, {} }, QByteArray(32, 'c') });
            },
            "src/c.cpp is in the copy but not in the original" },
        CopyChangeCase { "two files with their contents swapped",
            [](std::vector<Entry>& copy) { std::swap(copy[2].hash, copy[3].hash); },
            "src/a.cpp differs from the original" },
        CopyChangeCase { "a link pointing elsewhere",
            [](std::vector<Entry>& copy) { copy[4].item.content = "src/b.cpp"; },
            "link differs from the original" },
        CopyChangeCase { "a folder made private", [](std::vector<Entry>& copy) { copy[0].item.mode = 0700; },
            "The folder itself has other permissions in the copy", true },
        CopyChangeCase { "every mode read back as 777",
            [](std::vector<Entry>& copy) {
                // Four items change here, yet the expected text names just the folder itself, the
                // first of them. Links keep their mode 0.
                for (Entry& entry : copy)
                    if (entry.item.kind != 'l') entry.item.mode = 0777;
            },
            "The folder itself has other permissions in the copy", true },
        CopyChangeCase { "a file become a folder",
            [](std::vector<Entry>& copy) {
                // Keeps the mode 0644 so that the kind is what differs. As it is no longer a
                // regular file, digestOf() adds no hash for it.
                copy[3] = { "src/b.cpp", { 'd', 0644, {} }, {} };
            },
            "src/b.cpp is another kind of item in the copy" }),
    [](const auto& info) { return caseName(info.param.name); });
