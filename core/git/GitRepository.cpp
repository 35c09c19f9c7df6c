/*
 * Reads one repository's state inside this process through libgit2, without starting git. open()
 * makes the object, whose shared pointer frees the libgit2 handle with its last owner; the other
 * methods read configuration, worktrees, the index and references through that handle. The helpers
 * wrap raw libgit2 pointers in owning ones and turn error codes into empty optionals, so an absent
 * result means the reading failed, while an empty list is an answer. Opening and loading
 * configuration share one process-wide lock because they reset libgit2's global search paths.
 */
#include "git/GitRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <git2.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <mutex>
#include <vector>

namespace vellumtide {

namespace {

// libgit2 finds the user's configuration through HOME once, when it starts; git reads HOME on every run.
// Each opening guesses the folders again from the environment, so both read the same files.
std::mutex& searchPathLock()
{
    static std::mutex lock;
    static std::once_flag started;
    // libgit2 must be started before any other call to it. open() takes this lock first, so no
    // handle exists before the start has run.
    std::call_once(started, [] { git_libgit2_init(); });
    return lock;
}

// The caller must hold searchPathLock(): these paths belong to the whole process, not to one
// repository.
void guessSearchPathsAgain()
{
    // A null path tells libgit2 to work out the default for that level from the environment again.
    for (const int level : { GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL })
        git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, nullptr);
}

// The release function is part of the type, so the deleter holds no state. unique_ptr does not
// call it for null, so a pointer left null by a failed call can be wrapped as well.
template <typename T, void (*release)(T*)> struct Releaser {
    void operator()(T* object) const { release(object); }
};
template <typename T, void (*release)(T*)> using Owned = std::unique_ptr<T, Releaser<T, release>>;

using Config = Owned<git_config, git_config_free>;
using Reference = Owned<git_reference, git_reference_free>;
using Object = Owned<git_object, git_object_free>;
using OwnedWorktree = Owned<git_worktree, git_worktree_free>;

// Starts zeroed, so the destructor can run even when the listing that should fill it failed.
// Copying is barred because two copies would dispose of the same strings.
struct StringArray : git_strarray {
    StringArray()
        : git_strarray {}
    {
    }
    ~StringArray() { git_strarray_dispose(this); }
    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;
};

QString canonicalFolder(const char* path)
{
    // libgit2 gives no working folder for a bare repository; that becomes an empty string, which
    // submoduleFolders() tests for.
    if (!path) return {};
    QString folder = QDir(QFile::decodeName(path)).canonicalPath();
    // canonicalPath() is empty for a folder that does not exist; the cleaned path then stands in,
    // so a worktree whose folder is gone still has a path to report.
    return folder.isEmpty() ? QDir::cleanPath(QFile::decodeName(path)) : folder;
}

QString hexOf(const git_oid& oid)
{
    // One byte more than the hex digits, for the closing NUL.
    char text[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(text, sizeof text, &oid);
    return QString::fromLatin1(text);
}

std::optional<git_oid> oidOf(const QString& hex)
{
    git_oid oid;
    const QByteArray text = hex.toLatin1();
    // The length is tested first because git_oid_fromstr reads a fixed number of digits.
    // Abbreviated ids and empty strings are therefore refused.
    if (text.size() != GIT_OID_HEXSZ || git_oid_fromstr(&oid, text.constData()) != 0) return std::nullopt;
    return oid;
}

// The commit `oid` names, through any tags.
std::optional<git_oid> peeledToCommit(git_repository* repository, const git_oid& oid)
{
    git_object* raw = nullptr;
    if (git_object_lookup(&raw, repository, &oid, GIT_OBJECT_ANY) != 0) return std::nullopt;
    const Object object(raw);
    git_object* peeledRaw = nullptr;
    // Fails for a tag that ends at a tree or a blob, which has no commit to peel to.
    if (git_object_peel(&peeledRaw, object.get(), GIT_OBJECT_COMMIT) != 0) return std::nullopt;
    const Object peeled(peeledRaw);
    // Returned by value: the pointer leads into `peeled`, which is released on return.
    return *git_object_id(peeled.get());
}

// The object a reference ends at, through symbolic references; nothing for one that leads nowhere.
std::optional<git_oid> targetOf(git_reference* reference)
{
    git_reference* resolvedRaw = nullptr;
    if (git_reference_resolve(&resolvedRaw, reference) != 0) return std::nullopt;
    const Reference resolved(resolvedRaw);
    const git_oid* target = git_reference_target(resolved.get());
    // The id is copied out before `resolved`, which owns it, is released.
    return target ? std::optional(*target) : std::nullopt;
}

// The commit a worktree's HEAD file names, directly or through a branch; nothing before its first commit.
std::optional<git_oid> headOf(git_repository* repository, const QString& headFile)
{
    QFile file(headFile);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray head = file.readAll().trimmed();
    git_oid oid;
    // On a branch the file reads "ref: refs/heads/main"; skipping 5 characters leaves the
    // reference name. The shared repository can look it up because worktrees have their branches
    // in common. A detached HEAD holds the hex id itself.
    if (head.startsWith("ref: "))
        return git_reference_name_to_id(&oid, repository, head.mid(5).constData()) == 0 ? std::optional(oid)
                                                                                        : std::nullopt;
    return oidOf(QString::fromLatin1(head));
}

// Calls `visit` with each reference's name and target, or returns false when they cannot be listed.
template <typename Visit> bool forEachReference(git_repository* repository, Visit visit)
{
    git_reference_iterator* rawIterator = nullptr;
    if (git_reference_iterator_new(&rawIterator, repository) != 0) return false;
    const Owned<git_reference_iterator, git_reference_iterator_free> iterator(rawIterator);
    git_reference* raw = nullptr;
    int result = 0;
    while ((result = git_reference_next(&raw, iterator.get())) == 0) {
        const Reference reference(raw);
        // A reference that leads nowhere is still visited, with an empty target, so each caller
        // decides what that means.
        visit(QString::fromUtf8(git_reference_name(reference.get())), targetOf(reference.get()));
    }
    // Any code but GIT_ITEROVER is an error partway through. `visit` may have run by then, so
    // callers must drop what they gathered when this is false.
    return result == GIT_ITEROVER;
}

// The repository's configuration as git would read it now. The repository keeps what it loads here, so
// later reads of single settings see the same files.
Config configurationSnapshot(git_repository* repository)
{
    git_config* raw = nullptr;
    // Held until the snapshot is taken, so no other thread resets the search paths while the files
    // are being loaded.
    const std::lock_guard lock(searchPathLock());
    guessSearchPathsAgain();
    if (git_repository_config_snapshot(&raw, repository) != 0) return nullptr;
    return Config(raw);
}

// The names a short name could stand for, in the order git tries them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> nameRules { {
    { "", "" },
    { "refs/", "" },
    { "refs/tags/", "" },
    { "refs/heads/", "" },
    { "refs/remotes/", "" },
    { "refs/remotes/", "/HEAD" },
} };

