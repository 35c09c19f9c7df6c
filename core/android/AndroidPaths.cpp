/*
 * Brings paths into comparable forms, mostly as text; only resolved() and modifiedAt() ask the
 * file system. Both report failure as an empty result, never as an exception.
 */
#include "android/AndroidPaths.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace vellumtide::AndroidPaths {

QString standardized(const QString& path)
{
    if (path.isEmpty()) return path;
    return QDir::cleanPath(path);
}

QString resolved(const QString& path)
{
    if (path.isEmpty()) return {};
    char buffer[PATH_MAX];
    // realpath needs the path to exist, so a missing item or a dangling link gives an empty
    // string.
    if (::realpath(QFile::encodeName(path).constData(), buffer) == nullptr) return {};
    return standardized(QFile::decodeName(buffer));
}

QString resolvedOrStandardized(const QString& path)
{
    const QString real = resolved(path);
    return real.isEmpty() ? standardized(path) : real;
}

QString parentOf(const QString& path)
{
    const QString clean = standardized(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    // A bare name such as "sdk" lies in the current folder.
    if (slash < 0) return QStringLiteral(".");
    // For "/sdk" the slash is at 0, and cutting there would leave an empty path instead of the
    // root.
    return slash == 0 ? QStringLiteral("/") : clean.left(slash);
}

QString lastComponent(const QString& path)
{
    const QString clean = standardized(path);
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; "/" gives an empty
    // one.
    return clean.mid(clean.lastIndexOf(u'/') + 1);
}

QString joined(const QString& path, const QString& name)
{
    return path.endsWith(u'/') ? path + name : path + u'/' + name;
}

std::optional<QDateTime> modifiedAt(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime), Qt::UTC);
}

bool scalarLess(const QString& a, const QString& b)
{
    // Compared as UCS-4, because in UTF-16 the surrogates of a character above U+FFFF would sort
    // before U+E000.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

} // namespace vellumtide::AndroidPaths
