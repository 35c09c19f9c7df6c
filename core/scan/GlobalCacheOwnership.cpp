/*
 * Splits the top of a cache's folder into entries that may go and entries that stay with a reason,
 * then works on that result: whether it shows a known layout, and how to word what stays. The
 * status of an entry is read once, without following a link. A folder named as a Maven group is
 * handed on to be split by version; any other entry passes a row of checks, and the first
 * objection becomes its reason. An entry goes only when no check objects.
 */
#include "scan/GlobalCacheOwnership.h"

#include "base/PathContainment.h"
#include "scan/GlobalCacheMavenVersions.h"
#include "scan/look/WorkInside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace vellumtide::GlobalCacheOwnership {

namespace {

std::optional<struct stat> entryStatus(const QString& path)
{
    struct stat status {};
    // lstat describes a link itself, not what it leads to, so a link is judged as a link and a
    // dangling one still has a status.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return status;
}

QString mountedWords()
{
    return QStringLiteral("another disk is mounted there");
}

// The tool's names, each compiled once for a folder of any size.
struct CompiledName {
    // Points into the caller's list of names, which must outlive the compiled ones.
    const OwnName* rule;
    QRegularExpression expression;
};

QList<CompiledName> compiled(const QList<OwnName>& own)
{
    QList<CompiledName> names;
    for (const OwnName& rule : own)
        names.append({ &rule, QRegularExpression(QRegularExpression::anchoredPattern(rule.pattern)) });
    return names;
}

// Why a folder named as the tool names one stays: it is, or holds at any depth, a repository or a project
// outside where its tool unpacks and checks out, or it can't be looked through to the end.
std::optional<QString> workWords(const QString& name, const QString& entry, const OwnName& rule)
{
    std::optional<WorkInside::Finding> found = WorkInside::find(entry, { rule.packages, rule.checkouts });
    if (!found) return std::nullopt;
    // Named from the cache's folder, as its row names the entry.
    if (!found->path.isEmpty()) found->path = name + u'/' + found->path;
    return WorkInside::words(*found);
}

// Why the entry stays; nothing when it is the tool's own.
std::optional<QString> whyItStays(const QString& folder, dev_t device, const QString& name,
    const struct stat& status, const QList<CompiledName>& own)
{
    const QString entry = folder + u'/' + name;
    const auto named = [&name](const CompiledName& candidate) { return candidate.expression.match(name).hasMatch(); };
    if (S_ISLNK(status.st_mode)) {
        // A link has no kind to compare, so its name may match a file pattern or a folder pattern.
        if (std::none_of(own.cbegin(), own.cend(), named)) return notTheCachesOwn();
        const std::optional<QString> target = PathContainment::resolved(entry);
        // The resolved target is compared with `folder` as spelled, which is why `folder` must be
        // canonical. A link that can't be resolved stays for the same reason as one leading
        // outside.
        if (!target || !PathContainment::liesIn(*target, folder))
            return QStringLiteral("leads outside the cache's folder");
        return std::nullopt;
    }
    // A mount point reports the device of what is mounted on it, so this must come before the look
    // inside, which would otherwise walk the other disk.
    if (status.st_dev != device) return mountedWords();
    const OwnName::Kind kind = S_ISDIR(status.st_mode) ? OwnName::Kind::folder : OwnName::Kind::file;
    // A socket, pipe or device counts as a file in `kind` above; this keeps it from matching a
    // file pattern.
    const bool plain = S_ISDIR(status.st_mode) || S_ISREG(status.st_mode);
    // The first matching name of the right kind decides, and its rules for packages and checkouts
    // apply, so the order of the names matters where patterns overlap.
    const auto match = std::find_if(own.cbegin(), own.cend(), [&named, kind](const CompiledName& candidate) {
        return candidate.rule->kind == kind && named(candidate);
    });
    if (!plain || match == own.cend()) return notTheCachesOwn();
    if (kind == OwnName::Kind::file) return std::nullopt;
    return workWords(name, entry, *match->rule);
}

// A folder named as Maven's groups are, which goes by the versions below it rather than whole.
bool isMavenGroup(const QString& name, const struct stat& status, const QList<CompiledName>& own)
{
    return S_ISDIR(status.st_mode) && std::any_of(own.cbegin(), own.cend(), [&name](const CompiledName& candidate) {
        return candidate.rule->kind == OwnName::Kind::folder && candidate.rule->units == OwnName::Units::mavenVersions
            && candidate.expression.match(name).hasMatch();
    });
}

// Tries each matching folder until one leads through all the parts, so a dead end in one doesn't
// rule out its siblings. Nothing left to match is a success.
bool layoutBelow(const QString& folder, const QStringList& parts)
{
    if (parts.isEmpty()) return true;
    const QRegularExpression expression(QRegularExpression::anchoredPattern(parts.first()));
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
        return expression.match(name).hasMatch() && layoutBelow(dir.filePath(name), parts.mid(1));
    });
}

