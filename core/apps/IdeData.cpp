#include "apps/IdeData.h"

#include "apps/FileChecks.h"
#include "base/JsonValues.h"
#include "base/PathContainment.h"
#include "platform/ApplicationLookup.h"
#include "platform/DesktopEntry.h"
#include "scan/ProjectDetector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <array>

namespace vellumtide::IdeData {

namespace {

using Kind = AppDataItem::Kind;

// Both descriptors are a few kilobytes; anything far larger is not one.
constexpr qint64 kIdeDescriptorLimit = 1 << 20;

std::optional<QJsonObject> ideDescriptor(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return jsonObject(file.read(kIdeDescriptorLimit));
}

// Where JetBrains' IDEs keep a product version's settings, data and caches, each under the vendor's folder.
const std::array<std::pair<Kind, const char*>, 3> kJetBrainsFolders { {
    { Kind::preferences, ".config" },
    { Kind::applicationSupport, ".local/share" },
    { Kind::caches, ".cache" },
} };

// A product version's folder name as the IDEs write it: "CLion2024.1", "IdeaIC2023.3".
bool isJetBrainsDataName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]+\\d{4}\\.\\d+$"));
    return pattern.match(name).hasMatch();
}

struct JetBrainsData {
    QString vendor;
    QString name;
};

// What an installation's product-info.json names: its vendor's folder and its version's data folder.
std::optional<JetBrainsData> jetBrainsDataOf(const QString& installation)
{
    const std::optional<QJsonObject> info
        = ideDescriptor(installation + QStringLiteral("/product-info.json"));
    if (!info) return std::nullopt;
    const QString name = info->value(QStringLiteral("dataDirectoryName")).toString();
    const QString vendor = info->value(QStringLiteral("productVendor")).toString(QStringLiteral("JetBrains"));
    static const QRegularExpression vendorPattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    if (!isJetBrainsDataName(name) || !vendorPattern.match(vendor).hasMatch()) return std::nullopt;
    return JetBrainsData { vendor, name };
}

// The hidden folder an editor of the Visual Studio Code family keeps its extensions in, as its
// installation's product.json names it.
std::optional<QString> editorFolderNameOf(const QString& installation)
{
    const std::optional<QJsonObject> product
        = ideDescriptor(installation + QStringLiteral("/resources/app/product.json"));
    if (!product) return std::nullopt;
    const QString name = product->value(QStringLiteral("dataFolderName")).toString();
    static const QRegularExpression pattern(QStringLiteral("^\\.[A-Za-z0-9][A-Za-z0-9._-]*$"));
    if (!pattern.match(name).hasMatch()) return std::nullopt;
    return name;
}

// Whether a folder is laid out as such an editor's: a real folder holding its extensions or its start
// arguments.
bool isEditorFolder(const QString& folder)
{
    return FileChecks::isFolderEntry(folder)
        && (FileChecks::isFolderEntry(folder + QStringLiteral("/extensions"))
            || QFileInfo(folder + QStringLiteral("/argv.json")).isFile());
}

// The folders an app's installation may be described in: its own folder; else the folder it shares and the
// folders a few levels above its program (an IDE's program lies in its bin).
QStringList ideInstallationFolders(const InstalledApp& app)
{
    QStringList folders;
    if (FileChecks::isFolderEntry(app.url)) return { app.url };
    if (app.sharedFolder) folders.append(*app.sharedFolder);
    QString folder = QFileInfo(app.url).path();
    for (int level = 0; level < 3 && folder.size() > 1; ++level, folder = QFileInfo(folder).path())
        folders.append(folder);
    folders.removeDuplicates();
    return folders;
}

// The folders below `root`, `levels` deep at most, links not followed.
QStringList ideFoldersBelow(const QString& root, int levels)
{
    QStringList found;
    QStringList current { root };
    for (int level = 0; level < levels; ++level) {
        QStringList next;
        for (const QString& folder : current)
            for (const QString& entry : AppInventory::listFolder(folder))
                if (FileChecks::isFolderEntry(entry)) next.append(entry);
        found += next;
        current = next;
    }
    return found;
}

