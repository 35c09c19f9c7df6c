#pragma once

#include "scan/look/ToolRecords.h"

#include <QString>

#include <optional>

namespace vellumtide {

// The repositories a tool clones into its own folder (Terraform's modules, CMake's FetchContent sources,
// Maven's release checkout): each is the tool's only while a new clone would give it back, which its git
// state tells, never its place.
namespace ModuleCheckouts {

// The module folders Terraform's list of module checkouts (modules/modules.json) names in the .terraform
// folder at `itemPath`, below it ("modules/vpc"): each is a registry's download, or a clone judged by its
// git state. Nothing where there is no list.
ToolRecords terraformModules(const QString& itemPath);

// Why the tool's clone at `path` (`below` the item folder) is not the tool's to give back, in words that
// follow the item's name: an edit not committed, a commit no remote has, a state git can't give. Nothing
// when it is clean and every commit of it is on a remote. Blocks while git runs.
std::optional<QString> whyHeldBack(const QString& path, const QString& below);

} // namespace ModuleCheckouts

} // namespace vellumtide
