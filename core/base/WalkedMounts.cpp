#include "base/WalkedMounts.h"

#include "base/LinkFollower.h"
#include "base/MountAnswers.h"
#include "base/MountTable.h"

#include <QFile>

namespace vellumtide {

namespace {

bool liesBelow(const QByteArray& path, const QByteArray& folder)
{
    return path.size() > folder.size() && path.startsWith(folder)
        && (folder.endsWith('/') || path[folder.size()] == '/');
}

} // namespace

WalkedMounts::WalkedMounts(const QString& root, double timeout)
    : m_root(QFile::encodeName(root))
    , m_realRoot(m_root)
    , m_timeout(timeout)
{
    // Links to the root are followed only onto drives that answer: a root reached through a link onto a
    // stopped drive must not hold the walk before it has begun.
    if (const std::optional<QString> real = LinkFollower(timeout).follow(root).real)
        m_realRoot = QFile::encodeName(*real);
    const MountTable table = MountTable::read();
    for (const MountTable::Mount& mount : table.mounts())
        if (liesBelow(mount.point, m_realRoot)) m_points.insert(mount.point);
}

bool WalkedMounts::answers(const QString& folder, std::stop_token stop)
{
    if (m_points.isEmpty()) return true;
    const QByteArray path = QFile::encodeName(folder);
    if (!liesBelow(path, m_root)) return true;
    const QByteArray point = m_realRoot + path.mid(m_root.size());
    if (!m_points.contains(point)) return true;
    if (MountAnswers::names(point, m_timeout, std::move(stop))) return true;
    m_silent.append(folder);
    return false;
}

} // namespace vellumtide
