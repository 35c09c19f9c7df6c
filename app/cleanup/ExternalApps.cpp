/*
 * Turns a fixed table of applications into the targets present on this machine and opens folders
 * in them. installedTargets() looks up each candidate's identifier and keeps those with a path,
 * and available() holds its result for the standard roots. open() then picks the action by
 * identifier and passes it to an opener.
 */
#include "cleanup/ExternalApps.h"

#include "base/PlatformWords.h"
#include "platform/ApplicationLookup.h"
#include "platform/SystemWorkspaceOpener.h"
#include "platform/WorkspaceOpener.h"

#include <array>

namespace mossgate::ExternalApps {

namespace {

struct Candidate {
    const char* id;
    const char* name; // none for the file manager, whose name depends on the platform
    const char* icon;
};

// Table order is menu order: installedTargets() walks it from first to last and appends what it
// finds.
constexpr std::array<Candidate, 5> candidates { {
    { finderIdentifier, nullptr, "folder" },
    { "com.microsoft.VSCode", "VS Code", "chevron.left.forwardslash.chevron.right" },
    { "com.todesktop.230313mzl4w4u92", "Cursor", "cursorarrow" },
    { "com.github.GitHubClient", "GitHub Desktop", "arrow.triangle.branch" },
    { "com.googlecode.iterm2", "iTerm", "terminal" },
} };

QString nameOf(const Candidate& candidate)
{
    return candidate.name ? QString::fromLatin1(candidate.name) : vellumtide::PlatformWords::fileManager();
}

} // namespace

size_t qHash(const Target& target, size_t seed)
{
    // Covers the same four fields that operator== compares, so equal targets hash alike.
    return qHashMulti(seed, target.id, target.name, target.icon, target.appURL);
}

const QList<Target>& available()
{
    static const QList<Target> targets = installedTargets(vellumtide::ApplicationLookup::standardRoots());
    return targets;
}

QList<Target> installedTargets(const vellumtide::ApplicationLookup::SearchRoots& roots)
{
    QList<Target> targets;
    for (const Candidate& candidate : candidates) {
        const QString id = QString::fromLatin1(candidate.id);
        if (const std::optional<QString> appURL = vellumtide::ApplicationLookup::applicationPath(id, roots))
            targets.append({ id, nameOf(candidate), QString::fromLatin1(candidate.icon), *appURL });
    }
    return targets;
}

void open(const Target& target, const QString& folder)
{
    SystemWorkspaceOpener opener;
    open(target, folder, opener);
}

void open(const Target& target, const QString& folder, WorkspaceOpener& opener)
{
    // The test is on the identifier because the file manager's name varies by platform; its appURL
    // plays no part here.
    if (target.id == QLatin1String(finderIdentifier))
        opener.reveal(folder);
    else
        opener.open(folder, target.appURL);
}

} // namespace mossgate::ExternalApps
