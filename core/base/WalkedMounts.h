#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace vellumtide {

// The mount points below a folder a walk goes through, read from the mount table once: before the walk
// enters one, it is asked whether it answers, on a thread that is abandoned when it does not within the
// bound (a stopped FUSE daemon, a dead network share; `MountAnswers`). A walk never waits on a mount that
// does not answer, and a mount that answers (a second disk mounted in the projects folder) is walked as any
// folder.
class WalkedMounts {
public:
    // Seconds a mount point may take to answer.
    static constexpr double defaultTimeout = 2;

    // No mount point anywhere: every folder may be entered.
    WalkedMounts() = default;
    // The mount points below `root` (absolute; where it is reached through links, the table is read for
    // the folder it leads to).
    WalkedMounts(const QString& root, double timeout);

    // Whether the walk may enter `folder` (the root's path followed by the path below it): no mount point,
    // or one that listed its first entry within the bound, and `stop` was not asked meanwhile.
    bool answers(const QString& folder, std::stop_token stop = {});

    // The mount points asked that did not answer, as the walk named them, in the order asked.
    const QStringList& silent() const { return m_silent; }

private:
    QByteArray m_root;
    QByteArray m_realRoot;
    double m_timeout = defaultTimeout;
    QSet<QByteArray> m_points;
    QStringList m_silent;
};

} // namespace vellumtide
