/*
 * Edits the JSON records that name a moved folder as raw text instead of writing them out anew, so
 * that the layout and order of the rest survive. Each rewrite parses the text, builds the object
 * it expects, changes the characters through a pattern or a rough scan, and returns the result
 * only when it parses to exactly that object; otherwise the outcome is a failure with its reason.
 * The string rewriters touch no file. The functions in the relink namespace read the records, call
 * the rewriters and return planned edits that hold the bytes before and after. The previews of
 * many changes read a file once and use the same rewriters, so that they meet the same failures.
 */
#include "agents/AgentRelinker.h"

#include "agents/AgentHistoryIndex.h"
#include "agents/RelinkSteps.h"
#include "base/JsonValues.h"
#include "base/PathContainment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace vellumtide {

namespace {

// Both the walk over the parsed object and the text pattern take their field names from here. They
// have to agree: a name known to only one of them would make the edited text differ from the
// expected object, and the record would be refused.
const QLatin1String kPathFields[] = { QLatin1String("cwd"), QLatin1String("originCwd"),
    QLatin1String("gitRoot"), QLatin1String("commonDir") };
const QLatin1String kProjects("projects");
const QString kSettingsSource = QStringLiteral("Claude Code project settings");
const QString kNotJson = QStringLiteral("~/.claude.json is not valid JSON");
const QString kNotMatched
    = QStringLiteral("in-place rewrite did not match the expected result; left untouched");
const QString kNotPlaced = QStringLiteral("could not place the new entries safely; left untouched");
// Matches a "projects" member at any depth, not just the top one, so callers try each match until
// the parsed result is right. The match ends just past the opening brace, a position both the
// insertion and the removal build on.
const QString kProjectsOpening = QStringLiteral("\"projects\"\\s*:\\s*\\{");

bool isPathField(const QString& name)
{
    for (const QLatin1String& field : kPathFields)
        if (name == field) return true;
    return false;
}

// An empty result means the value stays as it is, either because it is no string or because it
// lies outside the folder. With a move from /a/app to /b/app, "/a/app/web" gives "/b/app/web"
// while "/a/apple" gives nothing.
std::optional<QString> rewrittenValue(const QJsonValue& value, const QString& from, const QString& to)
{
    if (!value.isString() || !AgentRelinker::isAffected(value.toString(), from)) return std::nullopt;
    return AgentRelinker::movedPath(value.toString(), from, to);
}

// A value alone as the JSON writer puts it: compact, sorted keys, slashes unescaped.
std::optional<QString> compactJson(const QJsonValue& value)
{
    // The JSON document takes an object or an array at its top, so a bare string is wrapped in an
    // array first and the two brackets are cut off again: ["/a"] becomes "/a" with its quotation
    // marks.
    const QByteArray written = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    if (!written.startsWith('[') || !written.endsWith(']')) return std::nullopt;
    return QString::fromUtf8(written.sliced(1, written.size() - 2));
}

// Replaces every match by its first group followed by `insert`, taken literally.
QString replacedLiterally(const QString& text, const QRegularExpression& pattern, const QString& insert)
{
    // The pieces are joined by hand because the replace of QString with a pattern would read a
    // backslash and digit in the new path as a reference to a group.
    QString result;
    qsizetype copied = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).sliced(copied, match.capturedStart() - copied);
        result += match.captured(1) + insert;
        copied = match.capturedEnd();
    }
    result += QStringView(text).sliced(copied);
    return result;
}

// The old path as JSON text in each of its Unicode forms, since a record may hold any of them; the proof
// that follows rejects whatever it should not have matched.
std::optional<QString> fromAlternatives(const QString& from)
{
    QStringList forms { from, from.normalized(QString::NormalizationForm_C),
        from.normalized(QString::NormalizationForm_D) };
    // A path in plain ASCII has the same text in all three forms and leaves one alternative. A
    // path with an accented letter leaves two or more.
    forms.removeDuplicates();
    QStringList alternatives;
    for (const QString& form : std::as_const(forms)) {
        const auto body = AgentRelinker::jsonStringBody(form);
        if (!body) return std::nullopt;
        // Escaped because a folder name may hold characters with a meaning in a pattern: the dot
        // in "my.app" must match only a dot.
        alternatives.append(QRegularExpression::escape(*body));
    }
    return QStringLiteral("(?:") + alternatives.join(QLatin1Char('|')) + QLatin1Char(')');
}

