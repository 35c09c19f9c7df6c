#pragma once

#include <QString>

namespace mossgate {

// What the user is told once at start-up when one of the program's stored files did not decode and was
// renamed aside before anything could replace it, the same way for every store: "The archive list could
// not be read, so it starts empty. The unreadable file was kept as <path>."
QString setAsideNotice(const QString& store, const QString& consequence, const QString& keptAs);

} // namespace mossgate
