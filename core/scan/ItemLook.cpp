#include "scan/ItemLook.h"

#include "scan/ArtifactCatalog.h"
#include "scan/FileContent.h"
#include "scan/FolderLook.h"
#include "scan/HomeMap.h"
#include "scan/ModelWeights.h"
#include "scan/ProjectDetector.h"
#include "scan/ToolLayout.h"
#include "scan/WorkInside.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellumtide::ItemLook {

namespace {

using Weight = Finding::Weight;

// How many folders, and how deep, a look goes before it gives up; how many files it reads the first bytes of.
constexpr qint64 mostFolders = 400'000;
constexpr int deepest = 64;
constexpr int mostReads = 20'000;

// Marked on a package place of the tool and everything below it.
constexpr unsigned inToolsPackage = 1;

QString pathBelow(const QString& below, const QString& name)
{
    return below.isEmpty() ? name : below + u'/' + name;
}

// A repository of any version-control system by what it keeps in its folder.
bool holdsRepository(const QSet<QString>& names, const std::vector<DirectoryEntry>& entries)
{
    static const QSet<QString> marks { QStringLiteral(".git"), QStringLiteral(".hg"), QStringLiteral(".svn"),
        QStringLiteral(".bzr"), QStringLiteral("_darcs"), QStringLiteral(".fossil"),
        QStringLiteral("_FOSSIL_"), QStringLiteral(".jj"), QStringLiteral(".pijul"), QStringLiteral("CVS") };
    if (std::any_of(
            marks.cbegin(), marks.cend(), [&names](const QString& mark) { return names.contains(mark); }))
        return true;
    // A bare repository: HEAD beside objects/ and refs/.
    const auto isFolder = [&entries](const char* name) {
        return std::any_of(entries.cbegin(), entries.cend(), [name](const DirectoryEntry& entry) {
            return entry.rawName == name && entry.type == DirectoryEntry::Type::directory;
        });
    };
    return names.contains(QStringLiteral("HEAD")) && isFolder("objects") && isFolder("refs");
}

// A project by any build file, the scan's markers among them.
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
    return ProjectDetector::isMarker(name) || names.contains(name)
        || std::any_of(endings.cbegin(), endings.cend(),
            [&name](const QString& ending) { return name.size() > ending.size() && name.endsWith(ending); });
}

// The build files a generator writes beside its own marks (CMake's Makefile beside CMakeFiles/).
bool isGeneratedBuildFile(const QString& name)
{
    return name == QLatin1String("Makefile") || name == QLatin1String("build.ninja")
        || name.endsWith(QLatin1String(".sln")) || name.endsWith(QLatin1String(".vcxproj"));
}

// Terraform writes a state of its own in .terraform only to note its backend: no resource in it.
bool isBackendStub(const QString& path)
{
    QFile file(path);
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly)) return false;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    if (!state.contains(QStringLiteral("backend"))) return false;
    if (!state.value(QStringLiteral("resources")).toArray().isEmpty()) return false;
    const QJsonArray modules = state.value(QStringLiteral("modules")).toArray();
    return std::all_of(modules.begin(), modules.end(), [](const QJsonValue& module) {
        return module.toObject().value(QStringLiteral("resources")).toObject().isEmpty();
    });
}

Weight weightOf(ModelWeights::UserFile kind, const QString& name)
{
    switch (kind) {
    case ModelWeights::UserFile::keyOrCertificate:
        // Of a key pair, the private half is the one at stake.
        return name.endsWith(QLatin1String(".pub"), Qt::CaseInsensitive) ? Weight::data : Weight::key;
    case ModelWeights::UserFile::secret:
        return Weight::key;
    default:
        return Weight::data;
    }
}

// What a look weighs: everything, everything but the repositories inside (a project offered whole judges
// them by their own git state), or only the work inside a folder nothing places.
enum class Scope { everything, besideRepositories, workOnly };

// One look through an item folder, keeping the weightiest finding.
class Looker {
public:
    Looker(std::optional<ToolLayout> layout, Scope scope)
        : m_layout(std::move(layout))
        , m_judgesFiles(scope != Scope::workOnly)
        , m_passesRepositories(scope == Scope::besideRepositories)
    {
    }

    void keep(Weight weight, QString words)
    {
        if (!m_found || weight < m_found->weight) m_found = Finding { weight, std::move(words) };
    }

    const std::optional<Finding>& found() const { return m_found; }

