#pragma once

#include <QString>

namespace mossgate {

// Lives around the construction of the QApplication. A window system that cannot start there because its
// display can't be reached (such as a stale DISPLAY from an ended ssh -X session) ends the program with exit
// code 1 and `text` on standard error, where Qt would abort and advise reinstalling the application. What Qt
// says while the guard lives is held back, and passed on once the window system has started, or before
// Qt's own abort when it failed for another reason.
class PlatformStartGuard {
public:
    explicit PlatformStartGuard(QString text);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

} // namespace mossgate
