#pragma once

#include "settings/CustomRule.h"

#include <QObject>

#include <optional>

namespace mossgate {

// The user's custom artifact rules: loaded from "customArtifactRules" when the store is made, written
// back after every change and handed to the artifact catalog, whose later lookups consult them after
// the built-in names. Made at start-up, so that the first scan already honours them. Main thread.
class RulesStore : public QObject {
    Q_OBJECT
public:
    // Loads and applies the saved rules without writing anything, except that a stored value with an
    // element that does not decode is first kept aside (the readable elements are used).
    explicit RulesStore(QObject* parent = nullptr);

    const QList<CustomRule>& rules() const { return m_rules; }
    // Every assignment saves and applies, even one that changes nothing.
    void setRules(const QList<CustomRule>& rules);
    // Replaces the rule of the same id, as an editor changes one field.
    void updateRule(const CustomRule& rule);
    void addRule();
    void removeRule(const QUuid& id);

    // Applies the list to the catalog and writes it to the user defaults; a failed write keeps the
    // rules in use for this session and is announced by saveFailed.
    void save();
    void applyToCatalog() const;

    // Where an unreadable stored value was kept at load, if there was one.
    const std::optional<QString>& setAsideKey() const { return m_setAsideKey; }

    static constexpr const char* key = "customArtifactRules";

Q_SIGNALS:
    void rulesChanged();
    // The rules could not be kept for the next launch; `message` says why, in words.
    void saveFailed(const QString& message);

private:
    QList<CustomRule> m_rules;
    std::optional<QString> m_setAsideKey;
};

} // namespace mossgate
