/*
 * Looks through a folder tree for signs of someone's own work, and puts what it finds into words.
 * The search walks a stack of folders depth first and ends at the first finding, be it a
 * repository, a project, a mount, something unreadable or a limit reached. An empty result
 * therefore means that the walk ran to its end with nothing to report. Findings carry paths
 * relative to the starting folder, where an empty path stands for that folder itself.
 */
#include "scan/WorkInside.h"

#include "scan/DirectoryReader.h"
#include "scan/ProjectDetector.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vellumtide::WorkInside {

namespace {

struct PendingFolder {
    QString path;
    QString below; // the path below the folder looked through
    int depth = 0;
    // Inherited by everything below a matching folder; project markers there don't count, but a
    // `.git` still does.
    bool inPackage = false;
};

std::optional<QRegularExpression> anchored(const QString& pattern)
{
    // An empty pattern becomes no expression, which matches() takes as matching nothing.
    if (pattern.isEmpty()) return std::nullopt;
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

bool matches(const std::optional<QRegularExpression>& expression, const QString& below)
{
    return expression && !below.isEmpty() && expression->match(below).hasMatch();
}

// Uses lstat, so a link reports the device it lies on, not its target's.
std::optional<dev_t> deviceOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return status.st_dev;
}

QString joined(const QString& below, const QString& name)
{
    return below.isEmpty() ? name : below + u'/' + name;
}

} // namespace

std::optional<Finding> find(const QString& folder, const Rules& rules, std::stop_token stop)
{
    const std::optional<dev_t> device = deviceOf(folder);
    if (!device) return Finding { Finding::Kind::unreadable, {} };
    const std::optional<QRegularExpression> packages = anchored(rules.packages);
    const std::optional<QRegularExpression> checkouts = anchored(rules.checkouts);
    // Last in, first out: the stack takes a folder's subfolders in reverse, so the look goes by name.
    std::vector<PendingFolder> pending { { folder, {}, 0, false } };
    int read = 0;
    while (!pending.empty()) {
        const PendingFolder current = pending.back();
        pending.pop_back();
        // A stop counts as too large, so a cancelled look can't pass for one that found nothing.
        // With maxDepth 2, `a/b` is still read, while reaching `a/b/c` ends the look.
        if (stop.stop_requested() || ++read > rules.maxFolders || current.depth > rules.maxDepth)
            return Finding { Finding::Kind::tooLarge, current.below };
        DirectoryReader reader = DirectoryReader::open(current.path);
        if (!reader.isOpen()) {
            // Relies on errno from the opening; a call put in between could overwrite it.
            if (errno == ENOENT) continue; // gone since its folder was listed
            return Finding { Finding::Kind::unreadable, current.below };
        }
        const std::vector<DirectoryEntry> entries = reader.entries();
        if (reader.listingError() != 0) return Finding { Finding::Kind::unreadable, current.below };
        QStringList subfolders;
        bool isProject = false;
        for (const DirectoryEntry& entry : entries) {
            const std::optional<QString> name = entry.name();
            if (!name) return Finding { Finding::Kind::unreadable, joined(current.below, QString::fromUtf8(entry.rawName)) };
            // The entry's type isn't asked, so a `.git` file counts like a folder.
            if (*name == QLatin1String(".git")) return Finding { Finding::Kind::repository, current.below };
            if (ProjectDetector::isMarker(*name)) isProject = true;
            if (entry.type == DirectoryEntry::Type::directory) subfolders.append(*name);
        }
        // Decided only after the whole listing, so a `.git` listed after a marker still makes this
        // a repository.
        if (isProject && !current.inPackage) return Finding { Finding::Kind::project, current.below };
        std::sort(subfolders.begin(), subfolders.end(), std::greater<>());
        for (const QString& name : std::as_const(subfolders)) {
            const QString below = joined(current.below, name);
            // Skipped before the device check: neither a mount at this folder nor anything below
            // it is reported.
            if (matches(checkouts, below)) continue;
            const QString path = current.path + u'/' + name;
            const std::optional<dev_t> subfolderDevice = deviceOf(path);
            if (!subfolderDevice) continue; // gone since the listing
            if (*subfolderDevice != *device) return Finding { Finding::Kind::mount, below };
            pending.push_back({ path, below, current.depth + 1, current.inPackage || matches(packages, below) });
        }
    }
    return std::nullopt;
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
        // Needs no wording for the folder itself, as find() compares only subfolders with the
        // starting device.
        return QStringLiteral("another disk is mounted at ") + finding.path;
    case Finding::Kind::unreadable:
        return itself ? QStringLiteral("can't be read") : finding.path + QStringLiteral(" can't be read");
    case Finding::Kind::tooLarge:
        return QStringLiteral("too large to look through for your work");
    }
    return {};
}

} // namespace vellumtide::WorkInside
