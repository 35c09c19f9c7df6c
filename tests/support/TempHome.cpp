/*
 * Builds a throwaway home and turns the process environment to it, then undoes that. The
 * constructor makes the folders first and moves the variables last, each through one method that
 * saves the old value before overwriting it. The folder member is destroyed after the destructor's
 * body, so the environment is restored before the folder is removed.
 */
#include "support/TempHome.h"

#include "support/BackgroundReaders.h"

#include "base/AppSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace vellumtide::test {

namespace {
constexpr QFileDevice::Permissions ownerOnly
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool makeParentOf(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}
} // namespace

TempHome::TempHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/mossgate-home-XXXXXX"))
{
    // Without a folder the environment stays untouched and m_valid stays false.
    if (!m_dir.isValid()) return;
    m_valid = !makeDir(QStringLiteral(".local/share")).isEmpty()
        && !makeDir(QStringLiteral(".config")).isEmpty() && !makeDir(QStringLiteral(".cache")).isEmpty()
        && !makeDir(QStringLiteral(".run")).isEmpty()
        // Qt ignores a runtime folder that others may read.
        && QFile::setPermissions(runtimeDir(), ownerOnly);
    // These run even where a folder above could not be made; only isValid() tells.
    point("HOME", path());
    point("XDG_DATA_HOME", dataHome());
    point("XDG_CONFIG_HOME", configHome());
    point("XDG_CACHE_HOME", cacheHome());
    point("XDG_RUNTIME_DIR", runtimeDir());
}

TempHome::~TempHome()
{
    // Comes first, while the variables and the folder are still in place.
    waitForBackgroundReaders();
    // Newest first, so a name pointed twice would end with its oldest value.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->value)
            qputenv(it->name.constData(), *it->value);
        else
            qunsetenv(it->name.constData());
    }
}

void TempHome::point(const char* name, const QString& value)
{
    // nullopt records a variable that was unset, which an empty value would not.
    SavedVariable saved { name, std::nullopt };
    if (qEnvironmentVariableIsSet(name)) saved.value = qgetenv(name);
    m_saved.push_back(std::move(saved));
    qputenv(name, QFile::encodeName(value));
}

QString TempHome::path() const
{
    return m_dir.path();
}
QString TempHome::dataHome() const
{
    return filePath(QStringLiteral(".local/share"));
}
QString TempHome::configHome() const
{
    return filePath(QStringLiteral(".config"));
}
QString TempHome::cacheHome() const
{
    return filePath(QStringLiteral(".cache"));
}
QString TempHome::runtimeDir() const
{
    return filePath(QStringLiteral(".run"));
}

QString TempHome::supportFolder() const
{
    return QDir(path()).relativeFilePath(AppSupport::folder(path()));
}

QString TempHome::filePath(const QString& relative) const
{
    // Cleaning also drops a trailing '/', so an empty `relative` gives path() itself.
    return QDir::cleanPath(path() + QLatin1Char('/') + relative);
}

QString TempHome::makeDir(const QString& relative) const
{
    const QString absolute = filePath(relative);
    return QDir().mkpath(absolute) ? absolute : QString();
}

QString TempHome::writeFile(const QString& relative, const QByteArray& contents) const
{
    const QString absolute = filePath(relative);
    QFile file(absolute);
    // Opening with WriteOnly empties a file that is already there.
    if (!makeParentOf(absolute) || !file.open(QIODevice::WriteOnly)
        || file.write(contents) != contents.size())
        return {};
    return absolute;
}

QString TempHome::makeSymlink(const QString& relative, const QString& target) const
{
    const QString absolute = filePath(relative);
    // The target is not checked, so a link may dangle; a name already taken fails.
    if (!makeParentOf(absolute)
        || ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(absolute).constData()) != 0)
        return {};
    return absolute;
}

} // namespace vellumtide::test
