#pragma once

#include <QString>

namespace mossgate {

// Lives around the construction of the QApplication. A window system that cannot start there ends the
// program with exit code 1 and one line on standard error, where Qt would abort and advise reinstalling the
// application: `text` where its display can't be reached (such as a stale DISPLAY from an ended ssh -X
// session), and what to install or name instead where Qt lacks the platform's plugin or could not load it.
// What Qt says while the guard lives is held back, and passed on once the window system has started, or
// before Qt's own abort when it failed for a reason Qt alone can tell.
class PlatformStartGuard {
public:
    explicit PlatformStartGuard(QString text);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

} // namespace mossgate
