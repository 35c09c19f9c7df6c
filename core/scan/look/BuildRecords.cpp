#include "scan/look/BuildRecords.h"

#include "scan/look/RecordFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>

#include <optional>

namespace vellumtide::BuildRecords {

namespace {

// The largest record read: a generated build of a very large project stays well below it.
constexpr qint64 largestRecord = 512LL * 1024 * 1024;
// How many record files one look reads, whatever they include: a build of thousands of targets stays
// below it; a record that includes itself, or a tree of includes, ends there.
constexpr int mostRecordFiles = 50'000;
// How deep one build's includes, and builds inside builds, go.
constexpr int deepestInclude = 16;
constexpr int deepestSubBuild = 4;
// Ninja's log from v6 on keeps when each command started; its outputs were written before it ended.
// The margin covers the file system's coarse clock.
constexpr qint64 commandEndMargin = 1'000'000'000;
// No log time is later than this (the year 2116); one past it is no time at all.
constexpr qint64 latestLogTime = qint64(1) << 62;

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

// A Ninja `build` line: its outputs, explicit and implicit (after `|`), its rule and its inputs, unescaped
// (`$ `, `$:`, `$$`); a path that refers to a variable is left out, as CMake writes each of those paths
// plainly too.
struct NinjaEdge {
    QStringList outputs;
    QByteArray rule;
    QStringList inputs;
};

NinjaEdge ninjaEdge(QByteArrayView line)
{
    enum class Part { outputs, rule, inputs };
    Part part = Part::outputs;
    NinjaEdge edge;
    QByteArray token;
    bool plain = true;
    const auto endToken = [&] {
        if (token.isEmpty()) return;
        if (part == Part::rule) {
            edge.rule = token;
            part = Part::inputs;
        } else if (plain && token != "|" && token != "||" && token != "|@") {
            (part == Part::outputs ? edge.outputs : edge.inputs).append(QString::fromUtf8(token));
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
    return edge;
}

// What the first group of `expression` captures at each of its matches in `text`.
QStringList capturedIn(const QRegularExpression& expression, const QString& text)
{
    QStringList captured;
    for (auto match = expression.globalMatch(text); match.hasNext();)
        captured.append(match.next().captured(1));
    return captured;
}

// The maps a link writes, by the linker's option in its flags (`-Wl,-Map=fw.map`, `-Wl,--Map,fw.map`).
QStringList linkerMapsIn(const QString& flags)
{
    static const QRegularExpression map(QStringLiteral("(?:^|[\\s,])--?Map[=,]([^\\s,\"']+)"));
    return capturedIn(map, flags);
}

// A byte no path holds, for what the shell can't be read for without running it.
constexpr char unknownByte = '\0';

// `command` as the shell receives it from Ninja or Make: `$$` is a `$` to both (and `$ `, `$:` a space and a
// colon to Ninja); any other `$` is a variable of theirs, whose value the record does not give.
QByteArray shellText(QByteArrayView command)
{
    QByteArray text;
    text.reserve(command.size());
    for (qsizetype at = 0; at < command.size(); ++at) {
        if (command[at] != '$') {
            text.append(command[at]);
        } else if (at + 1 < command.size() && QByteArrayView("$ :").contains(command[at + 1])) {
            text.append(command[++at]);
        } else {
            text.append(unknownByte);
        }
    }
    return text;
}

// The word of `text` from `at` as the shell reads it: unquoted, `"…"` (where `\` keeps `$`, `` ` ``, `"`, `\`
// plain) or `'…'`, as CMake quotes a path. Nothing for a word the shell would expand (a variable, a command,
// a pattern, `~`) or that does not end; `at` is left where the word ends.
std::optional<QByteArray> shellWord(const QByteArray& text, qsizetype& at)
{
    QByteArray word;
    char quote = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == unknownByte) return std::nullopt;
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word.append(c);
        } else if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else if (c == '$' || c == '`') {
                return std::nullopt;
            } else if (c == '\\' && at + 1 < text.size() && QByteArrayView("$`\"\\").contains(text[at + 1])) {
                word.append(text[++at]);
            } else if (c == '\\' && at + 1 < text.size() && text[at + 1] == '\n') {
                ++at;
            } else {
                word.append(c);
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '\\') {
            if (++at >= text.size()) return std::nullopt;
            if (text[at] != '\n') word.append(text[at]);
        } else if (QByteArrayView(" \t\n&;|<>()").contains(c)) {
            break;
        } else if (QByteArrayView("$`*?[").contains(c) || (c == '~' && word.isEmpty())) {
            return std::nullopt;
        } else {
            word.append(c);
        }
    }
    if (quote != 0 || word.isEmpty()) return std::nullopt;
    return word;
}

// The folders a build's commands change into before they run a build of their own (`cd <folder> && …`),
// each as the shell reads the word CMake quoted for it (a path with a space, a quote, a `$`).
QStringList foldersChangedInto(QByteArrayView command)
{
    const QByteArray text = shellText(command);
    static const QRegularExpression cd(QStringLiteral("(?:^|=|&&|;)[ \\t]*cd[ \\t]+"));
    QStringList folders;
    for (auto match = cd.globalMatch(QString::fromLatin1(text)); match.hasNext();) {
        qsizetype at = match.next().capturedEnd();
        const std::optional<QByteArray> folder = shellWord(text, at);
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        if (folder && QByteArrayView(text).sliced(at).startsWith("&&"))
            folders.append(QString::fromUtf8(*folder));
    }
    return folders;
}

// The quoted paths of the CMake list that `set(<name>` or `file(<name>` opens, up to its `)`.
QStringList cmakeList(const QByteArray& text, QByteArrayView opening)
{
    QStringList paths;
    for (qsizetype at = text.indexOf(opening); at >= 0; at = text.indexOf(opening, at)) {
        at += opening.size();
        const qsizetype end = text.indexOf(')', at);
        if (end < 0) break;
        static const QRegularExpression quoted(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        const QString list = QString::fromUtf8(QByteArrayView(text).sliced(at, end - at));
        for (QString path : capturedIn(quoted, list))
            paths.append(path.replace(QStringLiteral("\\\""), QStringLiteral("\"")));
        at = end;
    }
    return paths;
}

// One build folder's records, and those of the builds kept inside it, read as what they say their tools
// wrote in the item folder. Every record is read once, within a bound.
class CMakeBuildReader {
public:
    explicit CMakeBuildReader(const QString& item)
        : m_item(QDir::cleanPath(item))
        , m_canonical(QFileInfo(m_item).canonicalFilePath())
    {
    }

    ToolRecords take() { return std::move(m_records); }

    // The build at `build` (below the item; empty for the item itself).
    void readBuild(const QString& build, int depth)
    {
        if (m_builds.contains(build)) return;
        m_builds.insert(build);
        m_ruleOutputs.reset();
        noteWhereBuilt(build);
        readNinja(build, QStringLiteral("build.ninja"), 0);
        // Ninja Multi-Config: each configuration's rules beside the default one's.
        for (const QString& config : QDir(pathOf(build))
                                         .entryList({ QStringLiteral("build-*.ninja") },
                                             QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            readNinja(build, config, 0);
        readNinjaLog(build);
        readMake(build);
        readAdditionalClean(build);
        for (const QString& manifest : QDir(pathOf(build))
                                           .entryList({ QStringLiteral("install_manifest*.txt") },
                                               QDir::Files | QDir::Hidden | QDir::NoSymLinks))
            readInstallManifest(build, manifest);
        // A build kept inside this one (ExternalProject's, a bootloader's) by its own records.
        const QStringList inside = std::exchange(m_subBuilds, {});
        if (depth >= deepestSubBuild) return;
        for (const QString& sub : inside)
            readBuild(sub, depth + 1);
    }

    // A folder of builds, one per configuration (`build/Debug`, `build/Release`), which is no build itself:
    // each one by its own records.
    void readBuildsInside()
    {
        if (QFileInfo::exists(pathOf(QStringLiteral("CMakeCache.txt")))) return;
        for (const QString& folder :
            QDir(m_item).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            noteSubBuild({}, folder);
        for (const QString& sub : std::exchange(m_subBuilds, {}))
            readBuild(sub, 1);
    }

private:
    QString pathOf(const QString& below) const { return below.isEmpty() ? m_item : m_item + u'/' + below; }

    // `recorded`, as a record of the build at `build` names it (absolute, or relative to that build), below
    // the item; nothing for a path outside it.
    std::optional<QString> below(const QString& build, const QString& recorded) const
    {
        if (recorded.isEmpty()) return std::nullopt;
        if (QDir::isAbsolutePath(recorded)) {
            const QString clean = QDir::cleanPath(recorded);
            for (const QString& base : { m_item, m_canonical })
                if (!base.isEmpty() && clean.size() > base.size() + 1 && clean.startsWith(base)
                    && clean[base.size()] == u'/')
                    return clean.mid(base.size() + 1);
            for (const auto& [recorded, now] : m_builtElsewhere)
                if (clean.size() > recorded.size() + 1 && clean.startsWith(recorded)
                    && clean[recorded.size()] == u'/')
                    return now.isEmpty() ? clean.mid(recorded.size() + 1) : now + clean.mid(recorded.size());
            return std::nullopt;
        }
        const QString clean = QDir::cleanPath(build.isEmpty() ? recorded : build + u'/' + recorded);
        if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../"))
            || clean == QLatin1String("."))
            return std::nullopt;
        return clean;
    }

    void name(const QString& build, const QString& recorded, const WrittenAs& written = {})
    {
        if (const std::optional<QString> path = below(build, recorded)) m_records.addFile(*path, written);
    }

    // The record at `file` below the item, unless it was read already or the bound is reached.
    std::optional<RecordFile::Contents> readOnce(const QString& file)
    {
        if (m_read.contains(file) || m_read.size() >= mostRecordFiles) return std::nullopt;
        m_read.insert(file);
        return RecordFile::readWithTime(AT_FDCWD, QFile::encodeName(pathOf(file)).constData(), largestRecord);
    }

    // Where the build at `build` ran, by its cache: a build moved since (its project renamed) names its
    // files, and the builds kept inside it, by that place.
    void noteWhereBuilt(const QString& build)
    {
        const std::optional<RecordFile::Contents> cache = readOnce(
            build.isEmpty() ? QStringLiteral("CMakeCache.txt") : build + QStringLiteral("/CMakeCache.txt"));
        const std::optional<QString> entry
            = cache ? cmakeCacheEntry(cache->bytes, "CMAKE_CACHEFILE_DIR:INTERNAL") : std::nullopt;
        if (!entry) return;
        const QString& recorded = *entry;
        if (!QDir::isAbsolutePath(recorded) || recorded == QLatin1String("/")
            || QDir::cleanPath(recorded) != recorded || recorded == pathOf(build) || below(build, recorded))
            return;
        m_builtElsewhere.append({ recorded, build });
    }

    void noteSubBuild(const QString& build, const QString& folder)
    {
        const std::optional<QString> sub = below(build, folder);
        if (!sub || *sub == build || m_builds.contains(*sub) || m_subBuilds.contains(*sub)) return;
        // Its records are read only where it lies in the item itself, not through a link out of it.
        const QString real = QFileInfo(pathOf(*sub)).canonicalFilePath();
        if (m_canonical.isEmpty() || !real.startsWith(m_canonical + u'/')) return;
        const QFileInfo cache(pathOf(*sub) + QStringLiteral("/CMakeCache.txt"));
        if (cache.isFile() && !cache.isSymLink()) m_subBuilds.append(*sub);
    }

    // build.ninja and what it includes: the outputs of each edge, never its inputs; the map a link writes
    // by its flags; what configure_file made of the templates the configure step reads.
    void readNinja(const QString& build, const QString& file, int depth)
    {
        const std::optional<QString> at = below(build, file);
        if (!at) return;
        const std::optional<RecordFile::Contents> contents = readOnce(*at);
        if (!contents) return;
        if (!m_ruleOutputs) m_ruleOutputs.emplace();
        bool linking = false;
        bool inEdge = false;
        for (const QByteArray& line : ninjaLines(contents->bytes)) {
            if (line.startsWith(' ') || line.startsWith('\t')) {
                if (!inEdge) continue;
                const QString variable = QString::fromUtf8(line).trimmed();
                if (linking && variable.startsWith(QLatin1String("LINK_FLAGS ")))
                    for (const QString& map : linkerMapsIn(variable))
                        name(build, map);
                if (variable.startsWith(QLatin1String("COMMAND ")))
                    for (const QString& folder : foldersChangedInto(line))
                        noteSubBuild(build, folder);
                continue;
            }
            inEdge = false;
            if (line.startsWith("build ")) {
                const NinjaEdge edge = ninjaEdge(QByteArrayView(line).sliced(6));
                inEdge = true;
                linking = edge.rule.contains("_LINKER__");
                // A phony edge's outputs are aliases, or files it only says exist (the configure step's
                // inputs).
                if (edge.rule == "phony") continue;
                for (const QString& output : edge.outputs)
                    if (const std::optional<QString> path = below(build, output)) {
                        m_records.addFile(*path);
                        m_ruleOutputs->insert(*path);
                    }
                if (edge.rule == "RERUN_CMAKE") nameConfiguredFiles(build, edge.inputs);
            } else if (depth < deepestInclude
                && (line.startsWith("include ") || line.startsWith("subninja "))) {
                const QString included = QString::fromUtf8(line.mid(line.indexOf(' ') + 1).trimmed());
                readNinja(build, included, depth + 1);
            }
        }
    }

    // What configure_file made of the templates the configure step reads (`src/version.h.in`), which the
    // rule that runs it again lists: the file of the template's name without `.in`, at the template's place
    // in the build (`src/version.h`). CMake with Ninja keeps no other record of it.
    void nameConfiguredFiles(const QString& build, const QStringList& inputs)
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
            if (!template_.startsWith(QLatin1String("../"))) name(build, template_.chopped(3));
        }
    }

    // Ninja's log: a line per output built (start, end, time, path, hash), the later line for a path
    // winning. Up to v5 the time is the newest of its edge's outputs as the edge left them; from v6 on, when
    // the command started. It keeps the lines of outputs its rules no longer make (a custom command's output
    // renamed) while their files are on the disk: a rebuild does not give those back, so where the rules
    // could be read, only the outputs they still name are.
    void readNinjaLog(const QString& build)
    {
        const std::optional<RecordFile::Contents> log = readOnce(
            build.isEmpty() ? QStringLiteral(".ninja_log") : build + QStringLiteral("/.ninja_log"));
        static constexpr QByteArrayView signature("# ninja log v");
        if (!log || !log->bytes.startsWith(signature)) return;
        const int version
            = log->bytes.mid(signature.size(), log->bytes.indexOf('\n') - signature.size()).toInt();
        for (QByteArrayView line : linesOf(log->bytes)) {
            const QList<QByteArray> fields = line.toByteArray().split('\t');
            if (fields.size() < 5) continue;
            // Its times are milliseconds into the run (32 bits) and nanoseconds since the epoch.
            bool valid = false;
            const qint64 time = fields[2].toLongLong(&valid);
            const qint64 start = fields[0].toUInt();
            const qint64 end = fields[1].toUInt();
            WrittenAs written;
            if (valid && time > 0 && time < latestLogTime && version == 5) {
                written.notAfter = time;
            } else if (valid && time > 0 && time < latestLogTime && version > 5) {
                written.notAfter = time + qMax<qint64>(end - start, 0) * 1'000'000 + commandEndMargin;
            }
            const std::optional<QString> path = below(build, QString::fromUtf8(fields[3]));
            if (path && (!m_ruleOutputs || m_ruleOutputs->contains(*path))) m_records.addFile(*path, written);
        }
    }

    // Make: the configure step's outputs (CMakeFiles/Makefile.cmake), each target's rules as Makefile2 runs
    // them and what its clean step removes.
    void readMake(const QString& build)
    {
        const QString files
            = build.isEmpty() ? QStringLiteral("CMakeFiles") : build + QStringLiteral("/CMakeFiles");
        if (const std::optional<RecordFile::Contents> makefile
            = readOnce(files + QStringLiteral("/Makefile.cmake")))
            for (const char* list : { "set(CMAKE_MAKEFILE_OUTPUTS", "set(CMAKE_MAKEFILE_PRODUCTS" })
                for (const QString& path : cmakeList(makefile->bytes, list))
                    name(build, path);
        // By paths relative to the build, which hold when the build folder moves, as
        // CMakeFiles/TargetDirectories.txt's absolute ones don't.
        const std::optional<RecordFile::Contents> makefile2 = readOnce(files + QStringLiteral("/Makefile2"));
        if (!makefile2) return;
        static const QRegularExpression rules(QStringLiteral("-f (\\S+/build\\.make)(?:\\s|$)"));
        for (auto match = rules.globalMatch(QString::fromUtf8(makefile2->bytes)); match.hasNext();) {
            const QString rulesFile = match.next().captured(1);
            readMakeRules(build, rulesFile);
            readCleanList(build, rulesFile);
        }
    }

    // A target's build.make: its rules' targets, never their prerequisites, relative to the top of the
    // build; the builds its commands run in folders of their own.
    void readMakeRules(const QString& build, const QString& file)
    {
        const std::optional<QString> at = below(build, file);
        const std::optional<RecordFile::Contents> text = at ? readOnce(*at) : std::nullopt;
        if (!text) return;
        QStringList targets;
        QSet<QString> phony;
        for (QByteArrayView line : linesOf(text->bytes)) {
            if (line.startsWith('\t')) {
                for (const QString& folder : foldersChangedInto(line))
                    noteSubBuild(build, folder);
                continue;
            }
            if (line.isEmpty() || line[0] == '#' || line[0] == ' ') continue;
            const qsizetype colon = ruleColon(line);
            const qsizetype assignment = line.indexOf('=');
            if (colon <= 0 || (assignment >= 0 && assignment < colon)) continue;
            const bool declaresPhony = line.startsWith(".PHONY");
            QString words = QString::fromUtf8(declaresPhony ? line.sliced(colon + 1) : line.first(colon));
            words.replace(QStringLiteral("\\ "), QStringLiteral("\x01"));
            for (QString word : words.split(u' ', Qt::SkipEmptyParts)) {
                if (word.contains(u'$') || word.contains(u'%')) continue;
                word.replace(u'\x01', u' ');
                if (declaresPhony)
                    phony.insert(word);
                else
                    targets.append(word);
            }
        }
        for (const QString& target : targets)
            if (!phony.contains(target) && !isSpecialMakeTarget(target)) name(build, target);
    }

    // Where a rule's targets end: the first `:` not escaped.
    static qsizetype ruleColon(QByteArrayView line)
    {
        for (qsizetype at = 0; at < line.size(); ++at) {
            if (line[at] == '\\') {
                ++at;
            } else if (line[at] == ':') {
                return at;
            }
        }
        return -1;
    }

    // Make's own targets (`.PHONY`, `.SUFFIXES`, `.DELETE_ON_ERROR`) name no file.
    static bool isSpecialMakeTarget(const QString& target)
    {
        static const QRegularExpression special(QStringLiteral("^\\.[A-Z_]+$"));
        return special.match(target).hasMatch();
    }

    // What a target's clean step removes (`<dir>/CMakeFiles/<target>.dir/cmake_clean.cmake`): every output it
    // made, byproducts of its post-build commands included, relative to the target's folder in the build.
    void readCleanList(const QString& build, const QString& rulesFile)
    {
        const std::optional<QString> rules = below(build, rulesFile);
        if (!rules) return;
        const QString targetFolder = QFileInfo(*rules).path();
        const std::optional<RecordFile::Contents> clean
            = readOnce(targetFolder + QStringLiteral("/cmake_clean.cmake"));
        if (!clean) return;
        // The target's folder is `<dir>/CMakeFiles/<target>.dir`; the list's paths are from `<dir>`.
        const qsizetype files = targetFolder.lastIndexOf(QLatin1String("CMakeFiles/"));
        if (files < 0) return;
        const QString folder = QDir::cleanPath(targetFolder.left(files));
        for (const QString& path : cmakeList(clean->bytes, "file(REMOVE_RECURSE"))
            if (const std::optional<QString> file
                = below(folder == QLatin1String(".") ? QString() : folder, path))
                m_records.addFile(*file);
    }

    // What the build's clean step removes beside its targets' outputs (a project's ADDITIONAL_CLEAN_FILES: a
    // file a custom command writes without naming it as its output, as ESP-IDF writes the app's image):
    // `CMakeFiles/clean_additional.cmake` under Ninja, `CMakeFiles/cmake_directory_clean.cmake` under Make,
    // relative to the top of the build.
    void readAdditionalClean(const QString& build)
    {
        const QString files
            = build.isEmpty() ? QStringLiteral("CMakeFiles") : build + QStringLiteral("/CMakeFiles");
        for (const char* list : { "/clean_additional.cmake", "/cmake_directory_clean.cmake" })
            if (const std::optional<RecordFile::Contents> clean = readOnce(files + QLatin1String(list)))
                for (const QString& path : cmakeList(clean->bytes, "file(REMOVE_RECURSE"))
                    name(build, path);
    }

    // An install's list of every file it put in place, absolute paths one per line; those below the item
    // were written no later than the list.
    void readInstallManifest(const QString& build, const QString& file)
    {
        const std::optional<QString> at = below(build, file);
        const std::optional<RecordFile::Contents> manifest = at ? readOnce(*at) : std::nullopt;
        if (!manifest) return;
        WrittenAs written;
        written.notAfter = manifest->modified;
        for (QByteArrayView line : linesOf(manifest->bytes)) {
            const QString path = QString::fromUtf8(line.trimmed());
            if (QDir::isAbsolutePath(path)) name(build, path, written);
        }
    }

    QString m_item;
    QString m_canonical;
    ToolRecords m_records;
    QSet<QString> m_read;
    QSet<QString> m_builds;
    QStringList m_subBuilds;
    // What the Ninja rules of the build being read make, once any of its rules could be read.
    std::optional<QSet<QString>> m_ruleOutputs;
    // The folders builds moved since were built in, each with the folder below the item it lies in now.
    QList<std::pair<QString, QString>> m_builtElsewhere;
};

bool isMsBuildList(const QString& name)
{
    return name.endsWith(QLatin1String(".FileListAbsolute.txt"))
        || (name.startsWith(QLatin1String("PublishOutputs.")) && name.endsWith(QLatin1String(".txt")));
}

// MSBuild's lists in `folder` and the folders below it, down to a runtime's (obj/Release/net8.0/linux-x64).
void findMsBuildLists(const QString& folder, int depth, QStringList& lists)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && depth < 3)
            findMsBuildLists(entry.filePath(), depth + 1, lists);
        else if (entry.isFile() && isMsBuildList(entry.fileName()))
            lists.append(entry.filePath());
    }
}

