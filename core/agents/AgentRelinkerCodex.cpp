#include "agents/AgentRelinker.h"

#include "agents/CodexTransaction.h"
#include "agents/RelinkSteps.h"
#include "base/TrimmedText.h"

#include <toml++/toml.h>

#include <algorithm>
#include <string_view>

namespace vellumtide {

namespace {

const QString kTrustSource = QStringLiteral("Codex project trust");
const QString kControlCharacterRefusal = kTrustSource
    + QStringLiteral(": the new path holds a control character, so its trust entries were not copied.");
const QString kReadBackRefusal = kTrustSource
    + QStringLiteral(": config.toml would not read back with the copied entries unchanged; left untouched.");
const QLatin1String kHeaderStart("[projects.\"");
const QLatin1String kHeaderEnd("\"]");

struct ProjectTable {
    QString path;
    QStringList body;
};

std::optional<QString> headerPath(const QString& line)
{
    const QString trimmed = trimmedOfSpacesAndTabs(line);
    if (!trimmed.startsWith(kHeaderStart) || !trimmed.endsWith(kHeaderEnd)
        || trimmed.size() < kHeaderStart.size() + kHeaderEnd.size())
        return std::nullopt;
    QString path
        = trimmed.sliced(kHeaderStart.size(), trimmed.size() - kHeaderStart.size() - kHeaderEnd.size());
    path.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    return path;
}

QString escapedHeaderPath(QString path)
{
    path.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    path.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return path;
}

bool isBlankTomlLine(const QString& line)
{
    return trimmedOfSpacesAndTabs(line).isEmpty();
}

bool isCommentTomlLine(const QString& line)
{
    return trimmedOfSpacesAndTabs(line).startsWith(QLatin1Char('#'));
}

bool isTableHeaderLine(const QString& line)
{
    return trimmedOfSpacesAndTabs(line).startsWith(QLatin1Char('['));
}

// Just past the last line of the table whose header is at `header`. Its settings are its own, and so are
// the comments directly below the last of them. What comes after up to the next header is not: a blank
// line ends the table, and a comment directly above a header, with the blank lines before it, belongs to
// the table that header opens.
qsizetype tableEnd(const QStringList& lines, qsizetype header)
{
    qsizetype next = header + 1;
    while (next < lines.size() && !isTableHeaderLine(lines[next]))
        ++next;
    qsizetype limit = next;
    if (next < lines.size())
        while (limit > header + 1 && isCommentTomlLine(lines[limit - 1]))
            --limit;
    qsizetype end = limit;
    while (end > header + 1 && (isBlankTomlLine(lines[end - 1]) || isCommentTomlLine(lines[end - 1])))
        --end;
    while (end < limit && isCommentTomlLine(lines[end]))
        ++end;
    return end;
}

QList<ProjectTable> projectTables(const QStringList& lines)
{
    QList<ProjectTable> tables;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const auto path = headerPath(lines[index]);
        if (!path) continue;
        const qsizetype end = tableEnd(lines, index);
        tables.append({ *path, lines.mid(index + 1, end - index - 1) });
    }
    return tables;
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

std::optional<toml::table> parsedToml(const QString& text)
{
    try {
        const QByteArray utf8 = text.toUtf8();
        return toml::parse(std::string_view(utf8.constData(), utf8.size()));
    } catch (const toml::parse_error&) {
        return std::nullopt;
    }
}

const toml::table* projectTable(const toml::table& config, const QString& path)
{
    const QByteArray key = path.toUtf8();
    return config[std::string_view("projects")][std::string_view(key.constData(), key.size())].as_table();
}

// The edit is kept only when Codex will read the file as before with each copied table equal to its
// source: the header rules above miss other spellings of a key and cannot tell a "[" inside a multi-line
// value from a table, and either would leave Codex with a file it refuses or a different setting.
bool copiesVerify(const QString& text, const QList<std::pair<QString, QString>>& copies)
{
    const auto config = parsedToml(text);
    if (!config) return false;
    for (const auto& [source, copy] : copies) {
        const toml::table* original = projectTable(*config, source);
        const toml::table* added = projectTable(*config, copy);
        if (!original || !added || *original != *added) return false;
    }
    return true;
}

// The tables of the new path that a relink copied and that still equal the tables they were copied from,
// each with the lines it was given: those of its source.
QHash<QString, QStringList> copiedTables(const QString& text, const QString& from, const QString& to)
{
    const auto config = parsedToml(text);
    if (!config) return {};
    const QList<ProjectTable> tables = projectTables(text.split(QLatin1Char('\n')));
    QHash<QString, QStringList> copied;
    for (const ProjectTable& table : tables) {
        if (!AgentRelinker::isAffected(table.path, to)) continue;
        const QString sourcePath = AgentRelinker::movedPath(table.path, to, from);
        const toml::table* copy = projectTable(*config, table.path);
        const toml::table* source = projectTable(*config, sourcePath);
        if (!copy || !source || *copy != *source) continue;
        const auto sourceTable = std::find_if(tables.cbegin(), tables.cend(),
            [&sourcePath](const ProjectTable& held) { return held.path == sourcePath; });
        copied.insert(table.path, sourceTable != tables.cend() ? sourceTable->body : QStringList());
    }
    return copied;
}

} // namespace

std::optional<QString> AgentRelinker::withoutCodexProjects(
    const QString& text, const QStringList& paths, const QHash<QString, QStringList>& added)
{
    const QSet<QString> removed(paths.begin(), paths.end());
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype index = 0;
    while (index < lines.size()) {
        const auto path = headerPath(lines[index]);
        if (!path || !removed.contains(*path)) {
            kept.append(lines[index++]);
            continue;
        }
        // The blank line the relink put before the table goes with it; what follows its own lines stays.
        if (!kept.isEmpty() && isBlankTomlLine(kept.last())) kept.removeLast();
        const auto body = added.constFind(*path);
        if (body != added.cend() && lines.mid(index + 1, body->size()) == *body)
            index += 1 + body->size();
        else
            index = tableEnd(lines, index);
    }
    const QString edited = kept.join(QLatin1Char('\n'));
    auto expected = parsedToml(text);
    const auto result = parsedToml(edited);
    if (!expected || !result) return std::nullopt;
    if (toml::table* projects = (*expected)[std::string_view("projects")].as_table()) {
        for (const QString& path : paths) {
            const QByteArray key = path.toUtf8();
            projects->erase(std::string_view(key.constData(), key.size()));
        }
    }
    if (*result != *expected) return std::nullopt;
    return edited;
}

AgentRelinker::TomlRewrite AgentRelinker::rewriteCodexConfigTOML(
    const QString& text, const QString& from, const QString& to)
{
    const QList<ProjectTable> tables = projectTables(text.split(QLatin1Char('\n')));
    QSet<QString> present;
    for (const ProjectTable& table : tables)
        present.insert(table.path.normalized(QString::NormalizationForm_C));
    TomlRewrite rewrite { text, 0, {} };
    QString insertion;
    for (const ProjectTable& table : tables) {
        if (!isAffected(table.path, from)) continue;
        const QString newPath = movedPath(table.path, from, to);
        if (present.contains(newPath.normalized(QString::NormalizationForm_C))) continue;
        insertion
            += QLatin1Char('\n') + kHeaderStart + escapedHeaderPath(newPath) + kHeaderEnd + QLatin1Char('\n');
        for (const QString& line : table.body)
            insertion += line + QLatin1Char('\n');
        present.insert(newPath.normalized(QString::NormalizationForm_C));
        rewrite.copies.append({ table.path, newPath });
        ++rewrite.appended;
    }
    if (rewrite.appended == 0) return rewrite;
    if (!rewrite.text.endsWith(QLatin1Char('\n'))) rewrite.text += QLatin1Char('\n');
    rewrite.text += insertion;
    return rewrite;
}

RelinkReport AgentRelinker::relinkCodexThreads(const QString& from, const QString& to, bool previewOnly) const
{
    if (previewOnly) return CodexTransaction::preview(locations.codexHome, { from });
    CodexTransaction codex(locations.codexHome, codexBusyTimeoutMs);
    if (codex.state() == CodexTransaction::State::busy)
        return relink::warningReport(CodexTransaction::busyWarning);
    return codex.committed(codex.update(from, to));
}

RelinkReport AgentRelinker::relinkCodexTrust(const QString& from, const QString& to, bool previewOnly) const
{
    return relink::applyEdits(relink::codexTrustEdits(locations, from, to), previewOnly).report;
}

namespace relink {

PlannedEdits codexTrustEdits(const AgentLocations& locations, const QString& from, const QString& to)
{
    PlannedEdits planned;
    const QString path = locations.codexConfig;
    const auto bytes = readUtf8File(path);
    if (!bytes) return planned;
    const auto rewrite = AgentRelinker::rewriteCodexConfigTOML(QString::fromUtf8(*bytes), from, to);
    if (rewrite.appended == 0) return planned;
    // A line break in a header would end it and let the rest of the path stand as TOML of its own.
    if (hasControlCharacter(to)) return { {}, warningReport(kControlCharacterRefusal) };
    if (!copiesVerify(rewrite.text, rewrite.copies)) return { {}, warningReport(kReadBackRefusal) };
    planned.edits.append({ path, kTrustSource, *bytes, rewrite.text.toUtf8(),
        &RelinkReport::codexTrustEntries, rewrite.appended });
    planned.report.codexTrustEntries = rewrite.appended;
    return planned;
}

RelinkReport codexTrustPreview(
    const AgentLocations& locations, const QList<AgentRelinker::PathChange>& changes)
{
    RelinkReport report;
    const auto bytes = readUtf8File(locations.codexConfig);
    if (!bytes) return report;
    const QString text = QString::fromUtf8(*bytes);
    QString everyCopy;
    QList<std::pair<QString, QString>> copies;
    for (const AgentRelinker::PathChange& change : changes) {
        const auto rewrite = AgentRelinker::rewriteCodexConfigTOML(text, change.from, change.to);
        if (rewrite.appended == 0) continue;
        if (hasControlCharacter(change.to)) {
            report.warnings.append(kControlCharacterRefusal);
            continue;
        }
        if (everyCopy.isEmpty())
            everyCopy = rewrite.text;
        else
            everyCopy += rewrite.text.sliced(text.size() + (text.endsWith(QLatin1Char('\n')) ? 0 : 1));
        copies += rewrite.copies;
        report.codexTrustEntries += rewrite.appended;
    }
    if (copies.isEmpty() || copiesVerify(everyCopy, copies)) return report;
    // Where the copies of all of them don't read back, each change is tried alone, as its relink will be.
    report = RelinkReport();
    for (const AgentRelinker::PathChange& change : changes)
        report.merge(codexTrustEdits(locations, change.from, change.to).report);
    return report;
}

PlannedEdits codexTrustRemovals(const AgentLocations& locations, const QString& from, const QString& to,
    const std::optional<QByteArray>& before)
{
    PlannedEdits planned;
    const QString path = locations.codexConfig;
    const auto bytes = readUtf8File(path);
    if (!bytes) return planned;
    const QString text = QString::fromUtf8(*bytes);
    const QList<ProjectTable> present = projectTables(text.split(QLatin1Char('\n')));
    QStringList tables;
    // What the relink put below each header it added, so that the undo takes out that and no more.
    QHash<QString, QStringList> added;
    if (before) {
        const QString found = QString::fromUtf8(*before);
        const QList<ProjectTable> sources = projectTables(found.split(QLatin1Char('\n')));
        for (const auto& [source, copy] : AgentRelinker::rewriteCodexConfigTOML(found, from, to).copies) {
            if (std::none_of(present.begin(), present.end(),
                    [&copied = copy](const ProjectTable& table) { return table.path == copied; }))
                continue;
            tables.append(copy);
            const auto sourceTable = std::find_if(sources.cbegin(), sources.cend(),
                [&copied = source](const ProjectTable& table) { return table.path == copied; });
            if (sourceTable != sources.cend()) added.insert(copy, sourceTable->body);
        }
    } else {
        added = copiedTables(text, from, to);
        // In the file's order, as the relink added them.
        for (const ProjectTable& table : present)
            if (added.contains(table.path)) tables.append(table.path);
    }
    if (tables.isEmpty()) return planned;
    const auto edited = AgentRelinker::withoutCodexProjects(text, tables, added);
    if (!edited) {
        planned.report.warnings.append(kTrustSource
            + QStringLiteral(": config.toml would not read back the same without the copied entries; left "
                             "untouched."));
        return planned;
    }
    planned.edits.append(
        { path, kTrustSource, *bytes, edited->toUtf8(), &RelinkReport::codexTrustEntries, tables.size() });
    planned.report.codexTrustEntries = tables.size();
    return planned;
}

} // namespace relink

} // namespace vellumtide