// The shortest name git would print for `fullName`: the shortest form no other rule reads as a reference
// that exists, else the whole name.
QByteArray shortNameOf(git_repository* repository, const QByteArray& fullName)
{
    const std::string_view whole(fullName.constData(), size_t(fullName.size()));
    // Runs from the last rule to rule 1; rule 0 would only give the whole name back.
    // "refs/heads/main" fits rule 3 and becomes "main". If a tag "main" exists too, that is
    // ambiguous, and rule 1 then offers "heads/main".
    for (size_t rule = nameRules.size() - 1; rule > 0; --rule) {
        const auto& [prefix, suffix] = nameRules[rule];
        // The length must exceed prefix and suffix together, so the short name is never empty.
        if (whole.size() <= prefix.size() + suffix.size() || !whole.starts_with(prefix)
            || !whole.ends_with(suffix))
            continue;
        const std::string_view shortName
            = whole.substr(prefix.size(), whole.size() - prefix.size() - suffix.size());
        const bool ambiguous = std::any_of(nameRules.cbegin(), nameRules.cend(), [&](const auto& other) {
            // The rule's own expansion is the full name itself, which would make each name look
            // ambiguous.
            if (&other == &nameRules[rule]) return false;
            const std::string candidate = std::string(other.first) + std::string(shortName) + std::string(other.second);
            git_oid oid;
            return git_reference_name_to_id(&oid, repository, candidate.c_str()) == 0;
        });
        if (!ambiguous) return QByteArray(shortName.data(), qsizetype(shortName.size()));
    }
    return fullName;
}

