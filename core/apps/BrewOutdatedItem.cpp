/*
 * Derives an item's identity, Terminal line and hash from its fields, with one name table serving
 * both directions of the kind's text conversion, so the prefix in id() is also what
 * brewItemKindFromString() reads.
 */
#include "apps/BrewOutdatedItem.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {

constexpr EnumNames<BrewOutdatedItem::Kind, 2> outdatedKindNames { {
    { BrewOutdatedItem::Kind::formula, "formula" },
    { BrewOutdatedItem::Kind::cask, "cask" },
} };

} // namespace

QString BrewOutdatedItem::id() const
{
    return toString(kind) + QLatin1Char(':') + name;
}

QString BrewOutdatedItem::upgradeCommand() const
{
    return (kind == Kind::cask ? QStringLiteral("brew upgrade --cask ") : QStringLiteral("brew upgrade "))
        + name;
}

size_t qHash(const BrewOutdatedItem& item, size_t seed)
{
    // Covers the same five fields as the defaulted equality, so equal items hash alike.
    return qHashMulti(
        seed, toString(item.kind), item.name, item.installedVersion, item.currentVersion, item.isPinned);
}

QString toString(BrewOutdatedItem::Kind kind)
{
    return enumToString(outdatedKindNames, kind);
}

std::optional<BrewOutdatedItem::Kind> brewItemKindFromString(const QString& raw)
{
    return enumFromString(outdatedKindNames, raw);
}

} // namespace vellumtide
