#pragma once

#include "base/MountTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide {

// Follows the links on a path one step at a time, as realpath does, but asks the drive each step lands on
// before looking there: the mount table names the drive, and `MountAnswers` tells within a bound whether it
// answers. A link onto a link onto a stopped FUSE drive or a dead share is never followed into it, and a
// drive that does not answer is asked once per follower, however many paths lead onto it.
class LinkFollower {
public:
    // Seconds a drive may take to answer.
    explicit LinkFollower(double timeout);

    struct Followed {
        std::optional<QString> real; // absolute, every link followed; none where a step is missing or loops
        QString silentDrive = {}; // the mount point of the drive that did not answer on the way, else empty
    };

    // Where the absolute `path` leads, each step taken only on a drive that answered.
    Followed follow(const QString& path, std::stop_token stop = {});

    // Whether the drive mounted at `point` answered within the bound; asked once per follower.
    bool answers(const QByteArray& point, std::stop_token stop = {});

private:
    double m_timeout;
    MountTable m_table;
    QHash<QByteArray, bool> m_answered;
};

} // namespace vellumtide
