/*
 * Finds the folders that hold a ".git" by running a FolderLook with two callbacks: one searches
 * the entries of a visited folder and records its path, the other decides which subfolders are
 * entered. The list is handed back only when the walk saw everything or a callback stopped it on
 * purpose.
 */
#include "scan/NestedRepositories.h"

#include "scan/look/FolderLook.h"

#include <QDir>

namespace vellumtide::NestedRepositories {

std::optional<QStringList> find(const QString& folder, const DirectoryOpener& opener, Wanted wanted,
    int limit, const QSet<QString>& holdNone)
{
    QStringList found;
    bool unnamed = false;
    const auto visit = [&](const FolderLook::Folder& looked) {
        for (const DirectoryEntry& entry : looked.entries) {
            if (entry.rawName != ".git") continue;
            if (!looked.path) {
                unnamed = true; // a repository found there could not be named
                return FolderLook::Step::stop;
            }
            found.append(*looked.path);
            return wanted == Wanted::first ? FolderLook::Step::stop : FolderLook::Step::enter;
        }
        return FolderLook::Step::enter;
    };
    const auto enter = [&holdNone](const FolderLook::Folder& parent, const DirectoryEntry& subfolder) {
        if (subfolder.rawName == ".git") return std::optional<unsigned>();
        const std::optional<QString> name = subfolder.name();
        if (!holdNone.isEmpty() && parent.path && name
            && holdNone.contains(QDir::cleanPath(*parent.path + u'/' + *name)))
            return std::optional<unsigned>();
        return std::optional(0u);
    };
    const FolderLook::End end = FolderLook({ .maxEntries = limit }, opener).run(folder, visit, enter).end;
    // A Wanted::first look succeeds by stopping, but a repository without a readable path stops
    // the walk too; the flag tells the two apart.
    if (unnamed || (end != FolderLook::End::everything && end != FolderLook::End::stopped))
        return std::nullopt;
    return found;
}

} // namespace vellumtide::NestedRepositories
