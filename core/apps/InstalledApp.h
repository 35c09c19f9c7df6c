#pragma once

#include "apps/AppDataItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// Where an installed application came from. A Flatpak is one of Flatpak's installations; a home
// application was installed into the home folder by hand (an AppImage, or a program with a launcher
// entry of the user's own).
enum class AppSource { appStore, homebrew, apple, other, flatpak, home };

QString toString(AppSource source);
std::optional<AppSource> appSourceFromString(const QString& raw);
size_t qHash(AppSource source, size_t seed = 0);

// One installed application: a bundle in an Applications folder, a Flatpak or a home application.
struct InstalledApp {
    // The ".app" bundle, standardised; a Flatpak's folder in its installation; a home application's
    // folder that is its installation's own alone (~/.local/opt/<name>, ~/firefox, …), else its program
    // alone.
    QString url;
    QString name;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> version;
    std::optional<QString> teamIdentifier; // code-signing team
    AppSource source = AppSource::other;
    std::optional<QString> caskToken; // only for a Homebrew application
    qint64 sizeBytes = 0; // allocated bytes of the bundle (of a Flatpak's or home folder: each file once)
    std::optional<QDateTime> lastUsedAt;
    QList<AppDataItem> data; // its Library data, ordered by path
    std::optional<QString> flatpakInstallation; // only for a Flatpak: "user" or "system"
    // A home application's launcher entries, and the links of ~/.local/bin and ~/bin that lead into it: each
    // goes with it.
    QStringList desktopEntries;
    QStringList commandLinks;
    // A home application's start scripts that JetBrains Toolbox wrote for it: they would start nothing
    // once it is gone, so they go with it.
    QStringList launchScripts;
    // A home application whose program lies in a folder that is not certainly its own alone (~/opt/bin, a
    // folder that also holds another program or the user's files): that folder, which stays. Only its
    // program and launchers go with it.
    std::optional<QString> sharedFolder;
    // Whether more of the application than its program stays in that folder (its libraries beside the
    // user's files), for the user to clear by hand.
    bool leavesPartsInSharedFolder = false;
    // What in that folder may be the user's (a download, a note, a key, an archive: anything an install is
    // not made of; a file written after the install; a project or repository), a few of them: why the folder
    // stays, named for the user to decide.
    QStringList mayBeUsers;

    const QString& id() const { return url; }
    qint64 dataBytes() const;
    qint64 totalBytes() const { return sizeBytes + dataBytes(); }

    bool operator==(const InstalledApp&) const = default;
};

size_t qHash(const InstalledApp& app, size_t seed = 0);

// Library data left behind by an application that is no longer installed.
struct OrphanedAppData {
    // The identifier the data is named after; the name of an app removed here, whose data is known by the
    // names it used.
    QString bundleIdentifier;
    // Ordered by path; all exact matches but where a removed app's name alone names one (possibly related).
    QList<AppDataItem> items;

    const QString& id() const { return bundleIdentifier; }
    qint64 totalBytes() const;

    bool operator==(const OrphanedAppData&) const = default;
};

size_t qHash(const OrphanedAppData& orphan, size_t seed = 0);

} // namespace vellumtide
