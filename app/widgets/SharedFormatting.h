#pragma once

#include "git/GitStatus.h"

#include <QString>

namespace mossgate {

// The short text of a project's git state, as the sidebar and the project page show it:
// "3 uncommitted changes", "1 unpushed commit", "not a git repo", "fully synced",
// "no upstream branch", "upstream gone", "no remote", and "git state unknown" for a repository git could not
// read. Built from data, so not translated.
QString gitStatusLabel(const vellumtide::GitStatus& status);

} // namespace mossgate
