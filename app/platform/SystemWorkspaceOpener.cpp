#include "platform/SystemWorkspaceOpener.h"

#include "base/ToolPaths.h"
#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace mossgate {

using vellumtide::ToolPaths::Tool;

namespace {

QString toolPath(Tool tool)
{
    return vellumtide::ToolPaths::path(tool);
}

// An absolute path never starts with '-', so no tool can take it for an option.
QString absoluteItem(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void openWithDesktopEntry(const QString& path, const QString& entryPath)
{
    const std::optional<vellumtide::DesktopEntry> entry = vellumtide::DesktopEntry::read(entryPath);
    const std::optional<QStringList> command = entry ? entry->commandLine({ path }) : std::nullopt;
    if (!command) return;
    // Terminals take no file argument and open in their working folder instead.
    QProcess::startDetached(command->first(), command->mid(1), path);
}

} // namespace

void SystemWorkspaceOpener::reveal(const QString& path)
{
    const QString item = absoluteItem(path);
#ifdef Q_OS_MACOS
    QProcess::startDetached(toolPath(Tool::open), { QStringLiteral("-R"), item });
#else
    QProcess::startDetached(toolPath(Tool::xdgOpen), { QFileInfo(item).absolutePath() });
#endif
}

void SystemWorkspaceOpener::open(const QString& path, const QString& applicationPath)
{
    const QString item = absoluteItem(path);
    if (applicationPath.endsWith(QLatin1String(".desktop")))
        openWithDesktopEntry(item, applicationPath);
    else
        QProcess::startDetached(toolPath(Tool::open), { QStringLiteral("-a"), applicationPath, item });
}

void SystemWorkspaceOpener::openURL(const QUrl& url)
{
#ifdef Q_OS_MACOS
    QProcess::startDetached(toolPath(Tool::open), { url.toString(QUrl::FullyEncoded) });
#else
    QProcess::startDetached(toolPath(Tool::xdgOpen), { url.toString(QUrl::FullyEncoded) });
#endif
}

} // namespace mossgate
