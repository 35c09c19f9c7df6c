/*
 * Writes start-up files into a temporary home and checks what ShellProfile reads out of them: the
 * paths they name, the tool folders derived from those paths and the variables they set. Files
 * must be written before read() or variables() is called, since both work from the disk. Two
 * tables run short profiles through one parameterised test each, with expectations given relative
 * to the home and made absolute before comparing. The last two tests need no files: one fills a
 * ShellReferences by hand, the other checks a fixed set of names.
 */
#include "scan/ShellProfile.h"
#include "scan/HomeFolderNames.h"

#include "support/FixtureTree.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vellumtide;
using testsupport::makeTree;

namespace {

class ShellProfileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    QString home = QDir::cleanPath(dir.path());

    // Does not create parent folders, so a profile in a subfolder needs that folder made first.
    // The file is closed, and so flushed, when the function returns, which lets a following read()
    // see the content. A failed assertion leaves this helper only, not the calling test.
    void write(const QString& profile, const QByteArray& content)
    {
        QFile file(home + "/" + profile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString at(const QString& relative) const { return home + "/" + relative; }
    ShellReferences read() const { return ShellProfile::references(home); }
};

// The order of toolFolders matters, as it is compared as it stands; paths may come in any order,
// because the test sorts them.
struct ReferenceCase {
    const char* title;
    QByteArray zshrc;
    QStringList existing; // fixture entries under the home folder
    QStringList toolFolders; // relative to the home folder
    QStringList paths; // relative to the home folder
};

// GoogleTest finds this overload by the argument's namespace and prints the title instead of the
// struct's raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.title;
}

class ShellReferenceCaseTest : public ShellProfileTest,
                               public ::testing::WithParamInterface<ReferenceCase> { };

TEST_P(ShellReferenceCaseTest, Reads)
{
    const ReferenceCase& c = GetParam();
    // The tree has to be there before the profile is read: the two cases that source aliases.sh
    // differ only in whether the file exists, and only the existing one yields a tool folder.
    makeTree(home, c.existing);
    write(".zshrc", c.zshrc);
    const ShellReferences refs = read();
    QStringList tools;
    for (const QString& folder : c.toolFolders)
        tools.append(at(folder));
    EXPECT_EQ(refs.toolFolders, tools);
    QStringList paths;
    for (const QString& path : c.paths)
        paths.append(at(path));
    // The keys come back in ascending order, so the expected paths are sorted to match.
    paths.sort();
    EXPECT_EQ(refs.paths.keys(), paths);
    for (const QString& profile : refs.paths)
        EXPECT_EQ(profile, ".zshrc");
}

// A path ending in bin makes its parent a tool folder: $HOME/Developer/flutter/bin gives
// Developer/flutter. $HOME/bin gives none, as its parent is the home itself, though the path still
// counts. A comment starts at a # that begins a word outside quotes and runs to the newline; an
// open quote ends at the newline too, so the # on the line after it hides that line. Unquoted
// paths stop at shell punctuation: ${y:-~/c} gives c, and ~/d$e gives d.
INSTANTIATE_TEST_SUITE_P(Table, ShellReferenceCaseTest,
    ::testing::Values(ReferenceCase { "hiddenFolderIgnored",
                          "export PATH=~/.local/bin:$HOME/.local/bin:\"${HOME}/.local/bin\"\n", {}, {}, {} },
        ReferenceCase { "homeBinIsNoToolFolder", "export PATH=$HOME/bin:$PATH\n", {}, {}, { "bin" } },
        ReferenceCase { "binAfterFolderIsToolFolder", "export PATH=\"$HOME/Developer/flutter/bin:$PATH\"\n",
            {}, { "Developer/flutter" }, { "Developer/flutter/bin" } },
        ReferenceCase { "sourcedExistingFile", "source ~/Code/dotfiles/aliases.sh\n",
            { "Code/dotfiles/aliases.sh" }, { "Code/dotfiles" }, { "Code/dotfiles/aliases.sh" } },
        ReferenceCase { "sourcedMissingFile", "source ~/Code/dotfiles/aliases.sh\n", {}, {},
            { "Code/dotfiles/aliases.sh" } },
        ReferenceCase {
            "aliasInSingleQuotes", "alias web='cd ~/Code/web'\n", { "Code/web/" }, {}, { "Code/web" } },
        ReferenceCase { "escapedSpace", "cd ~/My\\ Projects/app\n", {}, {}, { "My Projects/app" } },
        ReferenceCase { "spacesInDoubleQuotes", "export PATH=\"${HOME}/a b/tool/bin:$PATH\"\n", {},
            { "a b/tool" }, { "a b/tool/bin" } },
        ReferenceCase { "otherVariableIsNoPrefix", "export PATH=$HOMEBREW_PREFIX/bin:$PATH\n", {}, {}, {} },
        ReferenceCase { "commentLineHidden", "# export PATH=~/tools/bin\n  # ~/x/bin\n", {}, {}, {} },
        ReferenceCase { "hashInsideQuotesKeepsLine", "echo '# not a comment' ~/after/bin\n", {}, { "after" },
            { "after/bin" } },
        ReferenceCase { "hashInWordStays", "x=a#b ~/kept/bin\n", {}, { "kept" }, { "kept/bin" } },
        ReferenceCase { "openQuoteClosedByNewline", "echo 'open\n# ~/hidden/bin\n", {}, {}, {} },
        ReferenceCase { "prefixAloneIsNoPath", "cd ~/\ncd $HOME/ ;cd \"${HOME}/\"\n", {}, {}, {} },
        ReferenceCase { "commentAtTheEndWithoutNewline", "cd ~/kept # ~/hidden/bin", {}, {}, { "kept" } },
        ReferenceCase { "barePathStopsAtShellPunctuation", "(cd ~/a;cd ~/b) && x=${y:-~/c} && cd ~/d$e\n", {},
            {}, { "a", "b", "c", "d" } },
        ReferenceCase { "crlfIsNotANewline", "# comment\r\nexport PATH=~/hidden/bin\r\n", {}, {}, {} }),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(ShellProfileTest, NoProfilesNoReferences)
{
    EXPECT_EQ(read(), ShellReferences::empty());
}

TEST_F(ShellProfileTest, HomePathSpelledOutCounts)
{
    // The home is written as a literal path, with no tilde or variable to expand, in the byte form
    // the file system uses.
    write(".profile", "export PATH=" + QFile::encodeName(home) + "/sdk/bin:$PATH\n");
    EXPECT_EQ(read().toolFolders, QStringList { at("sdk") });
}

TEST_F(ShellProfileTest, AnUnnormalisedHomeReadsTheSameProfilesAndBuildsOnItsNormalForm)
{
    // The folder must exist for the path through sub/.. to resolve on disk.
    QDir(home).mkdir("sub");
    write(".zshrc", "export PATH=" + QFile::encodeName(home) + "/sdk/bin:$HOME/tools/bin:$PATH\n");
    const ShellReferences refs = ShellProfile::references(home + "/sub/..");
    // sdk comes from the home spelled out in the profile and tools from $HOME, so both the
    // matching and the expansion must use the normal form, not the path passed in.
    EXPECT_EQ(refs.toolFolders, (QStringList { at("sdk"), at("tools") }));
}

TEST_F(ShellProfileTest, EarlierProfileKeepsThePath)
{
    write(".bashrc", "cd ~/Code/web\n");
    write(".zshrc", "cd ~/Code/web\n");
    // .zshrc is read ahead of .bashrc, whatever order they were written in here, and the first
    // profile to name a path stays its owner.
    EXPECT_EQ(read().paths.value(at("Code/web")), ".zshrc");
}

TEST_F(ShellProfileTest, InvalidUtf8ProfileIsSkippedOthersRead)
{
    // The bytes ff and fe never occur in UTF-8. The whole file is dropped for them, so even the
    // valid line before them, with ~/one, leaves no path.
    write(".zshrc", "cd ~/one\n\xff\xfe\n");
    write(".bashrc", "cd ~/two\n");
    EXPECT_EQ(read().paths.keys(), QStringList { at("two") });
}

// A profile kept in a dotfiles repository and linked into the home is read where the link leads; a pipe
// no one writes to and a link to an endless device in a profile's place are passed by, and the others read.
TEST_F(ShellProfileTest, ReadsALinkedProfileAndPassesByAPipeOrADevice)
{
    QDir(home).mkdir("dotfiles");
    write("dotfiles/zshrc", "export GOPATH=$HOME/go\nexport PATH=$HOME/sdk/bin:$PATH\n");
    ASSERT_TRUE(QFile::link(at("dotfiles/zshrc"), at(".zshrc")));
    // Opening a pipe for reading normally waits for a writer, and /dev/zero has no end, so a
    // reader that took either for a plain file would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(".bash_login")).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", at(".zlogin")));
    write(".bashrc", "cd ~/two\n");

    const ShellReferences refs = read();

    // GOPATH's value does not end in bin, so it adds no tool folder; only the PATH entry does.
    EXPECT_EQ(refs.toolFolders, QStringList { at("sdk") });
    EXPECT_TRUE(refs.paths.contains(at("two")));
    EXPECT_EQ(ShellProfile::variables(home).value("GOPATH"), at("go"));
}

TEST_F(ShellProfileTest, ToolFoldersAreSortedWithoutDuplicates)
{
    // zeta stands first and twice, once by tilde and once by $HOME, so neither the order nor the
    // repetition of the input may show in the result.
    write(".zshrc", "export PATH=~/zeta/bin:~/alpha/bin:$HOME/zeta/bin\n");
    EXPECT_EQ(read().toolFolders, (QStringList { at("alpha"), at("zeta") }));
}

// What the start-up files set, as the shell would have it once they ran: $HOME for the home, "unset" for a
// variable the files leave unknown.
struct VariableCase {
    const char* name;
    QByteArray bashrc;
    const char* variable;
    QString expected; // "$HOME" stands for the home; "unset" for none
};

class ShellVariableTest : public ShellProfileTest, public ::testing::WithParamInterface<VariableCase> { };

TEST_P(ShellVariableTest, ReadsWhatTheFilesAloneTell)
{
    write(".bashrc", GetParam().bashrc);
    const QProcessEnvironment variables = ShellProfile::variables(home);
    const QString variable = QString::fromUtf8(GetParam().variable);
    // An unknown variable must be absent altogether; an empty value would not do, since it would
    // pass for a setting.
    if (GetParam().expected == "unset") {
        EXPECT_FALSE(variables.contains(variable)) << qPrintable(variables.value(variable));
    } else {
        // The fallback "unset" makes a missing variable fail with a readable difference. The
        // expected text is copied first because replace() changes the string in place and the
        // parameter is const.
        EXPECT_EQ(variables.value(variable, "unset"), QString(GetParam().expected).replace("$HOME", home));
    }
}

// A value counts only if it can be worked out from the files and the home. $XDG_DATA_HOME/mods
// resolves because an earlier line set that variable, while $WORKSPACE/go does not. A setting that
// cannot be worked out also erases an earlier known one, as the old value would no longer be true
// in the shell. HOME keeps the home that was passed in, even after an export of another value.
INSTANTIATE_TEST_SUITE_P(Settings, ShellVariableTest,
    ::testing::Values(
        VariableCase { "an export from the home", "export GOPATH=$HOME/Code\n", "GOPATH", "$HOME/Code" },
        VariableCase { "a braced home in double quotes", "export GOPATH=\"${HOME}/go dir\"\n", "GOPATH",
            "$HOME/go dir" },
        VariableCase { "a tilde and a second entry", "GOPATH=~/go:~/work/gopath\nexport GOPATH\n", "GOPATH",
            "$HOME/go:$HOME/work/gopath" },
        VariableCase {
            "single quotes keep a dollar", "export CARGO_HOME='/opt/$cargo'\n", "CARGO_HOME", "/opt/$cargo" },
        VariableCase { "a variable set before",
            "export XDG_DATA_HOME=$HOME/.data\nexport GOMODCACHE=$XDG_DATA_HOME/mods\n", "GOMODCACHE",
            "$HOME/.data/mods" },
        VariableCase {
            "the later setting wins", "export GOPATH=$HOME/a\nexport GOPATH=$HOME/b\n", "GOPATH", "$HOME/b" },
        VariableCase { "declare with its option and a command after it",
            "declare -x RUSTUP_HOME=$HOME/.rust; export PATH=$RUSTUP_HOME/bin:$PATH\n", "RUSTUP_HOME",
            "$HOME/.rust" },
        VariableCase { "after a test", "[ -d ~/go ] && export GOPATH=$HOME/go\n", "GOPATH", "$HOME/go" },
        VariableCase { "a command's output", "export GOPATH=$(go env GOPATH)\n", "GOPATH", "unset" },
        VariableCase { "a later unknown setting undoes a known one",
            "export GOPATH=$HOME/go\nexport GOPATH=`go env GOPATH`\n", "GOPATH", "unset" },
        VariableCase { "another variable's value", "export GOPATH=$WORKSPACE/go\n", "GOPATH", "unset" },
        VariableCase { "for one command only", "GOPATH=$HOME/tmp go build\n", "GOPATH", "unset" },
        VariableCase { "a comment", "# export GOPATH=$HOME/Code\n", "GOPATH", "unset" },
        VariableCase { "the home itself is never set", "export HOME=/elsewhere\n", "HOME", "$HOME" }),
    [](const ::testing::TestParamInfo<VariableCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and the titles
        // hold spaces and apostrophes.
        return vellumtide::test::caseName(info.param.name);
    });

TEST(ShellReferencesTest, ProfileForFolder)
{
    ShellReferences refs;
    // The text "/h/CodeX/bin" begins with "/h/Code" but lies in another folder, so a plain prefix
    // comparison would wrongly match it.
    refs.paths.insert("/h/CodeX/bin", ".zshrc");
    EXPECT_EQ(refs.profile("/h/Code"), std::nullopt);
    refs.paths.insert("/h/Code/tool/bin", ".bashrc");
    EXPECT_EQ(refs.profile("/h/Code"), ".bashrc");
    EXPECT_EQ(refs.profile("/h/Code/"), ".bashrc");
    // A profile that names the folder itself is preferred to one that names only something inside
    // it.
    refs.paths.insert("/h/Code", ".profile");
    EXPECT_EQ(refs.profile("/h/Code"), ".profile");
}

TEST(HomeFolderNamesTest, TopLevelSkippedNames)
{
    // Compared as a set, so order is free, but a name added or dropped fails the test.
    EXPECT_EQ(HomeFolderNames::topLevelSkippedNames(),
        (QSet<QString> { "Applications", "Library", "Movies", "Music", "Pictures", "Public" }));
}

} // namespace
