/*
 * Walks a folder tree and turns the first sign of work in it, or the reason the walk could not
 * finish, into a kind and a path. find() compiles the rules' patterns and hands FolderLook two
 * callbacks: `visit` judges a folder by the entries read from it, and `enter` decides whether a
 * subfolder is read at all and with which marks. `visit` leaves its result in `found`, which
 * counts only when the look ended because it asked for a stop. Ends other than a complete look
 * also give a finding, so only a tree looked through to its end comes back with none.
 */
#include "scan/look/WorkInside.h"

#include "scan/look/FolderLook.h"
#include "scan/ProjectDetector.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace vellumtide::WorkInside {

namespace {

// Marked on a folder where the tool unpacks packages, and on everything below it.
constexpr unsigned inPackage = 1;

// An empty rule has to become no expression at all. Compiled, it would match the empty path, which
// stands for the folder itself, and the whole tree would pass for a package place.
std::optional<QRegularExpression> anchored(const QString& pattern)
{
    if (pattern.isEmpty()) return std::nullopt;
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

bool matches(const std::optional<QRegularExpression>& expression, const QString& below)
{
    return expression && expression->match(below).hasMatch();
}

// The folder looked through has the empty path, so its children get no leading slash: "" and "tmp"
// give "tmp", then "tmp" and "my-fork" give "tmp/my-fork". The rules' patterns are matched whole
// against this form.
QString joined(const QString& below, const QString& name)
{
    return below.isEmpty() ? name : below + u'/' + name;
}

} // namespace

// Told by the raw names, which every folder of a package place is read for too.
bool holdsRepository(const std::vector<DirectoryEntry>& entries)
{
    // The type of the entry is not asked: in a Git worktree or submodule ".git" is a plain file,
    // and it marks a repository just as well.
    static constexpr std::array<QByteArrayView, 10> marks { ".git", ".hg", ".svn", ".bzr", "_darcs",
        ".fossil", "_FOSSIL_", ".jj", ".pijul", "CVS" };
    bool head = false;
    bool objects = false;
    bool refs = false;
    for (const DirectoryEntry& entry : entries) {
        const QByteArrayView name = entry.rawName;
        if (std::find(marks.cbegin(), marks.cend(), name) != marks.cend()) return true;
        const bool folder = entry.type == DirectoryEntry::Type::directory;
        head = head || name == "HEAD";
        objects = objects || (folder && name == "objects");
        refs = refs || (folder && name == "refs");
    }
    // Each of the three names is common by itself, so a bare repository is told only by all of
    // them together, with "objects" and "refs" being folders.
    return head && objects && refs;
}

bool isBuildFile(const QString& name)
{
    static const QSet<QString> names { QStringLiteral("Makefile"), QStringLiteral("makefile"),
        QStringLiteral("GNUmakefile"), QStringLiteral("meson.build"), QStringLiteral("configure"),
        QStringLiteral("configure.ac"), QStringLiteral("SConstruct"), QStringLiteral("build.xml"),
        QStringLiteral("BUILD.bazel"), QStringLiteral("WORKSPACE"), QStringLiteral("MODULE.bazel"),
        QStringLiteral("build.sbt"), QStringLiteral("build.zig"), QStringLiteral("dune-project"),
        QStringLiteral("Project.toml"), QStringLiteral("rebar.config"), QStringLiteral("Makefile.PL"),
        QStringLiteral("platformio.ini"), QStringLiteral("premake5.lua"), QStringLiteral("xmake.lua"),
        QStringLiteral("deno.json"), QStringLiteral("Justfile") };
    static const QStringList endings { QStringLiteral(".csproj"), QStringLiteral(".fsproj"),
        QStringLiteral(".vbproj"), QStringLiteral(".sln"), QStringLiteral(".cabal"), QStringLiteral(".pro"),
        QStringLiteral(".nimble"), QStringLiteral(".gemspec") };
    // An ending alone is no build file: "app.pro" counts, a file named just ".pro" does not. The
    // comparison is case-sensitive.
    return ProjectDetector::isMarker(name) || names.contains(name)
        || std::any_of(endings.cbegin(), endings.cend(),
            [&name](const QString& ending) { return name.size() > ending.size() && name.endsWith(ending); });
}

std::optional<Finding> find(
    const QString& folder, const Rules& rules, std::stop_token stop, DirectoryOpener opener)
{
    const std::optional<QRegularExpression> packages = anchored(rules.packages);
    // The top folder never passes through `enter`, so its marks are worked out here. `visit` uses
    // them at depth 0, and `enter` hands them to the top's direct children.
    const unsigned topMarks = matches(packages, QString()) ? inPackage : 0u;
    const std::optional<QRegularExpression> checkouts = anchored(rules.checkouts);
    const std::optional<QRegularExpression> toolsMarkers = anchored(rules.toolsMarkers);
    std::optional<Finding> found;
    // Names with no text form are looked into too; no repository's folder nor build file is one. A finding
    // below such a name is told by what can be shown.
    const auto visit = [&](const FolderLook::Folder& looked) {
        const QString below = looked.below.value_or(QStringLiteral("a folder whose name is not text"));
        // Asked before any mark is looked at, so a repository ends the look even inside an
        // unpacked package, where a build file would not.
        if (holdsRepository(looked.entries)) {
            found = Finding { Finding::Kind::repository, below };
            return FolderLook::Step::stop;
        }
        const bool isProject
            = std::any_of(looked.entries.cbegin(), looked.entries.cend(), [](const DirectoryEntry& entry) {
                  const std::optional<QString> name = entry.name();
                  return name && isBuildFile(*name);
              });
        const unsigned marks = looked.depth == 0 ? topMarks : looked.marks;
        // A folder whose path has no text form can't match, so a build file in it counts as the
        // user's unless the folder is marked as a package's.
        const bool toolsOwn = looked.below && matches(toolsMarkers, *looked.below);
        if (isProject && !(marks & inPackage) && !toolsOwn) {
            found = Finding { Finding::Kind::project, below };
            return FolderLook::Step::stop;
        }
        return FolderLook::Step::enter;
    };
    const auto enter = [&](const FolderLook::Folder& parent, const DirectoryEntry& subfolder) {
        const unsigned fromTop = parent.depth == 0 ? topMarks : 0u;
        // Below a name with no text form the path the rules are matched against is not known: matched by
        // what follows it alone, target/<such a name>/package would pass for Cargo's own. Such a folder is
        // neither the tool's packages nor its checkouts unless a folder above it was.
        const std::optional<QString> name = subfolder.name();
        if (!parent.below || !name) return std::optional(fromTop);
        const QString below = joined(*parent.below, *name);
        // An empty optional keeps the subfolder from being read, so not even a repository in a
        // checkout is found. It differs from 0, which enters the folder and adds no mark. The top
        // folder itself is not tested against this rule.
        if (matches(checkouts, below)) return std::optional<unsigned>();
        return std::optional(fromTop | (matches(packages, below) ? inPackage : 0u));
    };
    const FolderLook look(
        { .maxFolders = rules.maxFolders, .maxDepth = rules.maxDepth }, std::move(opener), std::move(stop));
    const FolderLook::Outcome outcome = look.run(folder, visit, enter);
    const QString where = outcome.below.value_or(QString());
    switch (outcome.end) {
    case FolderLook::End::everything:
        return std::nullopt;
    // Both places in `visit` that ask for a stop fill `found` first, so it holds a value here.
    case FolderLook::End::stopped:
        return found;
    case FolderLook::End::mount:
        return Finding { Finding::Kind::mount, where };
    case FolderLook::End::unreadable:
        return Finding { Finding::Kind::unreadable, where };
    // A cancelled look has seen only part of the tree and can't say that it holds no work, so it
    // is answered like one that hit the bound.
    case FolderLook::End::tooLarge:
    case FolderLook::End::cancelled:
        return Finding { Finding::Kind::tooLarge, where };
    }
    return Finding { Finding::Kind::tooLarge, where };
}

QString words(const Finding& finding)
{
    const bool itself = finding.path.isEmpty();
    switch (finding.kind) {
    case Finding::Kind::repository:
        return itself ? QStringLiteral("a repository") : QStringLiteral("holds the repository ") + finding.path;
    case Finding::Kind::project:
        return itself ? QStringLiteral("a project") : QStringLiteral("holds the project ") + finding.path;
    case Finding::Kind::mount:
        return QStringLiteral("another disk is mounted at ") + finding.path;
    case Finding::Kind::unreadable:
        return itself ? QStringLiteral("can't be read") : finding.path + QStringLiteral(" can't be read");
    // The path where the look gave up stays in the finding but is left out of the sentence.
    case Finding::Kind::tooLarge:
        return QStringLiteral("too large to look through for your work");
    }
    return {};
}

} // namespace vellumtide::WorkInside
