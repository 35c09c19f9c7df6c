/*
 * Builds real folder trees in a temporary directory, hands candidate folders to the static
 * Classifier::classify and checks the items that come back. A table of single candidates runs
 * through one parameterised body, which settles kind, confidence and whether there is an item at
 * all. The fixture tests after it pass several candidates at once, for what one row can't show:
 * how parents are listed, the order of the items, candidates inside other candidates, and the
 * notes on unplaced folders. Where a listing must fail or be counted, the test passes its own
 * DirectoryOpener as the last argument.
 */
#include "scan/Classifier.h"

#include "support/FixtureTree.h"
#include "support/TestNames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace vellumtide;
using testsupport::makeTree;

namespace {

// The two values a table row decides, paired so that one defaulted comparison covers both.
struct Outcome {
    ArtifactKind kind;
    CleanConfidence confidence;
    bool operator==(const Outcome&) const = default;
};

struct ClassifyCase {
    // Doubles as the generated test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* title;
    QStringList siblingFiles; // files beside the candidate
    const char* candidate;
    // Puts the candidate's own path into the set of ignored paths; otherwise that set is empty.
    bool ignored;
    bool trustIgnored;
    // Without a value, the candidate must yield no item, which differs from an item of unknown
    // kind.
    std::optional<Outcome> expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row shows its title instead of
// the raw bytes of the struct.
void PrintTo(const ClassifyCase& c, std::ostream* os)
{
    *os << c.title;
}

class ClassifierDecisionTest : public ::testing::TestWithParam<ClassifyCase> { };

TEST_P(ClassifierDecisionTest, Decides)
{
    const ClassifyCase& c = GetParam();
    QTemporaryDir dir;
    makeTree(dir.path(), c.siblingFiles);
    const QString candidate = dir.path() + "/" + c.candidate;
    // The trailing slash asks for a folder, even for a candidate called package.json. It lies
    // directly in the temporary directory, so the sibling files are what its parent's listing
    // shows.
    makeTree(dir.path(), { QString(c.candidate) + "/" });
    const QSet<QString> ignored = c.ignored ? QSet<QString> { candidate } : QSet<QString> {};

    const QUuid projectID = QUuid::createUuid();
    const QList<CleanableItem> items
        = Classifier::classify(projectID, { candidate }, ignored, c.trustIgnored);

    // Has to return here, since everything below reads the first item.
    if (!c.expected) {
        EXPECT_TRUE(items.isEmpty());
        return;
    }
    // An assertion rather than an expectation, because indexing an empty list below would be
    // undefined.
    ASSERT_EQ(items.size(), 1);
    // The extra parentheses keep the preprocessor from splitting the braced pair at its comma.
    EXPECT_EQ((Outcome { items[0].kind, items[0].confidence }), *c.expected);
    EXPECT_EQ(items[0].projectID, projectID);
    EXPECT_EQ(items[0].url, candidate);
    EXPECT_EQ(items[0].name, QString(c.candidate));
    EXPECT_FALSE(items[0].id.isNull());
    ASSERT_TRUE(items[0].identity) << "what the Trash checks before moving it";
    EXPECT_EQ(items[0].identity, FileIdentity::of(candidate));
}

using K = ArtifactKind;
using C = CleanConfidence;

// "build" shows how the flags combine: ignored and trusted beside CMakeLists.txt it is safe,
// ignored but untrusted it is caution, and trusted but not ignored it is caution too. "Pods"
// without a Podfile loses its kind, so it is an item only when ignored. The last three rows set
// both flags and still expect nothing, as repository data and project markers must not be offered.
INSTANTIATE_TEST_SUITE_P(Table, ClassifierDecisionTest,
    ::testing::Values(ClassifyCase { "highMatchIsSafe", { "package.json" }, "node_modules", false, false,
                          Outcome { K::dependencies, C::safe } },
        ClassifyCase { "highMatchIgnoredIsSafe", { "package.json" }, "node_modules", true, false,
            Outcome { K::dependencies, C::safe } },
        ClassifyCase { "mediumIgnoredTrustedBesideItsToolIsSafe", { "CMakeLists.txt" }, "build", true, true,
            Outcome { K::buildOutput, C::safe } },
        ClassifyCase { "mediumIgnoredUntrustedIsCaution", {}, "build", true, false,
            Outcome { K::buildOutput, C::caution } },
        ClassifyCase {
            "mediumNotIgnoredIsCaution", {}, "build", false, true, Outcome { K::buildOutput, C::caution } },
        ClassifyCase {
            "podsWithPodfile", { "Podfile" }, "Pods", false, false, Outcome { K::dependencies, C::safe } },
        ClassifyCase { "podsWithoutPodfileIgnored", {}, "Pods", true, false,
            Outcome { K::unknown, C::ignoredButUnknown } },
        ClassifyCase { "podsWithoutPodfileNotIgnored", {}, "Pods", false, true, std::nullopt },
        ClassifyCase { "unknownIgnoredUntrusted", {}, "generated", true, false,
            Outcome { K::unknown, C::ignoredButUnknown } },
        ClassifyCase { "unknownNotIgnored", {}, "src", false, true, std::nullopt },
        ClassifyCase { "gitNeverAnItem", {}, ".git", true, true, std::nullopt },
        ClassifyCase { "markerNeverAnItem", {}, "package.json", true, true, std::nullopt },
        ClassifyCase { "xcodeprojNeverAnItem", {}, "App.xcodeproj", true, true, std::nullopt }),
    [](const auto& info) { return std::string(info.param.title); });

class ClassifierTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
};

// With its parent unlisted, a folder can't be matched by what lies beside it: Pods and target drop
// out although Podfile and Cargo.toml exist, while node_modules is placed without seeing any
// marker. Nothing is ignored, so no candidate can come back as an unknown item.
TEST_F(ClassifierTest, UnreadableParentCountsAsEmpty)
{
    makeTree(dir.path(), { "Podfile", "Cargo.toml", "Pods/", "target/", "node_modules/" });
    // The opener receives names as native bytes, so the path is encoded the same way before
    // comparing.
    const QByteArray refused = QFile::encodeName(dir.path());
    const DirectoryOpener refuse = [&](int fd, const char* name) {
        if (refused == name) {
            // Imitates the system call's failure: a negative descriptor, with the reason in errno.
            errno = EACCES;
            return -1;
        }
        return DirectoryReader::openDirectoryAt(fd, name);
    };
    const auto items = Classifier::classify(
        QUuid::createUuid(), { path("Pods"), path("node_modules"), path("target") }, {}, true, refuse);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "node_modules");
}

