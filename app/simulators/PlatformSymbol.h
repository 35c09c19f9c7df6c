#pragma once

#include "simulators/SimPlatform.h"

#include <QString>

namespace mossgate {

// The symbol name the simulator rows and the deletion sheet draw for a platform.
QString platformSymbol(vellumtide::SimPlatform platform);

} // namespace mossgate
