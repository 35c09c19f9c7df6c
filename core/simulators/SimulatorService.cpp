/*
 * Runs simctl and xcodebuild through xcrun, reads their JSON into runtimes, devices and SDK
 * versions, and deletes, erases or shuts down by identifier. Commands go through run(), which
 * returns the standard output or throws. The decoders work on bytes alone and start no process:
 * text that is not JSON throws, JSON of an unexpected outer shape gives an empty result, and a
 * record lacking its one required field is dropped. Deleting and erasing go by identifier alone,
 * so the refusal that devices() puts in `leftAlone` is for the caller to heed.
 */
#include "simulators/SimulatorService.h"

#include "simulators/SimulatorServiceError.h"

#include "base/CancellationError.h"
#include "base/ProcessRunner.h"
#include "base/ToolPaths.h"
#include "scan/HomeMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumtide::SimulatorService {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SimulatorService", text);
}

bool isUUID(const QString& id)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}$"));
    return uuid.match(id).hasMatch();
}

// simctl also takes words such as "all" where an identifier goes, so the form is checked before a
// process is started.
void requireUUID(const QString& id)
{
    if (!isUUID(id))
        throw SimulatorServiceError::commandFailed(
            tr("\u201C%1\u201D is not a simulator identifier, so nothing was run.").arg(id));
}

QByteArray run(const QStringList& arguments, double timeout, std::stop_token stop)
{
    const std::optional<QString> xcrun = ToolPaths::find(ToolPaths::Tool::xcrun);
    if (!xcrun) throw SimulatorServiceError::commandFailed(xcrunMissingMessage());
    const ProcessResult result = ProcessRunner::run(*xcrun, arguments, std::nullopt, {}, timeout, stop);
    // Checked before the exit code, so that a command cut short by the stop is not reported as a
    // failure of the tool. A command that succeeded just as the stop came throws too.
    if (stop.stop_requested()) throw CancellationError();
    if (result.exitCode == 0) return result.standardOutput;
    const QString message = result.errorText().trimmed();
    throw SimulatorServiceError::commandFailed(
        message.isEmpty() ? QStringLiteral("simctl exited with %1").arg(result.exitCode) : message);
}

// Throws only for text that is not JSON. Whether the document has the expected shape is left to
// each decoder.
QJsonDocument parse(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw SimulatorServiceError::commandFailed(
            tr("The simulator tools gave a reply that is not JSON (%1).").arg(error.errorString()));
    return document;
}

// A value of another type counts as missing and gives the fallback. An empty string is still a
// string and is kept.
QString stringOr(const QJsonObject& record, const char* key, const QString& fallback = {})
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