// The product versions installed anywhere an IDE is installed to, as "<vendor>/<name>".
QSet<QString> installedJetBrainsData(const QString& home, const QList<InstalledApp>& apps)
{
    QStringList folders;
    for (const InstalledApp& app : apps)
        folders += ideInstallationFolders(app);
    // Toolbox's older layout keeps each build three folders down: apps/CLion/ch-0/241.14494.288.
    folders += ideFoldersBelow(home + QStringLiteral("/.local/share/JetBrains/Toolbox/apps"), 3);
    for (const QString& root :
        { QStringLiteral("/opt"), QStringLiteral("/usr/local"), home, home + QStringLiteral("/opt"),
            home + QStringLiteral("/.local/opt"), home + QStringLiteral("/Applications") })
        folders += ideFoldersBelow(root, 2);
    for (const QString& snap : AppInventory::listFolder(QStringLiteral("/snap")))
        folders.append(snap + QStringLiteral("/current"));
    for (const QString& entries :
        ApplicationLookup::desktopEntryFolders(home, QProcessEnvironment::systemEnvironment())) {
        for (const QString& path : AppInventory::listFolder(entries)) {
            if (!path.endsWith(QLatin1String(".desktop"))) continue;
            const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
            const std::optional<QStringList> command = entry ? entry->commandLine({}) : std::nullopt;
            if (!command || command->isEmpty() || !QDir::isAbsolutePath(command->first())) continue;
            const QString program = QFileInfo(command->first()).canonicalFilePath();
            if (program.isEmpty()) continue;
            InstalledApp started;
            started.url = program;
            folders += ideInstallationFolders(started);
        }
    }
    QSet<QString> installed;
    for (const QString& folder : folders)
        if (const std::optional<JetBrainsData> data = jetBrainsDataOf(folder))
            installed.insert(data->vendor + u'/' + data->name);
    return installed;
}

// The product names JetBrains' IDEs give their data folders: a left-behind folder is one of these, never
// any name that merely ends in a version.
const QSet<QString>& jetBrainsProducts()
{
    static const QSet<QString> products { QStringLiteral("IntelliJIdea"), QStringLiteral("IdeaIC"),
        QStringLiteral("PyCharm"), QStringLiteral("PyCharmCE"), QStringLiteral("PyCharmEdu"),
        QStringLiteral("CLion"), QStringLiteral("GoLand"), QStringLiteral("WebStorm"),
        QStringLiteral("PhpStorm"), QStringLiteral("Rider"), QStringLiteral("RubyMine"),
        QStringLiteral("DataGrip"), QStringLiteral("DataSpell"), QStringLiteral("RustRover"),
        QStringLiteral("Aqua"), QStringLiteral("Writerside"), QStringLiteral("AppCode"),
        QStringLiteral("MPS"), QStringLiteral("JetBrainsGateway"), QStringLiteral("JetBrainsClient") };
    return products;
}

// The editors of the family whose folders are looked for as left behind, each with the names its
// programs, desktop entries and Flatpaks go by: any of them installed keeps its folder.
struct EditorFamily {
    const char* folder;
    std::array<const char*, 3> names;
};
const std::array<EditorFamily, 3> kEditorFamilies { {
    { ".vscode", { "code", "com.visualstudio.code", "visual-studio-code" } },
    { ".vscode-insiders",
        { "code-insiders", "com.visualstudio.code.insiders", "visual-studio-code-insiders" } },
    { ".vscode-oss", { "codium", "code-oss", "com.vscodium.codium" } },
} };

bool isEditorFolderName(const QString& name)
{
    return std::any_of(kEditorFamilies.begin(), kEditorFamilies.end(),
        [&name](const EditorFamily& family) { return name == QLatin1String(family.folder); });
}

// A version's folder that holds a project, a repository, or the scratch files and database consoles the
// user wrote in the IDE, is the user's work as much as the IDE's.
bool holdsUsersWork(const QString& folder)
{
    return ProjectDetector::projectNear(folder, 2).has_value()
        || !AppInventory::listFolder(folder + QStringLiteral("/scratches")).isEmpty()
        || !AppInventory::listFolder(folder + QStringLiteral("/consoles")).isEmpty();
}

// Each product version's folders that no installation names, grouped by "JetBrains/<name>".
void addLeftBehindJetBrainsData(QMap<QString, QList<AppInventory::DataMatch>>& found, const QString& home,
    const QList<InstalledApp>& apps)
{
    static const QRegularExpression productVersion(QStringLiteral("^([A-Za-z]+)(\\d{4}\\.\\d+)$"));
    const QSet<QString> installedVersions = installedJetBrainsData(home, apps);
    for (const auto& [kind, base] : kJetBrainsFolders) {
        for (const QString& entry :
            AppInventory::listFolder(home + u'/' + QLatin1String(base) + QStringLiteral("/JetBrains"))) {
            const QString name = QFileInfo(entry).fileName();
            const QRegularExpressionMatch match = productVersion.match(name);
            const QString key = QStringLiteral("JetBrains/") + name;
            if (!match.hasMatch() || !jetBrainsProducts().contains(match.captured(1))
                || installedVersions.contains(key) || !FileChecks::isFolderEntry(entry)
                || holdsUsersWork(entry))
                continue;
            found[key].append({ kind, entry, true });
        }
    }
}