// The first group holds the field name, the colon and the opening quotation mark, which the
// replacement puts back. The lookahead wants a closing quotation mark or a slash after the old
// path, so /a/app is not found in "/a/apple", and in "/a/app/web" the tail "/web" is not consumed
// and stays as written.
QString desktopPattern(const QString& fromAlternatives)
{
    QStringList names;
    for (const QLatin1String& field : kPathFields)
        names.append(field);
    return QStringLiteral("(\"(?:") + names.join(QLatin1Char('|')) + QStringLiteral(")\"\\s*:\\s*\")")
        + fromAlternatives + QStringLiteral("(?=[\"/])");
}

// Every entry ends with a comma, since the text goes in front of the members already there. That
// holds because the entries are copies of existing members, so at least one member always follows.
// One failure to encode gives up the whole insertion and names the key in `failure`.
std::optional<QString> insertionText(const QMap<QString, QJsonValue>& entries, QString& failure)
{
    QString insertion;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const auto key = AgentRelinker::jsonStringBody(it.key());
        const auto value = compactJson(it.value());
        if (!key || !value) {
            failure = QStringLiteral("could not encode the entry for ") + it.key();
            return std::nullopt;
        }
        insertion += QLatin1Char('"') + *key + QStringLiteral("\":") + *value + QLatin1Char(',');
    }
    return insertion;
}

// The affected entries of "projects" under their new keys, sorted by key, leaving out keys already there.
QMap<QString, QJsonValue> newEntries(const QJsonObject& projects, const QString& from, const QString& to)
{
    // Keys are compared in composed form, so an entry for the new path that is present in another
    // Unicode form counts as there and is not added a second time. The old entries are not
    // removed: the result only lists copies to add.
    QSet<QString> present;
    for (const QString& key : projects.keys())
        present.insert(key.normalized(QString::NormalizationForm_C));
    QMap<QString, QJsonValue> entries;
    for (auto it = projects.begin(); it != projects.end(); ++it) {
        if (!AgentRelinker::isAffected(it.key(), from)) continue;
        const QString key = AgentRelinker::movedPath(it.key(), from, to);
        if (present.contains(key.normalized(QString::NormalizationForm_C))) continue;
        entries.insert(key, it.value());
    }
    return entries;
}

// Gives 0 for text that does not parse or has no "projects" object. Callers subtract two of these
// counts to learn how many entries an edit added or took out.
qint64 projectCount(const QString& text)
{
    const auto object = AgentRelinker::parseJSONObject(text);
    return object ? object->value(kProjects).toObject().size() : 0;
}

bool isJsonSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Returns the size of the text when nothing but space is left, so a caller has to check the bound
// before it reads the character there.
qsizetype afterJsonSpace(const QString& text, qsizetype at)
{
    while (at < text.size() && isJsonSpace(text.at(at)))
        ++at;
    return at;
}

// Just past the JSON string whose opening quotation mark is at `at`; -1 when it is not closed.
qsizetype jsonStringEnd(const QString& text, qsizetype at)
{
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text.at(i) == u'\\')
            ++i;
        else if (text.at(i) == u'"')
            return i + 1;
    }
    return -1;
}

