#pragma once

#include "scan/ArtifactKind.h"
#include "scan/CatalogMatch.h"
#include "scan/CatalogTier.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vellumtide {

// Which folder names are reproducible artifacts. A built-in table fixed at build time, plus the
// user's custom rules, which the settings replace as a whole. Names match exactly and
// case-sensitively. Every function is safe to call from any thread; lookups never wait on anything
// but the brief swap of the user rules.
namespace ArtifactCatalog {

// One custom rule as the settings hand it in; `name` is as the user typed it.
struct UserRule {
    QString name;
    ArtifactKind kind = ArtifactKind::cache;
    CatalogTier tier = CatalogTier::medium;

    bool operator==(const UserRule&) const = default;
};

// The kind and tier of a folder called `name` whose parent folder holds `siblings`.
// A built-in row shadows a user rule of the same name, even when the row's sibling test fails.
std::optional<CatalogMatch> match(const QString& name, const QSet<QString>& siblings);

// Whether either table has a row for `name`, whatever the siblings.
bool isKnown(const QString& name);

// Whether a tool of the project makes a medium-tier folder called `name`, known by its marker among the
// folder's `siblings`: dist or build beside a JavaScript or Python package, out beside Next.js's settings or
// a TypeScript build's, bin and obj beside a .NET project, tmp in a Rails application, vendor beside
// Composer's or Go modules' settings, build beside Gradle's, CMake's or Flutter's. False for output, which no
// tool owns, and for a name the built-in table does not hold at medium tier.
bool isMadeByProjectTool(const QString& name, const QSet<QString>& siblings);

// Whether the built-in table holds `name` at medium tier: a folder of that name is pre-selected only where a
// tool of the project makes it (isMadeByProjectTool). A user's own rule of that tier is the user's word for
// the folder.
bool isBuiltInMedium(const QString& name);

// Where below a folder called `name` its tool unpacks or writes packages, as a regular expression matched
// whole by a path below the folder (empty for the folder itself): a project marker at or below such a place is
// the package's, not the user's (every package in node_modules has its package.json, Cargo packs each crate
// into target/package). Places every tool shares (node_modules, site-packages) hold below any folder.
QString packagesInside(const QString& name);

// Where below a folder called `name`, matched as packagesInside() matches, its tool clones the packages it
// resolves, each a repository of the tool's own; empty for none.
QString checkoutsInside(const QString& name);

// Where below a folder called `name`, matched as packagesInside() matches, its tool writes a project marker
// of its own that says nothing of what lies below (Next.js's package.json in .next); empty for none.
QString toolsMarkersIn(const QString& name);

// Replaces every user rule. Names are trimmed of spaces and tabs; a blank name or one holding '/'
// is dropped; a later rule wins over an earlier one of the same name. An empty list clears them.
void setUserRules(const QList<UserRule>& rules);

} // namespace ArtifactCatalog

} // namespace vellumtide