    FolderLook::Step visit(const FolderLook::Folder& folder)
    {
        const QString below = folder.below.value_or(QStringLiteral("a folder whose name is not text"));
        QSet<QString> names;
        for (const DirectoryEntry& entry : folder.entries)
            if (const std::optional<QString> name = entry.name()) names.insert(*name);
        if (holdsRepository(names, folder.entries)) {
            if (m_passesRepositories) return FolderLook::Step::pass;
            keep(Weight::repository,
                below.isEmpty() ? QStringLiteral("is a repository of its own")
                                : QStringLiteral("holds a repository of its own at %1").arg(below));
            return FolderLook::Step::stop;
        }
        if ((folder.marks & inToolsPackage) != 0) return FolderLook::Step::enter;
        if (m_judgesFiles && holdsProject(folder, names))
            keep(Weight::project,
                below.isEmpty() ? QStringLiteral("is a project of its own")
                                : QStringLiteral("holds a project of its own at %1").arg(below));
        if (m_judgesFiles)
            for (const DirectoryEntry& entry : folder.entries)
                if (entry.type != DirectoryEntry::Type::directory) judgeFile(folder, entry, names);
        return FolderLook::Step::enter;
    }

    // FolderLook keeps the parent's marks on the subfolder.
    std::optional<unsigned> enter(const FolderLook::Folder& parent, const DirectoryEntry& subfolder) const
    {
        if (!m_layout || !parent.below) return 0u;
        const std::optional<QString> name = subfolder.name();
        if (name && m_layout->isCheckout(pathBelow(*parent.below, *name))) return std::nullopt;
        // A package's folder is the package manager's whatever its name: one with no text form is matched
        // by the text it would show.
        const QString shown = name.value_or(QString::fromUtf8(subfolder.rawName));
        return m_layout->isPackagePlace(pathBelow(*parent.below, shown)) ? inToolsPackage : 0u;
    }

    bool readsExhausted() const { return m_reads > mostReads; }

private:
    bool holdsProject(const FolderLook::Folder& folder, const QSet<QString>& names) const
    {
        const bool generated = m_layout && m_layout->generatesBuildFilesAmong(names);
        return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
            if (name == QLatin1String(".git") || !isBuildFile(name)) return false;
            if (generated && isGeneratedBuildFile(name)) return false;
            return !(m_layout && folder.below && m_layout->writesBuildFile(pathBelow(*folder.below, name)));
        });
    }

    void judgeFile(const FolderLook::Folder& folder, const DirectoryEntry& entry, const QSet<QString>& names)
    {
        const std::optional<QString> name = entry.name();
        if (!name || !folder.below || !folder.path) {
            keep(Weight::rule, QStringLiteral("holds a file whose name is not text"));
            return;
        }
        const QString below = pathBelow(*folder.below, *name);
        if (m_layout && m_layout->isRelease(below)) {
            keep(Weight::release, QStringLiteral("holds %1, a release build").arg(below));
            return;
        }
        bool written = m_layout
            && (m_layout->writes(below)
                || (isGeneratedBuildFile(*name) && m_layout->generatesBuildFilesAmong(names)));
        const QString file = *folder.path + u'/' + *name;
        const bool regular = entry.type != DirectoryEntry::Type::symbolicLink;
        // A package manager links packages into place (pnpm's node_modules/react -> .pnpm/…).
        if (!regular && m_layout && m_layout->isPackagePlace(below)) return;
        if (regular && (!written || FileContent::nameLeavesOpen(*name))) {
            if (++m_reads > mostReads) return;
            switch (FileContent::of(file)) {
            case FileContent::Kind::privateKey:
                keep(Weight::key, QStringLiteral("holds %1, a private key").arg(below));
                return;
            case FileContent::Kind::database:
                keep(Weight::data,
                    QStringLiteral("holds %1, %2")
                        .arg(below, ModelWeights::describe(ModelWeights::UserFile::database)));
                return;
            case FileContent::Kind::executable:
                written = written || (m_layout && m_layout->writesExecutable(below));
                break;
            default:
                break;
            }
        }
        if (written && m_layout && m_layout->mayHoldBackendStub(below) && !isBackendStub(file))
            written = false;
        if (written) return;
        if (const std::optional<ModelWeights::UserFile> kind = ModelWeights::userFileKind(*name, names)) {
            keep(weightOf(*kind, *name),
                QStringLiteral("holds %1, %2").arg(below, ModelWeights::describe(*kind)));
            return;
        }
        // Without a tool, the rule it breaks was said once for the whole folder, or the user's own rule
        // holds.
        if (m_layout)
            keep(Weight::rule,
                QStringLiteral("holds %1, which %2 does not write there").arg(below, m_layout->tools()));
    }

    std::optional<ToolLayout> m_layout;
    bool m_judgesFiles = true;
    bool m_passesRepositories = false;
    std::optional<Finding> m_found;
    int m_reads = 0;
};

