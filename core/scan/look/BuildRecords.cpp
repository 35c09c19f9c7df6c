#include "scan/look/BuildRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <cstring>
#include <optional>

namespace vellumtide::BuildRecords {

namespace {

// The largest record read: a generated build of a very large project stays well below it.
constexpr qint64 largestRecord = 512LL * 1024 * 1024;

// The folder a record's paths are relative to, under each name it may have been built through.
class Folder {
public:
    explicit Folder(const QString& path)
        : m_path(QDir::cleanPath(path))
        , m_canonical(QFileInfo(m_path).canonicalFilePath())
    {
    }

    const QString& path() const { return m_path; }

    // `recorded`, as a record names it (absolute, or relative to the folder), below the folder; nothing
    // for a path outside it.
    std::optional<QString> below(const QString& recorded) const
    {
        if (recorded.isEmpty()) return std::nullopt;
        if (!QDir::isAbsolutePath(recorded)) {
            const QString clean = QDir::cleanPath(recorded);
            if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"))
                || clean == QLatin1String("."))
                return std::nullopt;
            return clean;
        }
        const QString clean = QDir::cleanPath(recorded);
        for (const QString& base : { m_path, m_canonical })
            if (!base.isEmpty() && clean.size() > base.size() + 1 && clean.startsWith(base)
                && clean[base.size()] == u'/')
                return clean.mid(base.size() + 1);
        return std::nullopt;
    }

