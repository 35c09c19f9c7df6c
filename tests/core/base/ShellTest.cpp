/*
 * Checks shell quoting from two sides: against the expected text, and by letting /bin/sh read the
 * quoted text back.
 */
#include "base/Shell.h"
#include "base/ProcessRunner.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

struct QuoteCase {
    const char* name;
    QString text;
    QString quoted;
};

class ShellQuoteTest : public testing::TestWithParam<QuoteCase> { };

} // namespace

TEST_P(ShellQuoteTest, WrapsInSingleQuotesAndEscapesOnlyQuotes)
{
    // Nothing can be escaped inside single quotes, so an inner quote closes the string, adds \'
    // and opens a new one: it's becomes 'it'\''s'.
    EXPECT_EQ(Shell::quote(GetParam().text), GetParam().quoted);
}

// A real shell must read every quoted text back as exactly the original.
TEST_P(ShellQuoteTest, ShellReadsTheOriginalBack)
{
    // With the format %s, printf neither interprets backslashes in the text nor adds a newline, so
    // the output can be compared directly.
    const ProcessResult result = ProcessRunner::run(
        "/bin/sh", { "-c", "printf '%s' " + Shell::quote(GetParam().text) }, std::nullopt, {}, 30);
    EXPECT_EQ(result.outputText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, ShellQuoteTest,
    testing::Values(QuoteCase { "plain", "abc", "'abc'" }, QuoteCase { "empty", "", "''" },
        QuoteCase { "inner_quote", "it's", R"('it'\''s')" },
        QuoteCase { "surrounding_quotes", "'a'", R"(''\''a'\''')" },
        QuoteCase { "shell_syntax", "a b $HOME `id` \\n", "'a b $HOME `id` \\n'" },
        QuoteCase { "newline_and_command", "line\nbreak; rm -rf ~", "'line\nbreak; rm -rf ~'" },
        QuoteCase { "non_ascii", "naïve", "'naïve'" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });
