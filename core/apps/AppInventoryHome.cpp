#include "apps/AppInventory.h"

#include "apps/FileChecks.h"
#include "apps/IdeData.h"
#include "base/PathContainment.h"
#include "base/UrlSorting.h"
#include "organize/OrganizeCandidates.h"
#include "platform/ApplicationLookup.h"
#include "platform/DesktopEntry.h"
#include "scan/look/FolderLook.h"
#include "scan/HomeMap.h"
#include "scan/ProjectDetector.h"
#include "scan/ShellProfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vellumtide {

namespace {

using Kind = AppDataItem::Kind;

QString launcherFolder(const QString& home)
{
    return home + QStringLiteral("/.local/share/applications");
}

QString installationFolder(const QString& installation, const QString& home, const QString& systemFlatpaks)
{
    return installation == QLatin1String("user") ? home + QStringLiteral("/.local/share/flatpak")
                                                 : systemFlatpaks;
}

// The program a launcher entry starts, links resolved, when it is a file of the home folder.
std::optional<QString> homeProgram(const DesktopEntry& entry, const QString& home)
{
    const std::optional<QStringList> command = entry.commandLine({});
    if (!command || command->isEmpty() || !QDir::isAbsolutePath(command->first())) return std::nullopt;
    const std::optional<QString> program = PathContainment::resolved(command->first());
    if (!program || FileChecks::isFolderEntry(*program) || !PathContainment::liesInResolved(*program, home))
        return std::nullopt;
    return program;
}

bool isAppImage(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("appimage");
}

bool isOrHolds(const QString& folder, const QString& path)
{
    return path == folder || path.startsWith(folder + u'/');
}

// The processor and the system an AppImage is built for, which its file name often carries beside the
// version, sometimes without a separator ("cursor-0.42.3x86_64", "LocalSend-1.15.4-linux-x86-64"); their
// digits are never the version's.
QString withoutArchitecture(const QString& baseName)
{
    static const QRegularExpression architecture(
        QStringLiteral("[-_. ]?(?<![[:alpha:]])(?:x86[-_]64|amd64|"
                       "aarch64|arm64|armhf|i[3-6]86|x64)(?=$|[-_. ])"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression system(
        QStringLiteral("[-_. ]linux(?:32|64)?(?=$|[-_. ])"), QRegularExpression::CaseInsensitiveOption);
    return QString(baseName).remove(architecture).remove(system);
}

// "Editor-2.4.1-x86_64" reads as "Editor" of version "2.4.1": AppImages carry their version in the file
// name.
QString appImageName(const QString& baseName)
{
    static const QRegularExpression versionTail(QStringLiteral("[-_ ]v?\\d.*$"));
    const QString name = withoutArchitecture(baseName).remove(versionTail);
    return name.isEmpty() ? baseName : name;
}

std::optional<QString> appImageVersion(const QString& baseName)
{
    static const QRegularExpression version(QStringLiteral("[-_ ]v?(\\d.*)$"));
    const QRegularExpressionMatch match = version.match(withoutArchitecture(baseName));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

QStringList sortedEntries(const QString& folder)
{
    QStringList entries = AppInventory::listFolder(folder);
    sortByPath(entries);
    return entries;
}

// Folders that lay out the parts of an installation or of several: a program in ~/opt/bin is one of
// many, and a folder of these names is never one application's.
bool isLayoutFolder(const QString& path)
{
    static const QSet<QString> names { QStringLiteral("bin"), QStringLiteral("sbin"), QStringLiteral("lib"),
        QStringLiteral("lib32"), QStringLiteral("lib64"), QStringLiteral("libexec"), QStringLiteral("share"),
        QStringLiteral("usr"), QStringLiteral("local"), QStringLiteral("etc") };
    return names.contains(QFileInfo(path).fileName());
}

// Folders directly in the home folder that hold the user's own files, never an unpacked program: the hidden
// ones, the layout folders, and the user's folders and projects folder as the home's map knows them (in
// the user's language too: a music folder named "Tunes").
bool isPersonalFolder(const QString& folder, const HomeMap& map)
{
    const QString name = QFileInfo(folder).fileName();
    if (name.startsWith(u'.') || OrganizeCandidates::standardFolders().contains(name) || isLayoutFolder(name))
        return true;
    const HomeMap::Kind kind = map.whose(folder).kind;
    return kind == HomeMap::Kind::userFolder || kind == HomeMap::Kind::projectsFolder;
}

// The words a name is read by, in lower case, without its version, processor or system:
// "mattermost-desktop-5.8.0-linux-x64" reads as "mattermost desktop".
QStringList nameWords(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[^[:alnum:]]+"));
    return appImageName(name).toLower().split(separators, Qt::SkipEmptyParts);
}

// Whether a folder's name is one of `names`, ignoring case, version, processor and separators: one of its
// words or a run of them spells the name ("Fire fox dev" for "firefox", "intellij-idea" for "IntelliJ
// IDEA"), or one of its words begins or ends with it ("pycharm2024", "VSCode" for "code").
bool isNamedAfter(const QString& folderName, const QStringList& names)
{
    const QStringList words = nameWords(folderName);
    return std::any_of(names.begin(), names.end(), [&words](const QString& name) {
        const QString spelled = nameWords(name).join(QString());
        if (spelled.size() < 2) return false;
        // Two letters begin or end too many words to name a folder that way.
        const bool partOfWord = spelled.size() > 2;
        for (qsizetype first = 0; first < words.size(); ++first) {
            if (partOfWord && (words[first].startsWith(spelled) || words[first].endsWith(spelled)))
                return true;
            QString run;
            for (qsizetype last = first; last < words.size() && run.size() < spelled.size(); ++last)
                run += words[last];
            if (run == spelled) return true;
        }
        return false;
    });
}

// What an installation is made of, by the kind of file: libraries and archives of classes, the packs,
// data, snapshots and manifests it ships, its settings and runtime scripts, icons, fonts, translations and
// dictionaries, its own launchers. A download, a photo, a note, a key or an archive is none of these.
bool isInstallSuffix(const QString& suffix)
{
    static const QSet<QString> suffixes { QStringLiteral("so"), QStringLiteral("a"), QStringLiteral("la"),
        QStringLiteral("dll"), QStringLiteral("exe"), QStringLiteral("dylib"), QStringLiteral("jar"),
        QStringLiteral("jsa"), QStringLiteral("jmod"), QStringLiteral("class"), QStringLiteral("ja"),
        QStringLiteral("asar"), QStringLiteral("node"), QStringLiteral("wasm"), QStringLiteral("pak"),
        QStringLiteral("dat"), QStringLiteral("bin"), QStringLiteral("json"), QStringLiteral("xml"),
        QStringLiteral("ini"), QStringLiteral("cfg"), QStringLiteral("conf"), QStringLiteral("properties"),
        QStringLiteral("policy"), QStringLiteral("manifest"), QStringLiteral("list"), QStringLiteral("chk"),
        QStringLiteral("sig"), QStringLiteral("js"), QStringLiteral("mjs"), QStringLiteral("cjs"),
        QStringLiteral("css"), QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("qml"),
        QStringLiteral("qm"), QStringLiteral("mo"), QStringLiteral("py"), QStringLiteral("pyc"),
        QStringLiteral("lua"), QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("svgz"),
        QStringLiteral("ico"), QStringLiteral("xpm"), QStringLiteral("icns"), QStringLiteral("ttf"),
        QStringLiteral("otf"), QStringLiteral("woff"), QStringLiteral("woff2"), QStringLiteral("dic"),
        QStringLiteral("aff"), QStringLiteral("xpi"), QStringLiteral("desktop"), QStringLiteral("appimage"),
        QStringLiteral("sh"), QStringLiteral("vmoptions"), QStringLiteral("typelib"),
        QStringLiteral("gresource"), QStringLiteral("rcc") };
    return suffixes.contains(suffix);
}

// The notes and descriptors an installation carries about itself: its licence, its read-me, its build and
// version, an updater's lists ("LICENSES.chromium.html", "Install-Linux-tar.txt", "precomplete").
bool isInstallNote(const QString& fileName)
{
    static const QRegularExpression note(
        QStringLiteral("^(readme|licen[cs]es?|copying|notice|authors|changelog|changes|credits|"
                       "third[-_]?party[-_a-z]*|install[-_a-z]*|build|version|release|precomplete|"
                       "removed-files)([-_.][[:alnum:]]+)*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QSet<QString> noteSuffixes { QString(), QStringLiteral("txt"), QStringLiteral("md"),
        QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("rtf") };
    return note.match(fileName).hasMatch() && noteSuffixes.contains(QFileInfo(fileName).suffix().toLower());
}

// Folders that hold an installation's programs or libraries: what lies below one is its own.
bool isPartsFolder(const QString& folderName)
{
    static const QSet<QString> names { QStringLiteral("bin"), QStringLiteral("sbin"),
        QStringLiteral("libexec"), QStringLiteral("lib"), QStringLiteral("lib32"), QStringLiteral("lib64") };
    return names.contains(folderName);
}

// An install's icon by its name: one of the app's names, or "icon", with a variant's or a size's suffix at
// most ("blender-symbolic", "code_256x256"). A screenshot or a photo named after the app is no icon.
bool isIconName(const QString& baseName, const QStringList& names)
{
    static const QRegularExpression variants(QStringLiteral("([-_.](symbolic|icon|logo|\\d+(x\\d+)?))+$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString stem = QString(baseName).remove(variants);
    const auto isStem = [&stem](const QString& name) {
        return !name.isEmpty() && stem.compare(QString(name).remove(u' '), Qt::CaseInsensitive) == 0;
    };
    return isStem(QStringLiteral("icon")) || std::any_of(names.begin(), names.end(), isStem);
}

// What an installation keeps directly in its folder, beside its programs and notes: its libraries, the
// packs and settings it is started with, its own desktop entries, and the few runtime files Chromium-based
// programs ship by name. The user's kinds of files (documents, images, data, keys, wallets, scripts) are
// not among them: at the top of an app's folder such a file is where the user saved it.
bool isTopLevelInstallFile(const QFileInfo& file, const QStringList& names)
{
    static const QSet<QString> suffixes { QStringLiteral("so"), QStringLiteral("dll"),
        QStringLiteral("dylib"), QStringLiteral("jar"), QStringLiteral("jsa"), QStringLiteral("ja"),
        QStringLiteral("asar"), QStringLiteral("node"), QStringLiteral("pak"), QStringLiteral("bin"),
        QStringLiteral("ini"), QStringLiteral("cfg"), QStringLiteral("properties"),
        QStringLiteral("vmoptions"), QStringLiteral("manifest"), QStringLiteral("list"),
        QStringLiteral("chk"), QStringLiteral("sig"), QStringLiteral("desktop") };
    static const QSet<QString> runtimeFiles { QStringLiteral("icudtl.dat"),
        QStringLiteral("vk_swiftshader_icd.json"), QStringLiteral("product-info.json") };
    static const QSet<QString> iconSuffixes { QStringLiteral("svg"), QStringLiteral("png"),
        QStringLiteral("xpm"), QStringLiteral("ico") };
    const QString suffix = file.suffix().toLower();
    return suffixes.contains(suffix) || runtimeFiles.contains(file.fileName())
        || (iconSuffixes.contains(suffix) && isIconName(file.completeBaseName(), names));
}

// Names people give what they keep, whatever the suffix ("gcp-credentials.json", "wallet.dat"): such a
// file is theirs wherever it lies in an app's folder outside its parts folders.
bool isNamedAsKept(const QString& fileName)
{
    static const QRegularExpression kept(
        QStringLiteral("(?:^|[-_. ])(?:credentials?|secrets?|passwords?|passwd|wallet|keystore|private|"
                       "tokens?|backups?)(?:[-_. ]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return kept.match(fileName).hasMatch();
}

// Whether a file is one an installation is made of: a program the launchers start, a file of its parts
// folders, an executable named as programs are, a library, resource or note by its name, and, at the
// folder's top, only the kinds an install keeps there or an icon named after the app.
bool isInstallFile(const QFileInfo& file, bool inPartsFolder, bool atTop, const QStringList& programs,
    const QStringList& names)
{
    static const QRegularExpression sharedLibrary(QStringLiteral("\\.so(\\.\\d+)*$"));
    if (inPartsFolder || programs.contains(file.filePath())) return true;
    if (isNamedAsKept(file.fileName())) return false;
    const QString suffix = file.suffix().toLower();
    if (sharedLibrary.match(file.fileName()).hasMatch() || isInstallNote(file.fileName())
        || (atTop ? isTopLevelInstallFile(file, names) : isInstallSuffix(suffix)))
        return true;
    // "python3.11": a version is no kind of file.
    const bool namedAsProgram
        = std::all_of(suffix.begin(), suffix.end(), [](QChar c) { return c.isDigit(); });
    return namedAsProgram && file.isExecutable();
}

// Folders where an installation ships projects of its own: an Electron app's resources (its bundled
// extensions each carry a package.json) and a package manager's copies, besides its parts folders (a
// Python's site-packages in lib). A project anywhere else in an app's folder is the user's work (a plugin
// they are writing), and so is a repository anywhere.
bool isShippedProjectsFolder(const QString& folderName)
{
    return folderName == QLatin1String("node_modules") || folderName == QLatin1String("resources")
        || folderName == QLatin1String("app.asar.unpacked");
}

// The most entries the look at an app's folder reads: a large IDE holds some tens of thousands. What lies
// past it was not seen, so it counts as possibly the user's.
constexpr int kInstallLookLimit = 100'000;

// An install's files carry the time it was built or last updated: an unpacked archive keeps its files'
// times, and an updater writes what it replaces, its program among them. So the install's time is the
// later of its newest program and the median time of the files of its own kinds (the bulk of it, so that a
// start script untouched for years does not make every updated library look new), and a file written more
// than an hour after that came later: the user's, or what the app wrote at run time, which may be theirs.
constexpr qint64 kInstallTimeSpreadSeconds = 60 * 60;

QDateTime installTime(QList<QDateTime> ownKinds, const QStringList& programs)
{
    QDateTime newest;
    for (const QString& program : programs)
        if (const QFileInfo file(program);
            file.exists() && (!newest.isValid() || file.lastModified() > newest))
            newest = file.lastModified();
    if (ownKinds.isEmpty()) return newest;
    std::sort(ownKinds.begin(), ownKinds.end());
    const QDateTime& median = ownKinds[ownKinds.size() / 2];
    return newest.isValid() && newest > median ? newest : median;
}

// What an installation's folder holds beside its programs: what in it may be the user's (every file an
// install is not made of, every file written after the install, each folder of the user's kind that holds
// anything, each project or repository, and whatever lies past the look's bound; at most a few, enough to
// say why), whether any of the rest is more of an install than its programs and notes, and whether it holds
// another application (an AppImage or a desktop entry not named after this one).
struct FolderContent {
    QStringList mayBeUsers;
    bool holdsParts = false;
    bool holdsOthersApp = false;
};

// Marked on a folder of the install's parts, or where it ships projects of its own, and below.
constexpr unsigned kInParts = 1;
constexpr unsigned kShipsProjects = 2;

FolderContent folderContent(
    const QString& folder, const QStringList& programs, const QString& ownKey, const QStringList& names)
{
    constexpr qsizetype namedAtMost = 20;
    FolderContent content;
    QList<std::pair<QString, QDateTime>> ownKindFiles;
    QList<QDateTime> ownKindTimes;
    // An entry whose name has no text form is named as near as text can: it can't be told to be the
    // install's, so it may be the user's.
    const auto named = [](const FolderLook::Folder& looked, const DirectoryEntry& entry) {
        return *looked.path + u'/' + entry.name().value_or(QString::fromUtf8(entry.rawName));
    };
    const auto visit = [&](const FolderLook::Folder& looked) {
        const bool atTop = looked.depth == 0;
        const bool inParts = looked.marks & kInParts;
        if (!atTop) {
            QSet<QString> entryNames;
            for (const DirectoryEntry& entry : looked.entries)
                entryNames.insert(entry.name().value_or(QString()));
            if (entryNames.contains(QStringLiteral(".git"))
                || (!(looked.marks & kShipsProjects) && !inParts
                    && ProjectDetector::holdsMarker(entryNames))) {
                content.mayBeUsers.append(*looked.path);
                return FolderLook::Step::pass;
            }
        }
        for (const DirectoryEntry& entry : looked.entries) {
            const QString entryPath = named(looked, entry);
            if (!entry.name()) {
                content.mayBeUsers.append(entryPath);
                continue;
            }
            if (entry.type == DirectoryEntry::Type::directory) {
                if (FileChecks::isUsersPlace(*entry.name()) && !AppInventory::listFolder(entryPath).isEmpty())
                    content.mayBeUsers.append(entryPath);
                continue;
            }
            if (entry.type != DirectoryEntry::Type::other) continue; // a link, or gone since the listing
            const QFileInfo file(entryPath);
            if (isAppImage(entryPath) ? !isOrHolds(ownKey, entryPath)
                                      : file.suffix() == QLatin1String("desktop")
                        && !isNamedAfter(file.completeBaseName(), names))
                content.holdsOthersApp = true;
            if (!isInstallFile(file, inParts, atTop, programs, names)) {
                content.mayBeUsers.append(entryPath);
                continue;
            }
            if (!programs.contains(entryPath) && !isInstallNote(file.fileName())) content.holdsParts = true;
            ownKindFiles.append({ entryPath, file.lastModified() });
            ownKindTimes.append(file.lastModified());
        }
        return content.mayBeUsers.size() < namedAtMost ? FolderLook::Step::enter : FolderLook::Step::stop;
    };
    const auto enter
        = [](const FolderLook::Folder&, const DirectoryEntry& subfolder) -> std::optional<unsigned> {
        const std::optional<QString> name = subfolder.name();
        if (!name || FileChecks::isUsersPlace(*name)) return std::nullopt;
        return (isPartsFolder(*name) ? kInParts : 0u)
            | (isShippedProjectsFolder(*name) ? kShipsProjects : 0u);
    };
    const FolderLook::Outcome outcome
        = FolderLook({ .maxEntries = kInstallLookLimit }).run(folder, visit, enter);
    // Past the bound, another disk, a folder that can't be read: what was not seen may be the user's.
    if (outcome.end != FolderLook::End::everything && outcome.end != FolderLook::End::stopped)
        content.mayBeUsers.append(
            outcome.below && !outcome.below->isEmpty() ? folder + u'/' + *outcome.below : folder);
    if (const QDateTime installed = installTime(ownKindTimes, programs); installed.isValid()) {
        const QDateTime latest = installed.addSecs(kInstallTimeSpreadSeconds);
        for (const auto& [path, modified] : ownKindFiles)
            if (modified > latest) content.mayBeUsers.append(path);
    }
    sortByPath(content.mayBeUsers);
    content.mayBeUsers = content.mayBeUsers.mid(0, namedAtMost);
    return content;
}

// Where a launcher's program lies among the places programs are installed into the home folder.
struct InstallPlace {
    // The folders that may be the installation's, outermost first, each holding the program.
    QStringList candidates;
    // A folder that may be one although its name is a layout folder's (JetBrains Toolbox's bin).
    QString fixed;
    // The program is an installation by itself: an AppImage, a file directly in an install root or
    // ~/.local/bin.
    bool standsAlone = false;
    // An unpacked program in a folder of the home folder outside the install roots: an installation only
    // when a folder down to it is its own, else no application at all (the user's scripts in ~/scripts).
    bool unpackedInHome = false;
};

// The folders from `top` down to the one that holds the program, outermost first.
QStringList foldersDownTo(const QString& top, const QString& program)
{
    QStringList folders;
    for (QString folder = QFileInfo(program).path(); isOrHolds(top, folder);
         folder = QFileInfo(folder).path())
        folders.prepend(folder);
    return folders;
}

// Where the program lies among the install roots, whoever keeps the folders.
std::optional<InstallPlace> installPlaceIn(const QString& program, const QString& home, const HomeMap& map)
{
    const auto within = [&](const QString& relative) -> std::optional<QString> {
        const std::optional<QString> folder = PathContainment::resolved(home + u'/' + relative);
        if (!folder || !folder->startsWith(home + u'/') || !program.startsWith(*folder + u'/'))
            return std::nullopt;
        return folder;
    };
    const auto firstLevel
        = [&](const QString& root) { return root + u'/' + program.mid(root.size() + 1).section(u'/', 0, 0); };
    InstallPlace place;
    const std::optional<QString> toolbox = within(QStringLiteral(".local/share/JetBrains/Toolbox/bin"));
    if (toolbox) {
        place.fixed = *toolbox;
        place.candidates = foldersDownTo(*toolbox, program);
        return place;
    }
    for (const QString& relative : AppInventory::homeInstallRoots()) {
        const std::optional<QString> root = within(relative);
        if (!root) continue;
        const QString entry = firstLevel(*root);
        if (entry == program)
            place.standsAlone = true;
        else
            place.candidates = foldersDownTo(entry, program);
        return place;
    }
    if (const std::optional<QString> local = within(QStringLiteral(".local"))) {
        const QString entry = firstLevel(*local);
        if (entry.endsWith(QLatin1String(".app")) && entry != program && FileChecks::isFolderEntry(entry)) {
            place.candidates = foldersDownTo(entry, program);
            return place;
        }
    }
    if (const std::optional<QString> commands = within(QStringLiteral(".local/bin"));
        commands && QFileInfo(program).path() == *commands) {
        place.standsAlone = true;
        return place;
    }
    // A tarball unpacked in the home folder, or below a folder there that a vendor's installer makes
    // (~/st/stm32cubeide_1.15.0): the folders down to its program may be its own, never the home's own
    // folders. An AppImage is a whole installation wherever it lies, but never makes the folder it was put
    // in its own.
    const QStringList parts = program.mid(home.size() + 1).split(u'/');
    if (parts.size() >= 2 && !isPersonalFolder(home + u'/' + parts[0], map)) {
        if (parts.size() == 2 && isAppImage(program)) {
            place.standsAlone = true;
            return place;
        }
        place.candidates = foldersDownTo(home + u'/' + parts[0], program);
        place.unpackedInHome = true;
        return place;
    }
    return std::nullopt;
}

// None when the program is not installed: the home's own files and projects hold no applications. The
// home's map says which folders are projects (the home itself never is, whatever markers it holds) and
// which the user keeps by hand: a folder that is or holds one of them is no app's, whatever its name, and a
// program in it is the user's.
std::optional<InstallPlace> installPlaceOf(const QString& program, const QString& home, const HomeMap& map)
{
    if (map.enclosingProject(QFileInfo(program).path())) return std::nullopt;
    std::optional<InstallPlace> place = installPlaceIn(program, home, map);
    if (!place) return std::nullopt;
    const QStringList folders = place->candidates + QStringList { place->fixed };
    if (std::any_of(folders.begin(), folders.end(),
            [&map](const QString& folder) { return !folder.isEmpty() && map.takenBy(folder); }))
        return std::nullopt;
    return place;
}

// A launcher of the home folder whose program is installed.
struct HomeLauncher {
    QString path;
    DesktopEntry entry;
    QString program;
    InstallPlace place;
    // What its installation's own parts are known by: its folder below any layout folders, the program
    // itself when that stands alone or no folder is known to be its own.
    QString key;
    bool shown = false;

    // What its installation's folder may be named after: the app's name, its program's, its desktop id.
    QStringList names() const
    {
        return { entry.name, QFileInfo(program).completeBaseName(), QFileInfo(path).completeBaseName() };
    }

    // Whether the launcher folder of the desktop lists it as an application of its own.
    static std::optional<HomeLauncher> read(const QString& path, const QString& home, const HomeMap& map)
    {
        if (!path.endsWith(QLatin1String(".desktop"))) return std::nullopt;
        std::optional<DesktopEntry> entry = DesktopEntry::read(path);
        if (!entry || entry->type != QLatin1String("Application")) return std::nullopt;
        const std::optional<QString> program = homeProgram(*entry, home);
        if (!program) return std::nullopt;
        const std::optional<InstallPlace> place = installPlaceOf(*program, home, map);
        if (!place) return std::nullopt;
        HomeLauncher launcher { QDir::cleanPath(path), *entry, *program, *place, *program,
            !entry->hidden && !entry->noDisplay };
        if (place->standsAlone || isAppImage(*program)) return launcher;
        QString folder = QFileInfo(*program).path();
        while (folder != place->candidates.first() && folder != place->fixed && isLayoutFolder(folder))
            folder = QFileInfo(folder).path();
        if (folder == place->fixed || !isLayoutFolder(folder)) launcher.key = folder;
        return launcher;
    }
};

// Whether a folder in the installation is another program unpacked there: it holds, at its top or in its
// bin, an executable named after the folder ("recorder-1.2/recorder"), and is not named after the app.
bool isOthersUnpackedProgram(const QString& folder, const QStringList& names)
{
    if (isLayoutFolder(folder) || isNamedAfter(QFileInfo(folder).fileName(), names)) return false;
    const QStringList entries
        = AppInventory::listFolder(folder) + AppInventory::listFolder(folder + QStringLiteral("/bin"));
    return std::any_of(entries.begin(), entries.end(), [&folder](const QString& entry) {
        const QFileInfo file(entry);
        return file.isFile() && !file.isSymLink() && file.isExecutable()
            && !file.fileName().contains(QLatin1String(".so"))
            && isNamedAfter(QFileInfo(folder).fileName(), { file.fileName() });
    });
}

// Whether the folder is someone else's: a project itself, or the folder of another program unpacked one
// level down. What lies in it that may be the user's is weighed by `folderContent`.
bool holdsOthersFiles(const QString& folder, const HomeLauncher& main)
{
    if (ProjectDetector::isProjectFolder(folder)) return true;
    const QStringList names = main.names();
    const QStringList entries = AppInventory::listFolder(folder);
    return std::any_of(entries.begin(), entries.end(), [&](const QString& entry) {
        return FileChecks::isFolderEntry(entry) && !isOrHolds(entry, main.program)
            && isOthersUnpackedProgram(entry, names);
    });
}

// Whether `word` stands in `text` as a word of its own, in any case: "idea" in "idea-IC-233.1".
bool containsWord(const QString& text, const QString& word)
{
    if (word.isEmpty()) return false;
    const QRegularExpression pattern(QStringLiteral("(?<![[:alnum:]])") + QRegularExpression::escape(word)
            + QStringLiteral("(?![[:alnum:]])"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

// Whether a launcher goes with the main launcher's application: one of its installation's, or one the
// menus leave out that is named after it, as a URL handler is, wherever in the installation its program
// lies.
bool belongsTo(const HomeLauncher& launcher, const HomeLauncher& main)
{
    if (launcher.key == main.key) return true;
    if (launcher.shown) return false;
    return (!main.entry.name.trimmed().isEmpty() && launcher.entry.name == main.entry.name)
        || containsWord(QFileInfo(launcher.path).completeBaseName(), QFileInfo(main.path).completeBaseName());
}

// An installation's folder named after its application, and what in it may be the user's: the folder goes
// whole only when that is nothing.
struct NamedFolder {
    QString folder;
    FolderContent content;
};

// What the folders of the home apps are chosen among.
struct HomeInstallSurvey {
    QList<HomeLauncher> launchers; // every launcher of an installed program, shown or not
    QStringList linkTargets; // where the links of ~/.local/bin lead, resolved
    QStringList toolFolders; // the folders the shell's start-up files run tools from, resolved
    // The programs of the home that the system's own desktop entries start, each with the entry's desktop id.
    QList<std::pair<QString, QString>> systemPrograms;

    // Whether the launcher starts, or its installation holds, a program that a desktop entry of the system
    // knows under another id: that program is another application's, which the user's launcher only starts.
    bool startsOthersProgram(const HomeLauncher& launcher) const
    {
        const QString id = QFileInfo(launcher.path).completeBaseName();
        return std::any_of(systemPrograms.begin(), systemPrograms.end(),
            [&](const auto& known) { return known.second != id && isOrHolds(launcher.key, known.first); });
    }

    // The candidate folder named after the application, innermost first, when nothing in it is another
    // program's or another's work, with what in it may be the user's; none otherwise. A folder further out
    // may hold a neighbour's, and what an application takes must never depend on whether its neighbours
    // are still there.
    std::optional<NamedFolder> ownFolder(const HomeLauncher& main) const
    {
        const QStringList names = main.names();
        const QStringList& candidates = main.place.candidates;
        const auto named = std::find_if(candidates.rbegin(), candidates.rend(), [&](const QString& folder) {
            if (!isOrHolds(folder, main.key)) return false;
            return folder == main.place.fixed
                || (!isLayoutFolder(folder) && isNamedAfter(QFileInfo(folder).fileName(), names));
        });
        if (named == candidates.rend()) return std::nullopt;
        const QString& folder = *named;
        QList<const HomeLauncher*> others;
        QStringList programs;
        for (const HomeLauncher& launcher : launchers) {
            if (belongsTo(launcher, main))
                programs.append(launcher.program);
            else
                others.append(&launcher);
        }
        const bool othersProgram = std::any_of(others.begin(), others.end(),
            [&](const HomeLauncher* other) { return isOrHolds(folder, other->program); });
        const bool insideOthersFolder
            = std::any_of(others.begin(), others.end(), [&](const HomeLauncher* other) {
                  return other->key != other->program && isOrHolds(other->key, folder);
              });
        const bool othersLink = std::any_of(linkTargets.begin(), linkTargets.end(),
            [&](const QString& target) { return isOrHolds(folder, target) && !isOrHolds(main.key, target); });
        if (othersProgram || insideOthersFolder || othersLink || holdsOthersTools(folder, main, programs)
            || holdsOthersFiles(folder, main))
            return std::nullopt;
        FolderContent content = folderContent(folder, programs, main.key, names);
        if (content.holdsOthersApp) return std::nullopt;
        return NamedFolder { folder, std::move(content) };
    }

    // Whether other tools are installed into the folder, as into a conda or Go tree: the shell runs tools
    // from it, or the bin that holds the program holds others that no launcher of the application starts
    // while the folder is not named after the program, as an unpacked IDE's with its helpers is.
    bool holdsOthersTools(const QString& folder, const HomeLauncher& main, const QStringList& programs) const
    {
        if (std::any_of(toolFolders.begin(), toolFolders.end(),
                [&](const QString& tools) { return isOrHolds(folder, tools); }))
            return true;
        const QString bin = folder + QStringLiteral("/bin");
        if (QFileInfo(main.program).path() != bin
            || containsWord(QFileInfo(folder).fileName(), QFileInfo(main.program).completeBaseName()))
            return false;
        const QStringList entries = AppInventory::listFolder(bin);
        return std::any_of(entries.begin(), entries.end(), [&](const QString& entry) {
            return !FileChecks::isFolderEntry(entry)
                && !programs.contains(PathContainment::resolved(entry).value_or(entry));
        });
    }
};

// The launcher an application is named after: the one without an action's or a profile's suffix, which
// the others' file names extend.
const HomeLauncher& mainLauncher(const QList<const HomeLauncher*>& group)
{
    return **std::min_element(group.begin(), group.end(), [](const HomeLauncher* a, const HomeLauncher* b) {
        const qsizetype aLength = QFileInfo(a->path).completeBaseName().size();
        const qsizetype bLength = QFileInfo(b->path).completeBaseName().size();
        return aLength != bLength ? aLength < bLength : precedesByPath(a->path, b->path);
    });
}

InstalledApp homeApp(
    const HomeLauncher& main, const QString& url, const QList<const HomeLauncher*>& launchers)
{
    InstalledApp app;
    app.url = url;
    app.name
        = main.entry.name.trimmed().isEmpty() ? QFileInfo(main.program).completeBaseName() : main.entry.name;
    app.bundleIdentifier = QFileInfo(main.path).completeBaseName();
    if (isAppImage(main.program)) app.version = appImageVersion(QFileInfo(main.program).completeBaseName());
    app.source = AppSource::home;
    for (const HomeLauncher* launcher : launchers)
        app.desktopEntries.append(launcher->path);
    return app;
}

bool isPartOf(const QString& path, const QList<InstalledApp>& apps)
{
    return std::any_of(
        apps.begin(), apps.end(), [&path](const InstalledApp& app) { return isOrHolds(app.url, path); });
}

// What every program keeps in the data folders, by the freedesktop specifications and the desktops: the
// menu's launchers, the programs started at login, icons, thumbnails, the Trash, Flatpak's installation.
// A launcher whose file is named like one of them does not make it its app's own.
bool isSharedDataFolder(const QString& name)
{
    static const QSet<QString> shared { QStringLiteral("applications"), QStringLiteral("autostart"),
        QStringLiteral("thumbnails"), QStringLiteral("flatpak"), QStringLiteral("icons"),
        QStringLiteral("mime"), QStringLiteral("fonts"), QStringLiteral("trash"),
        QStringLiteral("desktop-directories"), QStringLiteral("menus"), QStringLiteral("systemd"),
        QStringLiteral("environment.d"), QStringLiteral("dbus-1"), QStringLiteral("keyrings"),
        QStringLiteral("fontconfig"), QStringLiteral("gtk-2.0"), QStringLiteral("gtk-3.0"),
        QStringLiteral("gtk-4.0"), QStringLiteral("dconf"), QStringLiteral("themes"),
        QStringLiteral("sounds"), QStringLiteral("xdg-desktop-portal"), QStringLiteral("gvfs-metadata"),
        QStringLiteral("user-dirs.dirs"), QStringLiteral("mimeapps.list"),
        QStringLiteral("recently-used.xbel") };
    return shared.contains(name.toLower());
}

} // namespace

const QList<std::pair<AppDataItem::Kind, QString>>& AppInventory::homeDataFolders()
{
    static const QList<std::pair<Kind, QString>> folders {
        { Kind::containers, QStringLiteral(".var/app") },
        { Kind::preferences, QStringLiteral(".config") },
        { Kind::applicationSupport, QStringLiteral(".local/share") },
        { Kind::caches, QStringLiteral(".cache") },
        { Kind::state, QStringLiteral(".local/state") },
    };
    return folders;
}

QList<InstalledApp> AppInventory::flatpakApps(
    const QList<FlatpakService::ListedApp>& listed, const QString& home, const QString& systemFlatpaks)
{
    QList<InstalledApp> apps;
    QSet<QString> seen;
    for (const FlatpakService::ListedApp& entry : listed) {
        const QString folder = installationFolder(entry.installation, home, systemFlatpaks)
            + QStringLiteral("/app/") + entry.application;
        // An application installed in two branches is listed twice; it is one application to remove.
        if (!FlatpakService::installationOption(entry.installation) || seen.contains(folder)) continue;
        seen.insert(folder);
        InstalledApp app;
        app.url = QDir::cleanPath(folder);
        app.name = entry.name;
        app.bundleIdentifier = entry.application;
        app.version = entry.version;
        app.source = AppSource::flatpak;
        app.flatpakInstallation = entry.installation;
        apps.append(app);
    }
    return apps;
}

QList<InstalledApp> AppInventory::findHomeApps(const QString& home)
{
    const std::optional<QString> resolvedHome = PathContainment::resolved(home);
    if (!resolvedHome) return {};
    HomeInstallSurvey survey;
    for (const QString& folder : ShellProfile::references(home).toolFolders)
        if (const std::optional<QString> resolved = PathContainment::resolved(folder))
            survey.toolFolders.append(*resolved);
    const HomeMap map = HomeMap::current(*resolvedHome);
    for (const QString& path : sortedEntries(launcherFolder(home)))
        if (std::optional<HomeLauncher> launcher = HomeLauncher::read(path, *resolvedHome, map))
            survey.launchers.append(std::move(*launcher));
    const std::optional<QString> ownLaunchers = PathContainment::resolved(launcherFolder(home));
    for (const QString& folder :
        ApplicationLookup::desktopEntryFolders(home, QProcessEnvironment::systemEnvironment())) {
        if (PathContainment::resolved(folder) == ownLaunchers) continue;
        for (const QString& path : sortedEntries(folder)) {
            if (!path.endsWith(QLatin1String(".desktop"))) continue;
            if (const std::optional<DesktopEntry> entry = DesktopEntry::read(path))
                if (const std::optional<QString> program = homeProgram(*entry, *resolvedHome))
                    survey.systemPrograms.append({ *program, QFileInfo(path).completeBaseName() });
        }
    }
    for (const QString& commands : commandFolders())
        for (const QString& entry : sortedEntries(home + u'/' + commands))
            if (QFileInfo(entry).isSymLink())
                if (const std::optional<QString> target = PathContainment::resolved(entry))
                    survey.linkTargets.append(*target);

    // Launchers of one installation are one application; another installation's are another's.
    QMap<QString, QList<const HomeLauncher*>> groups;
    for (const HomeLauncher& launcher : survey.launchers)
        if (launcher.shown && !survey.startsOthersProgram(launcher)) groups[launcher.key].append(&launcher);
    QList<InstalledApp> apps;
    for (const QList<const HomeLauncher*>& group : groups) {
        const HomeLauncher& main = mainLauncher(group);
        const std::optional<NamedFolder> own = survey.ownFolder(main);
        if (own && own->content.mayBeUsers.isEmpty()) {
            apps.append(homeApp(main, own->folder, group));
            continue;
        }
        // A folder the user made in the home, holding their files beside a program and nothing else of an
        // install (~/Sync/bin/sync-now beside the taxes), is theirs and its program their script.
        if (main.place.unpackedInHome && (!own || !own->content.holdsParts)) continue;
        // No folder is certainly its own: each program goes alone, and the user is told where the rest is
        // and, in the app's own folder, what in it may be theirs.
        QMap<QString, QList<const HomeLauncher*>> byProgram;
        for (const HomeLauncher* launcher : group)
            byProgram[launcher->program].append(launcher);
        for (const QList<const HomeLauncher*>& launchers : byProgram) {
            const HomeLauncher& named = mainLauncher(launchers);
            InstalledApp app = homeApp(named, named.program, launchers);
            if (own) {
                app.sharedFolder = own->folder;
                app.leavesPartsInSharedFolder = !isAppImage(named.program);
                app.mayBeUsers = own->content.mayBeUsers;
            } else if (!named.place.standsAlone && !isAppImage(named.program)) {
                const QString programFolder = QFileInfo(named.program).path();
                app.sharedFolder = named.key != named.program ? named.key : programFolder;
                // A folder of its own name, or one it was laid out in, keeps its libraries; ~/opt/bin only
                // held its program.
                app.leavesPartsInSharedFolder = *app.sharedFolder != programFolder
                    || isNamedAfter(QFileInfo(*app.sharedFolder).fileName(), named.names());
            }
            apps.append(app);
        }
    }
    // A launcher the menus leave out (an URL handler, a helper) goes with the application it starts.
    for (const HomeLauncher& launcher : survey.launchers) {
        if (launcher.shown) continue;
        const auto owner = std::find_if(apps.begin(), apps.end(),
            [&](const InstalledApp& app) { return isOrHolds(app.url, launcher.program); });
        if (owner != apps.end()) owner->desktopEntries.append(launcher.path);
    }
    for (const QString& path : sortedEntries(home + QStringLiteral("/Applications"))) {
        const QFileInfo file(path);
        if (!isAppImage(path) || file.isSymLink() || !file.isFile()) continue;
        const QString program = PathContainment::resolved(path).value_or(QDir::cleanPath(path));
        if (isPartOf(program, apps)) continue;
        InstalledApp app;
        app.url = program;
        app.name = appImageName(file.completeBaseName());
        app.version = appImageVersion(file.completeBaseName());
        app.source = AppSource::home;
        apps.append(app);
    }
    for (InstalledApp& app : apps) {
        sortByPath(app.desktopEntries);
        app.commandLinks = commandLinksInto(app.url, home);
        app.launchScripts = launchScriptsInto(app.url, home);
    }
    std::stable_sort(apps.begin(), apps.end(),
        [](const InstalledApp& a, const InstalledApp& b) { return precedesByPath(a.url, b.url); });
    return apps;
}

const QStringList& AppInventory::homeInstallRoots()
{
    static const QStringList roots { QStringLiteral(".local/opt"), QStringLiteral("opt"),
        QStringLiteral("Applications"), QStringLiteral(".local/share/JetBrains/Toolbox/apps") };
    return roots;
}

QStringList AppInventory::commandLinksInto(const QString& target, const QString& home)
{
    const std::optional<QString> resolvedTarget = PathContainment::resolved(target);
    if (!resolvedTarget) return {};
    QStringList links;
    for (const QString& commands : commandFolders()) {
        for (const QString& entry : sortedEntries(home + u'/' + commands)) {
            if (!QFileInfo(entry).isSymLink()) continue;
            const std::optional<QString> resolved = PathContainment::resolved(entry);
            if (resolved && (*resolved == *resolvedTarget || resolved->startsWith(*resolvedTarget + u'/')))
                links.append(QDir::cleanPath(entry));
        }
    }
    sortByPath(links);
    return links;
}

const QStringList& AppInventory::commandFolders()
{
    static const QStringList folders { QStringLiteral(".local/bin"), QStringLiteral("bin") };
    return folders;
}

QStringList AppInventory::launchScriptsInto(const QString& target, const QString& home)
{
    // Toolbox quotes the full path of the program its script starts.
    const QByteArray quoted = '"' + QFile::encodeName(QDir::cleanPath(target));
    QStringList scripts;
    for (const QString& entry :
        sortedEntries(home + QStringLiteral("/.local/share/JetBrains/Toolbox/scripts"))) {
        QFile script(entry);
        const QFileInfo file(entry);
        if (file.isSymLink() || !file.isFile() || file.size() > 64 * 1024
            || !script.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = script.readAll();
        const QList<QByteArray> lines = text.split('\n');
        if (lines.size() < 2 || !lines[1].startsWith("#Generated by JetBrains Toolbox")) continue;
        if (text.contains(quoted + '"') || text.contains(quoted + '/'))
            scripts.append(QDir::cleanPath(entry));
    }
    return scripts;
}

namespace {

// The desktop entries an application is started by: a home application's launchers, the entry a Flatpak
// exports.
QList<DesktopEntry> startingEntries(const InstalledApp& app)
{
    QStringList paths = app.desktopEntries;
    if (app.source == AppSource::flatpak && app.bundleIdentifier) {
        const QString file = *app.bundleIdentifier + QStringLiteral(".desktop");
        paths << QDir::cleanPath(app.url + QStringLiteral("/../../exports/share/applications/") + file)
              << app.url + QStringLiteral("/current/active/export/share/applications/") + file;
    }
    QList<DesktopEntry> entries;
    for (const QString& path : paths)
        if (const std::optional<DesktopEntry> entry = DesktopEntry::read(path)) entries.append(*entry);
    return entries;
}

// A version in the form a product gives it, "2023.3.4", "4.2.1".
std::optional<QString> versionIn(const QString& folderName)
{
    std::optional<QString> version = appImageVersion(folderName);
    static const QRegularExpression form(QStringLiteral("^\\d+(\\.\\d+)+"));
    if (!version || !form.match(*version).hasMatch()) return std::nullopt;
    return form.match(*version).captured();
}

// Folders a name match never gives one application: what every program keeps, and a vendor's folder that
// its products share. A hidden entry is no application's folder by its name.
bool isNamedDataCandidate(const QString& entryName)
{
    return !entryName.startsWith(u'.') && !isSharedDataFolder(entryName)
        && !IdeData::isVendorFolderName(entryName);
}

// Whether a Flatpak may write at `path` of the home outside its sandbox: its metadata grants it the home,
// the host, or the data folder `path` lies in ("xdg-config/JetBrains", "~/.local/share/godot"). Anywhere
// else a folder named after it is another program's as likely, as the same app installed otherwise.
bool flatpakReaches(const InstalledApp& app, const QString& path, const QString& home)
{
    QFile metadata(app.url + QStringLiteral("/current/active/metadata"));
    if (!metadata.open(QIODevice::ReadOnly)) return false;
    static const QList<std::pair<QString, QString>> xdgFolders { { QStringLiteral("xdg-config"),
                                                                     QStringLiteral(".config") },
        { QStringLiteral("xdg-data"), QStringLiteral(".local/share") },
        { QStringLiteral("xdg-cache"), QStringLiteral(".cache") },
        { QStringLiteral("xdg-state"), QStringLiteral(".local/state") } };
    bool inContext = false;
    for (const QByteArray& raw : metadata.read(1 << 20).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) inContext = line == QLatin1String("[Context]");
        if (!inContext || !line.startsWith(QLatin1String("filesystems="))) continue;
        for (QString granted : line.mid(line.indexOf(u'=') + 1).split(u';', Qt::SkipEmptyParts)) {
            granted = granted.section(u':', 0, 0);
            if (granted == QLatin1String("home") || granted == QLatin1String("host")) return true;
            if (granted.startsWith(QLatin1String("~/"))) granted = home + granted.mid(1);
            for (const auto& [name, folder] : xdgFolders)
                if (granted == name || granted.startsWith(name + u'/'))
                    granted = home + u'/' + folder + granted.mid(name.size());
            if (QDir::isAbsolutePath(granted) && isOrHolds(QDir::cleanPath(granted), path)) return true;
        }
    }
    return false;
}

} // namespace

AppDataNames AppInventory::dataNames(const InstalledApp& app)
{
    AppDataNames names { app.name, {}, {}, app.version };
    if (app.source != AppSource::home && app.source != AppSource::flatpak) return names;
    if (app.bundleIdentifier) names.certain.append(*app.bundleIdentifier);
    const QList<DesktopEntry> entries = startingEntries(app);
    for (const DesktopEntry& entry : entries)
        names.certain.append(entry.startupWMClass);
    names.possible.append(app.name);
    for (const DesktopEntry& entry : entries)
        names.possible.append(entry.name);
    // A Flatpak's entries start flatpak itself: only a home application's program is its own.
    if (app.source == AppSource::home)
        for (const DesktopEntry& entry : entries)
            if (const std::optional<QStringList> command = entry.commandLine({});
                command && !command->isEmpty())
                names.possible.append(appImageName(QFileInfo(command->first()).completeBaseName()));
    names.certain.removeAll(QString());
    names.possible.removeAll(QString());
    names.certain.removeDuplicates();
    names.possible.removeDuplicates();
    if (!names.version && app.source == AppSource::home)
        names.version = versionIn(QFileInfo(app.sharedFolder.value_or(app.url)).fileName());
    return names;
}

QList<AppInventory::DataMatch> AppInventory::matchNamedData(const AppDataNames& names, const QString& home)
{
    QList<DataMatch> matches;
    for (const auto& [kind, folder] : homeDataFolders()) {
        if (kind == Kind::containers) continue;
        // Every entry named like one of the app's names; where one names it for certain, those alone.
        const QStringList entries = listFolder(home + u'/' + folder);
        QList<DataMatch> found;
        for (const bool exact : { true, false }) {
            for (const QString& name : exact ? names.certain : names.possible) {
                const QString spelled = AppDataNames::spelled(name);
                // One letter spells too many names to tell an application's folder by.
                if (spelled.size() < 2) continue;
                for (const QString& entry : entries) {
                    const QString entryName = QFileInfo(entry).fileName();
                    const bool seen = std::any_of(found.begin(), found.end(),
                        [&entry](const DataMatch& match) { return match.url == entry; });
                    if (!seen && isNamedDataCandidate(entryName)
                        && AppDataNames::spelled(entryName) == spelled && FileChecks::exists(entry))
                        found.append({ kind, entry, exact });
                }
            }
            if (!found.isEmpty()) break;
        }
        matches += found;
    }
    for (const DataMatch& match : IdeData::ofNames(names, home))
        if (std::none_of(matches.begin(), matches.end(),
                [&match](const DataMatch& known) { return known.url == match.url; }))
            matches.append(match);
    return matches;
}

QList<AppInventory::DataMatch> AppInventory::matchHomeData(const InstalledApp& app, const QString& home)
{
    QList<DataMatch> matches;
    if (app.source != AppSource::home && app.source != AppSource::flatpak) return matches;
    const QString identifier = app.bundleIdentifier.value_or(QString());
    const QString sandbox = home + QStringLiteral("/.var/app/") + identifier;
    if (app.source == AppSource::flatpak && isSafePathComponent(identifier) && FileChecks::exists(sandbox))
        matches.append({ Kind::containers, sandbox, true });
    for (DataMatch match : matchNamedData(dataNames(app), home) + IdeData::ofInstallation(app, home)) {
        if (app.source == AppSource::flatpak)
            match.exact = match.exact && flatpakReaches(app, match.url, home);
        const auto known = std::find_if(matches.begin(), matches.end(),
            [&match](const DataMatch& other) { return other.url == match.url; });
        // What the installation itself names is its own for certain, whatever its name said.
        if (known == matches.end())
            matches.append(match);
        else
            known->exact = known->exact || match.exact;
    }
    return matches;
}

} // namespace vellumtide
