#pragma once

#include "apps/AppDataNames.h"
#include "apps/FlatpakService.h"
#include "apps/InstalledApp.h"
#include "scan/HomeMap.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace vellumtide {

// The applications installed in the Applications folders with what each keeps in the user's Library,
// and the Library data that no installed application owns any more. Read only: a scan changes nothing
// and never fails; whatever cannot be read is left out or counted as zero.
struct AppInventory {
    using Kind = AppDataItem::Kind;

    QList<InstalledApp> apps; // largest total first, ties by path
    QList<OrphanedAppData> orphans; // largest total first, ties by identifier

    bool operator==(const AppInventory&) const = default;

    // An item found before sizes are known.
    struct DataMatch {
        Kind kind = Kind::applicationSupport;
        QString url;
        bool exact = false;

        bool operator==(const DataMatch&) const = default;
    };

    // The Library read once per scan: each kind's folder, and the per-host preferences.
    struct LibraryListing {
        QMap<Kind, QStringList> folders;
        QStringList byHost; // Preferences/ByHost
    };

    // What the scan asks the system about; replaced in tests.
    struct Platform {
        std::function<std::optional<QString>(const QString& bundle)> teamIdentifier;
        std::function<std::optional<QDateTime>(const QString& bundle)> lastUsedDate;
        // Whether the system knows an application with this identifier anywhere.
        std::function<bool(const QString& bundleIdentifier)> isRegistered;
        // The folder of Flatpak's system-wide installation.
        QString systemFlatpaks = QStringLiteral("/var/lib/flatpak");

        // This platform's answers: code signing, the metadata index and the application lookup.
        static Platform system();
    };

    // The folder each kind lives in, inside the Library, in kind order.
    static const QList<std::pair<Kind, QString>>& libraryFolders();
    // The kinds searched for left-behind data, in search order.
    static const QList<Kind>& orphanKinds();

    // The Applications folders searched, with their first-level subfolders, besides <home>/Applications.
    static QStringList defaultRoots() { return { QStringLiteral("/Applications") }; }

    // Lists, reads and measures afresh. `caskTokens` maps a bundle's file name ("Tool.app") to the
    // Homebrew cask that installed it. A stop during measurement starts no further measurement: the
    // scan still returns every app and group, with 0 for what was not measured.
    static AppInventory scan(const QString& home, const QHash<QString, QString>& caskTokens,
        const QStringList& roots = defaultRoots(), const Platform& platform = Platform::system(),
        std::stop_token stop = {});

    // The entries of a folder (hidden ones too, nothing descended into); empty when it cannot be read or
    // resolves to /System or below.
    static QStringList listFolder(const QString& folder);

    // The bundles in the roots, their first-level subfolders and <home>/Applications, sorted by path.
    static QStringList findBundles(const QString& home, const QStringList& roots);

    // The app a bundle describes, without size or data.
    static InstalledApp readBundleInfo(
        const QString& bundle, const QHash<QString, QString>& caskTokens, const Platform& platform);
    // The top-level dictionary of a bundle's Contents/Info.plist (XML or binary). Empty when the file
    // is missing, not a regular file, larger than any real Info.plist, or malformed.
    static QVariantMap readInfoPlist(const QString& bundle);
    // The value of `key` when it is a string that is not blank; returned untrimmed.
    static std::optional<QString> infoString(const QString& key, const QVariantMap& info);

    // Allocated bytes of each path, measured with at most as many at once as there are processors; a
    // path of `countingFilesOnce` counts a file with several hard links inside it once, as `du` does.
    static QHash<QString, qint64> measureSizes(
        const QStringList& paths, std::stop_token stop = {}, const QSet<QString>& countingFilesOnce = {});
    static qint64 allocatedSize(
        const QString& path, std::stop_token stop = {}, bool countingFilesOnce = false);

    // What else a data item at `url` is: the user's repository or project at its top or a folder or two below
    // (a checkout in its cache folder; an editor's folder by its layout), or their files in a folder of their
    // kind (Godot's app_userdata, a game's saves). Reads the disk.
    static AppDataItem::Content dataContent(const QString& url);

    // The Library data of one application, in the order the rules find it.
    static QList<DataMatch> matchLibraryData(const InstalledApp& app, const QString& library,
        const LibraryListing& listing, const QHash<QString, int>& teamAppCounts);
    // Not empty, not "." or "..", and without '/' or NUL: safe to use as one file name.
    static bool isSafePathComponent(const QString& text);

    // What the left-behind search takes to be installed.
    struct InstalledNames {
        // The identifiers of the applications found and this program's own, compared as they are.
        QSet<QString> identifiers;
        // What the system's desktop entries and Flatpaks name their applications by, lower-cased: the
        // file names of desktop entries, their window classes, icons and programs, the reverse-DNS ids in
        // their file names, and the Flatpak ids, compared without regard to case, since a window class
        // rarely keeps the identifier's letters.
        QSet<QString> systemNames;

        // Whether the candidate is one of them or continues one after a '.' (a companion's data), or is an
        // identifier whose last part is a system name or continues one after a '-'.
        bool owns(const QString& candidate) const;
    };

    // The names of the applications the system knows besides the bundles (`InstalledNames::systemNames`):
    // every desktop entry of $XDG_DATA_HOME and $XDG_DATA_DIRS (for `home`) and of both Flatpak
    // installations' exports (a vendor's "._<hash>" suffix to its file name dropped), every installed
    // Flatpak, every program on the PATH, and the app identifiers of the projects in the home folder
    // (a Tauri project's, a few folders down).
    static QSet<QString> systemApplicationNames(
        const QString& home, const QString& systemFlatpaks, const QList<FlatpakService::ListedApp>& flatpaks);