// The upstream git's configuration gives `branch` ("refs/remotes/origin/main"); empty where none is set or
// no fetch rule of its remote stores it.
QByteArray upstreamOf(git_repository* repository, const QByteArray& branch)
{
    git_buf name = GIT_BUF_INIT;
    const int result = git_branch_upstream_name(&name, repository, branch.constData());
    const QByteArray upstream = result == 0 ? QByteArray(name.ptr, qsizetype(name.size)) : QByteArray();
    // The bytes were copied above, so the buffer can be released on success and failure alike.
    git_buf_dispose(&name);
    return upstream;
}

// How `commit` stands against `upstream`, spelled as git's "upstream:track" does; nothing when the two
// histories cannot be compared.
std::optional<QString> trackingOf(git_repository* repository, const git_oid& commit, const QByteArray& upstream)
{
    // An empty string is an answer, for no upstream here and for histories in step below; nullopt
    // is kept for a failed comparison.
    if (upstream.isEmpty()) return QString();
    git_oid upstreamTarget;
    // The configuration names an upstream, but its reference does not exist here.
    if (git_reference_name_to_id(&upstreamTarget, repository, upstream.constData()) != 0)
        return QStringLiteral("[gone]");
    const std::optional<git_oid> theirs = peeledToCommit(repository, upstreamTarget);
    if (!theirs) return QStringLiteral("[gone]");
    size_t ahead = 0;
    size_t behind = 0;
    // `ahead` counts commits that only `commit` reaches, `behind` those that only the upstream
    // reaches. Two of the first and three of the second give "[ahead 2, behind 3]".
    if (git_graph_ahead_behind(&ahead, &behind, repository, &commit, &*theirs) != 0) return std::nullopt;
    if (ahead == 0 && behind == 0) return QString();
    if (ahead == 0) return QStringLiteral("[behind %1]").arg(behind);
    if (behind == 0) return QStringLiteral("[ahead %1]").arg(ahead);
    return QStringLiteral("[ahead %1, behind %2]").arg(ahead).arg(behind);
}

// An include whose condition libgit2 leaves unread ("hasconfig:" and any git may add later) could define
// a filter driver that a git run would then start.
bool includesUnevaluated(const QList<GitClient::ConfigEntry>& entries)
{
    return std::any_of(entries.cbegin(), entries.cend(), [](const GitClient::ConfigEntry& entry) {
        const QString& key = entry.first;
        if (!key.startsWith(QLatin1String("includeif.")) || !key.endsWith(QLatin1String(".path")))
            return false;
        // Cuts the 10 characters of "includeif." and the 5 of ".path", 15 in all:
        // "includeif.gitdir:~/w/.path" leaves "gitdir:~/w/".
        const QString condition = key.mid(10, key.size() - 15);
        return !condition.startsWith(QLatin1String("gitdir:"))
            && !condition.startsWith(QLatin1String("gitdir/i:"))
            && !condition.startsWith(QLatin1String("onbranch:"));
    });
}

std::optional<QList<GitClient::ConfigEntry>> entriesOf(git_config* config)
{
    struct Entry {
        // Needed just for the sort by level below, and dropped from the result.
        git_config_level_t level;
        GitClient::ConfigEntry entry;
    };
    // Names and values are copied as they are read, because a libgit2 entry is valid only until
    // the iterator moves on.
    std::vector<Entry> read;
    git_config_iterator* rawIterator = nullptr;
    if (git_config_iterator_new(&rawIterator, config) != 0) return std::nullopt;
    const Owned<git_config_iterator, git_config_iterator_free> iterator(rawIterator);
    git_config_entry* entry = nullptr;
    int result = 0;
    while ((result = git_config_next(&entry, iterator.get())) == 0)
        read.push_back({ entry->level,
            { QString::fromUtf8(entry->name), entry->value ? QString::fromUtf8(entry->value) : QString() } });
    // A listing broken off by an error gives no answer, so a partial one is not taken for
    // complete.
    if (result != GIT_ITEROVER) return std::nullopt;
    // Git lists the files from the system's to the worktree's, each in its own order.
    std::stable_sort(
        read.begin(), read.end(), [](const Entry& a, const Entry& b) { return a.level < b.level; });
    QList<GitClient::ConfigEntry> entries;
    for (const Entry& each : read)
        entries.append(each.entry);
    // One such include voids the whole listing, since the drivers it may define would not appear
    // in it.
    if (includesUnevaluated(entries)) return std::nullopt;
    return entries;
}

} // namespace

