/*
 * Holds the list of custom rules and keeps the user defaults and the artifact catalog in step with
 * it. Adding, updating and removing each build a new list and pass it to setRules, which stores
 * it, saves it and only then announces it. Listeners of rulesChanged therefore find the new rules
 * both in rules() and in the catalog.
 */
#include "settings/RulesStore.h"

#include "base/Error.h"
#include "base/UserDefaults.h"
#include "scan/ArtifactCatalog.h"

namespace mossgate {

namespace {

// A kind that artifactKindFromString does not know counts as cache, though the rule keeps its own
// text: the fallback is not written back.
vellumtide::ArtifactCatalog::UserRule catalogForm(const CustomRule& rule)
{
    using namespace vellumtide;
    return { rule.name, artifactKindFromString(rule.kindRaw).value_or(ArtifactKind::cache),
        rule.isHighConfidence ? CatalogTier::high : CatalogTier::medium };
}

} // namespace

RulesStore::RulesStore(QObject* parent)
    : QObject(parent)
{
    const auto defaults = vellumtide::UserDefaults::standard();
    const QVariant stored = defaults->value(QLatin1String(key));
    if (stored.isValid()) {
        // A value of another type than a byte array counts as wholly unreadable: no rules, and the
        // value is set aside.
        const bool isData = stored.typeId() == QMetaType::QByteArray;
        const CustomRules::Decoded decoded
            = isData ? CustomRules::decode(stored.toByteArray()) : CustomRules::Decoded { {}, true };
        m_rules = decoded.rules;
        // Must happen at load, since the next save() writes over the same key.
        if (decoded.skippedAny)
            m_setAsideKey = vellumtide::UserDefaults::setAside(*defaults, QLatin1String(key));
    }
    applyToCatalog();
}

void RulesStore::setRules(const QList<CustomRule>& rules)
{
    // Compared before m_rules is replaced; afterwards the two would always be equal.
    const bool changed = rules != m_rules;
    m_rules = rules;
    save();
    if (changed) Q_EMIT rulesChanged();
}

void RulesStore::updateRule(const CustomRule& rule)
{
    QList<CustomRule> rules = m_rules;
    for (CustomRule& existing : rules)
        if (existing.id == rule.id) existing = rule;
    setRules(rules);
}

void RulesStore::addRule()
{
    setRules(m_rules + QList<CustomRule> { CustomRule::blank() });
}

void RulesStore::removeRule(const QUuid& id)
{
    QList<CustomRule> rules = m_rules;
    rules.removeIf([&id](const CustomRule& rule) { return rule.id == id; });
    setRules(rules);
}

void RulesStore::save()
{
    const auto defaults = vellumtide::UserDefaults::standard();
    defaults->setValue(QLatin1String(key), CustomRules::encode(m_rules));
    applyToCatalog();
    try {
        vellumtide::UserDefaults::save(*defaults, QStringLiteral("the custom rules"));
    } catch (const vellumtide::Error& error) {
        Q_EMIT saveFailed(error.message());
    }
}

void RulesStore::applyToCatalog() const
{
    QList<vellumtide::ArtifactCatalog::UserRule> rules;
    for (const CustomRule& rule : m_rules)
        rules.append(catalogForm(rule));
    vellumtide::ArtifactCatalog::setUserRules(rules);
}

} // namespace mossgate
