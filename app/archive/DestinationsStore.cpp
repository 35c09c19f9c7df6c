#include "archive/DestinationsStore.h"

namespace mossgate {

DestinationsStore::DestinationsStore(QObject* parent)
    : QObject(parent)
{
}

} // namespace mossgate