    // The identifiers this program's own settings go by, its earlier identity's included.
    static QSet<QString> ownIdentifiers();
    // This program's own folders under `home`: its support folder in every place it was or is kept.
    static QStringList ownFolders(const QString& home);

    // Library entries named after identifiers that no installed application owns and the system does
    // not know, that are no symbolic link and hold no repository or project (at their top or one folder
    // down), grouped by identifier; within a group in the order found. `suffixes` are tried in their
    // order, and the first one a name ends with is dropped before the name is read as an identifier.
    static QMap<QString, QList<DataMatch>> leftBehindData(const LibraryListing& listing,
        const InstalledNames& installed, const std::function<bool(const QString&)>& isRegistered,
        const QStringList& suffixes = librarySuffixes());
    // ".plist", ".savedState", ".binarycookies".
    static const QStringList& librarySuffixes();
    static bool looksLikeBundleIdentifier(const QString& text);
    static bool isIgnoredIdentifier(const QString& identifier);

    // Where the applications of the freedesktop world keep their data in the home folder, after the
    // Library: a Flatpak's sandbox (.var/app), settings (.config), data (.local/share), caches (.cache), each
    // filed under the Library kind that plays the same role, and state (.local/state).
    static const QList<std::pair<Kind, QString>>& homeDataFolders();

    // The Flatpaks of the user's and the system's installation, each at its folder there. Other
    // installations are not offered: their folders are not known here.
    static QList<InstalledApp> flatpakApps(
        const QList<FlatpakService::ListedApp>& listed, const QString& home, const QString& systemFlatpaks);

    // The folders the inventory answers for, as the home's map places them: each app's folder that is its
    // installation's own (a bundle, a Flatpak's folder, a home app's own folder), never a folder an app only
    // shares with others or the user's files. Reads the disk.
    static QList<HomeMap::Place> places(const AppInventory& inventory);

    // The applications installed into the home folder, sorted by path. A launcher entry of
    // <home>/.local/share/applications that is shown as an application stands for one when its program
    // (links resolved) is installed: in a home install root, Zed's "<name>.app" in <home>/.local, JetBrains
    // Toolbox's own bin, <home>/.local/bin, or unpacked into a folder of the home folder (at any depth
    // below one that is not the home's own: ~/st/stm32cubeide_1.15.0 of a vendor's installer); never in a
    // project or among the home's own files. Launchers of one installation
    // are one application, at the innermost folder above its program that is named after it (its name, its
    // program's or its desktop id, ignoring case, version and processor; Toolbox's bin is Toolbox's) when
    // that folder is the installation's alone: it holds no other launcher's program, no other AppImage or
    // desktop entry, no other program unpacked in it, no target of a link of the command folders into another
    // installation, no project at its top or one folder down, and nothing that may be the user's (their
    // kinds of files at its top, a file written after the install, a project or repository at any depth),
    // and is no layout folder (bin, lib, …). Where no folder is, the application is its program with the
    // folder named as shared (an AppImage anywhere, or a file directly in a root or <home>/.local/bin, is a
    // whole installation); a program unpacked in a folder the user made in the home folder is then no
    // application. Each goes with its launchers, the hidden ones that start a program inside it, the links of
    // the command folders that lead into it and Toolbox's scripts for it; then come the AppImages of
    // <home>/Applications that no such entry starts. A launcher whose installation holds a program that a
    // desktop entry of $XDG_DATA_DIRS starts under another id stands for no application: that program is
    // another one's.
    static QList<InstalledApp> findHomeApps(const QString& home);

    // The folders of the home folder, relative to it, that hold installations of applications:
    // .local/opt, opt, Applications and the apps folder of JetBrains Toolbox.
    static const QStringList& homeInstallRoots();
    // The symbolic links in the command folders that lead to `target` or into it, sorted by path.
    static QStringList commandLinksInto(const QString& target, const QString& home);
    // The folders of the home folder, relative to it, where the user's shell finds commands and a link starts
    // an installed program: .local/bin and bin.
    static const QStringList& commandFolders();
    // The scripts JetBrains Toolbox wrote in its scripts folder to start `target` or a program inside it,
    // sorted by path.
    static QStringList launchScriptsInto(const QString& target, const QString& home);

    // A Flatpak's sandbox folder; a home application's or a Flatpak's folders of the data folders named by
    // its names (`dataNames`, `matchNamedData`), and the data folders its installation names, as an IDE's
    // does (`IdeData`). Nothing for other applications.
    static QList<DataMatch> matchHomeData(const InstalledApp& app, const QString& home);

    // The names a home application or a Flatpak files its data under: its desktop id or Flatpak id and the
    // window class of its desktop entries for certain; its name, its entries' names and its program's name
    // (without version or processor) possibly; the version it carries or its folder's name carries.
    static AppDataNames dataNames(const InstalledApp& app);

    // The folders of .config, .local/share, .cache and .local/state named by `names`, spelled alike (case,
    // spaces and separators aside), and its own folder of a vendor's there (JetBrains/CLion2023.3): each
    // where a certain name names it exact, else possibly related. Never a folder every program keeps there,
    // nor a vendor's folder whole, which its other products share.
    static QList<DataMatch> matchNamedData(const AppDataNames& names, const QString& home);

    // The home folder's left-behind data: each sandbox folder of .var/app named like an identifier of no
    // installed Flatpak (only when the Flatpaks could be listed: `flatpaks` is none otherwise), and the
    // folders of .config, .local/share and .cache named like identifiers, by the Library's rules; never
    // a folder that is or holds a repository or a project.
    static QMap<QString, QList<DataMatch>> leftBehindHomeData(const QString& home,
        const InstalledNames& installed, const std::optional<QSet<QString>>& flatpaks,
        const std::function<bool(const QString&)>& isRegistered);
};

} // namespace vellumtide
