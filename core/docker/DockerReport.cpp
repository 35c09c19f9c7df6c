/*
 * Reads docker's JSON output into the records that DockerService.cpp works with. The verbose
 * report is one object: each section becomes rows of plain text, each row a record, and the
 * records are sorted, while the build cache rows are folded into sums. The other listings are read
 * line by line or, for image parents, as one array, and unreadable parts are passed over. Only
 * parseSystemDF() itself throws on malformed output. Names, parents and layer sizes come from
 * separate commands, so the caller joins them to the images by id afterwards.
 */
#include "docker/DockerReport.h"

#include "docker/DockerServiceError.h"
#include "docker/DockerValueTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vellumtide::DockerService {

namespace {

// Flattens a JSON value so that the record parsers deal with text alone. A number takes its
// shortest exact form, so 3.0 becomes "3".
QString textOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Array:
    case QJsonValue::Object:
        // A placeholder keeps the key present in the row without passing nested data on as if it
        // were a plain value.
        return QStringLiteral("<structured value>");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    }
    return {};
}

// Leaving nulls out makes a null field and a missing one look the same to field() and to
// row.value().
ReportRow textFields(const QJsonObject& element)
{
    ReportRow row;
    for (auto it = element.constBegin(); it != element.constEnd(); ++it)
        if (!it.value().isNull()) row.insert(it.key(), textOf(it.value()));
    return row;
}

// The rows of a section, or none when it is not an array holding only objects.
QList<ReportRow> reportRows(const QJsonObject& report, const QString& key)
{
    const QJsonValue section = report.value(key);
    if (!section.isArray()) return {};
    QList<ReportRow> rows;
    for (const QJsonValue& element : section.toArray()) {
        // One element that isn't an object empties the whole section, so a partly read list is
        // never shown as complete.
        if (!element.isObject()) return {};
        rows.append(textFields(element.toObject()));
    }
    return rows;
}

// Keeps a missing key apart from an empty text, which row.value() would not; the count fields hand
// that difference on to parseCount().
std::optional<QString> field(const ReportRow& row, const QString& key)
{
    const auto found = row.constFind(key);
    if (found == row.cend()) return std::nullopt;
    return *found;
}

// The sort is stable, so records that compare equal stay in the order of the report.
template <typename T, typename Parse, typename ComesFirst>
QList<T> sortedRecords(const QList<ReportRow>& rows, Parse parse, ComesFirst comesFirst)
{
    QList<T> records;
    records.reserve(rows.size());
    for (const ReportRow& row : rows)
        records.append(parse(row));
    std::stable_sort(records.begin(), records.end(), comesFirst);
    return records;
}

// With an idle, unshared entry of 5 MB and a shared one of 3 MB, the total is 8 MB, the
// reclaimable part 5 MB, and the shared list holds just the 3 MB.
DockerBuildCache foldBuildCache(const QList<ReportRow>& entries)
{
    DockerBuildCache cache;
    cache.entryCount = entries.size();
    for (const ReportRow& entry : entries) {
        const qint64 size = parseSize(entry.value(QStringLiteral("Size")));
        cache.totalBytes = saturatingAdd(cache.totalBytes, size);
        // A prune frees neither what a build uses now nor what another record shares.
        if (entry.value(QStringLiteral("InUse")) != QLatin1String("true")
            && entry.value(QStringLiteral("Shared")) != QLatin1String("true"))
            cache.reclaimableBytes = saturatingAdd(cache.reclaimableBytes, size);
        // Equal sizes are kept as separate items, because bytesKeptByBuildCache() uses up one item
        // per matching layer. An entry in use is listed here too when it is shared.
        if (entry.value(QStringLiteral("Shared")) == QLatin1String("true"))
            cache.sharedEntryBytes.append(size);
        const std::optional<QDateTime> used = parseDate(entry.value(QStringLiteral("LastUsedAt")));
        // An entry without a readable date leaves the latest one found so far untouched.
        if (used && (!cache.lastUsedAt || *used > *cache.lastUsedAt)) cache.lastUsedAt = used;
    }
    return cache;
}