GitRepository::GitRepository(std::shared_ptr<git_repository> repository)
    : m_repository(std::move(repository))
{
}

std::optional<GitRepository> GitRepository::open(const QString& folder)
{
    // Held through the opening, which reads configuration by the paths guessed on the next line.
    const std::lock_guard lock(searchPathLock());
    guessSearchPathsAgain();
    git_repository* raw = nullptr;
    // With no flags libgit2 also searches the folders above `folder`, so the repository found may
    // be rooted higher up. The null argument sets no ceiling to that search.
    if (git_repository_open_ext(&raw, QFile::encodeName(folder).constData(), 0, nullptr) != 0)
        return std::nullopt;
    return GitRepository(std::shared_ptr<git_repository>(raw, git_repository_free));
}

std::optional<QList<GitClient::ConfigEntry>> GitRepository::configuration() const
{
    // Loaded anew on each call, so edits made since the opening are seen.
    const Config config = configurationSnapshot(m_repository.get());
    return config ? entriesOf(config.get()) : std::nullopt;
}

QStringList GitRepository::submoduleFolders() const
{
    const QString folder = workTree();
    const QString gitmodules = folder + QLatin1String("/.gitmodules");
    git_config* raw = nullptr;
    // The empty test comes first: without a working tree the path would be "/.gitmodules" at the
    // file system's root.
    if (folder.isEmpty() || !QFileInfo::exists(gitmodules)
        || git_config_open_ondisk(&raw, QFile::encodeName(gitmodules).constData()) != 0)
        return {};
    const Config modules(raw);
    QStringList folders;
    // value_or() hands over a list of its own, which the loop keeps alive; a failed reading
    // becomes an empty list.
    for (const auto& [key, path] : entriesOf(modules.get()).value_or(QList<GitClient::ConfigEntry> {})) {
        // Keeps to paths that do not climb out of the working tree by their spelling. Whole
        // segments are compared, so "libs/../../x" is skipped while "a..b" passes.
        if (!key.startsWith(QLatin1String("submodule.")) || !key.endsWith(QLatin1String(".path"))
            || path.isEmpty() || QDir::isAbsolutePath(path)
            || path.split(QLatin1Char('/')).contains(QLatin1String("..")))
            continue;
        const QString submodule = folder + QLatin1Char('/') + path;
        // A submodule that is not checked out has no ".git"; where there is one it may be a file
        // or a folder, and both count.
        if (QFileInfo::exists(submodule + QLatin1String("/.git"))) folders.append(submodule);
    }
    return folders;
}

QString GitRepository::workTree() const
{
    return canonicalFolder(git_repository_workdir(m_repository.get()));
}

QString GitRepository::commonFolder() const
{
    // For a linked worktree this is the main repository's git folder, where hooks and the worktree
    // records are kept.
    return canonicalFolder(git_repository_commondir(m_repository.get()));
}