bool boolOr(const QJsonObject& record, const char* key, bool fallback)
{
    const QJsonValue value = record.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

// A JSON number (a boolean counts as one) cut to an integer, clamped to the 64-bit range; anything else,
// a number written as a string included, gives 0.
qint64 byteCount(const QJsonValue& value)
{
    if (value.isBool()) return value.toBool() ? 1 : 0;
    if (!value.isDouble()) return 0;
    // The smallest value serves as the sign that toInteger() found no exact integer. 1.9 takes the
    // path below and is cut to 1; a true minimum goes the same way and comes out unchanged.
    constexpr qint64 unset = std::numeric_limits<qint64>::min();
    if (const qint64 exact = value.toInteger(unset); exact != unset) return exact;
    const double number = std::trunc(value.toDouble());
    if (std::isnan(number)) return 0;
    // The largest qint64 has no exact double and would round up to 2^63, so the upper test is `>=`
    // against that power. -2^63 is exact and still fits, hence `<` below. Casting a double outside
    // the range would be undefined.
    if (number >= 0x1p63) return std::numeric_limits<qint64>::max();
    if (number < -0x1p63) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

// An internet date-time ("2024-01-15T10:23:45Z", "…+01:00"), first without and then with fractional
// seconds; anything else, a date without a time zone included, gives no date.
std::optional<QDateTime> date(const QJsonValue& value)
{
    if (!value.isString()) return std::nullopt;
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch match = form.match(value.toString());
    if (!match.hasMatch()) return std::nullopt;
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate day(number(1), number(2), number(3));
    // Rounding can give a full second: ".9996" becomes 1000 ms, which QTime would refuse. The
    // milliseconds are therefore added to the finished date-time, where they carry over.
    const int milliseconds
        = match.hasCaptured(7) ? qRound(match.captured(7).toDouble() * 1000) : 0; // ".5" reads as 0.5
    const QTime time(number(4), number(5), number(6));
    // The pattern checks digits only; ranges are checked here, so February 30 matches the form and
    // still gives no date.
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = match.captured(8);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt();
        const int minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        // "-05:30" gives -(5 * 3600 + 30 * 60) = -19800 seconds. The result is turned to UTC, so
        // 10:23:45+01:00 comes out as 09:23:45.
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
    }
    return QDateTime(day, time, Qt::OffsetFromUTC, offset).addMSecs(milliseconds).toUTC();
}

// Only the version is required. Without an "identifier" the record's key in the reply serves as
// the id, and without a "deletable" the runtime counts as not deletable.
std::optional<SimulatorRuntime> parseRuntime(const QString& key, const QJsonObject& record)
{
    const QJsonValue version = record.value(QLatin1String("version"));
    if (!version.isString()) return std::nullopt;
    return SimulatorRuntime {
        .id = stringOr(record, "identifier", key),
        .platform = platform(stringOr(record, "platformIdentifier")),
        .version = version.toString(),
        .build = stringOr(record, "build"),
        .runtimeIdentifier = stringOr(record, "runtimeIdentifier"),
        .sizeBytes = byteCount(record.value(QLatin1String("sizeBytes"))),
        .lastUsedAt = date(record.value(QLatin1String("lastUsedAt"))),
        .isDeletable = boolOr(record, "deletable", false),
    };
}

// Only the udid is required. The runtime is not read from the record: it is the key of the group
// the record was listed under. Any state but exactly "Booted" counts as not booted.
std::optional<SimulatorDevice> parseDevice(const QJsonObject& record, const QString& runtimeIdentifier)
{
    const QJsonValue udid = record.value(QLatin1String("udid"));
    if (!udid.isString()) return std::nullopt;
    return SimulatorDevice {
        .id = udid.toString(),
        .name = stringOr(record, "name", udid.toString()),
        .runtimeIdentifier = runtimeIdentifier,
        .isAvailable = boolOr(record, "isAvailable", true),
        .isBooted = stringOr(record, "state") == QLatin1String("Booted"),
        .dataSizeBytes = byteCount(record.value(QLatin1String("dataPathSize"))),
        .lastBootedAt = date(record.value(QLatin1String("lastBootedAt"))),
        .dataPath = stringOr(record, "dataPath"),
    };
}

// True for an empty array, so a runtime with no devices does not spoil the whole reply.
bool holdsOnlyObjects(const QJsonArray& array)
{
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); });
}