// Just past the JSON value that starts at `at`; -1 when it is cut off. The parse that proves the edit
// rejects whatever this rough reading lets through.
qsizetype jsonValueEnd(const QString& text, qsizetype at)
{
    if (at >= text.size()) return -1;
    const QChar first = text.at(at);
    if (first == u'"') return jsonStringEnd(text, at);
    // A number, true, false or null has no closing mark, so it runs up to the next space, comma or
    // closing bracket. When one of these stands right at the start, the value is empty and the end
    // equals the start.
    if (first != u'{' && first != u'[') {
        qsizetype end = at;
        while (end < text.size() && !isJsonSpace(text.at(end)) && text.at(end) != u',' && text.at(end) != u'}'
            && text.at(end) != u']')
            ++end;
        return end;
    }
    // Braces and brackets share one depth without checking that they pair up. In {"a":[1]} the
    // depth goes 1, 2, 1, 0, and the position after the last brace is returned.
    int depth = 0;
    for (qsizetype i = at; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            // Strings are jumped over whole so that a bracket inside one does not change the
            // depth. The step back by one makes up for the increment of the loop.
            i = jsonStringEnd(text, i);
            if (i < 0) return -1;
            --i;
        } else if (c == u'{' || c == u'[') {
            ++depth;
        } else if ((c == u'}' || c == u']') && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

// One member of an object as written: its key, the blank space before it, itself, and the blank space
// after it up to the next comma or the closing brace.
struct WrittenMember {
    // Positions are offsets into the whole text, each end exclusive. In { "a":1 , "b":2 } with the
    // brace at 0, the first member has leadStart 1, end 7 and trailEnd 8, where the comma stands;
    // the second has 9, 15 and 16, where the closing brace stands.
    QString key;
    qsizetype leadStart = 0;
    qsizetype end = 0;
    qsizetype trailEnd = 0;
};

// The members of the object whose opening brace is at `open`; nothing when it is not written as JSON.
std::optional<QList<WrittenMember>> writtenMembers(const QString& text, qsizetype open)
{
    QList<WrittenMember> members;
    qsizetype lead = open + 1;
    qsizetype at = afterJsonSpace(text, lead);
    // An empty object is valid and gives an empty list, unlike the empty optional that stands for
    // text that could not be read.
    if (at < text.size() && text.at(at) == u'}') return members;
    while (at < text.size() && text.at(at) == u'"') {
        const qsizetype keyEnd = jsonStringEnd(text, at);
        if (keyEnd < 0) return std::nullopt;
        // The key is decoded by the JSON parser, again inside an array, because it is compared
        // with parsed keys: one written with escapes must still equal its plain form.
        const QJsonDocument key = QJsonDocument::fromJson('[' + text.sliced(at, keyEnd - at).toUtf8() + ']');
        const qsizetype colon = afterJsonSpace(text, keyEnd);
        if (!key.isArray() || colon >= text.size() || text.at(colon) != u':') return std::nullopt;
        const qsizetype end = jsonValueEnd(text, afterJsonSpace(text, colon + 1));
        if (end < 0) return std::nullopt;
        const qsizetype next = afterJsonSpace(text, end);
        members.append({ key.array().first().toString(), lead, end, next });
        if (next < text.size() && text.at(next) == u'}') return members;
        if (next >= text.size() || text.at(next) != u',') return std::nullopt;
        lead = next + 1;
        // After a comma another quoted key has to follow. A closing brace here ends the loop, and
        // the object is refused.
        at = afterJsonSpace(text, lead);
    }
    return std::nullopt;
}

// The text without the members of `keys` of the object whose opening brace is at `open`: each member kept
// with the space before it, the space before the closing brace kept as it was.
std::optional<QString> textWithout(const QString& text, qsizetype open, const QSet<QString>& keys)
{
    const auto members = writtenMembers(text, open);
    if (!members) return std::nullopt;
    QStringList kept;
    for (const WrittenMember& member : *members) {
        if (keys.contains(member.key)) continue;
        // The last member is cut at its own end because the space after it is added once, together
        // with the closing brace, below. In { "a":1 , "b":2 } taking out "a" leaves { "b":2 }, and
        // the commas come from the join, so none is left over whichever member goes.
        const qsizetype end = &member == &members->last() ? member.end : member.trailEnd;
        kept.append(text.sliced(member.leadStart, end - member.leadStart));
    }
    // Starts at the end of the last member even when that member is taken out, so the space before
    // the closing brace survives; with every member gone, { "a":1 } becomes { }.
    const qsizetype closingSpace = members->isEmpty() ? open + 1 : members->last().end;
    return text.first(open + 1) + kept.join(u',') + text.sliced(closingSpace);
}

// The entries of the new path that a relink copied and that still equal the entries they were copied from.
QStringList copiedEntries(const QJsonObject& projects, const QString& from, const QString& to)
{
    // Equality with the source is the sign that an entry is still a plain copy. With /a/app moved
    // to /b/app, "/b/app/web" is listed only while "/a/app/web" exists with an equal value; one
    // changed since, or one without a source, stays out of the list.
    QStringList copied;
    for (auto it = projects.begin(); it != projects.end(); ++it) {
        if (!AgentRelinker::isAffected(it.key(), to)) continue;
        const auto source = projects.constFind(AgentRelinker::movedPath(it.key(), to, from));
        if (source != projects.constEnd() && QJsonValue(*source) == QJsonValue(it.value()))
            copied.append(it.key());
    }
    return copied;
}

// Gives every path field of `object`, and of the objects inside it (as members or in arrays), the value
// `edit` returns for it, when it returns one; true when one changed.
template <typename Edit> bool editPathFields(QJsonObject& object, const Edit& edit)
{
    bool changed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (isPathField(it.key()) && value.isString()) {
            if (const std::optional<QString> edited = edit(value)) {
                it.value() = *edited;
                changed = true;
            }
        } else if (value.isObject()) {
            // The inner object is a copy, so an edit made in it reaches the parent only through
            // the assignment back, which is done only when something changed.
            QJsonObject inner = value.toObject();
            if (editPathFields(inner, edit)) {
                it.value() = inner;
                changed = true;
            }
        } else if (value.isArray()) {
            QJsonArray elements = value.toArray();
            bool elementChanged = false;
            for (auto element = elements.begin(); element != elements.end(); ++element) {
                // Only objects in an array are walked. A string standing directly in an array has
                // no field name and is left alone, and so is an array within an array.
                if (!(*element).isObject()) continue;
                QJsonObject inner = (*element).toObject();
                if (editPathFields(inner, edit)) {
                    *element = inner;
                    elementChanged = true;
                }
            }
            if (elementChanged) {
                it.value() = elements;
                changed = true;
            }
        }
    }
    return changed;
}

// The folders a desktop record names, in composed form.
QStringList recordedFolders(QJsonObject object)
{
    QStringList folders;
    // Uses the walk of the rewrite only to look: the callback returns nothing, so no value
    // changes, and the folders listed come from exactly the fields a rewrite would consider.
    editPathFields(object, [&folders](const QJsonValue& value) {
        folders.append(value.toString().normalized(QString::NormalizationForm_C));
        return std::optional<QString>();
    });
    return folders;
}

// `text`, whose parsed form is `object`, with `entries` added to its "projects": placed as the first
// members of that object and proved by parsing.
AgentRelinker::EditOutcome placedEntries(
    const QString& text, const QJsonObject& object, const QMap<QString, QJsonValue>& entries)
{
    QString failure;
    const auto insertion = insertionText(entries, failure);
    if (!insertion) return AgentRelinker::EditFailure { failure };
    const QRegularExpression pattern(kProjectsOpening);
    if (!pattern.isValid()) return AgentRelinker::EditFailure { QStringLiteral("pattern error") };
    QJsonObject projects = object.value(kProjects).toObject();
    // The expected object is built from the parsed values, independently of the text, so that the
    // comparison below can prove both that the entries arrived and that nothing else moved.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        projects.insert(it.key(), it.value());
    QJsonObject expected = object;
    expected.insert(kProjects, projects);
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        QString placed = text;
        // Each try starts from the untouched text. An insertion into a "projects" object nested
        // elsewhere parses well but differs from the expected object, so the next match is tried.
        placed.insert(matches.next().capturedEnd(), *insertion);
        const auto parsed = AgentRelinker::parseJSONObject(placed);
        if (parsed && parsed->value(kProjects).isObject() && *parsed == expected) return placed;
    }
    return AgentRelinker::EditFailure { kNotPlaced };
}

} // namespace

