#pragma once

#include <QByteArray>

namespace vellumtide::test {

// While it lives, local times are those of `zone`, a POSIX TZ value ("UTC0", "HST10") that needs no
// time-zone database; the destructor gives back the zone that was set before.
//
// Not copyable; one at a time per process, since the environment is process-wide.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    // Pins what a date or a number reads like for the whole test program: times in UTC, texts in US
    // English (Qt's default locale; C.UTF-8 for the C library and for the tools tests start). Called
    // by each test program's main before its application object exists.
    static void pinForTestProgram();

private:
    QByteArray m_saved;
};

} // namespace vellumtide::test
