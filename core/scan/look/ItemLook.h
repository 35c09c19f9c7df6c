#pragma once

#include "scan/DirectoryReader.h"
#include "scan/look/FolderWatcher.h"
#include "scan/look/ToolRecords.h"

#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

namespace vellumtide {

// The look that decides whether a folder the catalog knows may be pre-selected, from what lies in it now:
// the scan asks it of every item, and the Trash's door asks it again right before the item moves, so both
// give one answer. It is known positively: a bounded look through the folder finds nothing but what the
// tool that makes it writes there (ToolLayout), files told by their content where the name says nothing.
namespace ItemLook {

// What a look found, the weightiest first: what the user would lose for good before the rule that was not
// met.
struct Finding {
    enum class Weight {
        refused, // the Trash's door leaves it alone
        repository, // a repository of any kind: work that may not be pushed
        project, // a project by any build file
        key, // a key's private half, a password, a password database
        model, // a trained model: days of training
        data, // a data set, a database, a document, a render, a recording, a core dump
        release, // a signed bundle, its mapping, an installer
        unseen, // the bound, an unreadable folder, another disk inside: it may hide any of the above
        rule, // a file no tool of the project writes there, or no tool that makes the folder
    };

    Weight weight = Weight::rule;
    // Why the folder stays, in words that follow the item's name ("holds a repository of its own at hotfix").
    QString words = {};

    bool operator==(const Finding&) const = default;
};

// The weightiest finding in the item folder at `itemURL`; nothing when everything in it is what its tool
// makes there. Its name and its parent folder (its entries and the tool's settings there) decide which tool
// that is; a folder of a name only the user's own rules hold has no rule to meet. Blocks while it reads; a
// stop asked for counts as a look that could not end.
std::optional<Finding> look(
    const QString& itemURL, std::stop_token stop = {}, const DirectoryOpener& opener = {});

// `look` with `records` in place of what the item's tools' records say, as their readers would give them:
// what the look makes of each thing a record keeps.
std::optional<Finding> lookByRecords(const QString& itemURL, const ToolRecords& records);

// The words of `look`.
std::optional<QString> whyHeldBack(
    const QString& itemURL, std::stop_token stop = {}, const DirectoryOpener& opener = {});

// The look for a project offered whole: each repository inside is judged by its own git state, so the look
// passes it by and weighs the rest.
std::optional<QString> whyHeldBackBesideRepositories(
    const QString& itemURL, std::stop_token stop = {}, const DirectoryOpener& opener = {});

// What a look weighs: everything, everything but the repositories inside (a project offered whole judges
// them by their own git state), or only the part of it that finds a repository of any kind inside, for a
// folder nothing places (a scanned project there is never an unverified row).
enum class Scope { everything, besideRepositories, workOnly };

// The look through one item, fed by a walk that lists the item's folders anyway (the size walk) or by a
// FolderLook of its own: either way it gives what `look` gives. It may be shown the folders
// from several threads and in any order; what a look of its own would not have reached (past the first
// folder it could not see, in its order) counts for nothing.
class Watch final : public FolderWatcher {
public:
    // Unless it looks for work only, reads the item's parent folder to learn which tool makes it, and the
    // tool's records unless `records` stand for them.
    Watch(const QString& itemURL, Scope scope, const DirectoryOpener& opener = {},
        const std::optional<ToolRecords>& records = std::nullopt);
    ~Watch() override;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    FolderLook::Step listed(const FolderLook::Folder& folder) override;
    std::optional<unsigned> enter(const FolderLook::Folder& parent, const DirectoryEntry& subfolder) override;
    void missed(FolderLook::End why, const FolderLook::Folder& folder) override;

    // What the look found in what it was shown. Where no walk showed it the item folder itself (a walk that
    // could not open it as a folder: a link, a mount point of its own, a folder it may not read), it looks
    // through the item on its own first, and then blocks while it reads.
    std::optional<Finding> finding(std::stop_token stop = {});

    // After `finding`: whether the look went through every folder of the item and none held a repository,
    // so that a search for repositories may pass the item by.
    bool sawNoRepository();

private:
    struct Seen;
    std::unique_ptr<Seen> m_seen;
};

} // namespace ItemLook

} // namespace vellumtide