AgentRelinker::EditOutcome AgentRelinker::withoutClaudeConfigProjects(
    const QString& text, const QStringList& keys)
{
    const auto object = parseJSONObject(text);
    if (!object) return EditFailure { kNotJson };
    QJsonObject projects = object->value(kProjects).toObject();
    bool present = false;
    // One key that is there is enough to go on; keys that are missing are ignored. When none is
    // there the text is not touched at all.
    for (const QString& key : keys)
        present = projects.contains(key) || present;
    if (!present) return NothingToChange {};
    for (const QString& key : keys)
        projects.remove(key);
    QJsonObject expected = *object;
    expected.insert(kProjects, projects);
    const QSet<QString> removed(keys.begin(), keys.end());
    const QRegularExpression pattern(kProjectsOpening);
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        // Steps back from the end of the match onto the opening brace itself, where the scan of
        // the members begins.
        const qsizetype open = matches.next().capturedEnd() - 1;
        const auto edited = textWithout(text, open, removed);
        if (edited && parseJSONObject(*edited) == expected) return *edited;
    }
    return EditFailure { QStringLiteral("could not take out the entries safely; left untouched") };
}

bool AgentRelinker::rewritePathFields(QJsonObject& object, const QString& from, const QString& to)
{
    return editPathFields(
        object, [&from, &to](const QJsonValue& value) { return rewrittenValue(value, from, to); });
}

