/*
 * Finds the stores' models folders and walks folders without following links, for the readers and
 * the listing to build on. The walking helpers take an item's kind from `lstat`, so a link counts
 * as a link whatever it points to. The location functions try a setting or variable first and a
 * default under the home folder last, and pass their choice through `existingDirectory`. Folders
 * named by LM Studio's own files must also pass `acceptableNamedFolder`.
 */
#include "aimodels/AIModelCatalog.h"

#include "base/JsonValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>

#include <sys/stat.h>

#include <algorithm>

namespace vellumtide::AIModelCatalog {

namespace {

// None when the item is missing or can't be examined; callers then treat it as absent.
std::optional<struct stat> linkStatus(const QString& path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return info;
}

void collectFiles(const QString& folder, bool includingSymbolicLinks, QStringList& files)
{
    // Hidden names are already left out by `directoryEntries`, at each level of the recursion.
    for (const QString& entry : directoryEntries(folder)) {
        const std::optional<struct stat> info = linkStatus(entry);
        if (!info) continue;
        // A link to a folder is not a directory to `lstat`, so it is never entered and a loop of
        // links can't trap the walk. Sockets, pipes and devices fall through both branches.
        if (S_ISDIR(info->st_mode))
            collectFiles(entry, includingSymbolicLinks, files);
        else if (S_ISLNK(info->st_mode) ? includingSymbolicLinks : S_ISREG(info->st_mode))
            files.append(entry);
    }
}

// "~/x" is x under the home folder; anything else is taken as written.
QString homeRelative(const QString& value, const QString& home)
{
    return value.startsWith(QLatin1String("~/")) ? QDir(home).filePath(value.mid(2)) : value;
}

// A folder LM Studio's own files name, unless it would make the home folder or more a models folder.
std::optional<QString> acceptableNamedFolder(const QString& value, const QString& home)
{
    const QString path = homeRelative(value, home);
    // A relative path would depend on the process's working directory. A lone "~" ends here too,
    // because only "~/" is expanded.
    if (QDir::isRelativePath(path)) return std::nullopt;
    const std::optional<QString> folder = existingDirectory(path);
    if (!folder) return std::nullopt;
    // Both paths are made canonical so that a link or ".." can't hide that the folder is the home
    // folder or above it.
    const QString canonical = QFileInfo(*folder).canonicalFilePath();
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    // An empty canonical path means the item does not exist. "/" needs its own test, since adding
    // a slash to it gives "//", which is no prefix of the home path.
    if (canonical.isEmpty() || canonicalHome.isEmpty() || canonical == QLatin1String("/"))
        return std::nullopt;
    // The added slash compares whole names: for the home `/home/user`, `/home` is refused, while
    // `/home/us` is not taken for a parent. A folder below the home folder passes.
    if (canonicalHome == canonical || canonicalHome.startsWith(canonical + u'/')) return std::nullopt;
    return folder;
}

std::optional<QString> settingsDownloadsFolder(const QString& lmStudioFolder)
{
    QFile file(QDir(lmStudioFolder).filePath(QStringLiteral("settings.json")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QJsonObject> settings = jsonObject(file.readAll());
    if (!settings) return std::nullopt;
    const QJsonValue value = settings->value(QStringLiteral("downloadsFolder"));
    // A missing, non-string or empty value counts as no setting, so the caller goes on to the
    // pointer file.
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return value.toString();
}

std::optional<QString> pointedHome(const QString& home)
{
    QFile file(QDir(home).filePath(QStringLiteral(".lmstudio-home-pointer")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Takes the first line alone, without surrounding whitespace: "/data/lm\r\nmore" gives
    // "/data/lm".
    const QString line = QString::fromUtf8(file.readAll()).section(u'\n', 0, 0).trimmed();
    if (line.isEmpty()) return std::nullopt;
    return line;
}

std::optional<QString> environmentValue(const Environment& environment, const char* name)
{
    // A variable set to nothing counts as unset, so the next choice gets its turn.
    const QString value = environment.value(QLatin1String(name));
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

} // namespace

bool isPlainItem(const QString& path, Kind kind)
{
    const std::optional<struct stat> info = linkStatus(path);
    return info && (kind == Kind::directory ? S_ISDIR(info->st_mode) : S_ISREG(info->st_mode));
}

QStringList directoryEntries(const QString& folder)
{
    // Checked before listing because `QDir` would follow a link to a folder.
    if (!isPlainItem(folder, Kind::directory)) return {};
    const QDir dir(folder);
    // `System` brings in broken links and special files, which `entryList` would otherwise leave
    // out; callers sort them by kind.
    QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString& name) { return name.startsWith(u'.'); }),
        names.end());
    std::sort(names.begin(), names.end());
    QStringList entries;
    for (const QString& name : names)
        entries.append(dir.filePath(name));
    return entries;
}

QStringList subdirectories(const QString& folder)
{
    QStringList folders;
    for (const QString& entry : directoryEntries(folder))
        if (isPlainItem(entry, Kind::directory)) folders.append(entry);
    return folders;
}

QStringList regularFiles(const QString& folder, bool includingSymbolicLinks)
{
    QStringList files;
    if (isPlainItem(folder, Kind::directory)) collectFiles(folder, includingSymbolicLinks, files);
    return files;
}

std::optional<QDateTime> latestModificationDate(const QStringList& files)
{
    std::optional<QDateTime> latest;
    for (const QString& file : files) {
        const std::optional<struct stat> info = linkStatus(file);
        if (!info) continue;
        // Seconds and nanoseconds become milliseconds: 10 s and 250,000,000 ns give 10,250.
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(
            qint64(info->st_mtim.tv_sec) * 1000 + info->st_mtim.tv_nsec / 1'000'000, Qt::UTC);
        if (!latest || date > *latest) latest = date;
    }
    return latest;
}

std::optional<QString> existingDirectory(const QString& path)
{
    if (!QFileInfo(path).isDir()) return std::nullopt;
    // A folder named in a setting or a variable ("~//models/") is listed as the path it is. A ".." after a
    // link climbs out of where the link leads, as the tool reading the same words does, so where taking it
    // off the written path would name another folder, the folder is named by its real path.
    const QString cleaned = QDir::cleanPath(path);
    const QString real = QFileInfo(path).canonicalFilePath();
    // For `/a/link/../models` with `link` leading to `/b/c`, the cleaned path is `/a/models` but
    // the real one is `/b/models`, so the real one is returned.
    return QFileInfo(cleaned).canonicalFilePath() == real ? cleaned : real;
}

std::optional<QString> lmStudioModelsFolder(const QString& home)
{
    const QString lmStudioFolder = QDir(home).filePath(QStringLiteral(".lmstudio"));
    // The settings folder is used as it stands, without "models" added. If it is missing or
    // refused, the search goes on to the pointer, and a refused pointer leaves `.lmstudio` as the
    // base.
    if (const std::optional<QString> downloads = settingsDownloadsFolder(lmStudioFolder))
        if (const std::optional<QString> folder = acceptableNamedFolder(*downloads, home)) return folder;
    QString lmStudioHome = lmStudioFolder;
    if (const std::optional<QString> pointer = pointedHome(home))
        if (const std::optional<QString> folder = acceptableNamedFolder(*pointer, home))
            lmStudioHome = *folder;
    return existingDirectory(QDir(lmStudioHome).filePath(QStringLiteral("models")));
}

std::optional<QString> ollamaModelsFolder(const QString& home, const Environment& environment)
{
    // A variable that names a missing folder gives none; the default is not tried then.
    return existingDirectory(environmentValue(environment, "OLLAMA_MODELS")
                                 .value_or(QDir(home).filePath(QStringLiteral(".ollama/models"))));
}

std::optional<QString> huggingFaceHubFolder(const QString& home, const Environment& environment)
{
    // The first variable that is set decides alone, even if its folder does not exist.
    if (const std::optional<QString> hub = environmentValue(environment, "HF_HUB_CACHE"))
        return existingDirectory(*hub);
    if (const std::optional<QString> hfHome = environmentValue(environment, "HF_HOME"))
        return existingDirectory(QDir(*hfHome).filePath(QStringLiteral("hub")));
    return existingDirectory(QDir(home).filePath(QStringLiteral(".cache/huggingface/hub")));
}

} // namespace vellumtide::AIModelCatalog
