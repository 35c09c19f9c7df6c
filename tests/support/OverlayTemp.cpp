/*
 * Builds an overlay inside a temporary folder and points TMPDIR at it. Each step needs the one
 * before: the folders, a tmpfs on layers, upper and work inside it, the overlay on merged, then
 * the environment. A step that fails stores its reason and returns, and the two flags tell the
 * destructor how much there is to undo.
 */
#include "support/OverlayTemp.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>

namespace vellumtide::test {

namespace {

// Reads errno, so it must be called straight after the failed mount, before another call can
// change it.
QString overlayRefusal(const char* what)
{
    return QStringLiteral("%1 could not be mounted to put the temporary folder on an overlay (%2)")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

OverlayTemp::OverlayTemp()
    : m_dir(QDir::tempPath() + QStringLiteral("/mossgate-overlay-XXXXXX"))
{
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder to mount an overlay in");
        return;
    }
    const QDir folder(m_dir.path());
    for (const char* name : { "lower", "layers", "merged" })
        if (!folder.mkdir(QLatin1String(name))) {
            m_skipReason = QStringLiteral("the overlay's folders could not be made");
            return;
        }
    const QByteArray layers = QFile::encodeName(m_dir.filePath(QStringLiteral("layers")));
    if (::mount("tmpfs", layers.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=0755") != 0) {
        m_skipReason = overlayRefusal("a tmpfs");
        return;
    }
    // Set before the next step can fail, so that the destructor detaches the tmpfs even when no
    // overlay was mounted.
    m_upperMounted = true;
    // Made only after the mount, which hides what the folder held before; an overlay also needs
    // upper and work on the same file system.
    if (!QDir(QFile::decodeName(layers)).mkpath(QStringLiteral("upper"))
        || !QDir(QFile::decodeName(layers)).mkpath(QStringLiteral("work"))) {
        m_skipReason = QStringLiteral("the overlay's layers could not be made");
        return;
    }
    const QByteArray options = "lowerdir=" + QFile::encodeName(m_dir.filePath(QStringLiteral("lower")))
        + ",upperdir=" + layers + "/upper,workdir=" + layers + "/work";
    if (::mount("overlay", QFile::encodeName(path()).constData(), "overlay", MS_NOSUID | MS_NODEV,
            options.constData())
        != 0) {
        m_skipReason = overlayRefusal("an overlay");
        return;
    }
    m_mounted = true;
    // Keeps an unset TMPDIR apart from an empty one: the destructor removes the variable in the
    // first case and puts the empty value back in the second.
    if (const char* previous = std::getenv("TMPDIR")) m_previousTemp = QByteArray(previous);
    qputenv("TMPDIR", QFile::encodeName(path()));
}

OverlayTemp::~OverlayTemp()
{
    if (m_mounted) {
        if (m_previousTemp)
            qputenv("TMPDIR", *m_previousTemp);
        else
            qunsetenv("TMPDIR");
        // Detached, so that a descriptor a failed test left open never keeps them mounted.
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    }
    // Comes after the overlay, whose upper layer lies on this tmpfs.
    if (m_upperMounted)
        ::umount2(QFile::encodeName(m_dir.filePath(QStringLiteral("layers"))).constData(), MNT_DETACH);
}

QString OverlayTemp::path() const
{
    return m_dir.filePath(QStringLiteral("merged"));
}

} // namespace vellumtide::test
