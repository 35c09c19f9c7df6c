#include "settings/RulesStore.h"

namespace mossgate {

RulesStore::RulesStore(QObject* parent)
    : QObject(parent)
{
}

} // namespace mossgate
