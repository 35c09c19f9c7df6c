/*
 * Shows files, applications and addresses by starting the desktop's own tools. An application path
 * ending in ".desktop" is read as a desktop entry and its command run directly; any other goes to
 * the open tool with -a. Programs are started detached, and callers are not told whether that
 * worked.
 */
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

// Opens the files (none to only start the application) in `workingFolder`.
void openWithDesktopEntry(const QStringList& files, const QString& entryPath, const QString& workingFolder)
{
    const std::optional<vellumtide::DesktopEntry> entry = vellumtide::DesktopEntry::read(entryPath);
    const std::optional<QStringList> command = entry ? entry->commandLine(files) : std::nullopt;
    // An entry that cannot be read or yields no command starts nothing.
    if (!command) return;
    // The first element is the program, the rest its arguments.
    QProcess::startDetached(command->first(), command->mid(1), workingFolder);
}

} // namespace

void SystemWorkspaceOpener::reveal(const QString& path)
{
    const QString item = absoluteItem(path);
#ifdef Q_OS_MACOS
    QProcess::startDetached(toolPath(Tool::open), { QStringLiteral("-R"), item });
#else
    // The containing folder is opened here, without the item being selected: for /a/b.txt that is
    // /a.
    QProcess::startDetached(toolPath(Tool::xdgOpen), { QFileInfo(item).absolutePath() });
#endif
}

void SystemWorkspaceOpener::open(const QString& path, const QString& applicationPath)
{
    const QString item = absoluteItem(path);
    if (applicationPath.endsWith(QLatin1String(".desktop")))
        // Terminals take no file argument and open in their working folder instead.
        openWithDesktopEntry({ item }, applicationPath, item);
    else
        QProcess::startDetached(toolPath(Tool::open), { QStringLiteral("-a"), applicationPath, item });
}

void SystemWorkspaceOpener::openApplication(const QString& applicationPath)
{
    if (applicationPath.endsWith(QLatin1String(".desktop")))
        openWithDesktopEntry({}, applicationPath, QDir::homePath());
    else
        QProcess::startDetached(toolPath(Tool::open), { QStringLiteral("-a"), applicationPath });
}

void SystemWorkspaceOpener::openURL(const QUrl& url)
{
#ifdef Q_OS_MACOS
    QProcess::startDetached(toolPath(Tool::open), { url.toString(QUrl::FullyEncoded) });
#else
    // Full encoding turns spaces and non-ASCII characters into percent escapes, and the address
    // travels as one argument with no shell between.
    QProcess::startDetached(toolPath(Tool::xdgOpen), { url.toString(QUrl::FullyEncoded) });
#endif
}

} // namespace mossgate
