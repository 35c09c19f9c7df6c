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

#include <algorithm>
#include <array>
#include <mutex>
#include <tuple>
#include <vector>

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
    if (below.isEmpty()) return name;
    // One allocation: the look builds a path for every file it judges.
    QString path;
    path.reserve(below.size() + 1 + name.size());
    return path.append(below).append(u'/').append(name);
}

// A repository of any version-control system by what it keeps in its folder.
// Told by the raw names, which every folder of a package place is read for too.
bool holdsRepository(const std::vector<DirectoryEntry>& entries)
{
    static constexpr std::array<QByteArrayView, 10> marks { ".git", ".hg", ".svn", ".bzr", "_darcs",
        ".fossil", "_FOSSIL_", ".jj", ".pijul", "CVS" };
    // A bare repository: HEAD beside objects/ and refs/.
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
    return head && objects && refs;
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

} // namespace

// One look through an item folder, keeping the weightiest finding. Outside the file's own namespace, as a
// Watch holds one.
class Looker {
public:
    Looker(std::optional<ToolLayout> layout, Scope scope)
        : m_layout(std::move(layout))
        , m_judgesFiles(scope != Scope::workOnly)
        , m_passesRepositories(scope == Scope::besideRepositories)
    {
    }

    // Where a finding stands in the look's order: before the look through the folders, in one of them (by its
    // order), or after it. Of two of one weight, the first in that order is kept.
    enum class Phase { before, walk, after };

    void keep(Weight weight, QString words) { keepAt(weight, std::move(words), m_phase, m_order); }

    void keepAt(Weight weight, QString words, Phase phase, const QByteArray& order)
    {
        if (takes(weight, phase, order))
            m_kept[static_cast<size_t>(weight)] = Kept { Finding { weight, std::move(words) }, phase, order };
    }

    // Whether a finding of `weight` at `phase` and `order` would be kept: the first of its weight so far.
    bool takes(Weight weight, Phase phase, const QByteArray& order) const
    {
        const std::optional<Kept>& kept = m_kept[static_cast<size_t>(weight)];
        return !kept || std::tie(phase, order) < std::tie(kept->phase, kept->order);
    }

    // The look ends at the folder of `order`: whatever comes after it in the look's order is not seen.
    void endAt(const QByteArray& order)
    {
        if (!m_end || order < *m_end) m_end = order;
    }

    bool beyondEnd(const QByteArray& order) const { return m_end && order > *m_end; }

    // Whether the look went through every folder of the item and found no repository in any.
    bool sawNoRepository() const
    {
        return !m_end && !m_leftOut && !m_kept[static_cast<size_t>(Weight::repository)];
    }

    // The weightiest finding seen before the look ended.
    std::optional<Finding> found() const
    {
        for (const std::optional<Kept>& kept : m_kept)
            if (kept && (kept->phase != Phase::walk || !m_end || kept->order <= *m_end)) return kept->finding;
        return std::nullopt;
    }

    FolderLook::Step visit(const FolderLook::Folder& folder)
    {
        m_phase = Phase::walk;
        m_order = folder.order;
        const QString below = folder.below.value_or(QStringLiteral("a folder whose name is not text"));
        if (holdsRepository(folder.entries)) {
            if (m_passesRepositories) {
                m_leftOut = true;
                return FolderLook::Step::pass;
            }
            keep(Weight::repository,
                below.isEmpty() ? QStringLiteral("is a repository of its own")
                                : QStringLiteral("holds a repository of its own at %1").arg(below));
            return FolderLook::Step::stop;
        }
        if ((folder.marks & inToolsPackage) != 0 || !m_judgesFiles) return FolderLook::Step::enter;
        std::vector<std::optional<QString>> decoded;
        decoded.reserve(folder.entries.size());
        QSet<QString> names;
        for (const DirectoryEntry& entry : folder.entries) {
            decoded.push_back(entry.name());
            if (decoded.back()) names.insert(*decoded.back());
        }
        if (holdsProject(folder, names))
            keep(Weight::project,
                below.isEmpty() ? QStringLiteral("is a project of its own")
                                : QStringLiteral("holds a project of its own at %1").arg(below));
        for (size_t index = 0; index < folder.entries.size(); ++index)
            if (folder.entries[index].type != DirectoryEntry::Type::directory)
                judgeFile(folder, folder.entries[index], decoded[index], names);
        return FolderLook::Step::enter;
    }