QSet<QString> namesIn(const QString& folder, const DirectoryOpener& opener)
{
    QSet<QString> names;
    DirectoryReader reader = DirectoryReader::open(folder, opener);
    for (const QByteArray& raw : reader.rawNames())
        if (const std::optional<QString> name = decodeFileName(raw)) names.insert(*name);
    return names;
}

// The environment the Trash's door leaves alone: one no project holds.
std::optional<QString> refusedEnvironment(const QString& path, const DirectoryOpener& opener)
{
    const QSet<QString> names = namesIn(path, opener);
    if (!HomeMap::isEnvironment(QStringList(names.cbegin(), names.cend()))) return std::nullopt;
    const std::optional<QString> refusal = HomeMap::current().environmentOutsideProjects(path);
    if (!refusal) return std::nullopt;
    return QStringLiteral("is left alone by the Trash: %1, which no project holds").arg(*refusal);
}

std::optional<Finding> lookThrough(
    const QString& itemURL, Scope scope, std::stop_token stop, const DirectoryOpener& opener)
{
    const bool wholeLook = scope != Scope::workOnly;
    const QString path = QDir::cleanPath(itemURL);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    std::optional<ToolLayout> layout;
    std::optional<Finding> noTool;
    if (wholeLook) {
        if (std::optional<QString> refused = refusedEnvironment(path, opener))
            return Finding { Weight::refused, *refused };
        layout = ToolLayout::of(name, parent, namesIn(parent, opener));
        if (!layout && ArtifactCatalog::isBuiltInMedium(name))
            noTool = Finding { Weight::rule,
                QStringLiteral("no tool of this project is known to make a folder called %1").arg(name) };
    }
    Looker looker(std::move(layout), scope);
    if (noTool) looker.keep(noTool->weight, noTool->words);
    const FolderLook::Outcome outcome
        = FolderLook({ .maxFolders = mostFolders, .maxDepth = deepest }, opener, std::move(stop))
              .run(
                  path, [&looker](const FolderLook::Folder& folder) { return looker.visit(folder); },
                  [&looker](const FolderLook::Folder& parentFolder, const DirectoryEntry& subfolder) {
                      return looker.enter(parentFolder, subfolder);
                  });
    const QString where = outcome.below.value_or(QString());
    if (!wholeLook) return looker.found();
    switch (outcome.end) {
    case FolderLook::End::everything:
    case FolderLook::End::stopped:
        break;
    case FolderLook::End::mount:
        looker.keep(Weight::unseen, WorkInside::words({ WorkInside::Finding::Kind::mount, where }));
        break;
    case FolderLook::End::unreadable:
        looker.keep(Weight::unseen, WorkInside::words({ WorkInside::Finding::Kind::unreadable, where }));
        break;
    case FolderLook::End::tooLarge:
    case FolderLook::End::cancelled:
        looker.keep(Weight::unseen, WorkInside::words({ WorkInside::Finding::Kind::tooLarge, where }));
        break;
    }
    if (looker.readsExhausted())
        looker.keep(Weight::unseen, WorkInside::words({ WorkInside::Finding::Kind::tooLarge, {} }));
    return looker.found();
}

} // namespace

std::optional<Finding> look(const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    return lookThrough(itemURL, Scope::everything, std::move(stop), opener);
}

std::optional<QString> whyHeldBack(
    const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    if (std::optional<Finding> found = look(itemURL, std::move(stop), opener)) return found->words;
    return std::nullopt;
}

std::optional<QString> whyHeldBackBesideRepositories(
    const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    if (std::optional<Finding> found
        = lookThrough(itemURL, Scope::besideRepositories, std::move(stop), opener))
        return found->words;
    return std::nullopt;
}

std::optional<QString> workInside(const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    if (std::optional<Finding> found = lookThrough(itemURL, Scope::workOnly, std::move(stop), opener))
        return found->words;
    return std::nullopt;
}

} // namespace vellumtide::ItemLook
