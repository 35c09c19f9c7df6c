#pragma once

#include "support/TempHome.h"

#include <QString>

#include <functional>

namespace vellumtide::test {

// Homes whose own folders read like a project's, for the scan and the removers to be tried on.

// A mark that makes the home itself look like a project.
struct HomeMark {
    const char* name;
    std::function<void(const TempHome&)> apply;
};

// A package.json, its lock file and node_modules, as an install run in the home leaves them.
void markWithAnInstallRun(const TempHome& home);
// A dotfiles repository at the home whose .gitignore is "*", with .bashrc committed.
void markAsDotfilesRepository(const TempHome& home);

// What every such home holds besides its mark: ~/.gradle (gradle.properties holding a signing password),
// ~/.cache, ~/.config, Documents, Desktop, an SDK's tools in Android/Sdk/cmdline-tools/latest/bin, and one
// real project, ~/app, with node_modules.
void fillOrdinaryHome(const TempHome& home);

} // namespace vellumtide::test