// The JSON objects of a text holding one per line; other lines are skipped.
QList<QJsonObject> objectLines(const QString& output)
{
    // "\r\n" comes first so that it is taken as one break.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    QList<QJsonObject> objects;
    for (const QString& line : output.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
        if (document.isObject()) objects.append(document.object());
    }
    return objects;
}

// A size as the disk-usage report writes it: three significant digits of decimal units (999.6 MB reads as
// 1e+03 MB, a thousand).
qint64 asReportWritesIt(qint64 bytes)
{
    // Finds the unit: the scale grows by thousands until the value is below 1000, or stops at
    // 1e18.
    double scale = 1;
    while (static_cast<double>(bytes) / scale >= 1000 && scale < 1e18)
        scale *= 1000;
    const double value = static_cast<double>(bytes) / scale;
    // The step sets the decimals that leave three digits: none from 100 up, one from 10 up, else
    // two. For 12345678 bytes the value is 12.345678 and the step 10, which gives 12.3 and so
    // 12300000 bytes.
    const double steps = value >= 100 ? 1 : value >= 10 ? 10 : 100;
    return std::llround(std::round(value * steps) / steps * scale);
}

} // namespace

DockerSnapshot parseSystemDF(const QByteArray& output)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output, &error);
    // Checked before the object test, which a failed parse would fail as well; the message would
    // then lose the reason and position.
    if (error.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("Docker's report could not be read: %1 at character %2.")
                        .arg(error.errorString())
                        .arg(error.offset));
    if (!document.isObject())
        throw DockerServiceError::commandFailed(QStringLiteral("Docker returned an unexpected report."));
    const QJsonObject report = document.object();
    DockerSnapshot snapshot;
    // The images still lack their references and child counts here; snapshot() fills those in, and
    // sorts again if it lowers uniqueBytes for layers the build cache shares.
    snapshot.images = sortedRecords<DockerImage>(
        reportRows(report, QStringLiteral("Images")), parseImage, imageComesFirst);
    snapshot.containers = sortedRecords<DockerContainer>(
        reportRows(report, QStringLiteral("Containers")), parseContainer, containerComesFirst);
    snapshot.volumes = sortedRecords<DockerVolume>(
        reportRows(report, QStringLiteral("Volumes")), parseVolume, volumeComesFirst);
    snapshot.buildCache = foldBuildCache(reportRows(report, QStringLiteral("BuildCache")));
    return snapshot;
}

// The child count isn't in the row and stays 0 until countChildImages() sets it.
DockerImage parseImage(const ReportRow& row)
{
    return { .id = row.value(QStringLiteral("ID")),
        .repository = row.value(QStringLiteral("Repository")),
        .tag = row.value(QStringLiteral("Tag")),
        .createdAt = parseDate(row.value(QStringLiteral("CreatedAt"))),
        .sizeBytes = parseSize(row.value(QStringLiteral("Size"))),
        .uniqueBytes = parseSize(row.value(QStringLiteral("UniqueSize"))),
        .containerCount = parseCount(field(row, QStringLiteral("Containers"))),
        .references = {} };
}

DockerContainer parseContainer(const ReportRow& row)
{
    return { .id = row.value(QStringLiteral("ID")),
        .name = row.value(QStringLiteral("Names")),
        .image = row.value(QStringLiteral("Image")),
        .state = row.value(QStringLiteral("State")),
        .status = row.value(QStringLiteral("Status")),
        .sizeBytes = parseSize(row.value(QStringLiteral("Size"))),
        .createdAt = parseDate(row.value(QStringLiteral("CreatedAt"))),
        .composeProject = composeProject(parseLabels(row.value(QStringLiteral("Labels")))) };
}