std::optional<QList<GitRepository::Worktree>> GitRepository::otherWorktrees() const
{
    git_repository* repository = m_repository.get();
    QList<Worktree> found;
    // libgit2 lists linked worktrees only, so seen from one of them the main working tree has to
    // be added by hand.
    if (git_repository_is_worktree(repository)) {
        // open() takes the search path lock, a plain mutex, so this method must not be called with
        // that lock held.
        const std::optional<GitRepository> main = open(commonFolder());
        if (!main) return std::nullopt;
        // A bare main repository has no working tree to report.
        if (!git_repository_is_bare(main->m_repository.get())) {
            git_reference* raw = nullptr;
            // Fails on a branch without commits; the working tree is then still listed, with no
            // commit.
            const int result = git_repository_head(&raw, main->m_repository.get());
            const Reference head(raw);
            found.append({ main->workTree(),
                result == 0 && git_reference_target(head.get())
                    ? std::optional(hexOf(*git_reference_target(head.get())))
                    : std::nullopt });
        }
    }
    StringArray names;
    if (git_worktree_list(&names, repository) != 0) return std::nullopt;
    const QString own = workTree();
    for (size_t i = 0; i < names.count; ++i) {
        git_worktree* raw = nullptr;
        // One worktree that cannot be looked up fails the whole call, because a shorter list would
        // pass for the full one.
        if (git_worktree_lookup(&raw, repository, names.strings[i]) != 0) return std::nullopt;
        const OwnedWorktree worktree(raw);
        const QString path = canonicalFolder(git_worktree_path(worktree.get()));
        // Both paths went through canonicalFolder(), so the comparison holds when the folder was
        // reached through a link.
        if (path == own) continue;
        // The record is named after the worktree's entry, not its folder. Reading HEAD there works
        // without opening the worktree, so its folder need not exist.
        const std::optional<git_oid> commit = headOf(repository,
            commonFolder() + QLatin1String("/worktrees/") + QFile::decodeName(names.strings[i])
                + QLatin1String("/HEAD"));
        found.append({ path, commit ? std::optional(hexOf(*commit)) : std::nullopt });
    }
    return found;
}

QStringList GitRepository::handWrittenHooks() const
{
    const QDir hooks(commonFolder() + QLatin1String("/hooks"));
    QStringList written;
    // QDir leaves out hidden entries unless asked, and on Unix System adds broken links. The
    // ".sample" files are the inactive examples git puts in new repositories. A folder that does
    // not exist gives an empty list.
    for (const QString& name : hooks.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!name.endsWith(QLatin1String(".sample"))) written.append(name);
    return written;
}

std::optional<QList<GitRepository::OverlookedFile>> GitRepository::overlookedFiles() const
{
    git_index* raw = nullptr;
    if (git_repository_index(&raw, m_repository.get()) != 0) return std::nullopt;
    const Owned<git_index, git_index_free> index(raw);
    QList<OverlookedFile> found;
    for (size_t i = 0, count = git_index_entrycount(index.get()); i < count; ++i) {
        const git_index_entry* entry = git_index_get_byindex(index.get(), i);
        // The "assume unchanged" bit is in `flags`, the "skip worktree" bit in `flags_extended`.
        // An entry with both is reported once, as assumed.
        const bool assumed = entry->flags & GIT_INDEX_ENTRY_VALID;
        if (!assumed && !(entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE)) continue;
        // The entry belongs to the index, which is released on return, so its fields are copied.
        found.append({ entry->mode, hexOf(entry->id), QString::fromUtf8(entry->path), assumed });
    }
    return found;
}

std::optional<QList<QByteArray>> GitRepository::trackedPaths() const
{
    git_index* raw = nullptr;
    if (git_repository_index(&raw, m_repository.get()) != 0) return std::nullopt;
    const Owned<git_index, git_index_free> index(raw);
    // Kept as raw bytes, so names that are not valid UTF-8 survive. A path in conflict has one
    // entry per stage and can appear up to three times.
    QList<QByteArray> paths;
    const size_t count = git_index_entrycount(index.get());
    paths.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i)
        paths.append(QByteArray(git_index_get_byindex(index.get(), i)->path));
    return paths;
}

std::optional<QStringList> GitRepository::otherReferenceTargets() const
{
    QStringList targets;
    const bool listed = forEachReference(
        m_repository.get(), [&targets](const QString& name, std::optional<git_oid> target) {
            // Leaves what lies outside the three usual groups, "refs/stash" for instance.
            for (const char* shared : { "refs/heads/", "refs/tags/", "refs/remotes/" })
                if (name.startsWith(QLatin1String(shared))) return;
            // A reference that leads nowhere adds an empty string instead of vanishing;
            // remotesHold() answers false for it, as it is no valid id.
            targets.append(target ? hexOf(*target) : QString());
        });
    return listed ? std::optional(targets) : std::nullopt;
}

