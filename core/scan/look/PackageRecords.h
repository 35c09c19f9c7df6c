#pragma once

#include "scan/look/ToolRecords.h"

#include <QString>

namespace vellumtide {

// What a package manager's own records say it installed in the item folder it fills: npm's hidden lockfile
// (node_modules/.package-lock.json), pnpm's .modules.yaml and its store, yarn's .yarn-integrity and
// .yarn-state.yml name the packages of a node_modules; a wheel's RECORD every file pip put in an
// environment. Reading them costs a file per package manager (a RECORD per installed distribution), never a
// walk.
namespace PackageRecords {

// The records for the item folder at `itemPath`, by its name: a node_modules' packages, named whole, and
// the links in it (a link holds nothing); an environment's files, one by one; Terraform's modules.
// node_modules with no package manager's record at all names every package folder, as a layout would.
// Empty for a folder no package manager fills.
ToolRecords of(const QString& itemPath);

} // namespace PackageRecords

} // namespace vellumtide
