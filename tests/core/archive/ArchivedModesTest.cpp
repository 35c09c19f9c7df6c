/*
 * Checks which modes and links an archived copy is given back with, from the modes its files show,
 * an optional list beside it and a flag that vouches for that list. Each row of the table builds
 * an ArchivedModes, passes the shown entries to given() and compares the resulting modes, the kind
 * of narrowing and the texts about special bits. A separate test holds the record's link count
 * against a list nobody vouches for, where a mismatch must end in an Error instead of a result.
 */
#include "archive/ArchivedModes.h"
#include "base/Error.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

using Entries = QMap<QByteArray, KeptModes::Entry>;
using ArchiveEvents::OwnerOnly;

KeptModes::Entry folderOf(int mode)
{
    return { 'd', mode, {} };
}

KeptModes::Entry fileOf(int mode)
{
    return { 'f', mode, {} };
}

// A link carries mode 0 and its target text. Narrowing leaves it alone: in the first row "start"
// comes out as it went in.
KeptModes::Entry linkTo(const QByteArray& text)
{
    return { 'l', 0, text };
}

struct GivenModesCase {
    const char* name;
    Entries shown; // what the archive shows
    std::optional<Entries> list; // the list beside it, where the record names one
    // Does not widen anything by itself: the first two rows set it without a list and still expect
    // the owner's bits at most.
    bool vouched;
    Entries given;
    // ownerBits where differing modes are cut to the owner's part, fixed where the copy shows one
    // mode throughout, and no where a vouched list gives its ordinary bits unchanged.
    OwnerOnly ownerOnly;
    // One text for each dropped bit, quoting the whole octal mode: 06755 on run.sh yields a setuid
    // text and a setgid text, both ending in (6755).
    QStringList specialModesLeftOut = {};
    QStringList stickyBitsKept = {};
};

class GivenModesTest : public testing::TestWithParam<GivenModesCase> { };

} // namespace

TEST_P(GivenModesTest, NeverWiderThanTheRecordVouchesFor)
{
    const GivenModesCase& row = GetParam();
    // The last value is the number of links the record counts. It stays 0 even in the row whose
    // vouched list adds the link "start", so the count is not held against a vouched list.
    const ArchivedModes modes { row.list ? std::optional(KeptModes(*row.list)) : std::nullopt, row.vouched,
        0 };

    const ArchivedModes::Given given = modes.given(KeptModes(row.shown));

    EXPECT_EQ(given.modes.entries(), row.given);
    EXPECT_EQ(given.ownerOnly, row.ownerOnly);
    EXPECT_EQ(given.specialModesLeftOut, row.specialModesLeftOut);
    EXPECT_EQ(given.stickyBitsKept, row.stickyBitsKept);
}

// With differing modes the owner's part is kept: 0755 becomes 0700 and 0666 becomes 0600. One mode
// throughout says nothing about which files are programs, so files lose the execute bit too: 0777
// becomes 0600 and 0555 becomes 0400, while folders get 0700 and 0500. Under a vouched list a
// folder with 03777 becomes 01777, keeping its sticky bit but not setgid.
INSTANTIATE_TEST_SUITE_P(Rows, GivenModesTest,
    testing::Values(
        GivenModesCase { "the modes a copy shows without a proof or list keep only the owner's bits",
            { { "", folderOf(0777) }, { "run.sh", fileOf(04755) }, { ".env", fileOf(0600) },
                { ".git/config", fileOf(0666) }, { "start", linkTo("run.sh") } },
            std::nullopt, true,
            { { "", folderOf(0700) }, { "run.sh", fileOf(0700) }, { ".env", fileOf(0600) },
                { ".git/config", fileOf(0600) }, { "start", linkTo("run.sh") } },
            OwnerOnly::ownerBits, { "the setuid bit of run.sh (4755)" } },
        GivenModesCase { "a copy without a list that shows 777 everywhere gets 600 and 700",
            { { "", folderOf(0777) }, { "run.sh", fileOf(0777) }, { "src", folderOf(0777) } }, std::nullopt,
            true, { { "", folderOf(0700) }, { "run.sh", fileOf(0600) }, { "src", folderOf(0700) } },
            OwnerOnly::fixed },
        GivenModesCase { "one mode everywhere never widens it",
            { { "", folderOf(0555) }, { "README", fileOf(0555) } }, std::nullopt, false,
            { { "", folderOf(0500) }, { "README", fileOf(0400) } }, OwnerOnly::fixed },
        GivenModesCase { "an unvouched copy keeps only its owner's bits",
            { { "", folderOf(0755) }, { "run.sh", fileOf(0755) }, { ".env", fileOf(0600) },
                { "shared", folderOf(02777) } },
            std::nullopt, false,
            { { "", folderOf(0700) }, { "run.sh", fileOf(0700) }, { ".env", fileOf(0600) },
                { "shared", folderOf(0700) } },
            OwnerOnly::ownerBits, { "the setgid bit of shared (2777)" } },
        GivenModesCase { "a bound list gives its modes and links but no setuid",
            { { "", folderOf(0777) }, { "run.sh", fileOf(0777) } },
            Entries { { "", folderOf(0755) }, { "run.sh", fileOf(06755) }, { "start", linkTo("run.sh") } },
            true, { { "", folderOf(0755) }, { "run.sh", fileOf(0755) }, { "start", linkTo("run.sh") } },
            OwnerOnly::no, { "the setuid bit of run.sh (6755)", "the setgid bit of run.sh (6755)" } },
        GivenModesCase { "a bound list gives a folder anyone may write to its sticky bit, never a file",
            { { "", folderOf(0777) }, { "tmp", folderOf(0777) }, { "tmp/note", fileOf(0777) } },
            Entries { { "", folderOf(0755) }, { "tmp", folderOf(03777) }, { "tmp/note", fileOf(01644) } },
            true, { { "", folderOf(0755) }, { "tmp", folderOf(01777) }, { "tmp/note", fileOf(0644) } },
            OwnerOnly::no, { "the setgid bit of tmp (3777)", "the sticky bit of tmp/note (1644)" },
            { "the sticky bit of tmp (3777)" } },
        GivenModesCase { "a sticky folder nothing vouches for loses group and other write with its bit",
            { { "", folderOf(0755) }, { "tmp", folderOf(01777) }, { "run.sh", fileOf(0755) } }, std::nullopt,
            false, { { "", folderOf(0700) }, { "tmp", folderOf(0700) }, { "run.sh", fileOf(0700) } },
            OwnerOnly::ownerBits, { "the sticky bit of tmp (1777)" } },
        GivenModesCase { "an unbound list gives only the owner's bits",
            { { "", folderOf(0777) }, { "run.sh", fileOf(0777) }, { ".git", folderOf(0777) },
                { ".git/config", fileOf(0777) } },
            Entries { { "", folderOf(0755) }, { "run.sh", fileOf(0755) }, { ".git", folderOf(0755) },
                { ".git/config", fileOf(0666) } },
            false,
            { { "", folderOf(0700) }, { "run.sh", fileOf(0700) }, { ".git", folderOf(0700) },
                { ".git/config", fileOf(0600) } },
            OwnerOnly::ownerBits }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// A record written before lists were bound counts the links its list holds for a drive without them;
// a list that would make more was not the one the archive wrote.
TEST(GivenModesLinksTest, AnUnboundListMakesNoLinkItsRecordDoesNotCount)
{
    const Entries shown { { "", folderOf(0777) }, { "run.sh", fileOf(0777) } };
    // Both links are absent from the shown entries, so this list would add two.
    const Entries listed { { "", folderOf(0755) }, { "run.sh", fileOf(0755) }, { "start", linkTo("run.sh") },
        { "key", linkTo("/root/.ssh/id_rsa") } };

    // Two links counted and two added agree, so the list is used although it is not vouched for.
    const ArchivedModes counted { KeptModes(listed), false, 2 };
    EXPECT_EQ(counted.given(KeptModes(shown)).modes.links(), 2);

    // The same list against a count of 1 has to be refused as a whole; giving just one of the
    // links would be no answer, as nothing tells which one belongs.
    const ArchivedModes added { KeptModes(listed), false, 1 };
    try {
        added.given(KeptModes(shown));
        // Reached only when given() returns, which would otherwise let the test pass without an
        // exception.
        FAIL() << "a link the record does not count was given";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
            "The list of permissions and links beside the archive names 2 links the copy lacks, where the "
            "archive's record counts 1");
    }
}