    // The walk keeps the parent's marks on the subfolder.
    std::optional<unsigned> enter(const FolderLook::Folder& parent, const DirectoryEntry& subfolder)
    {
        if (!m_layout || !parent.below) return 0u;
        const std::optional<QString> name = subfolder.name();
        // A package's folder is the package manager's whatever its name: one with no text form is matched
        // by the text it would show.
        const QString below = pathBelow(*parent.below, name ? *name : QString::fromUtf8(subfolder.rawName));
        if (name && m_layout->isCheckout(below)) {
            m_leftOut = true;
            return std::nullopt;
        }
        return m_layout->isPackagePlace(below) ? inToolsPackage : 0u;
    }

    bool readsExhausted() const { return m_reads > mostReads; }

    bool hasLayout() const { return m_layout.has_value(); }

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

    // The file `entry` of `folder`, whose name as text is `name`.
    void judgeFile(const FolderLook::Folder& folder, const DirectoryEntry& entry,
        const std::optional<QString>& name, const QSet<QString>& names)
    {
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
        const auto file = [&folder, &name] { return *folder.path + u'/' + *name; };
        const bool regular = entry.type != DirectoryEntry::Type::symbolicLink;
        // A package manager links packages into place (pnpm's node_modules/react -> .pnpm/…).
        if (!regular && m_layout && m_layout->isPackagePlace(below)) return;
        if (regular && (!written || FileContent::nameLeavesOpen(*name))) {
            if (++m_reads > mostReads) return;
            switch (folder.fd >= 0 ? FileContent::of(folder.fd, entry.rawName) : FileContent::of(file())) {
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
        if (written && m_layout && m_layout->mayHoldBackendStub(below) && !isBackendStub(file()))
            written = false;
        if (written) return;
        if (const std::optional<ModelWeights::UserFile> kind = ModelWeights::userFileKind(*name, names)) {
            keep(weightOf(*kind, *name),
                QStringLiteral("holds %1, %2").arg(below, ModelWeights::describe(*kind)));
            return;
        }
        // Without a tool, the rule it breaks was said once for the whole folder, or the user's own rule
        // holds. The words are made only for the first such file in the look's order.
        if (m_layout && takes(Weight::rule, m_phase, m_order))
            keep(Weight::rule,
                QStringLiteral("holds %1, which %2 does not write there").arg(below, m_layout->tools()));
    }

    struct Kept {
        Finding finding;
        Phase phase;
        QByteArray order;
    };

    std::optional<ToolLayout> m_layout;
    bool m_judgesFiles = true;
    bool m_passesRepositories = false;
    // Per weight, the first finding of that weight in the look's order.
    std::array<std::optional<Kept>, static_cast<size_t>(Weight::rule) + 1> m_kept;
    Phase m_phase = Phase::before;
    QByteArray m_order; // of the folder being judged
    std::optional<QByteArray> m_end; // the order of the folder where the look ended
    bool m_leftOut = false; // a folder below it was not looked into
    int m_reads = 0;
};

namespace {

QSet<QString> namesIn(const QString& folder, const DirectoryOpener& opener)
{
    QSet<QString> names;
    DirectoryReader reader = DirectoryReader::open(folder, opener);
    for (const QByteArray& raw : reader.rawNames())
        if (const std::optional<QString> name = decodeFileName(raw)) names.insert(*name);
    return names;
}

// The environment the Trash's door leaves alone: one no project holds.
std::optional<QString> refusedEnvironment(const QString& path, const std::vector<DirectoryEntry>& entries)
{
    QStringList names;
    for (const DirectoryEntry& entry : entries)
        if (const std::optional<QString> name = entry.name()) names.append(*name);
    if (!HomeMap::isEnvironment(names)) return std::nullopt;
    const std::optional<QString> refusal = HomeMap::current().environmentOutsideProjects(path);
    if (!refusal) return std::nullopt;
    return QStringLiteral("is left alone by the Trash: %1, which no project holds").arg(*refusal);
}

// The look through a folder whose tool makes the item folder at `path`, or none that judges files.
Looker lookerFor(const QString& path, Scope scope, const DirectoryOpener& opener)
{
    if (scope == Scope::workOnly) return Looker(std::nullopt, scope);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    Looker looker(ToolLayout::of(name, parent, namesIn(parent, opener)), scope);
    if (!looker.hasLayout() && ArtifactCatalog::isBuiltInMedium(name))
        looker.keep(Weight::rule,
            QStringLiteral("no tool of this project is known to make a folder called %1").arg(name));
    return looker;
}

int depthOf(const QByteArray& order)
{
    return order.isEmpty() ? 0 : static_cast<int>(order.count('\0')) + 1;
}

} // namespace

std::optional<Finding> look(const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    return Watch(itemURL, Scope::everything, opener).finding(std::move(stop));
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
        = Watch(itemURL, Scope::besideRepositories, opener).finding(std::move(stop)))
        return found->words;
    return std::nullopt;
}

struct Watch::Seen {
    Seen(const QString& itemURL, Scope scope, const DirectoryOpener& folderOpener)
        : path(QDir::cleanPath(itemURL))
        , whole(scope != Scope::workOnly)
        , opener(folderOpener)
        , looker(lookerFor(path, scope, opener))
    {
    }

