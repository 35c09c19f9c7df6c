#pragma once

#include <QString>

namespace mossgate::RefusedStart {

// Says why this start of the program ends without a window of its own: always on standard error, and,
// with `window`, in an alert the user must close, for a start from a desktop's menu has no terminal to
// read.
void tell(const QString& words, bool window);

// Whether the platform the application runs on shows windows to anyone (not offscreen, not minimal).
bool hasScreen();

} // namespace mossgate::RefusedStart
