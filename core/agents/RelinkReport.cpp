/*
 * Merges, stores, reads back and hashes relink reports. One table pairs the JSON name of each
 * count with its field, and all four operations walk it, so they cover the same counts. The moves
 * and warnings are lists and are handled by hand beside it. A count added to the struct but not to
 * the table would still take part in ==, yet be lost in JSON, and a backup could then no longer be
 * matched by its report.
 */
#include "agents/RelinkReport.h"

#include "base/JsonValues.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <utility>

namespace vellumtide {

namespace {

// The names are also the keys in backup manifests on disk. After a rename or an addition,
// fromJson() refuses the reports stored earlier, and their backups are not found.
constexpr std::pair<const char*, qint64 RelinkReport::*> kCounts[] = {
    { "claudeHistoryFolders", &RelinkReport::claudeHistoryFolders },
    { "claudeDesktopSessions", &RelinkReport::claudeDesktopSessions },
    { "claudeProjectSettings", &RelinkReport::claudeProjectSettings },
    { "codexThreads", &RelinkReport::codexThreads },
    { "codexProjectRoots", &RelinkReport::codexProjectRoots },
    { "codexTrustEntries", &RelinkReport::codexTrustEntries },
};

const QLatin1String kMoves("claudeFolderMoves");
const QLatin1String kWarnings("warnings");

// A JSON number that is a whole number within 64 bits: large integers arrive as qint64, an integral
// number written with a fraction or exponent as a double.
std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong) return number.toLongLong();
    const double d = value.toDouble();
    // 2^63 itself is a double but not a qint64.
    if (d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(d);
}

// One bad element refuses the whole list, so that a shortened list of moves is not taken for the
// full one.
std::optional<QList<ClaudeFolderMove>> moves(const QJsonValue& value)
{
    if (!value.isArray()) return std::nullopt;
    QList<ClaudeFolderMove> list;
    for (const QJsonValue& element : value.toArray()) {
        auto move = ClaudeFolderMove::fromJson(element);
        if (!move) return std::nullopt;
        list.append(std::move(*move));
    }
    return list;
}

} // namespace

void RelinkReport::merge(const RelinkReport& other)
{
    claudeFolderMoves += other.claudeFolderMoves;
    for (const auto& [name, count] : kCounts)
        this->*count += other.*count;
    warnings += other.warnings;
}

QJsonObject RelinkReport::toJson() const
{
    QJsonArray moveArray;
    for (const ClaudeFolderMove& move : claudeFolderMoves)
        moveArray.append(move.toJson());
    QJsonObject object { { kMoves, moveArray }, { kWarnings, QJsonArray::fromStringList(warnings) } };
    for (const auto& [name, count] : kCounts)
        object.insert(QLatin1String(name), this->*count);
    return object;
}

std::optional<RelinkReport> RelinkReport::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    RelinkReport report;
    auto folderMoves = moves(object.value(kMoves));
    auto warningList = jsonStringList(object.value(kWarnings));
    if (!folderMoves || !warningList) return std::nullopt;
    report.claudeFolderMoves = std::move(*folderMoves);
    report.warnings = std::move(*warningList);
    for (const auto& [name, count] : kCounts) {
        const auto number = integer(object.value(QLatin1String(name)));
        if (!number) return std::nullopt;
        report.*count = *number;
    }
    return report;
}

size_t qHash(const RelinkReport& report, size_t seed)
{
    seed = qHashMulti(seed, report.claudeFolderMoves.size(), report.claudeFolderMoves);
    // The global name is spelled out because the qHash declared in this namespace hides Qt's
    // overloads for plain integers.
    for (const auto& [name, count] : kCounts)
        seed = ::qHash(report.*count, seed);
    return ::qHash(report.warnings, seed);
}

} // namespace vellumtide
