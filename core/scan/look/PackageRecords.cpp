#include "scan/look/PackageRecords.h"

#include "scan/DirectoryReader.h"
#include "scan/look/ModuleCheckouts.h"
#include "scan/look/RecordFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellumtide::PackageRecords {

namespace {

// A lockfile of a large monorepo runs to tens of megabytes; a RECORD to a few.
constexpr qint64 mostLockfileBytes = 128LL * 1024 * 1024;
constexpr qint64 mostWheelRecordBytes = 32LL * 1024 * 1024;

const QString nodeModulesPrefix = QStringLiteral("node_modules/");

// `path` made plain, when it stays inside the folder its records describe.
std::optional<QString> insideBelow(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/')) return std::nullopt;
    const QString below = QDir::cleanPath(path);
    if (below == QLatin1String(".") || below == QLatin1String("..") || below.startsWith(QLatin1String("../")))
        return std::nullopt;
    return below;
}

// The package a yarn pattern asks for: "@babel/core@^7.0.0" is @babel/core, "lib@npm:other@1" is lib.
QString packageOfPattern(const QString& pattern)
{
    const qsizetype at = pattern.indexOf(u'@', 1);
    return at > 0 ? pattern.left(at) : pattern;
}

// A YAML key or scalar without its quotes.
QString unquoted(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && (text.front() == u'\'' || text.front() == u'"') && text.back() == text.front())
        return text.mid(1, text.size() - 2);
    return text;
}

// npm's hidden lockfile: every package it placed, by its path from node_modules ("rollup/node_modules/x").
void nameNpmPackages(const QJsonObject& lock, ToolRecords& records)
{
    const QJsonObject packages = lock.value(QStringLiteral("packages")).toObject();
    for (auto it = packages.begin(); it != packages.end(); ++it) {
        if (!it.key().startsWith(nodeModulesPrefix)) continue;
        const std::optional<QString> below = insideBelow(it.key().mid(nodeModulesPrefix.size()));
        if (!below) continue;
        records.addFolder(*below);
        // A package of the project's own workspace is linked into place.
        if (it.value().toObject().value(QStringLiteral("link")).toBool()) records.addFile(*below);
    }
}

// yarn classic: the patterns of the lockfile entries it installed, and those the project asked for.
void nameYarnPackages(const QJsonObject& integrity, ToolRecords& records)
{
    const QJsonObject entries = integrity.value(QStringLiteral("lockfileEntries")).toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (const std::optional<QString> below = insideBelow(packageOfPattern(it.key())))
            records.addFolder(*below);
    for (const QJsonValue pattern : integrity.value(QStringLiteral("topLevelPatterns")).toArray())
        if (const std::optional<QString> below = insideBelow(packageOfPattern(pattern.toString())))
            records.addFolder(*below);
}

// yarn's node_modules linker: each package's locations, from the project ("node_modules/left-pad").
void nameYarnStatePackages(const QByteArray& state, ToolRecords& records)
{
    for (const QByteArray& line : state.split('\n')) {
        const QString item = QString::fromUtf8(line).trimmed();
        if (!item.startsWith(u'-')) continue;
        const QString location = unquoted(item.mid(1));
        if (!location.startsWith(nodeModulesPrefix)) continue;
        if (const std::optional<QString> below = insideBelow(location.mid(nodeModulesPrefix.size())))
            records.addFolder(*below);
    }
}

// pnpm: its store of packages (the virtual store, ".pnpm" unless set), into which it links them, and the
// packages it hoisted.
void namePnpmPackages(const QByteArray& modules, const QString& itemPath, ToolRecords& records)
{
    QString store = QStringLiteral(".pnpm");
    QString section;
    for (const QByteArray& raw : modules.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype colon = line.lastIndexOf(u':');
        if (line.trimmed().isEmpty() || colon < 0) continue;
        const QString key = unquoted(line.left(colon));
        if (!line.front().isSpace()) {
            section = key;
            if (key == QLatin1String("virtualStoreDir")) {
                const QString value = unquoted(line.mid(colon + 1));
                store = value.startsWith(itemPath + u'/') ? value.mid(itemPath.size() + 1) : value;
            }
            continue;
        }
        // A hoisted package sits one level down: its key, then its name and how far it was hoisted.
        if (section == QLatin1String("hoistedDependencies") && line.startsWith(QLatin1String("    ")))
            if (const std::optional<QString> below = insideBelow(key)) records.addFolder(*below);
    }
    if (const std::optional<QString> below = insideBelow(store)) records.addFolder(*below);
}