    void name(const QString& recorded, ToolRecords& records) const
    {
        if (const std::optional<QString> path = below(recorded)) records.addFile(*path);
    }

private:
    QString m_path;
    QString m_canonical;
};

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    if (file.size() > largestRecord || !file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The lines of `text`, without their ends; they point into it.
QList<QByteArrayView> linesOf(const QByteArray& text)
{
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        lines.append(QByteArrayView(text).sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The logical lines of a Ninja file: a line ending in an unescaped `$` goes on in the next one.
QList<QByteArray> ninjaLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    QByteArray current;
    for (QByteArrayView line : linesOf(text)) {
        qsizetype dollars = 0;
        while (dollars < line.size() && line[line.size() - 1 - dollars] == '$')
            ++dollars;
        if (!current.isEmpty()) line = line.trimmed();
        if (dollars % 2 == 1) {
            current.append(line.chopped(1));
            continue;
        }
        current.append(line);
        lines.append(current);
        current.clear();
    }
    if (!current.isEmpty()) lines.append(current);
    return lines;
}

// A Ninja `build` line: its rule and its paths, outputs and inputs, unescaped (`$ `, `$:`, `$$`); a path that
// refers to a variable is left out, as CMake writes each of those paths plainly too.
struct NinjaBuild {
    QByteArray rule;
    QStringList paths;
};

NinjaBuild ninjaBuild(QByteArrayView line)
{
    enum class Part { outputs, rule, inputs };
    Part part = Part::outputs;
    NinjaBuild build;
    QByteArray token;
    bool plain = true;
    const auto endToken = [&] {
        if (token.isEmpty()) return;
        if (part == Part::rule) {
            build.rule = token;
            part = Part::inputs;
        } else if (plain && token != "|" && token != "||" && token != "|@") {
            build.paths.append(QString::fromUtf8(token));
        }
        token.clear();
        plain = true;
    };
    for (qsizetype at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '$' && at + 1 < line.size()) {
            const char next = line[++at];
            if (next == ' ' || next == ':' || next == '$')
                token.append(next);
            else
                plain = false;
        } else if (c == ' ') {
            endToken();
        } else if (c == ':' && part == Part::outputs) {
            endToken();
            part = Part::rule;
        } else {
            token.append(c);
        }
    }
    endToken();
    return build;
}

// What configure_file made of the templates the configure step reads (`src/version.h.in`), which the rule
// that runs it again lists: the file of the template's name without `.in`, at the template's place in the
// build (`src/version.h`). CMake with Ninja keeps no other record of it.
void nameConfiguredFiles(const Folder& folder, const QStringList& inputs, ToolRecords& records)
{
    QString source;
    for (const QString& input : inputs)
        if (input.endsWith(QLatin1String("/CMakeLists.txt")) && QDir::isAbsolutePath(input)
            && (source.isEmpty() || input.size() < source.size()))
            source = input;
    if (source.isEmpty()) return;
    const QDir top = QFileInfo(source).dir();
    for (const QString& input : inputs) {
        if (!input.endsWith(QLatin1String(".in")) || !QDir::isAbsolutePath(input)) continue;
        const QString template_ = top.relativeFilePath(input);
        if (!template_.startsWith(QLatin1String("../"))) folder.name(template_.chopped(3), records);
    }
}

void readNinja(const Folder& folder, const QString& file, ToolRecords& records, int depth)
{
    for (const QByteArray& line : ninjaLines(contentsOf(folder.path() + u'/' + file))) {
        if (line.startsWith("build ")) {
            const NinjaBuild build = ninjaBuild(QByteArrayView(line).sliced(6));
            for (const QString& path : build.paths)
                folder.name(path, records);
            if (build.rule == "RERUN_CMAKE") nameConfiguredFiles(folder, build.paths, records);
        } else if (depth < 4 && (line.startsWith("include ") || line.startsWith("subninja "))) {
            const QString included = QString::fromUtf8(line.mid(line.indexOf(' ') + 1).trimmed());
            if (const std::optional<QString> below = folder.below(included))
                readNinja(folder, *below, records, depth + 1);
        }
    }
}

// Ninja's log: a line per output built, its path the fourth of its tab-separated fields.
void readNinjaLog(const Folder& folder, ToolRecords& records)
{
    const QByteArray text = contentsOf(folder.path() + QStringLiteral("/.ninja_log"));
    if (!text.startsWith("# ninja log v")) return;
    for (QByteArrayView line : linesOf(text)) {
        const QList<QByteArray> fields = line.toByteArray().split('\t');
        if (fields.size() >= 5) folder.name(QString::fromUtf8(fields[3]), records);
    }
}

// Ninja's dependency log: records of paths (the path padded to four bytes, then its id's checksum) among
// records of dependencies (the size's high bit set).
void readNinjaDeps(const Folder& folder, ToolRecords& records)
{
    const QByteArray text = contentsOf(folder.path() + QStringLiteral("/.ninja_deps"));
    static constexpr QByteArrayView signature("# ninjadeps\n");
    if (!text.startsWith(signature)) return;
    qsizetype at = signature.size() + 4;
    while (at + 4 <= text.size()) {
        const quint32 header = qFromLittleEndian<quint32>(text.constData() + at);
        at += 4;
        const qsizetype size = header & 0x7fffffffU;
        if (at + size > text.size()) return;
        if ((header & 0x80000000U) == 0 && size > 4) {
            QByteArrayView path(text.constData() + at, size - 4);
            while (path.endsWith('\0'))
                path.chop(1);
            folder.name(QString::fromUtf8(path), records);
        }
        at += size;
    }
}

// A target's build.make: its rules' targets and prerequisites, relative to the top of the build.
void readMakeRules(const Folder& folder, const QString& file, ToolRecords& records)
{
    const QByteArray text = contentsOf(folder.path() + u'/' + file);
    for (QByteArrayView line : linesOf(text)) {
        if (line.isEmpty() || line[0] == '\t' || line[0] == '#' || line[0] == ' ') continue;
        const qsizetype colon = line.indexOf(": ");
        const qsizetype assignment = line.indexOf('=');
        if (colon <= 0 || (assignment >= 0 && assignment < colon)) continue;
        QString rule = QString::fromUtf8(line);
        rule.replace(QStringLiteral("\\ "), QStringLiteral("\x01"));
        for (QString word : rule.split(QRegularExpression(QStringLiteral("[\\s:]+")), Qt::SkipEmptyParts)) {
            if (word.contains(u'$') || word.contains(u'%')) continue;
            folder.name(word.replace(u'\x01', u' '), records);
        }
    }
}

void readMake(const Folder& folder, ToolRecords& records)
{
    // The configure step's own outputs, quoted one per line.
    const QByteArray makefile = contentsOf(folder.path() + QStringLiteral("/CMakeFiles/Makefile.cmake"));
    static const QRegularExpression quoted(
        QStringLiteral("^\\s*\"([^\"]+)\"\\s*$"), QRegularExpression::MultilineOption);
    for (auto match = quoted.globalMatch(QString::fromUtf8(makefile)); match.hasNext();)
        folder.name(match.next().captured(1), records);
    // Each target's rules, as Makefile2 runs them: by paths relative to the build, which hold when the
    // build folder moves, as CMakeFiles/TargetDirectories.txt's absolute ones don't.
    static const QRegularExpression rules(QStringLiteral("-f (\\S+/build\\.make) "));
    QSet<QString> read;
    const QString makefile2
        = QString::fromUtf8(contentsOf(folder.path() + QStringLiteral("/CMakeFiles/Makefile2")));
    for (auto match = rules.globalMatch(makefile2); match.hasNext();) {
        const std::optional<QString> target = folder.below(match.next().captured(1));
        if (target && !read.contains(*target)) {
            read.insert(*target);
            readMakeRules(folder, *target, records);
        }
    }
}

// A list of absolute paths, one per line, as MSBuild writes its file lists.
void readPathList(const Folder& folder, const QString& list, ToolRecords& records)
{
    const QByteArray text = contentsOf(list);
    for (QByteArrayView line : linesOf(text))
        folder.name(QString::fromUtf8(line.trimmed()).replace(u'\\', u'/'), records);
}

bool isMsBuildList(const QString& name)
{
    return name.endsWith(QLatin1String(".FileListAbsolute.txt"))
        || (name.startsWith(QLatin1String("PublishOutputs.")) && name.endsWith(QLatin1String(".txt")));
}

// MSBuild's lists in `folder` and the folders below it, down to a runtime's (obj/Release/net8.0/linux-x64).
void readMsBuildLists(const Folder& item, const QString& folder, int depth, ToolRecords& records)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && depth < 3)
            readMsBuildLists(item, entry.filePath(), depth + 1, records);
        else if (entry.isFile() && isMsBuildList(entry.fileName()))
            readPathList(item, entry.filePath(), records);
    }
}

