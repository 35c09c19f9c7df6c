/*
 * Checks the sentence CheckableRow::freedSentence builds from a FreedSpace::Alone, with one case
 * for each way links can lower what a thing frees. The cases cover links inside the thing, links
 * from elsewhere, and both together.
 */
#include "widgets/CheckableRow.h"

#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace mossgate;
using vellumtide::FreedSpace;

namespace {

struct FreedCase {
    const char* name;
    FreedSpace::Alone freed;
    const char* sentence;
};

class FreedSentence : public testing::TestWithParam<FreedCase> { };

// "Elsewhere" only where a link lies outside the thing: a Cargo target links its binaries twice inside it.
TEST_P(FreedSentence, SaysWhyAThingFreesLessThanItsSize)
{
    EXPECT_EQ(CheckableRow::freedSentence(GetParam().freed), QString::fromUtf8(GetParam().sentence));
}

// Read against the sentences, the four numbers are the bytes freed, the files linked inside, their
// links, and the files linked from elsewhere. In the third place 2 reads "twice" and 3 "more than
// once". With both kinds present, the second clause leaves out the word "file".
INSTANTIATE_TEST_SUITE_P(Table, FreedSentence,
    testing::Values(FreedCase { "a Cargo target", { 4'600'000, 12, 2, 0 },
                        "Frees 4.6 MB: 12 files are linked twice inside it and counted once" },
        FreedCase { "one file linked three times", { 2'000, 1, 3, 0 },
            "Frees 2 KB: 1 file is linked more than once inside it and counted once" },
        FreedCase { "node_modules of a pnpm store", { 200, 0, 0, 3 },
            "Frees 200 bytes: 3 files stay linked from elsewhere" },
        FreedCase { "a Gradle cache with one jar linked from a build", { 1'000'000, 0, 0, 1 },
            "Frees 1 MB: 1 file stays linked from elsewhere" },
        FreedCase { "both", { 5'000, 1, 2, 1 },
            "Frees 5 KB: 1 file is linked twice inside it and counted once; 1 stays linked from elsewhere" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

} // namespace
