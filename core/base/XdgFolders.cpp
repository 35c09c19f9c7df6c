/*
 * Works out the base folders from the home path and environment passed in, not from the process's
 * own. Variables naming one folder go through folder(), colon-separated lists through folders().
 */
#include "base/XdgFolders.h"

#include <QDir>

namespace vellumtide {

namespace {

QString folder(const QProcessEnvironment& environment, const QString& variable, const QString& fallback)
{
    const QString value = environment.value(variable);
    return QDir::cleanPath(QDir::isAbsolutePath(value) ? value : fallback);
}

QStringList folders(
    const QProcessEnvironment& environment, const QString& variable, const QStringList& fallback)
{
    QStringList absolute;
    // Unusable entries are dropped one by one: "/a:rel:/b/" gives "/a" and "/b". The fallback
    // applies only when no entry is left.
    for (const QString& value : environment.value(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(value)) absolute.append(QDir::cleanPath(value));
    return absolute.isEmpty() ? fallback : absolute;
}

} // namespace

XdgFolders XdgFolders::of(const QString& home, const QProcessEnvironment& environment)
{
    const QString base = QDir::cleanPath(home);
    // The values are matched to the struct's fields by position, so their order must follow the
    // declaration; swapped strings would still compile.
    return XdgFolders {
        folder(environment, QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/.cache")),
        folder(environment, QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/.local/share")),
        folder(environment, QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/.config")),
        folders(environment, QStringLiteral("XDG_DATA_DIRS"),
            { QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share") }),
        folders(environment, QStringLiteral("XDG_CONFIG_DIRS"), { QStringLiteral("/etc/xdg") }),
    };
}

} // namespace vellumtide
