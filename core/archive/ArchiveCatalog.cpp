/*
 * Stores the archive records as a JSON array in one file and reads them back. Decoding is strict:
 * whatever does not fit throws Malformed, which decode turns into no value for the whole file, so
 * a partly understood list is never taken for the full one. Loading and saving both set a file
 * they can't decode aside instead of treating it as an empty catalog to write over. Marking a
 * record as restored and merging in another catalog both change the list through update, and both
 * find records by their id.
 */
#include "archive/ArchiveCatalog.h"

#include "base/StoredFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace vellumtide {

namespace {

constexpr qint64 kReferenceDateMSecs = 978307200000; // 2001-01-01 00:00:00 UTC
// 2^50 ms, some 35,000 years either side: farther, the milliseconds overflow or no longer survive the trip
// through seconds held in a double.
constexpr double kFarthestMSecs = 1125899906842624.0;

// A record or location that does not decode; caught at the top, where the whole file fails.
struct Malformed { };

// Dates are stored as seconds from the reference date, with the milliseconds as a fraction:
// 2001-01-01 00:01:00.500 UTC becomes 60.5, and fromReferenceSeconds turns it back.
double referenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceDateMSecs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    const double milliseconds = seconds * 1000.0;
    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused along with numbers too large. This has to come before llround, whose result is
    // unspecified for a value that does not fit.
    if (!(std::abs(milliseconds) < kFarthestMSecs)) throw Malformed {};
    // Rounded, not cut off, because the product can fall just short of the whole number: 1.001 *
    // 1000.0 gives 1000.9999999999999, which a plain cast would make 1000.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(milliseconds)) + kReferenceDateMSecs, Qt::UTC);
}

QString requiredString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) throw Malformed {};
    return value.toString();
}

QJsonObject requiredObject(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isObject()) throw Malformed {};
    return value.toObject();
}

double requiredNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) throw Malformed {};
    return value.toDouble();
}

qint64 requiredInteger(const QJsonObject& object, const char* key)
{
    const double number = requiredNumber(object, key);
    // Refuses fractions, and stays just below 2^63 (about 9.22e18), where qint64 ends.
    if (number != std::trunc(number) || std::abs(number) > 9.2e18) throw Malformed {};
    // Taken from the JSON value again, not cast from the double, which holds whole numbers exactly
    // only up to 2^53: 9007199254740993 would come out as 9007199254740992.
    return object.value(QLatin1String(key)).toInteger();
}

// Absent and null both mean no value; anything else must have the key's type.
bool isAbsent(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull();
}

// The key names the kind of location and its object holds the fields, as in
// {"folder":{"path":"/a"}}. The keys must stay the same as in encodeLocation. With both kinds or
// neither, the two tests for a key are equal and the record is refused.
ArchiveLocation decodeLocation(const QJsonObject& object)
{
    const bool folder = object.contains(QLatin1String("folder"));
    if (folder == object.contains(QLatin1String("ssh"))) throw Malformed {}; // exactly one case
    if (folder) return ArchiveLocations::Folder { requiredString(requiredObject(object, "folder"), "path") };
    const QJsonObject ssh = requiredObject(object, "ssh");
    return ArchiveLocations::Ssh { requiredString(ssh, "user"), requiredString(ssh, "host"),
        requiredString(ssh, "basePath") };
}

