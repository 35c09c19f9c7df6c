#include "scan/look/PackageRecords.h"

#include "scan/DirectoryReader.h"
#include "scan/look/ModuleCheckouts.h"
#include "scan/look/RecordFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cctype>

#include <sys/stat.h>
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

// A little-endian integer of `bytes` at `at`; nothing past their end.
template <typename Integer> std::optional<Integer> littleEndianAt(const QByteArray& bytes, qint64 at)
{
    if (at < 0 || at > bytes.size() - qint64(sizeof(Integer))) return std::nullopt;
    Integer value = 0;
    for (size_t byte = 0; byte < sizeof(Integer); ++byte)
        value |= Integer(static_cast<unsigned char>(bytes[at + qsizetype(byte)])) << (8 * byte);
    return value;
}

// One buffer of bun's binary lockfile: its bytes and the size of each element its type's name gives.
struct BunBuffer {
    QByteArray bytes;
    qint64 elementSize = 0;
};

// A string of bun's binary lockfile, 8 bytes at `at` of `bytes`: up to 8 bytes in place, or, with the top
// bit of its last byte set, an offset and a length into the strings' bytes.
std::optional<QByteArray> bunString(const QByteArray& bytes, qint64 at, const QByteArray& strings)
{
    if (at < 0 || at + 8 > bytes.size()) return std::nullopt;
    if ((static_cast<unsigned char>(bytes[at + 7]) & 0x80) == 0) {
        const QByteArray inPlace = bytes.mid(at, 8);
        const qsizetype end = inPlace.indexOf('\0');
        return end < 0 ? inPlace : inPlace.left(end);
    }
    const qint64 offset = *littleEndianAt<quint32>(bytes, at);
    const qint64 length = *littleEndianAt<quint32>(bytes, at + 4) & 0x7fffffff;
    if (offset + length > strings.size()) return std::nullopt;
    return strings.mid(offset, length);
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

// npm 6 unpacks a package with the times its tarball keeps, which `npm pack` sets to one fixed time
// (1985-10-26 08:15 UTC); only the package.json it rewrites with fields of its own is newer. npm 7 and later
// unpack with the time of the install and write their hidden record after.
constexpr qint64 npmPackedTime = 499'162'500LL * 1'000'000'000;

// What an npm lockfile written at `modified` proves of the packages it names: npm 6's (version 1) their
// packed time; a later one's, that their files are no newer than it.
WrittenAs npmLockfileWritten(const QByteArray& lockfile, qint64 modified)
{
    const int version
        = QJsonDocument::fromJson(lockfile).object().value(QStringLiteral("lockfileVersion")).toInt();
    return version == 1 ? WrittenAs { .modified = npmPackedTime } : WrittenAs { .notAfter = modified };
}

ToolRecords nodeModulesRecords(const QString& itemPath)
{
    ToolRecords records;
    DirectoryReader folder = DirectoryReader::open(itemPath);
    if (!folder.isOpen()) return records;
    // Each package the records name, with what proves its files are as the install left them; of two
    // records naming one package, the first below says.
    QHash<QString, WrittenAs> packages;
    const auto name = [&packages](const QSet<QString>& named, const WrittenAs& written) {
        for (const QString& package : named)
            if (!packages.contains(package)) packages.insert(package, written);
    };
    // A package manager's record in node_modules is written after the packages it installed.
    if (const std::optional<RecordFile::Contents> lock
        = RecordFile::readWithTime(folder.fd(), ".package-lock.json", mostLockfileBytes))
        name(npmPackages(lock->bytes), { .notAfter = lock->modified });
    if (const std::optional<RecordFile::Contents> integrity
        = RecordFile::readWithTime(folder.fd(), ".yarn-integrity", mostLockfileBytes)) {
        QSet<QString> named;
        nameYarnIntegrityPackages(QJsonDocument::fromJson(integrity->bytes).object(), named);
        name(named, { .notAfter = integrity->modified });
    }
    if (const std::optional<RecordFile::Contents> state
        = RecordFile::readWithTime(folder.fd(), ".yarn-state.yml", mostLockfileBytes)) {
        QSet<QString> named;
        nameYarnStatePackages(state->bytes, named);
        name(named, { .notAfter = state->modified });
    }
    if (const std::optional<RecordFile::Contents> modules
        = RecordFile::readWithTime(folder.fd(), ".modules.yaml", mostLockfileBytes))
        name(pnpmPackages(modules->bytes, itemPath), { .notAfter = modules->modified });
    // The project's own lockfile names what an install places, also where the hidden record was written
    // before a later install added a package; npm 6 and bun before 1.2 keep no record in node_modules.
    const DirectoryReader project = DirectoryReader::open(itemPath.left(itemPath.lastIndexOf(u'/')));
    for (const char* npmLock : { "package-lock.json", "npm-shrinkwrap.json" })
        if (const std::optional<RecordFile::Contents> lock
            = RecordFile::readWithTime(project.fd(), npmLock, mostLockfileBytes)) {
            const WrittenAs written = npmLockfileWritten(lock->bytes, lock->modified);
            const QSet<QString> named = npmPackages(lock->bytes);
            // The package.json npm 6 rewrote is the package's by its name.
            if (written.modified)
                for (const QString& package : named)
                    if (!packages.contains(package))
                        records.addFile(package + QStringLiteral("/package.json"));
            name(named, written);
        }
    const std::pair<const char*, QSet<QString> (*)(const QByteArray&)> lockfiles[] {
        { "yarn.lock", &yarnPackages }, { "bun.lock", &bunPackages }, { "bun.lockb", &bunBinaryPackages }
    };
    for (const auto& [lockName, packagesOf] : lockfiles)
        if (const std::optional<RecordFile::Contents> lock
            = RecordFile::readWithTime(project.fd(), lockName, mostLockfileBytes))
            name(packagesOf(lock->bytes), { .notAfter = lock->modified });
    for (auto it = packages.cbegin(); it != packages.cend(); ++it) {
        records.addFolder(it.key(), it.value());
        // A package keeps its cache in node_modules/.cache under its own name (find-cache-dir's way:
        // babel-loader, webpack, terser-webpack-plugin); what another name holds there is no package's.
        if (!it.key().contains(QLatin1String("/node_modules/")))
            records.addFolder(QStringLiteral(".cache/") + it.key());
    }
    // What is at its top and in its scopes: links are named (they hold nothing). A folder no record names
    // is no package's, also where no package manager left a record at all.
    const auto nameLinks = [&records](DirectoryReader& reader, const QString& prefix, auto& self) -> void {
        for (const DirectoryEntry& entry : reader.entries()) {
            const std::optional<QString> name = entry.name();
            if (!name) continue;
            if (entry.type == DirectoryEntry::Type::symbolicLink) {
                records.addFile(prefix + *name);
            } else if (entry.type == DirectoryEntry::Type::directory && prefix.isEmpty()
                && name->startsWith(u'@')) {
                DirectoryReader scope = reader.openChild(entry.rawName);
                self(scope, *name + u'/', self);
            }
        }
    };
    nameLinks(folder, {}, nameLinks);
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

// The gems a Gemfile.lock's sections install from a gem server, by the folder each is unpacked in
// ("rake-13.0.6", "nokogiri-1.16.0-x86_64-linux"): in each GEM section's specs, at four spaces.
QSet<QString> lockedGems(const QByteArray& lockfile)
{
    QSet<QString> gems;
    bool inGemSection = false;
    for (const QByteArray& raw : lockfile.split('\n')) {
        if (!raw.startsWith(' ')) inGemSection = raw.trimmed() == "GEM";
        if (!inGemSection || !raw.startsWith("    ") || raw.startsWith("     ")) continue;
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype open = line.indexOf(QLatin1String(" ("));
        if (open <= 0 || !line.endsWith(u')')) continue;
        const QString gem = line.left(open) + u'-' + line.mid(open + 2).chopped(1);
        if (!gem.contains(u'/')) gems.insert(gem);
    }
    return gems;
}

// Bundler's install at vendor/bundle/ruby/<version>: a gem is Bundler's where the project's Gemfile.lock
// names it and the gemspec RubyGems wrote of it is there, written after the gem's files were unpacked and its
// extensions built: a file newer than that gemspec was added or changed since.
void nameBundledGems(const DirectoryReader& vendor, const QString& itemPath, ToolRecords& records)
{
    DirectoryReader ruby = vendor.openChild("bundle").openChild("ruby");
    if (!ruby.isOpen()) return;
    const DirectoryReader project = DirectoryReader::open(itemPath.left(itemPath.lastIndexOf(u'/')));
    const std::optional<QByteArray> lockfile
        = RecordFile::read(project.fd(), "Gemfile.lock", mostLockfileBytes);
    if (!lockfile) return;
    const QSet<QString> locked = lockedGems(*lockfile);
    for (const DirectoryEntry& version : ruby.entries()) {
        const std::optional<QString> versionName = version.name();
        if (!versionName || version.type != DirectoryEntry::Type::directory) continue;
        const QString below = QStringLiteral("bundle/ruby/") + *versionName + u'/';
        const DirectoryReader gems = ruby.openChild(version.rawName);
        DirectoryReader gemspecs = gems.openChild("specifications");
        QHash<QString, WrittenAs> installed;
        for (const DirectoryEntry& entry : gemspecs.entries()) {
            const std::optional<QString> name = entry.name();
            if (!name || !name->endsWith(QLatin1String(".gemspec"))) continue;
            const QString gem = name->chopped(8);
            struct stat info { };
            if (!locked.contains(gem)
                || ::fstatat(gemspecs.fd(), entry.rawName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISREG(info.st_mode))
                continue;
            const WrittenAs written { .notAfter
                = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
            installed.insert(gem, written);
            records.addFolder(below + QStringLiteral("gems/") + gem, written);
            records.addFolder(below + QStringLiteral("doc/") + gem, written);
        }
        // Compiled extensions, per platform and Ruby's version: extensions/x86_64-linux/3.1.0/<gem>.
        DirectoryReader extensions = gems.openChild("extensions");
        for (const DirectoryEntry& platform : extensions.entries()) {
            DirectoryReader abis = extensions.openChild(platform.rawName);
            for (const DirectoryEntry& abi : abis.entries())
                for (auto it = installed.cbegin(); it != installed.cend(); ++it)
                    if (const std::optional<QString> platformName = platform.name(), abiName = abi.name();
                        platformName && abiName)
                        records.addFolder(below
                                + QStringLiteral("extensions/%1/%2/").arg(*platformName, *abiName) + it.key(),
                            it.value());
        }
    }
}

// Composer's list of what it installed, written after the packages' files (and not again by an install that
// changes nothing), Go's list of the modules it vendored, and Bundler's gems.
ToolRecords vendorRecords(const QString& itemPath)
{
    ToolRecords records;
    const DirectoryReader vendor = DirectoryReader::open(itemPath);
    if (const std::optional<RecordFile::Contents> installed
        = RecordFile::readWithTime(vendor.openChild("composer").fd(), "installed.json", mostLockfileBytes))
        for (const QString& package : composerPackages(installed->bytes))
            records.addFolder(package, { .notAfter = installed->modified });
    if (const std::optional<QByteArray> modules
        = RecordFile::read(vendor.fd(), "modules.txt", mostLockfileBytes))
        for (const QString& module : goModules(*modules))
            records.addFolder(module);
    nameBundledGems(vendor, itemPath, records);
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

QSet<QString> bunBinaryPackages(const QByteArray& lockfile)
{
    static const QByteArray header = QByteArrayLiteral("#!/usr/bin/env bun\nbun-lockfile-format-v0\n");
    // The header, the format's version, a digest of the packages, where the buffers end, then the packages'
    // table: its length, alignment, field count, and where its columns begin and end.
    constexpr qint64 versionAt = 42;
    constexpr qint64 packagesEndAt = versionAt + 4 + 32 + 8 + 8 + 8 + 8 + 8;
    QSet<QString> folders;
    if (!lockfile.startsWith(header) || littleEndianAt<quint32>(lockfile, versionAt) != 2u) return folders;
    // The buffers after the packages: the hoisted trees, the dependencies placed in them, the resolutions,
    // the dependencies, external strings and the strings' bytes. Each is where it begins and ends, the name
    // of its type ("\n<u32> 4 sizeof, 4 alignof\n") and its bytes.
    std::optional<quint64> at = littleEndianAt<quint64>(lockfile, packagesEndAt);
    std::array<BunBuffer, 6> buffers;
    for (BunBuffer& buffer : buffers) {
        const std::optional<quint64> begin
            = at ? littleEndianAt<quint64>(lockfile, qint64(*at)) : std::nullopt;
        const std::optional<quint64> end
            = at ? littleEndianAt<quint64>(lockfile, qint64(*at + 8)) : std::nullopt;
        if (!begin || !end || *begin < *at + 16 || *end < *begin || *end > quint64(lockfile.size()))
            return folders;
        const QByteArray type = lockfile.mid(qint64(*at + 16), qint64(*begin - *at - 16));
        const qsizetype sizeAt = type.indexOf("> ");
        buffer.elementSize = sizeAt < 0 ? 0 : type.mid(sizeAt + 2).split(' ').value(0).toLongLong();
        buffer.bytes = lockfile.mid(qint64(*begin), qint64(*end - *begin));
        at = end;
    }
    const BunBuffer& trees = buffers[0];
    const BunBuffer& hoisted = buffers[1];
    const BunBuffer& dependencies = buffers[3];
    const BunBuffer& strings = buffers[5];
    // bun 1.1's tree (its id, the dependency whose folder it is, its parent, and the slice of the hoisted
    // dependencies placed in it) and dependency (its name first); another layout is not read.
    constexpr qint64 treeSize = 20;
    constexpr qint64 dependencySize = 26;
    if (trees.elementSize != treeSize || dependencies.elementSize != dependencySize
        || hoisted.elementSize != 4)
        return folders;
    const qint64 treeCount = trees.bytes.size() / treeSize;
    const auto dependencyName = [&](quint32 dependency) -> std::optional<QString> {
        const std::optional<QByteArray> name
            = bunString(dependencies.bytes, qint64(dependency) * dependencySize, strings.bytes);
        if (!name || name->isEmpty()) return std::nullopt;
        return QString::fromUtf8(*name);
    };
    // Each tree's folder: its dependency's below its parent's, the root's node_modules itself.
    const auto prefixOf = [&](qint64 tree) -> std::optional<QString> {
        QStringList names;
        for (int depth = 0; depth <= 64; ++depth) {
            const std::optional<quint32> parent = littleEndianAt<quint32>(trees.bytes, tree * treeSize + 8);
            if (!parent) return std::nullopt;
            if (*parent == 0xffffffffu) {
                std::reverse(names.begin(), names.end());
                QString prefix;
                for (const QString& name : std::as_const(names))
                    prefix += name + QStringLiteral("/node_modules/");
                return prefix;
            }
            const std::optional<QString> name
                = dependencyName(*littleEndianAt<quint32>(trees.bytes, tree * treeSize + 4));
            if (!name || *parent >= treeCount) return std::nullopt;
            names.append(*name);
            tree = *parent;
        }
        return std::nullopt;
    };
    for (qint64 tree = 0; tree < treeCount; ++tree) {
        const std::optional<QString> prefix = prefixOf(tree);
        const quint32 offset = *littleEndianAt<quint32>(trees.bytes, tree * treeSize + 12);
        const quint32 length = *littleEndianAt<quint32>(trees.bytes, tree * treeSize + 16);
        if (!prefix) continue;
        for (quint64 placed = offset; placed < quint64(offset) + length; ++placed) {
            const std::optional<quint32> dependency
                = littleEndianAt<quint32>(hoisted.bytes, qint64(placed) * 4);
            if (!dependency) break;
            if (const std::optional<QString> name = dependencyName(*dependency))
                insertInside(folders, *prefix + *name);
        }
    }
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
