#include "agents/AgentRelinker.h"

#include "agents/AgentHistoryIndex.h"
#include "agents/RelinkSteps.h"
#include "base/JsonValues.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

namespace vellumtide {

namespace {

const QLatin1String kPathFields[] = { QLatin1String("cwd"), QLatin1String("originCwd"),
    QLatin1String("gitRoot"), QLatin1String("commonDir") };
const QLatin1String kProjects("projects");
const QString kSettingsSource = QStringLiteral("Claude Code project settings");
const QString kNotMatched
    = QStringLiteral("in-place rewrite did not match the expected result; left untouched");
const QString kNotPlaced = QStringLiteral("could not place the new entries safely; left untouched");

bool isPathField(const QString& name)
{
    for (const QLatin1String& field : kPathFields)
        if (name == field) return true;
    return false;
}

std::optional<QString> rewrittenValue(const QJsonValue& value, const QString& from, const QString& to)
{
    if (!value.isString() || !AgentRelinker::isAffected(value.toString(), from)) return std::nullopt;
    return AgentRelinker::movedPath(value.toString(), from, to);
}

// A value alone as the JSON writer puts it: compact, sorted keys, slashes unescaped.
std::optional<QString> compactJson(const QJsonValue& value)
{
    const QByteArray written = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    if (!written.startsWith('[') || !written.endsWith(']')) return std::nullopt;
    return QString::fromUtf8(written.sliced(1, written.size() - 2));
}

// Replaces every match by its first group followed by `insert`, taken literally.
QString replacedLiterally(const QString& text, const QRegularExpression& pattern, const QString& insert)
{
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
    forms.removeDuplicates();
    QStringList alternatives;
    for (const QString& form : std::as_const(forms)) {
        const auto body = AgentRelinker::jsonStringBody(form);
        if (!body) return std::nullopt;
        alternatives.append(QRegularExpression::escape(*body));
    }
    return QStringLiteral("(?:") + alternatives.join(QLatin1Char('|')) + QLatin1Char(')');
}

QString desktopPattern(const QString& fromAlternatives)
{
    QStringList names;
    for (const QLatin1String& field : kPathFields)
        names.append(field);
    return QStringLiteral("(\"(?:") + names.join(QLatin1Char('|')) + QStringLiteral(")\"\\s*:\\s*\")")
        + fromAlternatives + QStringLiteral("(?=[\"/])");
}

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

qint64 projectCount(const QString& text)
{
    const auto object = AgentRelinker::parseJSONObject(text);
    return object ? object->value(kProjects).toObject().size() : 0;
}

} // namespace

bool AgentRelinker::rewritePathFields(QJsonObject& object, const QString& from, const QString& to)
{
    bool changed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (isPathField(it.key()) && value.isString()) {
            if (const auto moved = rewrittenValue(value, from, to)) {
                it.value() = *moved;
                changed = true;
            }
        } else if (value.isObject()) {
            QJsonObject inner = value.toObject();
            if (rewritePathFields(inner, from, to)) {
                it.value() = inner;
                changed = true;
            }
        } else if (value.isArray()) {
            QJsonArray elements = value.toArray();
            bool elementChanged = false;
            for (auto element = elements.begin(); element != elements.end(); ++element) {
                if (!(*element).isObject()) continue;
                QJsonObject inner = (*element).toObject();
                if (rewritePathFields(inner, from, to)) {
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

std::optional<QJsonObject> AgentRelinker::parseJSONObject(const QString& text)
{
    return jsonObject(text.toUtf8());
}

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
    if (!rewritePathFields(expected, from, to)) return NothingToChange {};
    const auto fromBodies = fromAlternatives(from);
    const auto toBody = jsonStringBody(to);
    if (!fromBodies || !toBody) return EditFailure { QStringLiteral("could not encode path") };
    const QRegularExpression pattern(desktopPattern(*fromBodies));
    if (!pattern.isValid()) return EditFailure { QStringLiteral("pattern error") };
    const QString edited = replacedLiterally(text, pattern, *toBody);
    if (parseJSONObject(edited) != expected) return EditFailure { kNotMatched };
    return edited;
}

AgentRelinker::EditOutcome AgentRelinker::rewriteClaudeConfigProjects(
    const QString& text, const QString& from, const QString& to)
{
    const auto object = parseJSONObject(text);
    if (!object) return EditFailure { QStringLiteral("~/.claude.json is not valid JSON") };
    if (!object->value(kProjects).isObject()) return NothingToChange {};
    QJsonObject projects = object->value(kProjects).toObject();
    const QMap<QString, QJsonValue> entries = newEntries(projects, from, to);
    if (entries.isEmpty()) return NothingToChange {};
    QString failure;
    const auto insertion = insertionText(entries, failure);
    if (!insertion) return EditFailure { failure };
    const QRegularExpression pattern(QStringLiteral("\"projects\"\\s*:\\s*\\{"));
    if (!pattern.isValid()) return EditFailure { QStringLiteral("pattern error") };
    for (auto it = entries.begin(); it != entries.end(); ++it)
        projects.insert(it.key(), it.value());
    QJsonObject expected = *object;
    expected.insert(kProjects, projects);
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        QString placed = text;
        placed.insert(matches.next().capturedEnd(), *insertion);
        const auto parsed = parseJSONObject(placed);
        if (parsed && parsed->value(kProjects).isObject() && *parsed == expected) return placed;
    }
    return EditFailure { kNotPlaced };
}

RelinkReport AgentRelinker::relinkClaudeDesktopSessions(
    const QString& from, const QString& to, bool previewOnly) const
{
    return relink::applyEdits(relink::desktopSessionEdits(locations, from, to), previewOnly).report;
}

RelinkReport AgentRelinker::relinkClaudeProjectSettings(
    const QString& from, const QString& to, bool previewOnly) const
{
    return relink::applyEdits(relink::projectSettingsEdits(locations, from, to), previewOnly).report;
}

namespace relink {

PlannedEdits desktopSessionEdits(const AgentLocations& locations, const QString& from, const QString& to)
{
    PlannedEdits planned;
    for (const QString& path : AgentHistoryIndex::desktopRecordFiles(locations.claudeDesktopSessions)) {
        const auto bytes = readUtf8File(path);
        if (!bytes) continue;
        const QString source = QStringLiteral("Claude desktop session ") + QFileInfo(path).fileName();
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
        const qint64 added = projectCount(*edited) - projectCount(text);
        planned.edits.append({ locations.claudeConfig, kSettingsSource, *bytes, edited->toUtf8(),
            &RelinkReport::claudeProjectSettings, added });
        planned.report.claudeProjectSettings = added;
    }
    return planned;
}

} // namespace relink

} // namespace vellumtide