bool GitRepository::remotesHold(const QStringList& objects) const
{
    // Nothing to look for counts as held, even in a repository without remotes.
    if (objects.isEmpty()) return true;
    git_repository* repository = m_repository.get();
    std::vector<git_oid> tips;
    const bool listed = forEachReference(repository, [&](const QString& name, std::optional<git_oid> target) {
        // These references record what was last fetched or pushed; no remote is contacted.
        if (!name.startsWith(QLatin1String("refs/remotes/"))) return;
        const std::optional<git_oid> commit = target ? peeledToCommit(repository, *target) : std::nullopt;
        if (commit) tips.push_back(*commit);
    });
    // With no remote commit known, no object can be shown to be held.
    if (!listed || tips.empty()) return false;
    return std::all_of(objects.cbegin(), objects.cend(), [&](const QString& object) {
        const std::optional<git_oid> oid = oidOf(object);
        const std::optional<git_oid> commit = oid ? peeledToCommit(repository, *oid) : std::nullopt;
        // libgit2 answers 1 for reachable, 0 for not and a negative code for an error; comparing
        // with 1 makes an error count as not held.
        return commit && git_graph_reachable_from_any(repository, &*commit, tips.data(), tips.size()) == 1;
    });
}

std::optional<GitRefListing> GitRepository::branchesAndTags() const
{
    git_repository* repository = m_repository.get();
    // Each branch's upstream is read from the configuration.
    if (!configurationSnapshot(repository)) return std::nullopt;
    // Names are kept as UTF-8 bytes because the order below goes by bytes, which QString's UTF-16
    // comparison does not always match.
    std::vector<std::pair<QByteArray, std::optional<git_oid>>> references;
    const bool listed = forEachReference(repository, [&](const QString& name, std::optional<git_oid> target) {
        if (name.startsWith(QLatin1String("refs/heads/")) || name.startsWith(QLatin1String("refs/tags/")))
            references.emplace_back(name.toUtf8(), target);
    });
    if (!listed) return std::nullopt;
    // git lists them by name, byte by byte.
    std::sort(references.begin(), references.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });

    GitRefListing listing;
    for (const auto& [name, target] : references) {
        // One reference without a target voids the listing, since leaving it out would hide a
        // branch or tag.
        if (!target) return std::nullopt;
        if (name.startsWith("refs/tags/")) {
            // Not peeled: an annotated tag gives its own object's id.
            listing.tags.append(hexOf(*target));
            continue;
        }
        git_commit* raw = nullptr;
        if (git_commit_lookup(&raw, repository, &*target) != 0) return std::nullopt;
        const Owned<git_commit, git_commit_free> commit(raw);
        const QByteArray upstream = upstreamOf(repository, name);
        const std::optional<QString> tracking = trackingOf(repository, *target, upstream);
        // Histories that cannot be compared void the listing too; an empty field would read as "in
        // step".
        if (!tracking) return std::nullopt;
        // The newline also follows the last branch, so splitting on it leaves an empty piece at
        // the end.
        listing.localBranches += QString::fromUtf8(shortNameOf(repository, name)) + QChar(u'\0')
            + QString::fromUtf8(upstream) + QChar(u'\0') + *tracking + QLatin1Char('\n');
        // Seconds since the epoch fix the moment; the committer's own time zone is not kept.
        const QDateTime date = QDateTime::fromSecsSinceEpoch(git_commit_time(commit.get()), Qt::UTC);
        listing.dateByRef.insert(QString::fromUtf8(name), date);
        // Branches at the same commit write the same date, so overwriting changes nothing.
        listing.dateByCommit.insert(hexOf(*target), date);
    }
    return listing;
}

std::optional<QDateTime> GitRepository::commitDate(const QString& commit) const
{
    const std::optional<git_oid> oid = oidOf(commit);
    git_commit* raw = nullptr;
    // The id must be a commit's full hex id; a tag object's is not followed to its commit and
    // gives nothing.
    if (!oid || git_commit_lookup(&raw, m_repository.get(), &*oid) != 0) return std::nullopt;
    const Owned<git_commit, git_commit_free> found(raw);
    return QDateTime::fromSecsSinceEpoch(git_commit_time(found.get()), Qt::UTC);
}

} // namespace vellumtide
