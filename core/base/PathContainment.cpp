/*
 * Compares paths as text after cleaning, or as realpath spells them once links are followed. The
 * strict check on resolved paths ends in the textual one, so the rule about the separator stands
 * in one place.
 */
#include "base/PathContainment.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <memory>

namespace vellumtide::PathContainment {

bool liesIn(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString inner = QDir::cleanPath(path);
    const QString outer = QDir::cleanPath(folder);
    // The separator goes on before the prefix test: "/a/bc" starts with "/a/b" but not with
    // "/a/b/". The root already ends in one, and "//" would not match "/home".
    return inner.size() > outer.size()
        && inner.startsWith(outer == QLatin1String("/") ? outer : outer + QLatin1Char('/'));
}

bool isOrLiesIn(const QString& path, const QString& folder)
{
    // Two empty paths would otherwise compare equal.
    return (!path.isEmpty() && QDir::cleanPath(path) == QDir::cleanPath(folder)) || liesIn(path, folder);
}

std::optional<QString> resolved(const QString& path)
{
    if (path.isEmpty()) return std::nullopt;
    // Given a null buffer, realpath allocates the result itself, so it has to be released with
    // free.
    const std::unique_ptr<char, decltype(&std::free)> real(
        ::realpath(QFile::encodeName(path).constData(), nullptr), &std::free);
    if (!real) return std::nullopt;
    return QFile::decodeName(real.get());
}

bool liesInResolved(const QString& path, const QString& folder)
{
    const std::optional<QString> inner = resolved(path);
    const std::optional<QString> outer = resolved(folder);
    return inner && outer && liesIn(*inner, *outer);
}

bool recordedFolderIs(const QString& recorded, const QString& path)
{
    if (recorded.isEmpty() || !QDir::isAbsolutePath(recorded) || QDir::cleanPath(recorded) != recorded)
        return false;
    if (recorded == path) return true;
    const std::optional<QString> real = resolved(path);
    // `real` is tested first because two paths that both fail to resolve would compare equal as
    // empty optionals.
    return real && resolved(recorded) == real;
}

} // namespace vellumtide::PathContainment
