/*
 * Translates a layout to stored text and back, and to a readable title, by looking it up in two
 * tables keyed by the enum.
 */
#include "organize/OrganizeLayout.h"

#include "base/EnumNames.h"

namespace vellumtide {

namespace {

// toString writes these spellings and organizeLayoutFromString reads them back, so changing one
// leaves text stored earlier unmatched.
constexpr EnumNames<OrganizeLayout, 3> rawValues { {
    { OrganizeLayout::byAgent, "byAgent" },
    { OrganizeLayout::byOwner, "byOwner" },
    { OrganizeLayout::flat, "flat" },
} };

constexpr EnumNames<OrganizeLayout, 3> titles { {
    { OrganizeLayout::byAgent, "By agent" },
    { OrganizeLayout::byOwner, "By owner" },
    { OrganizeLayout::flat, "Flat" },
} };

} // namespace

QString toString(OrganizeLayout layout)
{
    return enumToString(rawValues, layout);
}

std::optional<OrganizeLayout> organizeLayoutFromString(const QString& raw)
{
    return enumFromString(rawValues, raw);
}

QString title(OrganizeLayout layout)
{
    return enumToString(titles, layout);
}

const QList<OrganizeLayout>& allOrganizeLayouts()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid. A new
    // layout needs an entry here as well as in both tables.
    static const QList<OrganizeLayout> layouts { OrganizeLayout::byAgent, OrganizeLayout::byOwner,
        OrganizeLayout::flat };
    return layouts;
}

} // namespace vellumtide
