#include "scan/look/PackageRecords.h"

#include "scan/DirectoryReader.h"
#include "scan/look/ModuleCheckouts.h"
#include "scan/look/RecordFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>

#include <unistd.h>

namespace vellumtide::PackageRecords {

namespace {

// A lockfile of a large monorepo runs to tens of megabytes; a RECORD to a few; a list of paths an older
// editable install keeps to a few lines.
constexpr qint64 mostLockfileBytes = 128LL * 1024 * 1024;
constexpr qint64 mostWheelRecordBytes = 32LL * 1024 * 1024;
constexpr qint64 mostPathListBytes = 64LL * 1024;

const QString nodeModulesPrefix = QStringLiteral("node_modules/");

// `path` made plain, when it stays inside the folder its records describe.
std::optional<QString> insideBelow(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\')) return std::nullopt;
    const QString below = QDir::cleanPath(path);
    if (below == QLatin1String(".") || below == QLatin1String("..") || below.startsWith(QLatin1String("../")))
        return std::nullopt;
    return below;
}

void insertInside(QSet<QString>& folders, const QString& path)
{
    if (const std::optional<QString> below = insideBelow(path)) folders.insert(*below);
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

// npm 6's lockfile nests each package's own placements in its `dependencies`.
void nameNestedNpmPackages(
    const QJsonObject& dependencies, const QString& prefix, QSet<QString>& folders, int depth)
{
    // A real tree is a few dozen levels deep at most; a record that goes on is not followed further.
    if (depth > 64) return;
    for (auto it = dependencies.begin(); it != dependencies.end(); ++it) {
        const std::optional<QString> below = insideBelow(prefix + it.key());
        if (!below) continue;
        folders.insert(*below);
        nameNestedNpmPackages(it.value().toObject().value(QStringLiteral("dependencies")).toObject(),
            *below + QStringLiteral("/node_modules/"), folders, depth + 1);
    }
}

// yarn classic: the patterns of the lockfile entries it installed, and those the project asked for.
void nameYarnIntegrityPackages(const QJsonObject& integrity, QSet<QString>& folders)
{
    const QJsonObject entries = integrity.value(QStringLiteral("lockfileEntries")).toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        insertInside(folders, packageOfPattern(it.key()));
    for (const QJsonValue pattern : integrity.value(QStringLiteral("topLevelPatterns")).toArray())
        insertInside(folders, packageOfPattern(pattern.toString()));
}

// yarn's node_modules linker: each package's locations, from the project ("node_modules/left-pad").
void nameYarnStatePackages(const QByteArray& state, QSet<QString>& folders)
{
    for (const QByteArray& line : state.split('\n')) {
        const QString item = QString::fromUtf8(line).trimmed();
        if (!item.startsWith(u'-')) continue;
        const QString location = unquoted(item.mid(1));
        if (location.startsWith(nodeModulesPrefix))
            insertInside(folders, location.mid(nodeModulesPrefix.size()));
    }
}

// JSON with comments and trailing commas made plain JSON: bun writes its lockfile so.
QByteArray plainJson(const QByteArray& text)
{
    QByteArray plain;
    plain.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            const qsizetype start = at;
            for (++at; at < text.size() && text[at] != '"'; ++at)
                if (text[at] == '\\') ++at;
            plain.append(text.mid(start, at - start + 1));
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            while (at < text.size() && text[at] != '\n')
                ++at;
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
            const qsizetype end = text.indexOf("*/", at + 2);
            at = end < 0 ? text.size() : end + 1;
        } else {
            if (c == '}' || c == ']') {
                qsizetype last = plain.size() - 1;
                while (last >= 0 && std::isspace(static_cast<unsigned char>(plain[last])))
                    --last;
                if (last >= 0 && plain[last] == ',') plain.remove(last, 1);
            }
            plain.append(c);
        }
    }
    return plain;
}

// The names of the packages a bun key places one in the other ("react-dom/scheduler",
// "@types/a/@types/b"), as folders below node_modules.
std::optional<QString> bunFolder(const QString& key)
{
    const QStringList parts = key.split(u'/');
    QStringList names;
    for (qsizetype at = 0; at < parts.size(); ++at) {
        if (parts[at].isEmpty()) return std::nullopt;
        if (parts[at].startsWith(u'@')) {
            if (at + 1 >= parts.size()) return std::nullopt;
            names.append(parts[at] + u'/' + parts[at + 1]);
            ++at;
        } else {
            names.append(parts[at]);
        }
    }
    return insideBelow(names.join(QStringLiteral("/node_modules/")));
}

// The fields of one line of a CSV file, as Python's csv module writes them.
QStringList csvFields(const QString& line)
{
    // Nearly every line of a RECORD quotes nothing.
    if (!line.contains(u'"')) {
        QString plain = line;
        return plain.remove(u'\r').split(u',');
    }
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar c = line[at];
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (at + 1 < line.size() && line[at + 1] == u'"') {
                field += u'"';
                ++at;
            } else {
                quoted = false;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

ToolRecords nodeModulesRecords(const QString& itemPath)
{
    ToolRecords records;
    DirectoryReader folder = DirectoryReader::open(itemPath);
    if (!folder.isOpen()) return records;
    QSet<QString> packages;
    bool recorded = false;
    if (const std::optional<QByteArray> lock
        = RecordFile::read(folder.fd(), ".package-lock.json", mostLockfileBytes)) {
        recorded = true;
        packages.unite(npmPackages(*lock));
    }
    if (const std::optional<QByteArray> integrity
        = RecordFile::read(folder.fd(), ".yarn-integrity", mostLockfileBytes)) {
        recorded = true;
        nameYarnIntegrityPackages(QJsonDocument::fromJson(*integrity).object(), packages);
    }
    if (const std::optional<QByteArray> state
        = RecordFile::read(folder.fd(), ".yarn-state.yml", mostLockfileBytes)) {
        recorded = true;
        nameYarnStatePackages(*state, packages);
    }
    if (const std::optional<QByteArray> modules
        = RecordFile::read(folder.fd(), ".modules.yaml", mostLockfileBytes)) {
        recorded = true;
        packages.unite(pnpmPackages(*modules, itemPath));
    }
    // The project's own lockfile names what an install places, also where the hidden record was written
    // before a later install added a package.
    const DirectoryReader project = DirectoryReader::open(itemPath.left(itemPath.lastIndexOf(u'/')));
    const std::pair<const char*, QSet<QString> (*)(const QByteArray&)> lockfiles[] {
        { "package-lock.json", &npmPackages }, { "npm-shrinkwrap.json", &npmPackages },
        { "yarn.lock", &yarnPackages }, { "bun.lock", &bunPackages }
    };
    for (const auto& [name, packagesOf] : lockfiles)
        if (const std::optional<QByteArray> lock = RecordFile::read(project.fd(), name, mostLockfileBytes)) {
            recorded = true;
            packages.unite(packagesOf(*lock));
        }
    for (const QString& package : std::as_const(packages))
        records.addFolder(package);
    // What is at its top and in its scopes: links are named (they hold nothing); package folders are named
    // too when no package manager left a record of what it installed.
    const auto nameTop
        = [&records, recorded](DirectoryReader& reader, const QString& prefix, auto& self) -> void {
        for (const DirectoryEntry& entry : reader.entries()) {
            const std::optional<QString> name = entry.name();
            if (!name) continue;
            if (entry.type == DirectoryEntry::Type::symbolicLink) {
                records.addFile(prefix + *name);
            } else if (entry.type == DirectoryEntry::Type::directory && prefix.isEmpty()
                && name->startsWith(u'@')) {
                DirectoryReader scope = reader.openChild(entry.rawName);
                self(scope, *name + u'/', self);
            } else if (entry.type == DirectoryEntry::Type::directory && !recorded
                && !name->startsWith(u'.')) {
                records.addFolder(prefix + *name);
            }
        }
    };
    nameTop(folder, {}, nameTop);
    return records;
}

// A site-packages folder: the files each RECORD names, as pip wrote them, and what an install leaves beside
// them that no RECORD lists. The folder is accounted for file by file once any RECORD is there.
void nameSitePackages(
    DirectoryReader sitePackages, const QString& below, const QString& itemPath, ToolRecords& records)
{
    bool recorded = false;
    for (const DirectoryEntry& entry : sitePackages.entries()) {
        const std::optional<QString> name = entry.name();
        if (!name) continue;
        if (entry.type == DirectoryEntry::Type::directory && name->endsWith(QLatin1String(".dist-info"))) {
            const DirectoryReader distribution = sitePackages.openChild(entry.rawName);
            const std::optional<RecordFile::Contents> record
                = RecordFile::readWithTime(distribution.fd(), "RECORD", mostWheelRecordBytes);
            if (!record) continue;
            recorded = true;
            for (const WheelFile& file : wheelFiles(record->bytes, below, itemPath, record->modified)) {
                // Python compiles a module beside it for each interpreter that imports it, and again
                // whenever the module changes: the compiled files are named whole by their folder.
                const QString folder = file.below.left(file.below.lastIndexOf(u'/'));
                if (folder.endsWith(QLatin1String("/__pycache__"))) continue;
                records.addFile(file.below, file.written);
                if (file.below.endsWith(QLatin1String(".py")))
                    records.addFolder(folder + QStringLiteral("/__pycache__"));
            }
        } else if (entry.type != DirectoryEntry::Type::directory
            && (*name == QLatin1String("easy-install.pth") || name->endsWith(QLatin1String(".egg-link"))
                || *name == QLatin1String("_virtualenv.pth") || *name == QLatin1String("_virtualenv.py"))) {
            // An older editable install's list of paths (setuptools' develop) and virtualenv's hook: each the
            // tool's while it is a short text.
            const std::optional<QByteArray> text
                = RecordFile::read(sitePackages.fd(), entry.rawName.constData(), mostPathListBytes);
            if (!text || text->contains('\0')) continue;
            records.addFile(below + u'/' + *name);
            if (name->endsWith(QLatin1String(".py")))
                records.addFolder(below + QStringLiteral("/__pycache__"));
        }
    }
    if (recorded) records.addPlace(below);
}

// Every RECORD of the environment: in lib/pythonX.Y/site-packages, or Lib/site-packages on Windows.
ToolRecords environmentRecords(const QString& itemPath)
{
    ToolRecords records;
    records.setWriter(QStringLiteral("pip"));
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

// Composer's list of what it installed, and Go's list of the modules it vendored.
ToolRecords vendorRecords(const QString& itemPath)
{
    ToolRecords records;
    const DirectoryReader vendor = DirectoryReader::open(itemPath);
    QSet<QString> packages;
    if (const std::optional<QByteArray> installed
        = RecordFile::read(vendor.openChild("composer").fd(), "installed.json", mostLockfileBytes))
        packages.unite(composerPackages(*installed));
    if (const std::optional<QByteArray> modules
        = RecordFile::read(vendor.fd(), "modules.txt", mostLockfileBytes))
        packages.unite(goModules(*modules));
    for (const QString& package : std::as_const(packages))
        records.addFolder(package);
    return records;
}

} // namespace

ToolRecords of(const QString& itemPath)
{
    const QString name = itemPath.mid(itemPath.lastIndexOf(u'/') + 1);
    if (name == QLatin1String("node_modules")) return nodeModulesRecords(itemPath);
    if (name == QLatin1String(".venv") || name == QLatin1String("venv")) return environmentRecords(itemPath);
    if (name == QLatin1String("vendor")) return vendorRecords(itemPath);
    if (name == QLatin1String(".terraform")) return ModuleCheckouts::terraformModules(itemPath);
    return {};
}

QSet<QString> npmPackages(const QByteArray& lockfile)
{
    QSet<QString> folders;
    const QJsonObject lock = QJsonDocument::fromJson(lockfile).object();
    const QJsonObject packages = lock.value(QStringLiteral("packages")).toObject();
    for (auto it = packages.begin(); it != packages.end(); ++it)
        if (it.key().startsWith(nodeModulesPrefix))
            insertInside(folders, it.key().mid(nodeModulesPrefix.size()));
    nameNestedNpmPackages(lock.value(QStringLiteral("dependencies")).toObject(), {}, folders, 0);
    return folders;
}

QSet<QString> yarnPackages(const QByteArray& lockfile)
{
    QSet<QString> folders;
    for (const QByteArray& raw : lockfile.split('\n')) {
        // An entry starts at the line's start and ends its patterns with a colon; its fields are indented.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (raw.isEmpty() || raw.front() == ' ' || raw.front() == '#' || !line.endsWith(u':')) continue;
        for (const QString& pattern : line.chopped(1).split(u',', Qt::SkipEmptyParts)) {
            // yarn 2 and later quote the whole list of patterns, not each.
            const QString package = packageOfPattern(QString(pattern).remove(u'"').trimmed());
            if (package != QLatin1String("__metadata")) insertInside(folders, package);
        }
    }
    return folders;
}

QSet<QString> bunPackages(const QByteArray& lockfile)
{
    QSet<QString> folders;
    const QJsonObject packages
        = QJsonDocument::fromJson(plainJson(lockfile)).object().value(QStringLiteral("packages")).toObject();
    for (auto it = packages.begin(); it != packages.end(); ++it)
        if (const std::optional<QString> folder = bunFolder(it.key())) folders.insert(*folder);
    return folders;
}

QSet<QString> pnpmPackages(const QByteArray& modules, const QString& itemPath)
{
    QSet<QString> folders;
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
            insertInside(folders, key);
    }
    insertInside(folders, store);
    return folders;
}

QSet<QString> composerPackages(const QByteArray& installed)
{
    QSet<QString> folders;
    const QJsonDocument document = QJsonDocument::fromJson(installed);
    const QJsonArray packages = document.isArray()
        ? document.array()
        : document.object().value(QStringLiteral("packages")).toArray();
    for (const QJsonValue value : packages) {
        const QJsonObject package = value.toObject();
        const QJsonValue path = package.value(QStringLiteral("install-path"));
        // A metapackage installs nothing: its path is null.
        if (path.isNull()) continue;
        // The path is from vendor/composer, where the list lies.
        insertInside(folders,
            path.isString() ? QStringLiteral("composer/") + path.toString()
                            : package.value(QStringLiteral("name")).toString());
    }
    return folders;
}

QSet<QString> goModules(const QByteArray& modules)
{
    QSet<QString> folders;
    for (const QByteArray& raw : modules.split('\n')) {
        // "# golang.org/x/text v0.14.0", or "# example.com/lib v1.0.0 => ../lib" for a replaced one: the copy
        // lies under the module's own path.
        if (!raw.startsWith("# ")) continue;
        const QString module = QString::fromUtf8(raw.mid(2)).section(u' ', 0, 0, QString::SectionSkipEmpty);
        insertInside(folders, module);
    }
    return folders;
}

QList<WheelFile> wheelFiles(
    const QByteArray& record, const QString& sitePackages, const QString& itemPath, qint64 recordTime)
{
    QList<WheelFile> files;
    for (const QByteArray& raw : record.split('\n')) {
        const QStringList fields = csvFields(QString::fromUtf8(raw));
        QString path = fields.value(0);
        if (path.isEmpty()) continue;
        // The paths are from site-packages; a script's and data's lead out of it into the environment.
        if (path.startsWith(itemPath + u'/'))
            path = path.mid(itemPath.size() + 1);
        else if (!path.startsWith(u'/'))
            path = sitePackages + u'/' + path;
        const std::optional<QString> below = insideBelow(path);
        if (!below) continue;
        WrittenAs written { .notAfter = recordTime };
        const QString hash = fields.value(1);
        if (hash.startsWith(QLatin1String("sha256="))) {
            const QByteArray digest = QByteArray::fromBase64(
                hash.mid(7).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            if (digest.size() == 32) written.sha256 = digest;
        }
        bool isNumber = false;
        const qint64 size = fields.value(2).toLongLong(&isNumber);
        if (isNumber && size >= 0) written.size = size;
        files.append({ *below, written });
    }
    return files;
}

} // namespace vellumtide::PackageRecords
