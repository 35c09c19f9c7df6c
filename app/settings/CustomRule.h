#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

namespace mossgate {

// A folder name the user wants treated as a reproducible artifact.
struct CustomRule {
    QUuid id;
    QString name; // as typed; the catalog trims it
    bool isHighConfidence = false; // "safe" without asking git; else only where git ignores it
    QString kindRaw; // an artifact kind's raw value; anything else counts as a cache

    bool operator==(const CustomRule&) const = default;

    // A new, unnamed rule with a fresh id.
    static CustomRule blank();
};

size_t qHash(const CustomRule& rule, size_t seed = 0);

// The stored form under "customArtifactRules": a JSON array of objects with the four fields, ids
// upper-case. Rules decode one by one, so a bad element costs only itself.
namespace CustomRules {

struct Decoded {
    QList<CustomRule> rules;
    bool skippedAny = false; // some element, or the whole value, did not decode
};

QByteArray encode(const QList<CustomRule>& rules);
Decoded decode(const QByteArray& json);

} // namespace CustomRules

} // namespace mossgate
