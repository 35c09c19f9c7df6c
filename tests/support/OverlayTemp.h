#pragma once

#include "support/RefusedFacility.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace vellumtide::test {

// The temporary folder (TMPDIR) moved onto an overlay file system whose upper layer is a tmpfs of its own,
// as a container's or a devcontainer's /tmp is: there every file shows another device than its folder.
// Mounting needs root; where it is refused, nothing changes and skipReason() says so (a skip, or a
// failure in CI). TMPDIR is put back and the mounts are detached when it goes.
//
//     OverlayTemp overlay;
//     if (!overlay.isMounted()) MOSSGATE_SKIP_WHEN_REFUSED(overlay.skipReason().toStdString());
//     … every QTemporaryDir and TempHome made from here on lies on the overlay …
class OverlayTemp {
public:
    OverlayTemp();
    ~OverlayTemp();
    OverlayTemp(const OverlayTemp&) = delete;
    OverlayTemp& operator=(const OverlayTemp&) = delete;

    bool isMounted() const { return m_mounted; }
    QString skipReason() const { return m_skipReason; }
    // The overlay's mount point, without a trailing '/'.
    QString path() const;

private:
    QTemporaryDir m_dir;
    bool m_upperMounted = false;
    bool m_mounted = false;
    QString m_skipReason;
    std::optional<QByteArray> m_previousTemp;
};

} // namespace vellumtide::test