std::optional<QJsonObject> AgentRelinker::parseJSONObject(const QString& text)
{
    return jsonObject(text.toUtf8());
}

// The result can be put between quotation marks in JSON text as it is: a folder named a"b gives
// a\"b. Nothing is returned when the writer does not yield a quoted string.
std::optional<QString> AgentRelinker::jsonStringBody(const QString& text)
{
    const auto written = compactJson(text);
    if (!written || written->size() < 2 || !written->startsWith(QLatin1Char('"'))
        || !written->endsWith(QLatin1Char('"')))
        return std::nullopt;
    return written->sliced(1, written->size() - 2);
}

AgentRelinker::EditOutcome AgentRelinker::rewriteDesktopSession(
    const QString& text, const QString& from, const QString& to)
{
    const auto object = parseJSONObject(text);
    if (!object) return EditFailure { QStringLiteral("not valid JSON") };
    QJsonObject expected = *object;
    // Decides on the parsed record whether there is anything to do, before any pattern is built,
    // and leaves in `expected` the object that the edited text must match.
    if (!rewritePathFields(expected, from, to)) return NothingToChange {};
    const auto fromBodies = fromAlternatives(from);
    const auto toBody = jsonStringBody(to);
    if (!fromBodies || !toBody) return EditFailure { QStringLiteral("could not encode path") };
    const QRegularExpression pattern(desktopPattern(*fromBodies));
    if (!pattern.isValid()) return EditFailure { QStringLiteral("pattern error") };
    const QString edited = replacedLiterally(text, pattern, *toBody);
    // Catches a pattern that matched too much or too little. A record that writes its slashes as
    // \/ parses to an affected path but escapes the pattern, so it ends here as a failure and its
    // text is not changed.
    if (parseJSONObject(edited) != expected) return EditFailure { kNotMatched };
    return edited;
}

AgentRelinker::EditOutcome AgentRelinker::rewriteClaudeConfigProjects(
    const QString& text, const QString& from, const QString& to)
{
    const auto object = parseJSONObject(text);
    if (!object) return EditFailure { kNotJson };
    if (!object->value(kProjects).isObject()) return NothingToChange {};
    const QMap<QString, QJsonValue> entries = newEntries(object->value(kProjects).toObject(), from, to);
    // Empty both when no entry lies in the old folder and when the new path already has all of
    // them, so a second run after a finished one adds nothing.
    if (entries.isEmpty()) return NothingToChange {};
    return placedEntries(text, *object, entries);
}

