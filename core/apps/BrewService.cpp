/*
 * Runs brew and turns its output into typed results. Each command goes through run(), which checks
 * the name, finds brew and gives a BrewStreamingRunner the arguments, environment, Terminal line
 * and time limit chosen by the command's kind. outdated() and installedCasks() pass the collected
 * JSON to the parsers, which throw an Error on malformed data. The parsers and the text helpers at
 * the end start no process and work only on what they are given.
 */
#include "apps/BrewService.h"

#include "apps/BrewError.h"
#include "base/CancellationError.h"
#include "base/ToolPaths.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <array>

namespace vellumtide::BrewService {

namespace {

using Kind = Command::Kind;

// The words of a failed decoding, as the platform's JSON decoder puts them.
Error notInTheCorrectFormat()
{
    return Error(QStringLiteral("The data couldn’t be read because it isn’t in the correct format."));
}

// Raised by required() for an absent key, as distinct from a value of the wrong type.
Error missing()
{
    return Error(QStringLiteral("The data couldn’t be read because it is missing."));
}

QJsonObject decodeObject(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A valid document whose top level is an array is refused too, since both parsers look up keys
    // on the result.
    if (error.error != QJsonParseError::NoError || !document.isObject()) throw notInTheCorrectFormat();
    return document.object();
}

// An optional key: absent (or null) gives `fallback`, a value of another type fails the decoding.
QJsonValue optional(const QJsonObject& object, const char* key, QJsonValue::Type type, QJsonValue fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return fallback;
    if (value.type() != type) throw notInTheCorrectFormat();
    return value;
}

QJsonValue required(const QJsonObject& object, const char* key, QJsonValue::Type type)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only an absent key counts as missing; an explicit null goes on to the type check and fails
    // there as a format error.
    if (value.isUndefined()) throw missing();
    if (value.type() != type) throw notInTheCorrectFormat();
    return value;
}

QJsonArray optionalArray(const QJsonObject& object, const char* key)
{
    return optional(object, key, QJsonValue::Array, QJsonArray()).toArray();
}

QJsonObject asObject(const QJsonValue& value)
{
    if (!value.isObject()) throw notInTheCorrectFormat();
    return value.toObject();
}

BrewOutdatedItem outdatedItem(const QJsonValue& value, BrewOutdatedItem::Kind kind)
{
    const QJsonObject entry = asObject(value);
    BrewOutdatedItem item;
    item.kind = kind;
    item.name = required(entry, "name", QJsonValue::String).toString();
    const QJsonArray installed = required(entry, "installed_versions", QJsonValue::Array).toArray();
    // Every version must be a string although only the last is shown, so one bad element fails the
    // whole decoding. With ["1.0", "1.1"] the installed version becomes "1.1".
    for (const QJsonValue& version : installed)
        if (!version.isString()) throw notInTheCorrectFormat();
    item.installedVersion = installed.isEmpty() ? QString() : installed.last().toString();
    item.currentVersion = required(entry, "current_version", QJsonValue::String).toString();
    const bool pinned = optional(entry, "pinned", QJsonValue::Bool, false).toBool();
    // The key is type-checked for casks as well, but its value counts only for a formula.
    item.isPinned = kind == BrewOutdatedItem::Kind::formula && pinned;
    return item;
}

// The names under which an artifact installs applications, in its order.
QStringList applicationNames(const QJsonValue& artifact)
{
    // Artifacts of other sorts have no "app" key and yield no names, which is not an error.
    const QJsonValue apps = asObject(artifact).value(QLatin1String("app"));
    if (apps.isUndefined() || apps.isNull()) return {};
    if (!apps.isArray()) throw notInTheCorrectFormat();
    QStringList names;
    for (const QJsonValue& element : apps.toArray()) {
        if (element.isString()) {
            names.append(element.toString());
            continue;
        }
        // An object in the list can carry the name the application is installed under. ["Foo.app",
        // {"target": "Bar.app"}] gives both names; an object without a target adds nothing.
        const QJsonValue target = optional(asObject(element), "target", QJsonValue::String, QJsonValue());
        if (target.isString()) names.append(target.toString());
    }
    return names;
}

QString applicationFileName(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

std::optional<QString> brewExecutable()
{
    return ToolPaths::find(ToolPaths::Tool::brew);
}

QStringList arguments(const Command& command)
{
    switch (command.kind) {
    case Kind::update:
        return { QStringLiteral("update") };
    case Kind::outdated:
        return { QStringLiteral("outdated"), QStringLiteral("--json=v2") };
    case Kind::info:
        return { QStringLiteral("info"), QStringLiteral("--json=v2"), QStringLiteral("--installed"),
            QStringLiteral("--cask") };
    case Kind::uninstall:
        // The "--" ends brew's options, so the name after it can't be read as one.
        return { QStringLiteral("uninstall"), QStringLiteral("--cask"), QStringLiteral("--"), command.name };
    case Kind::upgrade:
        if (command.cask)
            return { QStringLiteral("upgrade"), QStringLiteral("--cask"), QStringLiteral("--"),
                command.name };
        return { QStringLiteral("upgrade"), QStringLiteral("--"), command.name };
    }
    Q_UNREACHABLE();
}

// Starts from the caller's variables and overrides those that would make brew prompt, decorate its
// output or update itself unasked.
QHash<QString, QString> environment(
    const QString& executable, const Command& command, const QHash<QString, QString>& base)
{
    QHash<QString, QString> variables = base;
    // Without this variable sudo has no helper program through which to ask for a password.
    variables.remove(QStringLiteral("SUDO_ASKPASS"));
    // Replaces any inherited PATH: for /opt/homebrew/bin/brew the search begins in
    // /opt/homebrew/bin, followed by the system folders.
    variables.insert(QStringLiteral("PATH"),
        QFileInfo(executable).path() + QStringLiteral(":/usr/bin:/bin:/usr/sbin:/sbin"));
    variables.insert(QStringLiteral("HOMEBREW_NO_ENV_HINTS"), QStringLiteral("1"));
    variables.insert(QStringLiteral("HOMEBREW_NO_COLOR"), QStringLiteral("1"));
    variables.insert(QStringLiteral("NONINTERACTIVE"), QStringLiteral("1"));
    // Other commands must not start an update of their own first; for update itself an inherited
    // setting is dropped.
    if (command.kind == Kind::update)
        variables.remove(QStringLiteral("HOMEBREW_NO_AUTO_UPDATE"));
    else
        variables.insert(QStringLiteral("HOMEBREW_NO_AUTO_UPDATE"), QStringLiteral("1"));
    return variables;
}

QString terminalCommand(const Command& command)
{
    // Upgrades borrow the item's own wording, so the line matches what upgradeCommand() gives for
    // the same name and kind.
    if (command.kind == Kind::upgrade)
        return BrewOutdatedItem { command.cask ? BrewOutdatedItem::Kind::cask
                                               : BrewOutdatedItem::Kind::formula,
            command.name, {}, {}, false }
            .upgradeCommand();
    QStringList words = arguments(command);
    // Removes only the words that are exactly "--", so options stay: uninstalling foo reads "brew
    // uninstall --cask foo".
    words.removeAll(QStringLiteral("--"));
    return QStringLiteral("brew ") + words.join(QLatin1Char(' '));
}

double timeLimit(const Command& command)
{
    switch (command.kind) {
    case Kind::update:
        return 600;
    case Kind::outdated:
    case Kind::info:
        return 120;
    default:
        // Uninstall and upgrade get the longest limit; run() uses these values only when its
        // caller passes none.
        return 3600;
    }
}

bool collectsOutput(const Command& command)
{
    // These are the two kinds whose output is parsed as JSON from the result of run().
    return command.kind == Kind::outdated || command.kind == Kind::info;
}

bool isValidName(const QString& name)
{
    // The first character must be a letter or digit, which keeps out names such as "--force".
    // Slashes are allowed, so a name qualified by its tap, like "user/tap/tool", passes.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9@._+/-]*$"));
    return pattern.match(name).hasMatch();
}

// Throws a BrewError before anything is started when the name is unacceptable or brew is not
// found. The name is checked first, so a bad one is reported even where brew is not installed.
QByteArray run(
    const Command& command, const LineCallback& onLine, std::stop_token stop, std::optional<double> limit)
{
    const bool takesName = command.kind == Kind::uninstall || command.kind == Kind::upgrade;
    if (takesName && !isValidName(command.name))
        throw BrewError::failed(
            QStringLiteral("“%1” is not a Homebrew name, so brew was not run.").arg(command.name));
    const std::optional<QString> executable = brewExecutable();
    if (!executable) throw BrewError::notInstalled();
    BrewStreamingRunner runner;
    return runner.run(
        { *executable, arguments(command),
            environment(*executable, command, BrewStreamingRunner::applicationEnvironment()),
            terminalCommand(command), limit.value_or(timeLimit(command)), collectsOutput(command) },
        onLine, stop);
}

void update(const LineCallback& onLine, std::stop_token stop)
{
    run(Command::update(), onLine, stop);
}

QList<BrewOutdatedItem> outdated(std::stop_token stop)
{
    // The lines are ignored because the complete output comes back as the result of run().
    return parseOutdated(run(
        Command::outdated(), [](const QString&) {}, stop));
}

void upgrade(const BrewOutdatedItem& item, const LineCallback& onLine, std::stop_token stop)
{
    run(Command::upgrade(item), onLine, stop);
}

// Maps application file names to cask tokens. An Error while running or parsing gives an empty
// map, so callers can't tell a failure from having no casks.
QHash<QString, QString> installedCasks(std::stop_token stop)
{
    try {
        return parseInstalledCasks(run(
            Command::info(), [](const QString&) {}, stop));
    } catch (const Error&) {
        return {};
    }
}

// Lists formulae before casks, each in brew's order. An absent list counts as empty, but a single
// malformed entry throws and no partial result is returned.
QList<BrewOutdatedItem> parseOutdated(const QByteArray& json)
{
    const QJsonObject response = decodeObject(json);
    QList<BrewOutdatedItem> items;
    for (const QJsonValue& entry : optionalArray(response, "formulae"))
        items.append(outdatedItem(entry, BrewOutdatedItem::Kind::formula));
    for (const QJsonValue& entry : optionalArray(response, "casks"))
        items.append(outdatedItem(entry, BrewOutdatedItem::Kind::cask));
    return items;
}

QHash<QString, QString> parseInstalledCasks(const QByteArray& json)
{
    QHash<QString, QString> tokens;
    for (const QJsonValue& value : optionalArray(decodeObject(json), "casks")) {
        const QJsonObject cask = asObject(value);
        const QString token = required(cask, "token", QJsonValue::String).toString();
        // The key is the last path component with its case kept; only the extension test ignores
        // case. "Sub/Foo.app" from cask foo is stored as "Foo.app" with the value "foo". If two
        // casks name the same file, the later one replaces the earlier.
        for (const QJsonValue& artifact : optionalArray(cask, "artifacts"))
            for (const QString& name : applicationNames(artifact))
                if (const QString file = applicationFileName(name);
                    file.toLower().endsWith(QLatin1String(".app")))
                    tokens.insert(file, token);
    }
    return tokens;
}

// Recognises a password request by the wording of the output. The markers must be lower case
// because the text is lowered before the search, so "Password:" matches "password:".
bool needsPassword(const QString& text)
{
    static const std::array<QLatin1String, 5> markers { QLatin1String("sudo:"), QLatin1String("password:"),
        QLatin1String("a password is required"), QLatin1String("a terminal is required to read the password"),
        QLatin1String("no askpass program") };
    const QString lower = text.toLower();
    return std::any_of(
        markers.begin(), markers.end(), [&](QLatin1String marker) { return lower.contains(marker); });
}

QString failureText(const QString& text, int exitCode, const QString& toolName)
{
    // Carriage returns split too, so text rewritten in place on one terminal line becomes separate
    // lines; the empty pieces this leaves are dropped below.
    static const QRegularExpression newline(QStringLiteral("[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    QStringList lines;
    for (const QString& piece : text.split(newline))
        if (const QString trimmed = piece.trimmed(); !trimmed.isEmpty()) lines.append(trimmed);
    if (lines.isEmpty()) return QStringLiteral("%1 exited with %2").arg(toolName).arg(exitCode);
    // Keeps the last ten lines: of 12, mid(2) drops the first two. The max keeps the start at 0
    // when there are fewer than ten.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 10)).join(QLatin1Char('\n'));
}

} // namespace vellumtide::BrewService
