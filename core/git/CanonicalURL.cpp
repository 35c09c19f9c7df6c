#include "git/CanonicalURL.h"

#include <QDir>
#include <QFileInfo>

#include <climits>
#include <cstdlib>

namespace vellumtide {

namespace {
QString realPath(const QString& path)
{
    char buffer[PATH_MAX];
    const QByteArray native = QFile::encodeName(path);
    if (::realpath(native.constData(), buffer) == nullptr) return {};
    return QFile::decodeName(buffer);
}

// Resolves the deepest existing ancestor and appends the missing tail unchanged.
QString resolveExistingPrefix(const QString& cleanPath)
{
    QString head = cleanPath;
    QString tail;
    while (!head.isEmpty() && head != QLatin1String("/")) {
        if (const QString resolved = realPath(head); !resolved.isEmpty())
            return QDir::cleanPath(resolved + QLatin1Char('/') + tail);
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        const QString component = head.mid(slash + 1);
        tail = tail.isEmpty() ? component : component + QLatin1Char('/') + tail;
        head = slash <= 0 ? QStringLiteral("/") : head.left(slash);
    }
    return QDir::cleanPath(QLatin1Char('/') + tail);
}
} // namespace

QString canonicalURL(const QString& path)
{
    const bool isDirectory = path.endsWith(QLatin1Char('/')) && path.size() > 1;
    const QString absolute
        = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QString result = realPath(absolute);
    if (result.isEmpty()) result = resolveExistingPrefix(absolute);
    if (isDirectory && result != QLatin1String("/")) result += QLatin1Char('/');
    return result;
}

} // namespace vellumtide