RelinkReport AgentRelinker::relinkClaudeDesktopSessions(
    const QString& from, const QString& to, bool previewOnly) const
{
    // The plan is made in the same way for a preview and for a real run; only the step that
    // applies it is told which one it is.
    return relink::applyEdits(relink::desktopSessionEdits(locations, from, to), previewOnly).report;
}

RelinkReport AgentRelinker::relinkClaudeProjectSettings(
    const QString& from, const QString& to, bool previewOnly) const
{
    return relink::applyEdits(relink::projectSettingsEdits(locations, from, to), previewOnly).report;
}

namespace relink {

// Plans the edits and writes nothing. A file that can't be read is passed over without a warning,
// while one that can't be edited gives a warning and does not stop the others. A record counts as
// 1 however many of its fields change.
PlannedEdits desktopSessionEdits(const AgentLocations& locations, const QString& from, const QString& to)
{
    PlannedEdits planned;
    for (const QString& path : AgentHistoryIndex::desktopRecordFiles(locations.claudeDesktopSessions)) {
        const auto bytes = readUtf8File(path);
        if (!bytes) continue;
        const QString source = desktopSource(path);
        const auto outcome = AgentRelinker::rewriteDesktopSession(QString::fromUtf8(*bytes), from, to);
        if (const auto* failure = std::get_if<AgentRelinker::EditFailure>(&outcome)) {
            planned.report.warnings.append(source + QStringLiteral(": ") + failure->reason);
        } else if (const auto* edited = std::get_if<QString>(&outcome)) {
            planned.edits.append(
                { path, source, *bytes, edited->toUtf8(), &RelinkReport::claudeDesktopSessions, 1 });
            planned.report.claudeDesktopSessions += 1;
        }
    }
    return planned;
}

PlannedEdits projectSettingsEdits(const AgentLocations& locations, const QString& from, const QString& to)
{
    PlannedEdits planned;
    const auto bytes = readUtf8File(locations.claudeConfig);
    if (!bytes) return planned;
    const QString text = QString::fromUtf8(*bytes);
    const auto outcome = AgentRelinker::rewriteClaudeConfigProjects(text, from, to);
    if (const auto* failure = std::get_if<AgentRelinker::EditFailure>(&outcome)) {
        planned.report.warnings.append(kSettingsSource + QStringLiteral(": ") + failure->reason);
    } else if (const auto* edited = std::get_if<QString>(&outcome)) {
        // Counted from the texts before and after: a file that goes from 3 entries to 5 reports 2.
        // The same number goes into the edit and into the report, so the two agree.
        const qint64 added = projectCount(*edited) - projectCount(text);
        planned.edits.append({ locations.claudeConfig, kSettingsSource, *bytes, edited->toUtf8(),
            &RelinkReport::claudeProjectSettings, added });
        planned.report.claudeProjectSettings = added;
    }
    return planned;
}

RelinkReport desktopSessionsPreview(
    const AgentLocations& locations, const QList<AgentRelinker::PathChange>& changes)
{
    // Runs parallel to `changes`, so index i means the same move in both. The composed form
    // matches that of the recorded folders, which is what makes the comparison below hold.
    QStringList roots;
    for (const AgentRelinker::PathChange& change : changes)
        roots.append(change.from.normalized(QString::NormalizationForm_C));
    RelinkReport report;
    for (const QString& path : AgentHistoryIndex::desktopRecordFiles(locations.claudeDesktopSessions)) {
        const auto bytes = readUtf8File(path);
        if (!bytes) continue;
        const QString text = QString::fromUtf8(*bytes);
        const auto object = AgentRelinker::parseJSONObject(text);
        // Each record is parsed and its folders collected once, so a change that does not concern
        // it costs only path comparisons.
        const QStringList folders = object ? recordedFolders(*object) : QStringList();
        for (qsizetype i = 0; i < changes.size(); ++i) {
            // Only a record that names the folder is rewritten, and only its rewrite can tell whether the
            // edit in place would hold; one that is no JSON at all is said to be so, as a relink says.
            if (object && std::none_of(folders.begin(), folders.end(), [&](const QString& folder) {
                    return PathContainment::isOrLiesIn(folder, roots[i]);
                }))
                continue;
            const auto outcome = AgentRelinker::rewriteDesktopSession(text, changes[i].from, changes[i].to);
            if (const auto* failure = std::get_if<AgentRelinker::EditFailure>(&outcome))
                report.warnings.append(desktopSource(path) + QStringLiteral(": ") + failure->reason);
            else if (std::holds_alternative<QString>(outcome))
                report.claudeDesktopSessions += 1;
        }
    }
    return report;
}

RelinkReport projectSettingsPreview(
    const AgentLocations& locations, const QList<AgentRelinker::PathChange>& changes)
{
    RelinkReport report;
    const auto bytes = readUtf8File(locations.claudeConfig);
    if (!bytes) return report;
    const QString text = QString::fromUtf8(*bytes);
    const auto object = AgentRelinker::parseJSONObject(text);
    if (!object) return warningReport(kSettingsSource + QStringLiteral(": ") + kNotJson);
    if (!object->value(kProjects).isObject()) return report;
    const QJsonObject projects = object->value(kProjects).toObject();
    QMap<QString, QJsonValue> everyEntry;
    for (const AgentRelinker::PathChange& change : changes) {
        // Every change is measured against the entries as they are in the file now, not against
        // what an earlier change in the list would have added.
        const QMap<QString, QJsonValue> entries = newEntries(projects, change.from, change.to);
        report.claudeProjectSettings += entries.size();
        everyEntry.insert(entries);
    }
    // One parse proves the entries of all changes together. The union is only for this proof; the
    // count was already summed change by change.
    if (everyEntry.isEmpty() || std::holds_alternative<QString>(placedEntries(text, *object, everyEntry)))
        return report;
    // Where the entries of all of them can't be placed, each change is tried alone, as its relink will be.
    report = RelinkReport();
    // The counts gathered so far are dropped first, because each plan brings its own count or its
    // own warning, and keeping both would count entries twice.
    for (const AgentRelinker::PathChange& change : changes)
        report.merge(projectSettingsEdits(locations, change.from, change.to).report);
    return report;
}

PlannedEdits projectSettingsRemovals(const AgentLocations& locations, const QString& from, const QString& to,
    const std::optional<QByteArray>& before)
{
    PlannedEdits planned;
    const auto bytes = readUtf8File(locations.claudeConfig);
    if (!bytes) return planned;
    const QString text = QString::fromUtf8(*bytes);
    QStringList keys;
    if (before) {
        const auto found = AgentRelinker::parseJSONObject(QString::fromUtf8(*before));
        // With the earlier bytes at hand, the keys are worked out just as the relink worked them
        // out, so an entry it added goes even if its value has changed since, and one that was
        // there before stays. Earlier bytes that don't parse leave no keys.
        if (found) keys = newEntries(found->value(kProjects).toObject(), from, to).keys();
    } else if (const auto current = AgentRelinker::parseJSONObject(text)) {
        // Without the earlier bytes nothing tells which entries were added, so only those that
        // still equal their source are taken.
        keys = copiedEntries(current->value(kProjects).toObject(), from, to);
    }
    const auto outcome = AgentRelinker::withoutClaudeConfigProjects(text, keys);
    if (const auto* failure = std::get_if<AgentRelinker::EditFailure>(&outcome)) {
        planned.report.warnings.append(kSettingsSource + QStringLiteral(": ") + failure->reason);
    } else if (const auto* edited = std::get_if<QString>(&outcome)) {
        // Before minus after, the reverse of the count for adding, so the number removed is
        // positive: from 5 entries to 3 gives 2.
        const qint64 removed = projectCount(text) - projectCount(*edited);
        planned.edits.append({ locations.claudeConfig, kSettingsSource, *bytes, edited->toUtf8(),
            &RelinkReport::claudeProjectSettings, removed });
        planned.report.claudeProjectSettings = removed;
    }
    return planned;
}

} // namespace relink

} // namespace vellumtide
