#pragma once

#include <QString>
#include <QStringList>

namespace mossgate {

// Lives around the construction of the QApplication. A window system that cannot start there ends the
// program with exit code 1 and one line on standard error, where Qt would abort and advise reinstalling the
// application: `text` where its display can't be reached (such as a stale DISPLAY from an ended ssh -X
// session), what to install or name instead where Qt lacks the platform's plugin or could not load it, and
// Qt's own words where its platform failed for a reason Qt alone can tell (the program's `arguments` name
// the platform). What Qt says while the guard lives is held back, and passed on once the window system has
// started.
class PlatformStartGuard {
public:
    PlatformStartGuard(QString text, QStringList arguments);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

} // namespace mossgate
