#pragma once

#include "base/Descriptor.h"

#include <QString>

namespace vellumtide {

// An exclusive lock on a file (flock), held while the object lives. The system lets it go when the
// process ends, however it ends, so the lock of a killed process never stands in anyone's way, and no
// pid or age has to be guessed. Each take opens the file anew, so two holders in one process exclude
// each other just as two processes do. The descriptor is closed in children, so a program this one
// starts never keeps a lock alive.
class FileLock {
public:
    FileLock() = default;

    // Takes the lock on the file at `path`, made (0600) when missing. With `wait`, waits for the holder
    // to let go; without it, gives up at once. A file removed by its holder while this waited is never
    // held: the take starts again on the file now at `path`.
    static FileLock take(const QString& path, bool wait);

    bool isHeld() const { return m_fd.isOpen(); }
    // Why it is not held: EWOULDBLOCK while another holds it, else the errno value of the failed step.
    int error() const { return m_error; }

    // Removes the file, then lets the lock go: whoever was waiting for it takes a new file instead.
    void removeAndRelease();

private:
    Descriptor m_fd;
    QString m_path;
    int m_error = 0;
};

} // namespace vellumtide