    // The look could not see the folder of `order`, and ends there.
    void end(FolderLook::End why, const std::optional<QString>& below, const QByteArray& order)
    {
        looker.endAt(order);
        if (!whole) return;
        const WorkInside::Finding::Kind kind = why == FolderLook::End::mount
            ? WorkInside::Finding::Kind::mount
            : why == FolderLook::End::unreadable ? WorkInside::Finding::Kind::unreadable
                                                 : WorkInside::Finding::Kind::tooLarge;
        looker.keepAt(Weight::unseen, WorkInside::words({ kind, below.value_or(QString()) }),
            Looker::Phase::walk, order);
    }

    // Counts a folder the look reaches; false past the bounds, where the look ends.
    bool withinBounds(const FolderLook::Folder& folder)
    {
        return ++folders <= mostFolders && folder.depth <= deepest;
    }

    const QString path;
    const bool whole;
    const DirectoryOpener opener;
    std::mutex mutex;
    Looker looker;
    qint64 folders = 0;
    bool sawItem = false;
};

Watch::Watch(const QString& itemURL, Scope scope, const DirectoryOpener& opener)
    : m_seen(std::make_unique<Seen>(itemURL, scope, opener))
{
}

Watch::~Watch() = default;

FolderLook::Step Watch::listed(const FolderLook::Folder& folder)
{
    Seen& seen = *m_seen;
    std::lock_guard lock(seen.mutex);
    if (folder.depth == 0) seen.sawItem = true;
    if (seen.looker.beyondEnd(folder.order)) return FolderLook::Step::pass;
    if (!seen.withinBounds(folder)) {
        seen.end(FolderLook::End::tooLarge, folder.below, folder.order);
        return FolderLook::Step::stop;
    }
    if (folder.depth == 0 && seen.whole) {
        if (std::optional<QString> refused = refusedEnvironment(seen.path, folder.entries)) {
            seen.looker.keepAt(Weight::refused, *refused, Looker::Phase::before, {});
            seen.looker.endAt(folder.order);
            return FolderLook::Step::stop;
        }
    }
    const FolderLook::Step step = seen.looker.visit(folder);
    if (step == FolderLook::Step::stop) seen.looker.endAt(folder.order);
    return step;
}

std::optional<unsigned> Watch::enter(const FolderLook::Folder& parent, const DirectoryEntry& subfolder)
{
    std::lock_guard lock(m_seen->mutex);
    return m_seen->looker.enter(parent, subfolder);
}

void Watch::missed(FolderLook::End why, const FolderLook::Folder& folder)
{
    Seen& seen = *m_seen;
    std::lock_guard lock(seen.mutex);
    if (folder.depth == 0) seen.sawItem = true;
    if (seen.looker.beyondEnd(folder.order)) return;
    // A folder that could not be read counts towards the bounds; another disk's is not reached.
    if (why != FolderLook::End::mount && !seen.withinBounds(folder)) why = FolderLook::End::tooLarge;
    seen.end(why, folder.below, folder.order);
}

std::optional<Finding> Watch::finding(std::stop_token stop)
{
    Seen& seen = *m_seen;
    if (!seen.sawItem) {
        const FolderLook::Outcome outcome
            = FolderLook({}, seen.opener, std::move(stop))
                  .run(
                      seen.path, [this](const FolderLook::Folder& folder) { return listed(folder); },
                      [this](const FolderLook::Folder& parent, const DirectoryEntry& subfolder) {
                          return enter(parent, subfolder);
                      });
        if (outcome.end != FolderLook::End::everything && outcome.end != FolderLook::End::stopped)
            missed(
                outcome.end, { std::nullopt, outcome.below, depthOf(outcome.order), 0, {}, outcome.order });
        seen.sawItem = true;
    }
    std::lock_guard lock(seen.mutex);
    if (seen.whole && seen.looker.readsExhausted())
        seen.looker.keepAt(Weight::unseen, WorkInside::words({ WorkInside::Finding::Kind::tooLarge, {} }),
            Looker::Phase::after, {});
    return seen.looker.found();
}

bool Watch::sawNoRepository()
{
    std::lock_guard lock(m_seen->mutex);
    return m_seen->sawItem && m_seen->looker.sawNoRepository();
}

} // namespace vellumtide::ItemLook
