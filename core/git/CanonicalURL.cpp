/*
 * Turns a path into an absolute one with its links resolved, even when its last parts do not
 * exist. Both public overloads share canonicalWith() and differ in the resolver they hand it,
 * realpath or a LinkFollower, which reports failure as an empty string.
 */
#include "git/CanonicalURL.h"

#include "base/LinkFollower.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <functional>

namespace vellumtide {

namespace {
QString realPath(const QString& path)
{
    char buffer[PATH_MAX];
    const QByteArray native = QFile::encodeName(path);
    if (::realpath(native.constData(), buffer) == nullptr) return {};
    return QFile::decodeName(buffer);
}

using RealPath = std::function<QString(const QString&)>;

// Resolves the deepest existing ancestor and appends the missing tail unchanged.
QString resolveExistingPrefix(const QString& cleanPath, const RealPath& real)
{
    QString head = cleanPath;
    QString tail;
    while (!head.isEmpty() && head != QLatin1String("/")) {
        // For "/a/b/c" where only "/a" resolves, to "/x", the tail has grown to "b/c" by then and
        // the result is "/x/b/c".
        if (const QString resolved = real(head); !resolved.isEmpty())
            return QDir::cleanPath(resolved + QLatin1Char('/') + tail);
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        const QString component = head.mid(slash + 1);
        tail = tail.isEmpty() ? component : component + QLatin1Char('/') + tail;
        head = slash <= 0 ? QStringLiteral("/") : head.left(slash);
    }
    return QDir::cleanPath(QLatin1Char('/') + tail);
}

QString canonicalWith(const QString& path, const RealPath& real)
{
    // Read before cleanPath() drops the trailing slash; a lone "/" is the root and gets no second
    // one.
    const bool isDirectory = path.endsWith(QLatin1Char('/')) && path.size() > 1;
    const QString absolute
        = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QString result = real(absolute);
    if (result.isEmpty()) result = resolveExistingPrefix(absolute, real);
    if (isDirectory && result != QLatin1String("/")) result += QLatin1Char('/');
    return result;
}
} // namespace

QString canonicalURL(const QString& path)
{
    return canonicalWith(path, realPath);
}

QString canonicalURL(const QString& path, LinkFollower& links)
{
    return canonicalWith(
        path, [&links](const QString& given) { return links.follow(given).real.value_or(QString()); });
}

} // namespace vellumtide