// Each editor's folder that no installed app names and no program of its family claims, grouped by its
// name.
void addLeftBehindEditorFolders(QMap<QString, QList<AppInventory::DataMatch>>& found, const QString& home,
    const QList<InstalledApp>& apps, const AppInventory::InstalledNames& installed)
{
    QSet<QString> claimed;
    for (const InstalledApp& app : apps)
        for (const QString& folder : ideInstallationFolders(app))
            if (const std::optional<QString> name = editorFolderNameOf(folder)) claimed.insert(*name);
    for (const EditorFamily& family : kEditorFamilies) {
        const QString name = QLatin1String(family.folder);
        const QString folder = home + u'/' + name;
        const bool familyInstalled
            = std::any_of(family.names.begin(), family.names.end(), [&installed](const char* program) {
                  return installed.systemNames.contains(QLatin1String(program));
              });
        if (claimed.contains(name) || familyInstalled || !isEditorFolder(folder)
            || editorFolderContent(folder) != AppDataItem::Content::appData)
            continue;
        found[name].append({ Kind::applicationSupport, folder, true });
    }
}

// The product a name of an app spells, by the vendor's own product names and the names its desktop entries,
// Flatpaks and menus give it: "jetbrains-clion" and "com.jetbrains.CLion" spell CLion.
std::optional<QString> jetBrainsProductSpelled(const QString& name)
{
    static const QHash<QString, QString> aliases { { QStringLiteral("idea"), QStringLiteral("IntelliJIdea") },
        { QStringLiteral("intellijidea"), QStringLiteral("IntelliJIdea") },
        { QStringLiteral("intellijideaultimate"), QStringLiteral("IntelliJIdea") },
        { QStringLiteral("intellijideaultimateedition"), QStringLiteral("IntelliJIdea") },
        { QStringLiteral("ideace"), QStringLiteral("IdeaIC") },
        { QStringLiteral("intellijideace"), QStringLiteral("IdeaIC") },
        { QStringLiteral("intellijideacommunity"), QStringLiteral("IdeaIC") },
        { QStringLiteral("intellijideacommunityedition"), QStringLiteral("IdeaIC") },
        { QStringLiteral("pycharmcommunity"), QStringLiteral("PyCharmCE") },
        { QStringLiteral("pycharmcommunityedition"), QStringLiteral("PyCharmCE") },
        { QStringLiteral("pycharmprofessional"), QStringLiteral("PyCharm") },
        { QStringLiteral("pycharmprofessionaledition"), QStringLiteral("PyCharm") } };
    const QString spelled = AppDataNames::spelled(name.section(u'.', -1));
    for (const QString& form :
        { spelled, spelled.startsWith(QLatin1String("jetbrains")) ? spelled.mid(9) : QString() }) {
        if (const auto alias = aliases.constFind(form); alias != aliases.constEnd()) return *alias;
        for (const QString& product : jetBrainsProducts())
            if (product.toLower() == form) return product;
    }
    return std::nullopt;
}

// The release a version names as the data folders do: "2023.3" of "2023.3.4", and of a build number
// "233.14475.28" as an unpacked IDE's folder carries it (the branch 233 is the release 2023.3).
std::optional<QString> jetBrainsRelease(const QString& version)
{
    static const QRegularExpression year(QStringLiteral("^(\\d{4}\\.\\d+)(\\.|$)"));
    static const QRegularExpression branch(QStringLiteral("^(\\d{2})(\\d)\\.\\d+"));
    if (const QRegularExpressionMatch match = year.match(version); match.hasMatch()) return match.captured(1);
    if (const QRegularExpressionMatch match = branch.match(version); match.hasMatch())
        return QStringLiteral("20%1.%2").arg(match.captured(1), match.captured(2));
    return std::nullopt;
}

} // namespace

