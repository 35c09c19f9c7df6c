#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace vellumtide {

// One changed path of a working tree, identified by its path.
struct GitChange {
    enum class Kind { modified, added, deleted, renamed, untracked, conflicted };

    QString path;
    Kind kind = Kind::modified;

    const QString& id() const { return path; }
    bool operator==(const GitChange&) const = default;

    static QString toString(Kind kind);
    static std::optional<Kind> kindFromString(const QString& raw);
};

size_t qHash(const GitChange& change, size_t seed = 0);

} // namespace vellumtide
