/*
 * Checks FixedTexts, a quick test on paths, against the regular expressions it stands in front of.
 * Each row gives patterns and a path, and the one test body asks both the real expression and the
 * texts drawn from the same patterns. A row thus shows whether the path matches and whether it is
 * let through to the expression.
 */
#include "scan/FixedTexts.h"

#include "support/TestNames.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vellumtide;

namespace {

// Shared by many rows. Each pattern describes a whole path, so those starting with an optional
// folder part apply at any depth.
const QStringList releaseOutputs { "(.*/)?outputs/(bundle|apk)/(.*/)?[^/]*[Rr]elease[^/]*/.*",
    "(.*/)?outputs/mapping/.*", "(.*/)?mapping\\.txt", "(.*/)?[^/]+\\.xcarchive/.*",
    ".*\\.(ipa|dmg|msi|msix|appx|pkg|deb|rpm|AppImage|snap)" };

// A path that holds none of an expression's fixed texts is never asked of it, so the texts must admit every
// path the expression matches, whatever of PCRE's syntax the patterns use; and they refuse the paths that
// hold none of them.
struct FixedTextsCase {
    const char* name;
    QStringList patterns;
    QString path;
    bool matches;
    // Must be true wherever matches is. The reverse may differ: admitting a path that doesn't
    // match costs a wasted match, while refusing one that does would lose it.
    bool admitted;
};

class FixedTextsTest : public ::testing::TestWithParam<FixedTextsCase> { };

TEST_P(FixedTextsTest, AdmitEveryPathTheExpressionMatches)
{
    QStringList alternatives;
    // The group keeps an inline flag such as (?i) from reaching the alternatives after it.
    for (const QString& pattern : GetParam().patterns)
        alternatives.append("(?:" + pattern + ")");
    // Anchored at both ends, so "mapping.txt.bak" doesn't match merely because it begins with a
    // mapping's name.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(alternatives.join('|')));
    ASSERT_TRUE(expression.isValid()) << expression.errorString().toStdString();

    EXPECT_EQ(expression.match(GetParam().path).hasMatch(), GetParam().matches);
    EXPECT_EQ(FixedTexts::of(GetParam().patterns).admits(GetParam().path), GetParam().admitted);
}

// "mapping.txt.bak" and "notes.dmg.txt" are refused although they contain a pattern's text, so
// where the text stands counts too. When one alternative offers no usable text, as "[^/]+/.*" or
// the short "/x", everything must be admitted: "main.c" passes without matching.
INSTANTIATE_TEST_SUITE_P(Patterns, FixedTextsTest,
    ::testing::Values(FixedTextsCase { "a build's file among release outputs", releaseOutputs,
                          "debug/deps0/f0.json", false, false },
        FixedTextsCase {
            "a signed package", releaseOutputs, "app/outputs/apk/release/app-release.apk", true, true },
        FixedTextsCase {
            "a bundle's mapping", releaseOutputs, "outputs/mapping/release/mapping.txt", true, true },
        FixedTextsCase { "a mapping anywhere", releaseOutputs, "x/mapping.txt", true, true },
        FixedTextsCase {
            "a name that only begins like a mapping", releaseOutputs, "mapping.txt.bak", false, false },
        FixedTextsCase { "an iOS archive", releaseOutputs, "Runner.xcarchive/Info.plist", true, true },
        FixedTextsCase { "an installer", releaseOutputs, "App-x86_64.AppImage", true, true },
        FixedTextsCase {
            "a name that only holds an installer's suffix", releaseOutputs, "notes.dmg.txt", false, false },
        FixedTextsCase {
            "an alternative of no fixed text", { "CACHEDIR\\.TAG", "[^/]+/.*" }, "a/b", true, true },
        FixedTextsCase { "digits between fixed text", { "[^/]+\\.data-\\d{5}-of-\\d{5}" },
            "variables.data-00000-of-00001", true, true },
        FixedTextsCase { "digits missing their fixed text", { "[^/]+\\.data-\\d{5}-of-\\d{5}" },
            "variables.index", false, false },
        FixedTextsCase {
            "a class whose first character is its bracket", { "[]x]+\\.log" }, "]x.log", true, true },
        FixedTextsCase { "a lazy repeat", { "ab+?cde" }, "abbcde", true, true },
        FixedTextsCase { "a counted repeat", { "abc{2}def" }, "abccdef", true, true },
        FixedTextsCase { "a choice inside a choice", { "(a(b|c))def" }, "acdef", true, true },
        FixedTextsCase { "an empty alternative", { "x|" }, "", true, true },
        FixedTextsCase { "a fixed text too short to look for", { "[^/]+/x" }, "main.c", false, true },
        FixedTextsCase { "a character by its code", { "\\x41BC" }, "ABC", true, true },
        FixedTextsCase { "a flag that ignores case", { "(?i)abc" }, "ABC", true, true },
        FixedTextsCase { "an alternation inside a pattern", { "lib(\\.[^/]+)?|bdist\\.[^/]+" }, "bdist.linux",
            true, true },
        FixedTextsCase { "a path holding none of several patterns' texts",
            { "lib(\\.[^/]+)?|bdist\\.[^/]+", "package\\.json" }, "src/index.js", false, false }),
    [](const auto& info) { return test::caseName(info.param.name); });

} // namespace
