/*
 * Checks the small Docker value types without starting docker: how an image names itself, which
 * container states count as running, what equality and hashing cover, and which operands a command
 * refuses. Values are built in place, so the tests share no state and can run in any order.
 */
#include "docker/DockerBatchResult.h"
#include "docker/DockerCommand.h"
#include "docker/DockerContainer.h"
#include "docker/DockerImage.h"
#include "docker/DockerStatus.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

TEST(DockerTypesTest, AnImageIsNamedByRepositoryAndTagOrItsShortId)
{
    // The "sha256:" prefix is dropped and the 64 digits are cut to the first twelve. An id already
    // shorter than that, such as "abcde", is shown whole.
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_EQ((DockerImage { .id = "sha256:" + hex, .repository = "<none>" }).displayName(), "0123456789ab");
    EXPECT_EQ((DockerImage { .id = "abcde", .repository = "<none>" }).displayName(), "abcde");
    EXPECT_EQ((DockerImage { .repository = "web", .tag = "<none>" }).displayName(), "web:<none>");
    // The marker is matched in lower case only, so "<NONE>" is an ordinary repository name here
    // and in isDangling.
    EXPECT_EQ((DockerImage { .repository = "<NONE>", .tag = "1" }).displayName(), "<NONE>:1");
    EXPECT_FALSE((DockerImage { .repository = "<NONE>" }).isDangling());
}

TEST(DockerTypesTest, ExtraNamesCountBeyondTheFirst)
{
    EXPECT_EQ(DockerImage {}.extraReferenceCount(), 0);
    EXPECT_EQ((DockerImage { .references = { "a:1" } }).extraReferenceCount(), 0);
    EXPECT_EQ((DockerImage { .references = { "a:1", "a:2", "a:3" } }).extraReferenceCount(), 2);
}

TEST(DockerTypesTest, OnlyTheExactRunningStatesCountAsRunning)
{
    for (const char* state : { "running", "restarting" })
        EXPECT_TRUE((DockerContainer { .state = state }).isRunning()) << state;
    for (const char* state : { "Running", "Restarting", "paused", "exited", "" })
        EXPECT_FALSE((DockerContainer { .state = state }).isRunning()) << state;
}

TEST(DockerTypesTest, StatusesAndResultsCompareByEveryPart)
{
    EXPECT_NE(DockerStatus::running("1"), DockerStatus::running("2"));
    EXPECT_NE(DockerStatus::notInstalled(), DockerStatus::notRunning());
    // Equal hashes would be legal for unequal values; this makes sure that the text given to
    // running() feeds the hash.
    EXPECT_NE(qHash(DockerStatus::running("1")), qHash(DockerStatus::running("2")));
    // The lists compare in order, so the same two names swapped make a different result.
    EXPECT_NE((DockerBatchResult { { "a", "b" }, {} }), (DockerBatchResult { { "b", "a" }, {} }));
}

TEST(DockerTypesTest, ACommandRefusesEmptyAndOptionLikeOperands)
{
    using Kind = DockerCommand::Kind;
    // The "--" ends docker's option parsing, so what follows can only be read as names.
    EXPECT_EQ(DockerCommand::of(Kind::rmi, { "a:1", "a:2" }).arguments(),
        (QStringList { "rmi", "--", "a:1", "a:2" }));
    // One bad operand refuses the whole command, even beside the valid "a:1", and the message
    // quotes the offender.
    EXPECT_EQ(DockerCommand::of(Kind::rmi, { "a:1", "-f" }).refusedOperand(),
        "“-f” is not a valid Docker name, so docker was not asked.");
    EXPECT_TRUE(DockerCommand::of(Kind::volumeRm, { "" }).refusedOperand());
    // A removal needs at least one operand, whereas version, below, is accepted with none. A dash
    // is refused at the start of a name but not inside it, as "a-b" shows.
    EXPECT_TRUE(DockerCommand::of(Kind::rm, {}).refusedOperand());
    EXPECT_FALSE(DockerCommand::of(Kind::rm, { "a-b" }).refusedOperand());
    EXPECT_FALSE(DockerCommand::of(Kind::version).refusedOperand());
}

} // namespace