// Two candidates share the parent a, so three candidates must cost two openings. The exact list
// also shows that these candidates are not opened themselves.
TEST_F(ClassifierTest, ListsEachParentOnce)
{
    makeTree(dir.path(), { "a/package.json", "a/node_modules/", "a/dist/", "b/Podfile", "b/Pods/" });
    QStringList opened;
    const DirectoryOpener counting = [&](int fd, const char* name) {
        opened.append(QFile::decodeName(name));
        return DirectoryReader::openDirectoryAt(fd, name);
    };
    const auto items = Classifier::classify(
        QUuid::createUuid(), { path("a/dist"), path("a/node_modules"), path("b/Pods") }, {}, false, counting);
    EXPECT_EQ(items.size(), 3);
    EXPECT_EQ(opened, (QStringList { path("a"), path("b") }));
}

// Case-sensitive order would put both "Build" folders before "bin". Ignoring case, the other three
// names are equal and must keep the order of the candidates: x, y, z.
TEST_F(ClassifierTest, SortsByNameCaseInsensitivelyAndStably)
{
    makeTree(dir.path(), { "x/Build/", "y/build/", "y/bin/", "z/Build/" });
    const QStringList candidates { path("x/Build"), path("y/bin"), path("y/build"), path("z/Build") };
    const QSet<QString> ignored(candidates.cbegin(), candidates.cend());
    const auto items = Classifier::classify(QUuid::createUuid(), candidates, ignored, false);
    QStringList urls;
    for (const auto& item : items)
        urls.append(item.url);
    EXPECT_EQ(urls, (QStringList { path("y/bin"), path("x/Build"), path("y/build"), path("z/Build") }));
}

