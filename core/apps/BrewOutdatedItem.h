#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace vellumtide {

// One formula or cask that brew would upgrade.
struct BrewOutdatedItem {
    enum class Kind { formula, cask };

    Kind kind = Kind::formula;
    QString name; // the formula name or cask token as brew reports it
    QString installedVersion; // the last installed version brew lists; empty when it lists none
    QString currentVersion;
    bool isPinned = false; // never true for a cask

    // "cask:<name>" or "formula:<name>".
    QString id() const;
    // The line to run in Terminal for this one upgrade.
    QString upgradeCommand() const;

    bool operator==(const BrewOutdatedItem&) const = default;
};

size_t qHash(const BrewOutdatedItem& item, size_t seed = 0);

QString toString(BrewOutdatedItem::Kind kind);
std::optional<BrewOutdatedItem::Kind> brewItemKindFromString(const QString& raw);

} // namespace vellumtide
