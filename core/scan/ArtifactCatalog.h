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

// Whether the built-in table holds `name` at medium tier: a folder of that name is pre-selected only where a
// tool of the project makes it (ToolLayout). A user's own rule of that tier is the user's word for
// the folder.
bool isBuiltInMedium(const QString& name);

// Replaces every user rule. Names are trimmed of spaces and tabs; a blank name or one holding '/'
// is dropped; a later rule wins over an earlier one of the same name. An empty list clears them.
void setUserRules(const QList<UserRule>& rules);

} // namespace ArtifactCatalog

} // namespace vellumtide
