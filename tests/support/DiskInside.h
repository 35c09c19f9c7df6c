#pragma once

#include "support/FullDisk.h"
#include "support/RefusedFacility.h"

#include <QByteArray>
#include <QString>

namespace vellumtide::test {

// Another disk (a small tmpfs) mounted at a folder of a tree under test, made if it is missing, as a
// drive mounted inside a home folder is. Where mounting is refused, isMounted() is false and skipReason()
// says why for MOSSGATE_SKIP_WHEN_REFUSED. Unmounted when it goes.
class DiskInside {
public:
    explicit DiskInside(const QString& point);
    ~DiskInside();
    DiskInside(const DiskInside&) = delete;
    DiskInside& operator=(const DiskInside&) = delete;

    bool isMounted() const { return !m_point.isEmpty(); }
    QString skipReason() const { return m_skipReason; }

private:
    FullDisk m_disk;
    QByteArray m_point;
    QString m_skipReason;
};

} // namespace vellumtide::test
