/*
 * Picks between two fixed wordings by platform. Only the file manager's name outside macOS is
 * looked up: each call takes the process's environment, asks for the handlers of folders and reads
 * their desktop entries, so a changed default shows at the next call.
 */
#include "base/PlatformWords.h"

#include "platform/ApplicationLookup.h"
#include "platform/DesktopEntry.h"

namespace vellumtide::PlatformWords {

namespace {

QString choose(Platform platform, const char* mac, const char* other)
{
    return QString::fromUtf8(platform == Platform::macOS ? mac : other);
}

} // namespace

QString thisComputer(Platform platform)
{
    return choose(platform, "this Mac", "this computer");
}

QString yourComputer(Platform platform)
{
    return choose(platform, "your Mac", "your computer");
}

QString passwordStore(Platform platform)
{
    return choose(platform, "the Keychain", "the keyring");
}

QString operatingSystem(Platform platform)
{
    return choose(platform, "macOS", "the system");
}

QString terminal(Platform platform)
{
    return choose(platform, "Terminal", "a terminal");
}

QString appleSystem()
{
    return QStringLiteral("macOS");
}

QString fileManager(Platform platform)
{
    if (platform == Platform::macOS) return QStringLiteral("Finder");
    // An empty result means no handler gave a usable name, so the generic words keep the sentence
    // whole.
    return defaultFileManagerName(QProcessEnvironment::systemEnvironment())
        .value_or(QStringLiteral("the file manager"));
}

QString serverAddressShortcut(Platform platform)
{
    return choose(platform, "Cmd+K", "Ctrl+L");
}

std::optional<QString> defaultFileManagerName(const QProcessEnvironment& environment)
{
    for (const QString& path : ApplicationLookup::handlers(QStringLiteral("inode/directory"), environment)) {
        const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
        // An entry that can't be read or has an empty name does not end the search: if the first
        // handler has no name and the second is "Files", the result is "Files".
        if (entry && !entry->name.isEmpty()) return entry->name;
    }
    return std::nullopt;
}

} // namespace vellumtide::PlatformWords