// The package name of the Python project in `project` as its settings give it: pyproject.toml's, then
// setup.cfg's, then setup.py's.
QString pythonPackageName(const QString& project)
{
    static const QRegularExpression byToml(
        QStringLiteral("^\\s*name\\s*=\\s*[\"']([^\"']+)[\"']"), QRegularExpression::MultilineOption);
    static const QRegularExpression byCfg(
        QStringLiteral("^\\s*name\\s*=\\s*([^\\s#;]+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression bySetup(QStringLiteral("\\bname\\s*=\\s*[\"']([^\"']+)[\"']"));
    for (const auto& [file, expression] : { std::pair { "pyproject.toml", &byToml },
             std::pair { "setup.cfg", &byCfg }, std::pair { "setup.py", &bySetup } }) {
        const QString text = QString::fromUtf8(contentsOf(project + u'/' + QLatin1String(file)));
        const QRegularExpressionMatch match = expression->match(text);
        if (match.hasMatch()) return match.captured(1);
    }
    return {};
}

// A Python package name as its archives spell it: `-`, `_` and `.` are one, and case does not count.
QString normalizedPackageName(const QString& name)
{
    return name.toLower().replace(QRegularExpression(QStringLiteral("[-_.]+")), QStringLiteral("_"));
}

} // namespace

ToolRecords cmake(const QString& folder)
{
    const Folder build(folder);
    ToolRecords records;
    readNinja(build, QStringLiteral("build.ninja"), records, 0);
    readNinjaLog(build, records);
    readNinjaDeps(build, records);
    readMake(build, records);
    return records;
}

ToolRecords msBuild(const QString& folder)
{
    const Folder item(folder);
    ToolRecords records;
    const QString project = QFileInfo(item.path()).path();
    readMsBuildLists(item, project + QStringLiteral("/obj"), 0, records);
    return records;
}

ToolRecords pythonSdists(const QString& folder)
{
    ToolRecords records;
    const QString name = normalizedPackageName(pythonPackageName(QFileInfo(QDir::cleanPath(folder)).path()));
    if (name.isEmpty()) return records;
    static const QRegularExpression sdist(QStringLiteral("^(.+)-[^-/]+\\.(tar\\.gz|zip)$"));
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = sdist.match(entry);
        if (match.hasMatch() && normalizedPackageName(match.captured(1)) == name) records.addFile(entry);
    }
    return records;
}

} // namespace vellumtide::BuildRecords
