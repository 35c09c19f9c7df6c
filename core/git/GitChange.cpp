/*
 * Converts change kinds to and from their names through one table, so both directions agree, and
 * hashes changes for Qt containers.
 */
#include "git/GitChange.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {
// The row count is part of the type: a new kind needs a row and a larger number.
constexpr EnumNames<GitChange::Kind, 6> kKinds { {
    { GitChange::Kind::modified, "modified" },
    { GitChange::Kind::added, "added" },
    { GitChange::Kind::deleted, "deleted" },
    { GitChange::Kind::renamed, "renamed" },
    { GitChange::Kind::untracked, "untracked" },
    { GitChange::Kind::conflicted, "conflicted" },
} };
} // namespace

QString GitChange::toString(Kind kind)
{
    return enumToString(kKinds, kind);
}
std::optional<GitChange::Kind> GitChange::kindFromString(const QString& raw)
{
    return enumFromString(kKinds, raw);
}

size_t qHash(const GitChange& change, size_t seed)
{
    return qHashMulti(seed, change.path, static_cast<int>(change.kind));
}

} // namespace vellumtide