// A version piece: an optional sign and digits within the 64-bit range; anything else counts as 0.
qint64 versionPiece(const QString& piece)
{
    // The form is checked first because toLongLong() alone would let surrounding spaces pass.
    // "4b2" fails here, and a run of digits too long for 64 bits fails the conversion; both count
    // as 0.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(piece).hasMatch()) return 0;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

bool hasXcrun()
{
    return ToolPaths::find(ToolPaths::Tool::xcrun).has_value();
}

QString xcrunMissingMessage()
{
    return tr("Xcode is not installed, so there are no simulators to list.");
}

QList<SimulatorRuntime> runtimes(std::stop_token stop, double timeout)
{
    return decodeRuntimes(run({ "simctl", "runtime", "list", "-j" }, timeout, stop));
}

QList<SimulatorDevice> devices(std::stop_token stop, double timeout)
{
    QList<SimulatorDevice> listed = decodeDevices(run({ "simctl", "list", "devices", "-j" }, timeout, stop));
    for (SimulatorDevice& device : listed) {
        device.leftAlone = deviceRefusal(device);
        // A refused device stays in the list, but with no size, so that it adds nothing to a
        // total.
        if (device.leftAlone) device.dataSizeBytes = 0;
    }
    return listed;
}

// An empty result means there is no objection. The tests need the path the tool reported, so a
// device without one is not refused.
std::optional<QString> deviceRefusal(const SimulatorDevice& device, const QString& home)
{
    if (device.dataPath.isEmpty()) return std::nullopt;
    // Cleaned first, since a trailing slash would leave the file name empty. For
    // "<set>/<udid>/data" the last part must be "data" and the folder above it must bear the
    // device's id.
    const QFileInfo data(QDir::cleanPath(device.dataPath));
    const QString folder = data.path();
    const QString what = tr("%1's folder").arg(device.name);
    // The tools keep each device in a folder named after it; erasing or deleting one wipes that folder.
    if (data.fileName() != QLatin1String("data") || QFileInfo(folder).fileName() != device.id)
        return tr("%1 %2 is left alone: it is not named after the device, so it may hold more than the "
                  "device.")
            .arg(what, folder);
    const HomeMap map = HomeMap::current(home);
    // Erasing wipes the folder itself, so one the user made right in the home goes whatever its name.
    if (map.isTopLevelOfHome(folder))
        return tr("%1 %2 is left alone: it is a folder of your own.").arg(what, map.shown(folder));
    return map.storeRefusal(what, folder);
}

// Unlike runtimes() and devices(), a failure here is not passed on: an Error gives an empty map,
// the same as a reply that lists no simulator SDK.
QMap<SimPlatform, QString> sdkVersions(std::stop_token stop, double timeout)
{
    try {
        return parseSDKVersions(run({ "xcodebuild", "-showsdks", "-json" }, timeout, stop));
    } catch (const Error&) {
        return {};
    }
}

QString deleteRuntime(const QString& id, bool dryRun, std::stop_token stop, double timeout)
{
    requireUUID(id);
    QStringList arguments { "simctl", "runtime", "delete", id };
    if (dryRun) arguments << "--dry-run";
    return QString::fromUtf8(run(arguments, timeout, stop));
}

void deleteDevices(const QStringList& udids, std::stop_token stop, double timeout)
{
    if (udids.isEmpty()) return;
    // Every identifier is checked before the one command that takes them all, so a single bad one
    // means that nothing is deleted.
    for (const QString& udid : udids)
        requireUUID(udid);
    run(QStringList { "simctl", "delete" } + udids, timeout, stop);
}

void eraseDevice(const QString& udid, std::stop_token stop, double shutdownTimeout, double eraseTimeout)
{
    requireUUID(udid);
    // simctl does not erase a booted device. The shutdown swallows its own failure, so a device
    // that stays up shows as an error of the erase that follows.
    shutdownDevice(udid, stop, shutdownTimeout);
    run({ "simctl", "erase", udid }, eraseTimeout, stop);
}

void shutdownDevice(const QString& udid, std::stop_token stop, double timeout)
{
    // An identifier of the wrong form is passed over here, not thrown as in the other commands:
    // shutting down is only an attempt and reports nothing.
    if (!isUUID(udid)) return;
    try {
        run({ "simctl", "shutdown", udid }, timeout, stop);
    } catch (const Error&) {
        // A device that is already shut down makes simctl fail; either way it is down or cannot be helped.
    }
}

// Pieces are compared as numbers from the left, so "17.10" is above "17.9". A missing piece counts
// as 0, which makes "17" equal to "17.0", and empty pieces are dropped, so "17..1" equals "17.1".
int compareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.split(u'.', Qt::SkipEmptyParts);
    const QStringList right = b.split(u'.', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qint64 x = i < left.size() ? versionPiece(left[i]) : 0;
        const qint64 y = i < right.size() ? versionPiece(right[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QList<SimulatorRuntime> decodeRuntimes(const QByteArray& json)
{
    const QJsonDocument document = parse(json);
    const QJsonObject top = document.object();
    // One member that is not an object voids the whole reply, while an object without a version is
    // only dropped further down.
    if (!document.isObject()
        || !std::all_of(top.begin(), top.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return {};
    QList<SimulatorRuntime> list;
    for (auto member = top.begin(); member != top.end(); ++member)
        if (std::optional<SimulatorRuntime> runtime = parseRuntime(member.key(), member.value().toObject()))
            list.append(std::move(*runtime));
    // Platforms go in declaration order and versions newest first: iOS 17.2, watchOS 11.0 and iOS
    // 18.0 become iOS 18.0, iOS 17.2, watchOS 11.0. Two builds of one version compare equal, and
    // the stable sort keeps them in the order of their keys.
    std::stable_sort(list.begin(), list.end(), [](const SimulatorRuntime& x, const SimulatorRuntime& y) {
        if (x.platform != y.platform) return x.platform < y.platform;
        return compareVersions(x.version, y.version) > 0;
    });
    return list;
}

QList<SimulatorDevice> decodeDevices(const QByteArray& json)
{
    const QJsonDocument document = parse(json);
    const QJsonValue groups = document.object().value(QLatin1String("devices"));
    if (!document.isObject() || !groups.isObject()) return {};
    const QJsonObject byRuntime = groups.toObject();
    // Every group is checked before a device is read, so a malformed reply gives no devices at
    // all, not the part that came before the fault.
    for (const QJsonValue& group : byRuntime)
        if (!group.isArray() || !holdsOnlyObjects(group.toArray())) return {};
    QList<SimulatorDevice> list;
    for (auto group = byRuntime.begin(); group != byRuntime.end(); ++group)
        for (const QJsonValue& record : group.value().toArray())
            if (std::optional<SimulatorDevice> device = parseDevice(record.toObject(), group.key()))
                list.append(std::move(*device));
    return list;
}

QMap<SimPlatform, QString> parseSDKVersions(const QByteArray& json)
{
    const QJsonDocument document = parse(json);
    const QJsonArray entries = document.array();
    if (!document.isArray() || !holdsOnlyObjects(entries)) return {};
    QMap<SimPlatform, QString> versions;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue name = entry.value(QLatin1String("platform"));
        const QJsonValue version = entry.value(QLatin1String("sdkVersion"));
        // Device SDKs are listed beside the simulators' ones: "iphonesimulator" is kept,
        // "iphoneos" is passed over.
        if (!name.isString() || !name.toString().endsWith(QLatin1String("simulator")) || !version.isString())
            continue;
        const SimPlatform key = platform(name.toString());
        // The highest version of a platform wins whatever the order of the entries: 17.2 is
        // replaced by 17.10, but not the other way round. Of two equal versions the first stays.
        if (!versions.contains(key) || compareVersions(versions.value(key), version.toString()) < 0)
            versions.insert(key, version.toString());
    }
    return versions;
}

// Looks for a part of the name, in any case, so it serves both the runtimes' platform identifiers
// and the plain SDK names. The first match wins, and text that matches nothing, the empty string
// included, gives `other`.
SimPlatform platform(const QString& identifier)
{
    const QString text = identifier.toLower();
    if (text.contains(QLatin1String("iphone"))) return SimPlatform::iOS;
    if (text.contains(QLatin1String("watch"))) return SimPlatform::watchOS;
    if (text.contains(QLatin1String("appletv"))) return SimPlatform::tvOS;
    if (text.contains(QLatin1String("xr")) || text.contains(QLatin1String("vision")))
        return SimPlatform::visionOS;
    return SimPlatform::other;
}

} // namespace vellumtide::SimulatorService
