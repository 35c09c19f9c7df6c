/*
 * Sets TZ for the whole process and has the C library read it again through tzset(); the
 * destructor does the same with the value saved at construction.
 */
#include "support/ScopedTimeZone.h"

#include <QLocale>
#include <QtGlobal>

#include <ctime>

namespace vellumtide::test {

namespace {

void setZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    ::tzset();
}

} // namespace

ScopedTimeZone::ScopedTimeZone(const QByteArray& zone)
    : m_saved(qgetenv("TZ"))
{
    setZone(zone);
}

ScopedTimeZone::~ScopedTimeZone()
{
    setZone(m_saved);
}

void ScopedTimeZone::pinForTestProgram()
{
    setZone("UTC0");
    qputenv("LC_ALL", "C.UTF-8");
    // Reaches QLocale objects that are default-constructed from here on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace vellumtide::test
