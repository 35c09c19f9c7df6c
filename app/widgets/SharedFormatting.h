#pragma once

#include "widgets/Palette.h"

#include "git/GitStatus.h"

#include <QString>

namespace mossgate {

// The short text of a project's git state, as the sidebar and the project page show it:
// "3 uncommitted changes", "1 unpushed commit", "not a git repo", "fully synced",
// "no upstream branch", "upstream gone", "no remote", and "git state unknown" for a repository git could not
// read. A branch in step with its remote with `stashCount` stashes beside it is not fully synced: it reads
// "1 stash", "2 stashes". Built from data, so not translated.
QString gitStatusLabel(const vellumtide::GitStatus& status, int stashCount = 0);

// The colour of that text and of its dot: a warning for changes and a vanished upstream, neutral for work
// that only waits to be pushed (commits, stashes), success only when nothing exists here alone.
Color gitStatusColor(const vellumtide::GitStatus& status, int stashCount = 0);

} // namespace mossgate
