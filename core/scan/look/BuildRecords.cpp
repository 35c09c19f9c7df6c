#include "scan/look/BuildRecords.h"

#include "scan/look/RecordFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace vellumtide::BuildRecords {

namespace {

// The largest record read: a generated build of a very large project stays well below it.
constexpr qint64 largestRecord = 512LL * 1024 * 1024;
// The largest CMake file of a project read for where its configure step writes, and the largest image
// whose digest is worked out.
constexpr qint64 largestCode = 4LL * 1024 * 1024;
constexpr qint64 largestImage = 256LL * 1024 * 1024;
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

// A file the configure step writes as the project's CMake code gives it: the output's path as written there,
// and configure_file's input.
struct ConfiguredFile {
    QString output;
    std::optional<QString> input;
};

// The arguments of a CMake command from `at` (just after its `(`) up to its `)`, quotes taken off; `at` is
// left after it.
QStringList commandArguments(const QString& code, qsizetype& at)
{
    QStringList arguments;
    QString argument;
    bool quoted = false;
    bool any = false;
    for (; at < code.size(); ++at) {
        const QChar c = code[at];
        if (quoted) {
            if (c == u'\\' && at + 1 < code.size()) {
                argument.append(code[++at]);
            } else if (c == u'"') {
                quoted = false;
            } else {
                argument.append(c);
            }
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u')' || c.isSpace()) {
            if (any) arguments.append(argument);
            argument.clear();
            any = false;
            if (c == u')') break;
        } else if (c == u'#') {
            while (at < code.size() && code[at] != u'\n')
                ++at;
        } else {
            argument.append(c);
            any = true;
        }
    }
    return arguments;
}

// The files `configure_file`, `file(GENERATE OUTPUT …)` and `file(CONFIGURE OUTPUT …)` write in a project's
// CMake code `code`.
QList<ConfiguredFile> configuredFilesIn(const QByteArray& code)
{
    static const QRegularExpression command(QStringLiteral("(?:^|[\\s;(])(configure_file|file)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    QList<ConfiguredFile> files;
    const QString text = QString::fromUtf8(code);
    for (auto match = command.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // A comment's words call nothing.
        const qsizetype lineStart = text.lastIndexOf(u'\n', found.capturedStart(1)) + 1;
        if (text.mid(lineStart, found.capturedStart(1) - lineStart).contains(u'#')) continue;
        qsizetype at = found.capturedEnd();
        const QStringList arguments = commandArguments(text, at);
        if (found.captured(1).compare(QLatin1String("configure_file"), Qt::CaseInsensitive) == 0) {
            if (arguments.size() >= 2) files.append({ arguments[1], arguments[0] });
            continue;
        }
        const qsizetype output = arguments.indexOf(QStringLiteral("OUTPUT"));
        if (!arguments.isEmpty()
            && (arguments[0] == QLatin1String("GENERATE") || arguments[0] == QLatin1String("CONFIGURE"))
            && output > 0 && output + 1 < arguments.size())
            files.append({ arguments[output + 1], std::nullopt });
    }
    return files;
}

// The path `written` names, as the project's CMake code in the folder `current` of the source `source`
// (nothing for an included file, whose folder in the build its path does not tell) writes it, relative to
// the top of `build`; an absolute path where it lies elsewhere. Nothing where a variable the build's folders
// and cache don't give, or a generator expression, makes it.
std::optional<QString> configuredPath(const QString& written, const CMakeBuild& build,
    const std::optional<QString>& current, const QString& source)
{
    // Stands for the top of the build while the variables are put in.
    static const QString top = QStringLiteral("\x01");
    QString path = written;
    static const QRegularExpression variable(QStringLiteral("\\$\\{([A-Za-z0-9_.+-]+)\\}"));
    for (int round = 0; round < 8 && path.contains(QLatin1String("${")); ++round) {
        QString expanded;
        qsizetype from = 0;
        for (auto match = variable.globalMatch(path); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            const QString name = found.captured(1);
            std::optional<QString> value;
            if (name.endsWith(QLatin1String("_BINARY_DIR"))
                && name != QLatin1String("CMAKE_CURRENT_BINARY_DIR"))
                value = top;
            else if (name == QLatin1String("CMAKE_CURRENT_BINARY_DIR") && current)
                value = current->isEmpty() ? top : top + u'/' + *current;
            else if (name == QLatin1String("CMAKE_SOURCE_DIR") || name == QLatin1String("PROJECT_SOURCE_DIR"))
                value = source;
            else if (name == QLatin1String("PROJECT_NAME"))
                value = build.entry("CMAKE_PROJECT_NAME");
            else if (!name.startsWith(QLatin1String("CMAKE_CURRENT_")))
                value = build.entry(name.toUtf8());
            if (!value) return std::nullopt;
            expanded += path.mid(from, found.capturedStart() - from) + *value;
            from = found.capturedEnd();
        }
        path = expanded + path.mid(from);
    }
    if (path.contains(u'$') || path.isEmpty() || path.lastIndexOf(top) > 0) return std::nullopt;
    if (path.startsWith(top)) return QDir::cleanPath(path.mid(top.size()).prepend(u'.'));
    if (QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
    if (!current) return std::nullopt;
    return QDir::cleanPath(current->isEmpty() ? path : *current + u'/' + path);
}

// One build folder's records, and those of the builds kept inside it, read as what they say their tools
// wrote in the item folder. Every record is read once, within a bound.
class CMakeBuildReader {
public:
    CMakeBuildReader(const QString& item, const QList<CMakeBuild::Inside>& builds)
        : m_item(QDir::cleanPath(item))
        , m_canonical(QFileInfo(m_item).canonicalFilePath())
    {
        for (const CMakeBuild::Inside& build : builds)
            m_caches.insert(build.below, build.build);
    }

    ToolRecords take() { return std::move(m_records); }

    // The build at `build` (below the item; empty for the item itself).
    void readBuild(const QString& build, int depth)
    {
        if (m_builds.contains(build)) return;
        m_builds.insert(build);
        m_ruleOutputs.reset();
        m_restatRules.clear();
        m_source.clear();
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
        readImageDigests(build);
        // A build kept inside this one (ExternalProject's, a bootloader's) by its own records.
        const QStringList inside = std::exchange(m_subBuilds, {});
        if (depth >= deepestSubBuild) return;
        for (const QString& sub : inside)
            readBuild(sub, depth + 1);
    }

    // The builds the item's layout shows by their caches (the item, or one per configuration, board or
    // preset; a framework's inside each), each by its own records.
    void readBuilds(const QList<CMakeBuild::Inside>& builds)
    {
        for (const CMakeBuild::Inside& build : builds)
            readBuild(build.below, build.below.isEmpty() ? 0 : 1);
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
    // files, and the builds kept inside it, by that place. Its project's folder, whose CMake code says
    // where the configure step writes.
    void noteWhereBuilt(const QString& build)
    {
        auto known = m_caches.constFind(build);
        if (known == m_caches.cend()) {
            const QString file = build.isEmpty() ? QStringLiteral("CMakeCache.txt")
                                                 : build + QStringLiteral("/CMakeCache.txt");
            const std::optional<RecordFile::Contents> cache = readOnce(file);
            if (!cache) return;
            known = m_caches.insert(build, CMakeBuild::of(cache->bytes));
        }
        m_source = known->source();
        const QString& recorded = known->builtIn();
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
    // by its flags; what the configure step writes where the project's CMake code says. Of each output,
    // whether the log's time for it is its own: an edge of several outputs, or one that may leave an output
    // as it was (`restat`), logs a time no output of it need bear.
    void readNinja(const QString& build, const QString& file, int depth)
    {
        const std::optional<QString> at = below(build, file);
        if (!at) return;
        const std::optional<RecordFile::Contents> contents = readOnce(*at);
        if (!contents) return;
        if (!m_ruleOutputs) m_ruleOutputs.emplace();
        bool linking = false;
        bool inEdge = false;
        QByteArray rule;
        QStringList outputs;
        for (const QByteArray& line : ninjaLines(contents->bytes)) {
            if (line.startsWith(' ') || line.startsWith('\t')) {
                const QString variable = QString::fromUtf8(line).trimmed();
                const bool restat = variable.startsWith(QLatin1String("restat "))
                    || variable.startsWith(QLatin1String("RESTAT "));
                if (!rule.isEmpty() && restat) m_restatRules.insert(rule);
                if (!inEdge) continue;
                if (restat && variable.endsWith(QLatin1String("= 1")))
                    for (const QString& output : std::as_const(outputs))
                        m_ruleOutputs->insert(output, false);
                if (linking && variable.startsWith(QLatin1String("LINK_FLAGS ")))
                    for (const QString& map : linkerMapsIn(variable))
                        name(build, map);
                if (variable.startsWith(QLatin1String("COMMAND ")))
                    for (const QString& folder : foldersChangedInto(line))
                        noteSubBuild(build, folder);
                continue;
            }
            inEdge = false;
            rule.clear();
            if (line.startsWith("rule ")) {
                rule = line.sliced(5).trimmed();
            } else if (line.startsWith("build ")) {
                const NinjaEdge edge = ninjaEdge(QByteArrayView(line).sliced(6));
                inEdge = true;
                linking = edge.rule.contains("_LINKER__");
                outputs.clear();
                // A phony edge's outputs are aliases, or files it only says exist (the configure step's
                // inputs).
                if (edge.rule == "phony") continue;
                const bool ownTime = edge.outputs.size() == 1 && !m_restatRules.contains(edge.rule);
                for (const QString& output : edge.outputs)
                    if (const std::optional<QString> path = below(build, output)) {
                        m_records.addFile(*path);
                        m_ruleOutputs->insert(*path, ownTime);
                        outputs.append(*path);
                    }
                if (edge.rule == "RERUN_CMAKE") nameConfiguredFiles(build, edge.inputs);
            } else if (depth < deepestInclude
                && (line.startsWith("include ") || line.startsWith("subninja "))) {
                const QString included = QString::fromUtf8(line.mid(line.indexOf(' ') + 1).trimmed());
                readNinja(build, included, depth + 1);
            }
        }
    }

    // What the configure step writes where the project's own CMake code says (configure_file's output,
    // `file(GENERATE OUTPUT …)`, `file(CONFIGURE OUTPUT …)`), which CMake with Ninja records nowhere: the
    // rule that runs it again lists the project's CMake files it reads, each read for those commands. A path
    // built from what neither the build's folders nor its cache give, or by a generator expression, names
    // nothing.
    void nameConfiguredFiles(const QString& build, const QStringList& inputs)
    {
        const QString source = QDir::cleanPath(m_source);
        if (!QDir::isAbsolutePath(source) || source == QLatin1String("/")) return;
        const auto cache = m_caches.constFind(build);
        if (cache == m_caches.cend()) return;
        for (const QString& input : inputs) {
            const QString file = QDir::cleanPath(input);
            if (!file.startsWith(source + u'/') || m_read.contains(file) || m_read.size() >= mostRecordFiles
                || !(file.endsWith(QLatin1String("/CMakeLists.txt"))
                    || file.endsWith(QLatin1String(".cmake"))))
                continue;
            m_read.insert(file);
            const std::optional<QByteArray> code
                = RecordFile::read(AT_FDCWD, QFile::encodeName(file).constData(), largestCode);
            if (!code) continue;
            // A CMakeLists.txt writes relative to its folder's place in the build; an included file to the
            // place of what includes it, which its path does not tell.
            const QString folder = QFileInfo(file).path().mid(source.size() + 1);
            const std::optional<QString> current
                = file.endsWith(QLatin1String("/CMakeLists.txt")) ? std::optional(folder) : std::nullopt;
            for (const ConfiguredFile& configured : configuredFilesIn(*code)) {
                const std::optional<QString> output
                    = configuredPath(configured.output, *cache, current, source);
                if (!output) continue;
                const std::optional<QString> path = below(build, *output);
                // Into a folder, configure_file writes the input's name there.
                if (path && configured.input && QFileInfo(pathOf(*path)).isDir())
                    name(build, *output + u'/' + QFileInfo(*configured.input).fileName());
                else if (path)
                    m_records.addFile(*path);
            }
        }
    }

    // Ninja's log: a line per output built (start, end, time, path, hash), the later line for a path
    // winning. Up to v5 the time is the newest of its edge's outputs as the edge left them (where an edge
    // that may leave an output as it was did so, its newest input's); from v6 on, when the command started.
    // So a time proves an output's bytes only where it is that output's own: an output alone on an edge that
    // writes it each time under v5, or one written while its command ran under v6. Any other output is
    // named only. It keeps the lines of outputs its rules no longer make (a custom command's output
    // renamed) while their files are on the disk: a rebuild does not give those back, so where the rules
    // could be read, only the outputs they still name are the tool's, and the others are left over.
    void readNinjaLog(const QString& build)
    {
        const std::optional<RecordFile::Contents> log = readOnce(
            build.isEmpty() ? QStringLiteral(".ninja_log") : build + QStringLiteral("/.ninja_log"));
        static constexpr QByteArrayView signature("# ninja log v");
        if (!log || !log->bytes.startsWith(signature)) return;
        const int version
            = log->bytes.mid(signature.size(), log->bytes.indexOf('\n') - signature.size()).toInt();
        QHash<QString, LogLine> lines;
        for (QByteArrayView line : linesOf(log->bytes)) {
            const QList<QByteArray> fields = line.toByteArray().split('\t');
            if (fields.size() < 5) continue;
            // Its times are milliseconds into the run (32 bits) and nanoseconds since the epoch.
            bool valid = false;
            const qint64 time = fields[2].toLongLong(&valid);
            const qint64 start = fields[0].toUInt();
            const qint64 end = fields[1].toUInt();
            const std::optional<QString> path = below(build, QString::fromUtf8(fields[3]));
            if (!path) continue;
            if (m_ruleOutputs && !m_ruleOutputs->contains(*path)) {
                m_records.addLeftOver(*path);
                continue;
            }
            lines.insert(*path,
                valid && time > 0 && time < latestLogTime ? LogLine { time, qMax<qint64>(end - start, 0) }
                                                          : LogLine {});
        }
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            m_records.addFile(it.key(),
                it->time == 0
                    ? WrittenAs {}
                    : loggedAs(it.key(), version, *it, m_ruleOutputs && m_ruleOutputs->value(it.key())));
    }

    struct LogLine {
        qint64 time = 0;
        qint64 duration = 0; // milliseconds
    };

    // What the log's line proves of the output at `path`, written by an edge whose time is the output's own
    // (`ownTime`) or not.
    WrittenAs loggedAs(const QString& path, int version, const LogLine& line, bool ownTime) const
    {
        if (version == 5 && ownTime) return WrittenAs { .modified = line.time };
        // The file's time, to tell whether it is the one the log keeps.
        struct stat info { };
        if (::fstatat(AT_FDCWD, QFile::encodeName(pathOf(path)).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode))
            return {};
        const qint64 modified = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        const qint64 latest
            = version > 5 ? line.time + line.duration * 1'000'000 + commandEndMargin : line.time;
        if (modified >= line.time && modified <= latest) return WrittenAs { .modified = modified };
        // Where the time is the output's own, a file of any other was written by someone else.
        return ownTime ? WrittenAs { .modified = line.time } : WrittenAs {};
    }

    // The images ESP-IDF's commands write beside `.bin_timestamp`, which keeps the MD5 of each
    // (`<digest>  <path>`, as `cmake -E md5sum` prints it): an image of that digest is as the build wrote
    // it, whatever its time.
    void readImageDigests(const QString& build)
    {
        const std::optional<RecordFile::Contents> stamp = readOnce(
            build.isEmpty() ? QStringLiteral(".bin_timestamp") : build + QStringLiteral("/.bin_timestamp"));
        if (!stamp) return;
        for (QByteArrayView line : linesOf(stamp->bytes)) {
            const qsizetype gap = line.indexOf("  ");
            if (gap != 32) continue;
            const QByteArray digest = QByteArray::fromHex(line.first(gap).toByteArray());
            const std::optional<QString> path
                = below(build, QString::fromUtf8(line.sliced(gap + 2)).trimmed());
            if (digest.size() != 16 || !path) continue;
            if (const std::optional<WrittenAs> written = digestedAs(*path, digest))
                m_records.addFile(*path, *written);
        }
    }

    // The file at `path` as its SHA-256 and size, where its MD5 is `md5`.
    std::optional<WrittenAs> digestedAs(const QString& path, const QByteArray& md5) const
    {
        const std::optional<RecordFile::Opened> file
            = RecordFile::open(AT_FDCWD, QFile::encodeName(pathOf(path)).constData());
        if (!file || file->size > largestImage) return std::nullopt;
        QCryptographicHash byMd5(QCryptographicHash::Md5);
        QCryptographicHash bySha256(QCryptographicHash::Sha256);
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        qint64 size = 0;
        for (ssize_t got; (got = ::read(file->fd.get(), buffer.data(), buffer.size())) != 0; size += got) {
            if (got < 0) return std::nullopt;
            byMd5.addData(QByteArrayView(buffer).first(got));
            bySha256.addData(QByteArrayView(buffer).first(got));
        }
        if (byMd5.result() != md5) return std::nullopt;
        return WrittenAs { .size = size, .sha256 = bySha256.result() };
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
            nameRemoved(folder == QLatin1String(".") ? QString() : folder, path);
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
                    nameRemoved(build, path);
    }

    // What a clean step removes: a file, or a folder whole (the HTML Doxygen writes), whose files are the
    // tool's by their place but still asked what they are.
    void nameRemoved(const QString& build, const QString& recorded)
    {
        const std::optional<QString> path = below(build, recorded);
        if (!path) return;
        const QFileInfo removed(pathOf(*path));
        if (removed.isDir() && !removed.isSymLink())
            m_records.addFolder(*path);
        else
            m_records.addFile(*path);
    }

    // An install's list of every file it put in place, absolute paths one per line: names only, as an
    // install copies files again without writing the list again.
    void readInstallManifest(const QString& build, const QString& file)
    {
        const std::optional<QString> at = below(build, file);
        const std::optional<RecordFile::Contents> manifest = at ? readOnce(*at) : std::nullopt;
        if (!manifest) return;
        for (QByteArrayView line : linesOf(manifest->bytes)) {
            const QString path = QString::fromUtf8(line.trimmed());
            if (QDir::isAbsolutePath(path)) name(build, path);
        }
    }

    QString m_item;
    QString m_canonical;
    ToolRecords m_records;
    QSet<QString> m_read;
    QSet<QString> m_builds;
    QStringList m_subBuilds;
    // What the Ninja rules of the build being read make, once any of its rules could be read.
    // Of each, whether the log's time for it is its own.
    std::optional<QHash<QString, bool>> m_ruleOutputs;
    // The Ninja rules of the build being read that may leave an output as it was.
    QSet<QByteArray> m_restatRules;
    // The project the build being read builds, by its cache.
    QString m_source;
    // Each build's cache, by its folder below the item.
    QHash<QString, CMakeBuild> m_caches;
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

ToolRecords cmake(const QString& folder, const QList<CMakeBuild::Inside>& builds)
{
    CMakeBuildReader reader(folder, builds);
    reader.readBuilds(builds);
    return reader.take();
}

ToolRecords cmake(const QString& folder)
{
    return cmake(folder, CMakeBuild::inside(folder));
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