// Throws Malformed at the first thing that does not fit, which fails the whole catalog. A key
// added later must therefore be optional here, as the ones checked with isAbsent are, or catalogs
// written before it would no longer load.
ArchiveRecord decodeRecord(const QJsonValue& value)
{
    if (!value.isObject()) throw Malformed {};
    const QJsonObject object = value.toObject();
    const QUuid id = QUuid::fromString(requiredString(object, "id"));
    // fromString gives a null id for text that is no UUID. Records are found by id when they are
    // marked or merged, so one without a usable id is refused.
    if (id.isNull()) throw Malformed {};
    ArchiveRecord record { id, requiredString(object, "name"), requiredString(object, "originalPath"),
        decodeLocation(requiredObject(object, "location")),
        fromReferenceSeconds(requiredNumber(object, "archivedAt")),
        requiredInteger(object, "agentSessionCount"), std::nullopt, std::nullopt };
    if (!isAbsent(object, "restoredAt"))
        record.restoredAt = fromReferenceSeconds(requiredNumber(object, "restoredAt"));
    if (!isAbsent(object, "restoredPath")) record.restoredPath = requiredString(object, "restoredPath");
    if (!isAbsent(object, "keptBeside")) {
        const QJsonObject kept = requiredObject(object, "keptBeside");
        const QJsonValue permissions = kept.value(QLatin1String("permissions"));
        if (!permissions.isBool()) throw Malformed {};
        record.keptBeside = KeptBeside { permissions.toBool(), requiredInteger(kept, "symbolicLinks") };
        // Records written before lists were bound to them have no identity of their list.
        if (!isAbsent(kept, "listSHA256")) {
            const QByteArray digest = requiredString(kept, "listSHA256").toLatin1();
            // fromHex skips characters that are not hex digits, so the length alone proves little.
            // Only 64 lowercase digits come back unchanged from the round trip; "AB" would return
            // as "ab" and be refused.
            if (digest.size() != 64 || QByteArray::fromHex(digest).toHex() != digest) throw Malformed {};
            record.keptBeside->list = KeptBeside::List { digest, requiredInteger(kept, "listItems"),
                requiredInteger(kept, "listLinks") };
            if (!isAbsent(kept, "listBytes"))
                record.keptBeside->list->bytes = requiredInteger(kept, "listBytes");
        }
        // Records written before proofs were kept have none: their restores say so.
        if (!isAbsent(kept, "proof")) {
            // Without the abort option Qt skips characters outside the Base64 alphabet, and a
            // damaged proof would be decoded from altered bytes.
            record.keptBeside->proof = ArchiveProof::decode(QByteArray::fromBase64(
                requiredString(kept, "proof").toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
            if (!record.keptBeside->proof) throw Malformed {};
        }
    }
    return record;
}

QJsonObject encodeLocation(const ArchiveLocation& location)
{
    if (const auto* folder = std::get_if<ArchiveLocations::Folder>(&location))
        return { { QStringLiteral("folder"), QJsonObject { { QStringLiteral("path"), folder->path } } } };
    // std::get throws when the location holds another kind, so a new kind needs its own branch
    // here and in decodeLocation.
    const auto& ssh = std::get<ArchiveLocations::Ssh>(location);
    return { { QStringLiteral("ssh"),
        QJsonObject { { QStringLiteral("basePath"), ssh.basePath }, { QStringLiteral("host"), ssh.host },
            { QStringLiteral("user"), ssh.user } } } };
}

QJsonObject encodeRecord(const ArchiveRecord& record)
{
    QJsonObject object { { QStringLiteral("agentSessionCount"), record.agentSessionCount },
        { QStringLiteral("archivedAt"), referenceSeconds(record.archivedAt) },
        { QStringLiteral("id"), record.id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("location"), encodeLocation(record.location) },
        { QStringLiteral("name"), record.name }, { QStringLiteral("originalPath"), record.originalPath } };
    // A value that is not set leaves its key out; decodeRecord reads a missing key as no value.
    if (record.restoredAt) object.insert(QStringLiteral("restoredAt"), referenceSeconds(*record.restoredAt));
    if (record.restoredPath) object.insert(QStringLiteral("restoredPath"), *record.restoredPath);
    if (record.keptBeside) {
        QJsonObject kept { { QStringLiteral("permissions"), record.keptBeside->permissions },
            { QStringLiteral("symbolicLinks"), record.keptBeside->symbolicLinks } };
        if (const std::optional<KeptBeside::List>& list = record.keptBeside->list) {
            kept.insert(QStringLiteral("listSHA256"), QString::fromLatin1(list->sha256));
            kept.insert(QStringLiteral("listItems"), list->items);
            kept.insert(QStringLiteral("listLinks"), list->links);
            if (list->bytes) kept.insert(QStringLiteral("listBytes"), *list->bytes);
        }
        if (const std::optional<ArchiveProof>& proof = record.keptBeside->proof)
            kept.insert(QStringLiteral("proof"), QString::fromLatin1(proof->encode().toBase64()));
        object.insert(QStringLiteral("keptBeside"), kept);
    }
    return object;
}

// Reads the file at `url`; nothing when there is none (or a folder stands there, which no save can
// replace either), the bytes otherwise, and an empty optional inside when it cannot be read.
std::optional<std::optional<QByteArray>> readExisting(const QString& url)
{
    const QFileInfo info(url);
    // exists() follows links and denies one whose target is gone, hence the second test: such a
    // link goes on, fails to open and counts as unreadable, not as absent.
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    if (info.isDir()) return std::nullopt;
    QFile file(url);
    if (!file.open(QIODevice::ReadOnly)) return std::optional<QByteArray>();
    return std::optional(file.readAll());
}

} // namespace

QByteArray ArchiveCatalog::encode(const QList<ArchiveRecord>& records)
{
    QJsonArray array;
    for (const ArchiveRecord& record : records)
        array.append(encodeRecord(record));
    // Slashes occur only inside strings, so escaping them all keeps the JSON valid.
    return QJsonDocument(array).toJson(QJsonDocument::Indented).replace("/", "\\/");
}

std::optional<QList<ArchiveRecord>> ArchiveCatalog::decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // The array test matters because array() returns an empty array for any other document: {}
    // would pass for a catalog without records.
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    QList<ArchiveRecord> records;
    try {
        for (const QJsonValue& value : document.array())
            records.append(decodeRecord(value));
    } catch (const Malformed&) {
        return std::nullopt;
    }
    return records;
}