DockerVolume parseVolume(const ReportRow& row)
{
    // Parsed once, since both the anonymous mark and the compose project are read from the labels.
    // The mark counts by its presence, whatever its value.
    const QHash<QString, QString> labels = parseLabels(row.value(QStringLiteral("Labels")));
    return { .name = row.value(QStringLiteral("Name")),
        .sizeBytes = parseSize(row.value(QStringLiteral("Size"))),
        .containerCount = parseCount(field(row, QStringLiteral("Links"))),
        .isAnonymous = labels.contains(QStringLiteral("com.docker.volume.anonymous")),
        .composeProject = composeProject(labels) };
}

QHash<QString, QStringList> parseImageReferences(const QString& output)
{
    QHash<QString, QStringList> names;
    const QString none = QStringLiteral("<none>");
    for (const QJsonObject& line : objectLines(output)) {
        const QJsonValue id = line.value(QStringLiteral("ID"));
        const QJsonValue repository = line.value(QStringLiteral("Repository"));
        const QJsonValue tag = line.value(QStringLiteral("Tag"));
        if (!id.isString() || !repository.isString() || !tag.isString()) continue;
        if (repository.toString() == none || tag.toString() == none) continue;
        const QString name = repository.toString() + u':' + tag.toString();
        // The entry is created only after the checks above, so an id with no usable name is absent
        // from the result rather than mapped to an empty list.
        QStringList& list = names[id.toString()];
        if (!list.contains(name)) list.append(name);
    }
    return names;
}

QHash<QString, QString> parseImageParents(const QString& output)
{
    QHash<QString, QString> parents;
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    // A text that is not an array yields an empty one here, so the loop doesn't run.
    for (const QJsonValue& element : document.array()) {
        const QJsonValue id = element.toObject().value(QStringLiteral("Id"));
        const QJsonValue parent = element.toObject().value(QStringLiteral("Parent"));
        if (!id.isString() || id.toString().isEmpty()) continue;
        // An image without a parent still gets an entry: parentsOf() takes a known id as already
        // asked for, and the empty text ends the walk up the chain.
        parents.insert(id.toString(), parent.isString() ? parent.toString() : QString());
    }
    return parents;
}

QList<qint64> parseLayerSizes(const QString& output)
{
    QList<qint64> sizes;
    for (const QJsonObject& line : objectLines(output)) {
        const QJsonValue size = line.value(QStringLiteral("Size"));
        if (!size.isString()) continue;
        bool ok = false;
        // Only a plain whole number passes; a text with a unit, such as "1.2MB", is skipped.
        const qint64 bytes = size.toString().toLongLong(&ok);
        if (ok && bytes > 0) sizes.append(bytes);
    }
    return sizes;
}

// The entries are taken by value, so using them up leaves the caller's list intact for the next
// image.
qint64 bytesKeptByBuildCache(const QList<qint64>& layerBytes, QList<qint64> sharedEntryBytes)
{
    qint64 kept = 0;
    for (const qint64 layer : layerBytes) {
        // The layer is rounded first because the entries carry rounded sizes; exact bytes would
        // seldom match.
        const qsizetype entry = sharedEntryBytes.indexOf(asReportWritesIt(layer));
        if (entry < 0) continue;
        // Given layers of 12345678 and 12340000 bytes and a single entry of 12300000, the first
        // layer uses up the entry and the second finds none, so 12345678 is kept.
        sharedEntryBytes.removeAt(entry);
        // Adds the layer's exact size, not the rounded one, so that the caller can compare the
        // result with the sum of all layers.
        kept = saturatingAdd(kept, layer);
    }
    return kept;
}

std::optional<qint64> parseImagesTotal(const QString& output)
{
    for (const QJsonObject& line : objectLines(output)) {
        const QJsonValue type = line.value(QStringLiteral("Type"));
        const QJsonValue size = line.value(QStringLiteral("Size"));
        // An "Images" line whose size is not text is passed over, and the search goes on.
        if (type.isString() && type.toString() == QLatin1String("Images") && size.isString())
            return parseSize(size.toString());
    }
    return std::nullopt;
}

} // namespace vellumtide::DockerService
