/*
 * Resolves a path by keeping the steps still to take on a stack beside the link-free path reached
 * so far. Each step is first checked against the mount it lies on, then looked at, and a link puts
 * its own steps on top of the rest. The answers of mounts are remembered between calls on the same
 * follower.
 */
#include "base/LinkFollower.h"

#include "base/MountAnswers.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide {

namespace {

// As the kernel allows before it says a path loops.
constexpr int mostLinksFollowed = 40;

// The folder above the root is the root itself, so surplus ".." steps stay at "/".
QByteArray folderAbove(const QByteArray& real)
{
    const qsizetype slash = real.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : real.left(slash);
}

// The steps of `path` still to take, the next one last.
void pushSteps(const QByteArray& path, QList<QByteArray>& steps)
{
    const QList<QByteArray> parts = path.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        if (!part->isEmpty() && *part != ".") steps.append(*part);
}

} // namespace

LinkFollower::LinkFollower(double timeout)
    : m_timeout(timeout)
    , m_table(MountTable::current())
{
}

bool LinkFollower::answers(const QByteArray& point, std::stop_token stop)
{
    const auto known = m_answered.constFind(point);
    if (known != m_answered.cend()) return *known;
    const bool answered = MountAnswers::names(point, m_timeout, std::move(stop)).has_value();
    m_answered.insert(point, answered);
    return answered;
}

LinkFollower::Followed LinkFollower::follow(const QString& path, std::stop_token stop)
{
    if (!QDir::isAbsolutePath(path)) return {};
    QList<QByteArray> steps;
    pushSteps(QFile::encodeName(path), steps);
    QByteArray real("/");
    int followed = 0;
    while (!steps.isEmpty()) {
        const QByteArray step = steps.takeLast();
        // What has been taken holds no link, so its folder above is the one its text names.
        if (step == "..") {
            real = folderAbove(real);
            continue;
        }
        const QByteArray next = real.endsWith('/') ? real + step : real + '/' + step;
        // This must come before lstat, which could itself hang on a mount that has stopped
        // answering.
        if (const std::optional<MountTable::Mount> mount = m_table.holding(next);
            mount && !answers(mount->point, stop))
            return { std::nullopt, QFile::decodeName(mount->point) };
        struct stat info { };
        if (::lstat(next.constData(), &info) != 0) return {};
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t size = ::readlink(next.constData(), target, sizeof target);
            // The 41st link ends the walk, which is what stops a loop. A target that fills the
            // buffer may have been cut short, so it is refused too.
            if (++followed > mostLinksFollowed || size <= 0 || size == ssize_t(sizeof target)) return {};
            const QByteArray text(target, size);
            if (text.startsWith('/')) real = "/";
            // A relative target continues from the folder holding the link: for /a/b with a
            // leading to c/d, the steps left are c, d, b.
            pushSteps(text, steps);
            continue;
        }
        // Only the last step may be something other than a folder, even if the next one is "..".
        if (!steps.isEmpty() && !S_ISDIR(info.st_mode)) return {};
        real = next;
    }
    return { QFile::decodeName(real) };
}

} // namespace vellumtide
