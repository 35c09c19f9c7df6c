/*
 * Checks RelinkReport and ClaudeFolderMove as values: their JSON form, equality, hashing and
 * merging. Reports are written with toJson, stored as text and read back with fromJson, which
 * yields an empty optional when a member is missing or has the wrong type. Most cases start from
 * fullReport and compare or alter it.
 */
#include "agents/RelinkReport.h"
#include "support/TestNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

ClaudeFolderMove renamed()
{
    return { "-a-app", "-b-app", "/a/app", "/b/app", std::nullopt };
}

RelinkReport fullReport()
{
    // The counts differ from one another, so two members swapped while writing or reading would
    // break the round trip.
    RelinkReport report;
    ClaudeFolderMove merged = renamed();
    merged.movedItems = QStringList { "s1.jsonl", "memory" };
    report.claudeFolderMoves = { renamed(), merged };
    report.claudeHistoryFolders = 2;
    report.claudeDesktopSessions = 3;
    report.claudeProjectSettings = 4;
    report.codexThreads = 5;
    report.codexProjectRoots = 6;
    // A double cannot hold 9223372036854775807 exactly, so this value survives only if counts stay
    // 64-bit integers all the way through the stored text.
    report.codexTrustEntries = std::numeric_limits<qint64>::max();
    report.warnings = { "Codex history: database is busy, try again when Codex is idle." };
    return report;
}

QJsonObject parsed(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(RelinkReportTest, EmptyReportWritesAllEightMembers)
{
    const QJsonObject json = RelinkReport().toJson();
    EXPECT_EQ(json, parsed(R"({"claudeFolderMoves":[],"claudeHistoryFolders":0,"claudeDesktopSessions":0,
        "claudeProjectSettings":0,"codexThreads":0,"codexProjectRoots":0,"codexTrustEntries":0,"warnings":[]})"));
}

TEST(RelinkReportTest, ReportsRoundTripThroughStoredText)
{
    const RelinkReport report = fullReport();
    const QByteArray stored = QJsonDocument(report.toJson()).toJson();
    EXPECT_EQ(RelinkReport::fromJson(QJsonDocument::fromJson(stored).object()), report);
    EXPECT_EQ(qHash(*RelinkReport::fromJson(QJsonDocument::fromJson(stored).object())), qHash(report));
}

TEST(RelinkReportTest, AbsentMovedItemsIsLeftOutAndDiffersFromAnEmptyList)
{
    ClaudeFolderMove empty = renamed();
    // An empty list is not the same as no list: nullopt stands for a folder moved whole, an empty
    // list for a merge that moved nothing. Null in the JSON is read as absent.
    empty.movedItems = QStringList();
    EXPECT_FALSE(renamed().toJson().contains("movedItems"));
    EXPECT_EQ(empty.toJson().value("movedItems"), QJsonArray());
    EXPECT_NE(renamed(), empty);
    EXPECT_NE(qHash(renamed()), qHash(empty));
    EXPECT_EQ(ClaudeFolderMove::fromJson(empty.toJson()), empty);
    QJsonObject nullItems = renamed().toJson();
    nullItems.insert("movedItems", QJsonValue::Null);
    EXPECT_EQ(ClaudeFolderMove::fromJson(nullItems), renamed());
}

struct DecodeCase {
    const char* name;
    const char* member;
    QJsonValue value; // undefined removes the member
    bool decodes;
};

class RelinkReportDecodeTest : public testing::TestWithParam<DecodeCase> { };

TEST_P(RelinkReportDecodeTest, EveryMemberIsRequiredAndOthersAreIgnored)
{
    // Starts from a report that decodes, so the one altered member alone decides the result.
    QJsonObject json = fullReport().toJson();
    if (GetParam().value.isUndefined())
        json.remove(GetParam().member);
    else
        json.insert(GetParam().member, GetParam().value);
    EXPECT_EQ(RelinkReport::fromJson(json).has_value(), GetParam().decodes);
}

// Counts must be whole numbers in the qint64 range: 7.0 is accepted and 1.5 is not, and 1e19 lies
// above the maximum of about 9.22e18. An unknown member such as note is ignored.
INSTANTIATE_TEST_SUITE_P(Table, RelinkReportDecodeTest,
    testing::Values(DecodeCase { "missing_trust_entries", "codexTrustEntries", QJsonValue::Undefined, false },
        DecodeCase { "missing_warnings", "warnings", QJsonValue::Undefined, false },
        DecodeCase { "missing_moves", "claudeFolderMoves", QJsonValue::Undefined, false },
        DecodeCase { "null_count", "codexThreads", QJsonValue::Null, false },
        DecodeCase { "fractional_count", "codexThreads", 1.5, false },
        DecodeCase { "count_beyond_64_bits", "codexThreads", 1e19, false },
        DecodeCase { "count_as_text", "codexThreads", "3", false },
        DecodeCase { "warning_not_text", "warnings", QJsonArray { 1 }, false },
        DecodeCase { "move_without_to_path", "claudeFolderMoves",
            QJsonArray { QJsonObject { { "from", "a" }, { "to", "b" }, { "fromPath", "/a" } } }, false },
        DecodeCase { "moved_items_not_text", "claudeFolderMoves",
            QJsonArray { QJsonObject { { "from", "a" }, { "to", "b" }, { "fromPath", "/a" }, { "toPath", "/b" },
                { "movedItems", QJsonArray { 2 } } } },
            false },
        DecodeCase { "extra_member", "note", "kept elsewhere", true },
        DecodeCase { "integral_count_written_as_fraction", "codexThreads", 7.0, true }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST(RelinkReportTest, MergeAppendsInOrderAndAddsCounts)
{
    RelinkReport receiver;
    receiver.claudeFolderMoves = { renamed() };
    receiver.claudeHistoryFolders = 1;
    receiver.warnings = { "first", "second" };
    RelinkReport other = fullReport();
    other.warnings = { "third" };
    receiver.merge(other);
    // 1 from the receiver plus 2 from fullReport; the moves add up the same way, with the
    // receiver's own first.
    EXPECT_EQ(receiver.claudeHistoryFolders, 3);
    EXPECT_EQ(receiver.codexProjectRoots, 6);
    EXPECT_EQ(receiver.claudeFolderMoves.size(), 3);
    EXPECT_EQ(receiver.claudeFolderMoves.first(), renamed());
    EXPECT_EQ(receiver.warnings, (QStringList { "first", "second", "third" }));
}