QList<AppInventory::DataMatch> ofNames(const AppDataNames& names, const QString& home)
{
    // The products its certain names spell, else those its other names may (a program "idea" is of both
    // editions).
    QSet<QString> products;
    bool certain = true;
    for (const QStringList& spelling : { names.certain, names.possible }) {
        for (const QString& name : spelling)
            if (const std::optional<QString> product = jetBrainsProductSpelled(name))
                products.insert(*product);
        if (!products.isEmpty()) break;
        certain = false;
    }
    const std::optional<QString> release = jetBrainsRelease(names.version.value_or(QString()));
    static const QRegularExpression productVersion(QStringLiteral("^([A-Za-z]+)(\\d{4}\\.\\d+)$"));
    QList<AppInventory::DataMatch> matches;
    for (const auto& [kind, base] : kJetBrainsFolders) {
        for (const QString& entry :
            AppInventory::listFolder(home + u'/' + QLatin1String(base) + QStringLiteral("/JetBrains"))) {
            const QRegularExpressionMatch match = productVersion.match(QFileInfo(entry).fileName());
            if (!match.hasMatch() || !products.contains(match.captured(1))
                || !FileChecks::isFolderEntry(entry) || (release && match.captured(2) != *release))
                continue;
            matches.append({ kind, entry, certain && release.has_value() });
        }
    }
    return matches;
}

bool isVendorFolderName(const QString& name)
{
    return name.compare(QLatin1String("JetBrains"), Qt::CaseInsensitive) == 0;
}

QList<AppInventory::DataMatch> ofInstallation(const InstalledApp& app, const QString& home)
{
    QList<AppInventory::DataMatch> matches;
    if (app.source != AppSource::home) return matches;
    for (const QString& folder : ideInstallationFolders(app)) {
        if (const std::optional<JetBrainsData> data = jetBrainsDataOf(folder)) {
            for (const auto& [kind, base] : kJetBrainsFolders) {
                const QString path
                    = home + u'/' + QLatin1String(base) + u'/' + data->vendor + u'/' + data->name;
                if (FileChecks::isFolderEntry(path)) matches.append({ kind, path, true });
            }
            return matches;
        }
        if (const std::optional<QString> name = editorFolderNameOf(folder)) {
            if (isEditorFolderName(*name) && isEditorFolder(home + u'/' + *name))
                matches.append({ Kind::applicationSupport, home + u'/' + *name, true });
            return matches;
        }
    }
    return matches;
}

QMap<QString, QList<AppInventory::DataMatch>> leftBehind(
    const QString& home, const QList<InstalledApp>& apps, const AppInventory::InstalledNames& installed)
{
    QMap<QString, QList<AppInventory::DataMatch>> found;
    // A Flatpak of an IDE carries no product-info.json to read here, and may keep its data in the home's
    // folders: while one is installed, no version's data counts as left behind.
    const bool flatpakIde = std::any_of(installed.systemNames.begin(), installed.systemNames.end(),
        [](const QString& name) { return name.startsWith(QLatin1String("com.jetbrains.")); });
    if (!flatpakIde) addLeftBehindJetBrainsData(found, home, apps);
    addLeftBehindEditorFolders(found, home, apps, installed);
    return found;
}

bool isEditorFolderOf(const QString& path, const QString& home)
{
    const QFileInfo entry(path);
    const std::optional<QString> folder = PathContainment::resolved(entry.path());
    return isEditorFolderName(entry.fileName()) && folder && folder == PathContainment::resolved(home);
}

std::optional<AppDataItem::Content> editorFolderContent(const QString& folder)
{
    if (!isEditorFolderName(QFileInfo(folder).fileName()) || !isEditorFolder(folder)) return std::nullopt;
    for (const QString& entry : AppInventory::listFolder(folder)) {
        if (QFileInfo(entry).fileName() == QLatin1String("extensions")) continue;
        if (const std::optional<QString> work = ProjectDetector::projectNear(entry, 2))
            return FileChecks::isRepository(*work) ? AppDataItem::Content::gitRepository
                                                   : AppDataItem::Content::project;
    }
    // An extension is the editor's when it installed it (it wrote the manifest); a link leads elsewhere and
    // goes alone.
    for (const QString& extension : AppInventory::listFolder(folder + QStringLiteral("/extensions"))) {
        if (!FileChecks::isFolderEntry(extension)) continue;
        if (FileChecks::isRepository(extension)) return AppDataItem::Content::gitRepository;
        if (!FileChecks::entryExists(extension + QStringLiteral("/.vsixmanifest")))
            return AppDataItem::Content::project;
    }
    return AppDataItem::Content::appData;
}

} // namespace vellumtide::IdeData
