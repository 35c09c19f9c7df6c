#pragma once

#include "scan/DirectoryReader.h"

#include <QString>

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
        key, // a key's private half, a password
        data, // a data set, a database, a trained model, a document, a render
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

// The words of `look`.
std::optional<QString> whyHeldBack(
    const QString& itemURL, std::stop_token stop = {}, const DirectoryOpener& opener = {});

// The look for a project offered whole: each repository inside is judged by its own git state, so the look
// passes it by and weighs the rest.
std::optional<QString> whyHeldBackBesideRepositories(
    const QString& itemURL, std::stop_token stop = {}, const DirectoryOpener& opener = {});

// The part of the look that finds a repository of any kind inside, for a folder nothing places: a scanned
// project there is never an unverified row.
std::optional<QString> workInside(
    const QString& itemURL, std::stop_token stop = {}, const DirectoryOpener& opener = {});

} // namespace ItemLook

} // namespace vellumtide
