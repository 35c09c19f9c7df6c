#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vellumtide {

// How the projects folder is divided into groups; stored by its raw value.
enum class OrganizeLayout {
    byAgent,
    byOwner,
    flat,
};

QString toString(OrganizeLayout layout); // "byAgent", "byOwner", "flat"
std::optional<OrganizeLayout> organizeLayoutFromString(const QString& raw);
QString title(OrganizeLayout layout); // "By agent", "By owner", "Flat"
const QList<OrganizeLayout>& allOrganizeLayouts();

} // namespace vellumtide
