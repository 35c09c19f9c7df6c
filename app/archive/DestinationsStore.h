#pragma once

#include <QObject>

namespace mossgate {

// The saved archive destinations.
class DestinationsStore : public QObject {
    Q_OBJECT
public:
    explicit DestinationsStore(QObject* parent = nullptr);
};

} // namespace mossgate