// The names as a user reads them: "a", "a and b", "a, b and 3 more".
QString someNames(const QStringList& names)
{
    if (names.size() <= 2) return names.join(QLatin1String(" and "));
    // Three names already shorten: "a, b and 1 more".
    return QStringLiteral("%1, %2 and %3 more").arg(names.at(0), names.at(1)).arg(names.size() - 2);
}

} // namespace

Sorting sort(const QString& folder, const QList<OwnName>& own)
{
    Sorting sorting;
    const std::optional<struct stat> folderStatus = entryStatus(folder);
    // Without the folder's device nothing can be compared, so nothing goes and nothing is named.
    if (!folderStatus) return sorting;
    const QList<CompiledName> names = compiled(own);
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive, QDir::Name);
    for (const QString& name : entries) {
        const QString path = folder + u'/' + name;
        // The same status serves the checks and the recorded identity, so the identity is that of
        // the entry judged.
        const std::optional<struct stat> status = entryStatus(path);
        if (!status) continue; // gone since the listing
        if (isMavenGroup(name, *status, names)) {
            // Maven groups bypass whyItStays, so the check for another disk is made here too.
            if (status->st_dev != folderStatus->st_dev) {
                sorting.kept.append({ name, mountedWords() });
                continue;
            }
            const Sorting group = GlobalCacheMavenVersions::sort(folder, path);
            sorting.own.append(group.own);
            sorting.kept.append(group.kept);
        } else if (std::optional<QString> why = whyItStays(folder, folderStatus->st_dev, name, *status, names))
            sorting.kept.append({ name, *why });
        else
            sorting.own.append({ path,
                { static_cast<quint64>(status->st_dev), static_cast<quint64>(status->st_ino) } });
    }
    return sorting;
}

bool showsLayout(const Sorting& sorting, const QStringList& layout)
{
    if (layout.isEmpty()) return true;
    return std::any_of(sorting.own.cbegin(), sorting.own.cend(), [&layout](const OwnEntry& entry) {
        const QFileInfo info(entry.path);
        return std::any_of(layout.cbegin(), layout.cend(), [&](const QString& pattern) {
            // The pattern is split at each slash, so an expression can't hold one inside a part.
            // "index/.+-[0-9a-f]{16}" asks for an own entry "index" with a folder such as
            // "main-0123456789abcdef" right below it.
            const QStringList parts = pattern.split(u'/');
            const QRegularExpression first(QRegularExpression::anchoredPattern(parts.first()));
            return first.match(info.fileName()).hasMatch()
                && (parts.size() == 1 || (!info.isSymLink() && info.isDir() && layoutBelow(entry.path, parts.mid(1))));
        });
    });
}

QString notTheCachesOwn()
{
    return QStringLiteral("not this cache's own");
}

QString keptWords(const QList<Kept>& kept)
{
    // Keeps the reasons in the order they first appear, which the hash doesn't.
    QStringList reasons;
    QHash<QString, QStringList> namesByReason;
    for (const Kept& entry : kept) {
        if (!namesByReason.contains(entry.why)) reasons.append(entry.why);
        namesByReason[entry.why].append(entry.name);
    }
    QStringList parts;
    for (const QString& why : std::as_const(reasons))
        parts.append(QStringLiteral("%1 (%2)").arg(someNames(namesByReason.value(why)), why));
    return parts.join(QLatin1String("; "));
}

} // namespace vellumtide::GlobalCacheOwnership
