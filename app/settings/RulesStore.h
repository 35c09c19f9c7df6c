#pragma once

#include <QObject>

namespace mossgate {

// The user's custom artifact rules, handed to the artifact catalog when the store is created.
class RulesStore : public QObject {
    Q_OBJECT
public:
    explicit RulesStore(QObject* parent = nullptr);
};

} // namespace mossgate
