#pragma once

#include "scan/DirectoryReader.h"

#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide {

// The look that decides whether a folder the catalog knows may be pre-selected, from what lies in it now:
// the scan asks it of every item it would pre-select, and the Trash's door asks it again right before the
// item moves, so both give one answer.
namespace ItemLook {

// Why the item folder at `itemURL` must not go without the user's own look, in words that follow the
// item's name ("holds a repository of its own at hotfix"); nothing when everything in it is what its
// tool makes there. Its name and its parent folder's entries decide which tool that is. Blocks while it
// reads; a stop asked for counts as a look that could not end.
std::optional<QString> whyHeldBack(
    const QString& itemURL, std::stop_token stop = {}, const DirectoryOpener& opener = {});

// The part of whyHeldBack that looks for work of the user's inside (a repository, a project, what can't be
// looked through), for the scan, whose classifier has already judged the rest.
std::optional<QString> workInside(
    const QString& itemURL, std::stop_token stop = {}, const DirectoryOpener& opener = {});

} // namespace ItemLook

} // namespace vellumtide