// Six candidates leave three items, because the two tmp folders and the inner node_modules already
// go with the item that encloses them. Offering them again would count the same files twice.
TEST_F(ClassifierTest, AFolderInsideAnotherItemIsNoItemOfItsOwn)
{
    makeTree(dir.path(),
        { "CMakeLists.txt", "build/CMakeFiles/3.25.1/CompilerIdC/tmp/", "build/CMakeFiles/app.dir/main.c.o",
            "CMakeFiles/3.25.1/CompilerIdC/tmp/", "node_modules/a/node_modules/b/index.js" });
    const QStringList candidates { path("CMakeFiles"), path("CMakeFiles/3.25.1/CompilerIdC/tmp"),
        path("build"), path("build/CMakeFiles/3.25.1/CompilerIdC/tmp"), path("node_modules"),
        path("node_modules/a/node_modules") };
    const QSet<QString> ignored(candidates.cbegin(), candidates.cend());

    const auto items = Classifier::classify(QUuid::createUuid(), candidates, ignored, true);

    QStringList urls;
    for (const auto& item : items)
        urls.append(item.url);
    EXPECT_EQ(urls, (QStringList { path("build"), path("CMakeFiles"), path("node_modules") }));
}

// A folder nothing could place says what it holds, so that its row can say what the Trash would take.
TEST_F(ClassifierTest, AnUnplacedFolderSaysWhatItHolds)
{
    makeTree(dir.path(),
        { "Vagrantfile", ".vagrant/machines/default/virtualbox/private_key",
            ".vagrant/machines/default/virtualbox/id", ".vagrant/rgloader/loader.rb",
            "terraform.tfstate.d/staging/terraform.tfstate", "terraform.tfstate.d/prod/terraform.tfstate",
            "terraform.tfstate.d/dev/", "terraform.tfstate.d/qa/", "empty/" });
    const QStringList candidates { path(".vagrant"), path("empty"), path("terraform.tfstate.d") };
    // Being ignored is what keeps folders of unknown kind in the result; unignored ones would
    // yield no item and so no note.
    const QSet<QString> ignored(candidates.cbegin(), candidates.cend());

    const auto items = Classifier::classify(QUuid::createUuid(), candidates, ignored, true);

    ASSERT_EQ(items.size(), 3);
    // Direct children are named first, folders with a slash, then a telling file from any depth by
    // its path within the item.
    EXPECT_EQ(items[0].note,
        "holds machines/, rgloader/; among them machines/default/virtualbox/private_key, a key or "
        "certificate");
    EXPECT_EQ(items[1].note, "empty");
    // Four subfolders, of which three are named in order and staging becomes the "1 more". Only
    // the start and end are compared, so either state file, prod's or staging's, may be the one
    // named.
    EXPECT_TRUE(items[2].note.startsWith("holds dev/, prod/, qa/ and 1 more; among them "))
        << qPrintable(items[2].note);
    EXPECT_TRUE(items[2].note.endsWith("/terraform.tfstate, an infrastructure state file"))
        << qPrintable(items[2].note);
}

// A folder holding only the user's file names it once, with what it is.
TEST_F(ClassifierTest, AFolderOfOneUsersFileNamesItOnce)
{
    makeTree(dir.path(),
        { "data/images.npz", "models/resnet-finetuned.pt", "checkpoints/epoch3.ckpt",
            "checkpoints/last.pt" });
    const QStringList candidates { path("checkpoints"), path("data"), path("models") };
    const QSet<QString> ignored(candidates.cbegin(), candidates.cend());

    const auto items = Classifier::classify(QUuid::createUuid(), candidates, ignored, true);

    ASSERT_EQ(items.size(), 3);
    // With two files the list alone doesn't say which is meant, so the model is named again after
    // "among them"; the single files below get their description directly.
    EXPECT_EQ(items[0].note, "holds epoch3.ckpt, last.pt; among them epoch3.ckpt, a trained model");
    EXPECT_EQ(items[1].note, "holds images.npz, a data set");
    EXPECT_EQ(items[2].note, "holds resnet-finetuned.pt, a trained model");
}

TEST_F(ClassifierTest, NoCandidatesNoItems)
{
    EXPECT_TRUE(Classifier::classify(QUuid::createUuid(), {}, {}, true).isEmpty());
}

} // namespace
