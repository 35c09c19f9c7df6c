/*
 * Hashes data items for use in Qt's hashed containers and converts their kinds to and from raw
 * names. One table serves both directions, and the hash takes in the same fields as the defaulted
 * equality.
 */
#include "apps/AppDataItem.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {

using Kind = AppDataItem::Kind;

// A kind added to the enum needs a row here and a higher count.
constexpr EnumNames<Kind, 11> kindNames { {
    { Kind::applicationSupport, "applicationSupport" },
    { Kind::caches, "caches" },
    { Kind::containers, "containers" },
    { Kind::groupContainers, "groupContainers" },
    { Kind::preferences, "preferences" },
    { Kind::savedState, "savedState" },
    { Kind::logs, "logs" },
    { Kind::httpStorages, "httpStorages" },
    { Kind::webKit, "webKit" },
    { Kind::launchAgents, "launchAgents" },
    { Kind::state, "state" },
} };

} // namespace

size_t qHash(const AppDataItem& item, size_t seed)
{
    // The kind goes in by its raw name and the content by its number; a field added to the struct
    // can be left out without breaking lookups, but not hashed while equality ignores it.
    return qHashMulti(
        seed, toString(item.kind), item.url, item.sizeBytes, item.isExactMatch, int(item.content));
}

QString toString(AppDataItem::Kind kind)
{
    return enumToString(kindNames, kind);
}

std::optional<AppDataItem::Kind> appDataKindFromString(const QString& raw)
{
    return enumFromString(kindNames, raw);
}

} // namespace vellumtide