ArchiveCatalog::Loaded ArchiveCatalog::load() const
{
    const auto existing = readExisting(url);
    if (!existing) return {};
    if (*existing)
        if (auto records = decode(**existing)) return { *records, std::nullopt };
    // Reached when the bytes can't be read and when they don't decode. The records are empty as
    // for a missing file, but the result also carries what setAside returned.
    return { {}, StoredFile::setAside(url) };
}

void ArchiveCatalog::save(const QList<ArchiveRecord>& records) const
{
    const auto existing = readExisting(url);
    // The order of the tests counts: the bytes are decoded only if they could be read, and
    // setAside runs only for a file that is unreadable or does not decode. If it fails, the throw
    // comes before the write, so the file stays as it is.
    if (existing && (!*existing || !decode(**existing)) && !StoredFile::setAside(url))
        throw Error(
            QStringLiteral("The archive catalog at %1 cannot be read and cannot be set aside").arg(url));
    StoredFile::write(url, encode(records), QStringLiteral("the archive list"));
}

ArchiveCatalog::Loaded ArchiveCatalog::update(
    const Edit& edit, std::optional<std::chrono::milliseconds> limit) const
{
    return StoredFile::update(*this, QStringLiteral("the archive list"), &Loaded::records, edit, limit);
}

void ArchiveCatalog::markRestored(const QUuid& id, const QString& path) const
{
    // A record already marked keeps its first date and path, so a second call with the same id
    // changes nothing. An id that is not in the list is passed over without an error.
    update([&](QList<ArchiveRecord>& records) {
        for (ArchiveRecord& record : records)
            if (record.id == id && !record.restoredAt) {
                record.restoredAt = QDateTime::currentDateTimeUtc();
                record.restoredPath = path;
            }
    });
}

RecordMerge::Outcome ArchiveCatalog::merge(const QString& otherFile, RecordMerge::Mode mode) const
{
    const std::optional<QByteArray> bytes = StoredFile::contents(otherFile);
    // A file that can't be read and one that does not decode both arrive as no list. The other
    // file is not set aside here, but asking for the present records runs load, which sets this
    // catalog's own file aside if it is damaged.
    return RecordMerge::into(
        bytes ? decode(*bytes) : std::nullopt, mode, [this] { return load().records; },
        [this](const Edit& edit) { update(edit); }, [](const ArchiveRecord& record) { return record.id; });
}

} // namespace vellumtide