// The project folder an MSBuild list's absolute paths were recorded in: the longest folder every path
// lies in the `obj/` or `bin/` of. Empty where the paths share none.
QString recordedProject(const QStringList& paths)
{
    if (paths.isEmpty()) return {};
    const QString& first = paths.constFirst();
    QString longest;
    for (qsizetype at = first.indexOf(u'/', 1); at > 0; at = first.indexOf(u'/', at + 1)) {
        const QString candidate = first.left(at);
        const bool shared = std::all_of(paths.cbegin(), paths.cend(), [&candidate](const QString& path) {
            return path.startsWith(candidate + QLatin1String("/obj/"))
                || path.startsWith(candidate + QLatin1String("/bin/"));
        });
        if (shared) longest = candidate;
    }
    return longest;
}

// The place of `below` in a project's bin where MSBuild builds one configuration for one framework
// (`Debug/net8.0`); empty for a path elsewhere.
QString frameworkPlace(const QString& below)
{
    static const QRegularExpression place(QStringLiteral("^([^/]+/[^/]+)/"));
    const QRegularExpressionMatch match = place.match(below);
    return match.hasMatch() ? match.captured(1) : QString();
}

// A list of absolute paths, one per line, as MSBuild writes its file lists: names, and nothing of how the
// files were written. Its own time says nothing of theirs: MSBuild rewrites a list only when its lines
// change, so a rebuild leaves it older than the outputs it names, and so does a copy without times or a
// list a renamed project file left behind. The paths are those of the project where it was built: a project
// moved since (renamed, or moved by Organize) is the one the list now lies in.
void readPathList(const QString& item, const QString& list, ToolRecords& records)
{
    const std::optional<QByteArray> text
        = RecordFile::read(AT_FDCWD, QFile::encodeName(list).constData(), largestRecord);
    if (!text) return;
    QStringList paths;
    for (QByteArrayView line : linesOf(*text)) {
        const QString path = QDir::cleanPath(QString::fromUtf8(line.trimmed()).replace(u'\\', u'/'));
        if (QDir::isAbsolutePath(path)) paths.append(path);
    }
    const QString recorded = recordedProject(paths);
    const QString project = QFileInfo(item).path();
    const QString itemName = QFileInfo(item).fileName();
    if (recorded.isEmpty()) return;
    const QString prefix = recorded + u'/' + itemName + u'/';
    const bool bin = itemName == QLatin1String("bin");
    for (const QString& path : paths) {
        if (!path.startsWith(prefix) || path.size() == prefix.size()) continue;
        const QString below = path.mid(prefix.size());
        if (below == QLatin1String("..") || below.startsWith(QLatin1String("../"))) continue;
        records.addFile(below);
        // The list is the whole account of what the build wrote where it builds for a framework.
        if (const QString place = frameworkPlace(below); bin && !place.isEmpty()) records.addPlace(place);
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
        const std::optional<QByteArray> bytes = RecordFile::read(
            AT_FDCWD, QFile::encodeName(project + u'/' + QLatin1String(file)).constData(), 1024 * 1024);
        const QRegularExpressionMatch match
            = expression->match(QString::fromUtf8(bytes.value_or(QByteArray())));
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

std::optional<QString> cmakeCacheEntry(const QByteArray& cache, QByteArrayView name)
{
    const QByteArray line = name.toByteArray() + '=';
    qsizetype at = cache.startsWith(line) ? 0 : cache.indexOf('\n' + line);
    if (at < 0) return std::nullopt;
    if (at > 0) ++at;
    const qsizetype start = at + line.size();
    const qsizetype end = cache.indexOf('\n', start);
    return QString::fromUtf8(cache.mid(start, end < 0 ? -1 : end - start)).remove(u'\r');
}

ToolRecords cmake(const QString& folder)
{
    CMakeBuildReader reader(folder);
    reader.readBuild({}, 0);
    reader.readBuildsInside();
    return reader.take();
}

ToolRecords msBuild(const QString& folder)
{
    const QString item = QDir::cleanPath(folder);
    ToolRecords records;
    QStringList lists;
    findMsBuildLists(QFileInfo(item).path() + QStringLiteral("/obj"), 0, lists);
    for (const QString& list : lists)
        readPathList(item, list, records);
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