// What is in node_modules at its top, and in its scopes: links are named (they hold nothing); package
// folders are named too when no package manager left a record of what it installed.
void nameTopOfNodeModules(
    DirectoryReader& folder, const QString& prefix, bool everyPackage, ToolRecords& records)
{
    for (const DirectoryEntry& entry : folder.entries()) {
        const std::optional<QString> name = entry.name();
        if (!name) continue;
        if (entry.type == DirectoryEntry::Type::symbolicLink) {
            records.addFile(prefix + *name);
        } else if (entry.type == DirectoryEntry::Type::directory && prefix.isEmpty()
            && name->startsWith(u'@')) {
            DirectoryReader scope = folder.openChild(entry.rawName);
            nameTopOfNodeModules(scope, *name + u'/', everyPackage, records);
        } else if (entry.type == DirectoryEntry::Type::directory && everyPackage && !name->startsWith(u'.')) {
            records.addFolder(prefix + *name);
        }
    }
}

ToolRecords nodeModulesRecords(const QString& itemPath)
{
    ToolRecords records;
    DirectoryReader folder = DirectoryReader::open(itemPath);
    if (!folder.isOpen()) return records;
    bool recorded = false;
    if (const std::optional<QByteArray> lock
        = RecordFile::read(folder.fd(), ".package-lock.json", mostLockfileBytes)) {
        recorded = true;
        nameNpmPackages(QJsonDocument::fromJson(*lock).object(), records);
    }
    if (const std::optional<QByteArray> integrity
        = RecordFile::read(folder.fd(), ".yarn-integrity", mostLockfileBytes)) {
        recorded = true;
        nameYarnPackages(QJsonDocument::fromJson(*integrity).object(), records);
    }
    if (const std::optional<QByteArray> state
        = RecordFile::read(folder.fd(), ".yarn-state.yml", mostLockfileBytes)) {
        recorded = true;
        nameYarnStatePackages(*state, records);
    }
    if (const std::optional<QByteArray> modules
        = RecordFile::read(folder.fd(), ".modules.yaml", mostLockfileBytes)) {
        recorded = true;
        namePnpmPackages(*modules, itemPath, records);
    }
    nameTopOfNodeModules(folder, {}, !recorded, records);
    return records;
}

// A RECORD's paths are from site-packages, its first field of each line as CSV writes it.
void nameWheelFiles(
    const QByteArray& record, const QString& sitePackages, const QString& itemPath, ToolRecords& records)
{
    for (const QByteArray& raw : record.split('\n')) {
        QString line = QString::fromUtf8(raw);
        QString path;
        if (line.startsWith(u'"')) {
            for (qsizetype at = 1; at < line.size(); ++at) {
                if (line[at] != u'"') {
                    path += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == u'"') {
                    path += u'"';
                    ++at;
                } else {
                    break;
                }
            }
        } else {
            path = line.left(line.indexOf(u','));
        }
        if (path.startsWith(itemPath + u'/'))
            path = path.mid(itemPath.size() + 1);
        else if (!path.startsWith(u'/'))
            path = sitePackages + u'/' + path;
        if (const std::optional<QString> below = insideBelow(path)) records.addFile(*below);
    }
}

void nameSitePackages(
    DirectoryReader sitePackages, const QString& below, const QString& itemPath, ToolRecords& records)
{
    for (const DirectoryEntry& entry : sitePackages.entries()) {
        if (entry.type != DirectoryEntry::Type::directory || !entry.rawName.endsWith(".dist-info")) continue;
        const DirectoryReader distribution = sitePackages.openChild(entry.rawName);
        if (const std::optional<QByteArray> record
            = RecordFile::read(distribution.fd(), "RECORD", mostWheelRecordBytes))
            nameWheelFiles(*record, below, itemPath, records);
    }
}

// Every RECORD of the environment: in lib/pythonX.Y/site-packages, or Lib/site-packages on Windows.
ToolRecords environmentRecords(const QString& itemPath)
{
    ToolRecords records;
    const DirectoryReader environment = DirectoryReader::open(itemPath);
    nameSitePackages(environment.openChild("Lib").openChild("site-packages"),
        QStringLiteral("Lib/site-packages"), itemPath, records);
    DirectoryReader lib = environment.openChild("lib");
    for (const DirectoryEntry& entry : lib.entries()) {
        const std::optional<QString> name = entry.name();
        if (!name || entry.type != DirectoryEntry::Type::directory
            || !(name->startsWith(QLatin1String("python")) || name->startsWith(QLatin1String("pypy"))))
            continue;
        nameSitePackages(lib.openChild(entry.rawName).openChild("site-packages"),
            QStringLiteral("lib/%1/site-packages").arg(*name), itemPath, records);
    }
    return records;
}

} // namespace

ToolRecords of(const QString& itemPath)
{
    const QString name = itemPath.mid(itemPath.lastIndexOf(u'/') + 1);
    if (name == QLatin1String("node_modules")) return nodeModulesRecords(itemPath);
    if (name == QLatin1String(".venv") || name == QLatin1String("venv")) return environmentRecords(itemPath);
    if (name == QLatin1String(".terraform")) return ModuleCheckouts::terraformModules(itemPath);
    return {};
}

} // namespace vellumtide::PackageRecords
