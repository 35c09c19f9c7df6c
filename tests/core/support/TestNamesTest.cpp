#include "support/TestNames.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace vellumtide::test {
namespace {

struct RowNamedInText {
    const char* name;
    double figures[16];
};
struct RowNamedInQt {
    QString name;
    int count;
};
struct RowWithALabel {
    const char* label;
    QString path;
};
struct RowWithItsOwnPrinter {
    const char* name;
};
void PrintTo(const RowWithItsOwnPrinter& row, std::ostream* os)
{
    *os << "own " << row.name;
}
struct RowWithoutAName {
    int a;
};

// A failing case of a table shows its row as the name it is called by, never as a dump of its bytes.
TEST(TableRowPrinting, RowsThatNameThemselvesPrintByName)
{
    EXPECT_EQ(
        testing::PrintToString(RowNamedInText { "an empty folder", {} }), "the row \"an empty folder\"");
    EXPECT_EQ(
        testing::PrintToString(RowNamedInQt { QStringLiteral("a Qt name"), 3 }), "the row \"a Qt name\"");
    EXPECT_EQ(
        testing::PrintToString(RowWithALabel { "labelled", QStringLiteral("/tmp") }), "the row \"labelled\"");
    EXPECT_EQ(testing::PrintToString(RowNamedInText { nullptr, {} }), "the row \"(none)\"");
}

TEST(TableRowPrinting, ARowsOwnPrinterAndUnnamedRowsAreLeftToGoogleTest)
{
    EXPECT_EQ(testing::PrintToString(RowWithItsOwnPrinter { "row" }), "own row");
    EXPECT_NE(testing::PrintToString(RowWithoutAName { 7 }).find("byte object"), std::string::npos);
}

} // namespace
} // namespace vellumtide::test
