/*
 * Converts the list of archive destinations to JSON in the settings and back. load hands the
 * stored bytes to decode, which keeps the entries that parse and flags that something was dropped;
 * on that flag load sets the stored value aside before returning, so a later save does not
 * overwrite the only copy. withoutPassword is applied to the SMB address both on writing and on
 * reading.
 */
#include "archive/SavedDestinationList.h"

#include "base/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace vellumtide::SavedDestinationList {

namespace {

// decodeEntry picks the texts by position, so this order must match the fields of SavedDestination
// from `name` on.
const char* const kTextKeys[] = { "name", "smbURL", "user", "host", "remotePath" };

std::optional<SavedDestination> decodeEntry(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QUuid id = QUuid::fromString(object.value(QLatin1String("id")).toString());
    const auto kind = SavedDestination::kindFromString(object.value(QLatin1String("kind")).toString());
    // toObject() gives an empty object for any other JSON value, so the lookups above are harmless
    // and this check can follow them.
    if (!value.isObject() || id.isNull() || !kind) return std::nullopt;
    QStringList texts;
    for (const char* name : kTextKeys) {
        const QJsonValue text = object.value(QLatin1String(name));
        // A missing key is not a string either and costs the entry; an empty string is accepted.
        if (!text.isString()) return std::nullopt;
        texts.append(text.toString());
    }
    return SavedDestination { id, *kind, texts[0], withoutPassword(texts[1]), texts[2], texts[3], texts[4] };
}

QJsonObject encodeEntry(const SavedDestination& destination)
{
    return { { QStringLiteral("id"), destination.id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("kind"), SavedDestination::toString(destination.kind) },
        { QStringLiteral("name"), destination.name },
        { QStringLiteral("smbURL"), withoutPassword(destination.smbURL) },
        { QStringLiteral("user"), destination.user }, { QStringLiteral("host"), destination.host },
        { QStringLiteral("remotePath"), destination.remotePath } };
}

} // namespace

QString withoutPassword(const QString& smbURL)
{
    const QUrl url(smbURL, QUrl::TolerantMode);
    if (url.isValid()) return url.password().isEmpty() ? smbURL : url.toString(QUrl::RemovePassword);
    // An address the parser refuses (a control character in the host, say) may still hold
    // "user:password@" before its host; the text between the first ':' and the '@' goes.
    const qsizetype schemeEnd = smbURL.indexOf(QLatin1String("://"));
    const qsizetype authority = schemeEnd < 0 ? 0 : schemeEnd + 3;
    const qsizetype pathStart = smbURL.indexOf(QLatin1Char('/'), authority);
    const qsizetype at = smbURL.lastIndexOf(QLatin1Char('@'), pathStart < 0 ? -1 : pathStart - 1);
    const qsizetype colon = smbURL.indexOf(QLatin1Char(':'), authority);
    if (at < authority || colon < 0 || colon > at) return smbURL;
    return smbURL.left(colon) + smbURL.mid(at);
}

QByteArray encode(const QList<SavedDestination>& destinations)
{
    QJsonArray array;
    for (const SavedDestination& destination : destinations)
        array.append(encodeEntry(destination));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

Decoded decode(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Malformed JSON gives a null document, which is no array, so the whole value counts as
    // skipped; "[]" is a valid empty list.
    if (!document.isArray()) return { {}, true };
    Decoded decoded;
    for (const QJsonValue& value : document.array()) {
        if (auto destination = decodeEntry(value))
            decoded.destinations.append(*destination);
        else
            decoded.skippedAny = true;
    }
    return decoded;
}

Loaded load(QSettings& defaults)
{
    const QVariant stored = defaults.value(QLatin1String(key));
    // Nothing stored yet is an empty list, not an unreadable one, so no key is set aside.
    if (!stored.isValid()) return {};
    const bool isData = stored.typeId() == QMetaType::QByteArray;
    const Decoded decoded = isData ? decode(stored.toByteArray()) : Decoded { {}, true };
    if (!decoded.skippedAny) return { decoded.destinations, std::nullopt };
    return { decoded.destinations, UserDefaults::setAside(defaults, QLatin1String(key)) };
}

void save(QSettings& defaults, const QList<SavedDestination>& destinations)
{
    defaults.setValue(QLatin1String(key), encode(destinations));
    UserDefaults::save(defaults, QStringLiteral("the archive destinations"));
}

SavedDestination newEntry(SavedDestination::Kind kind)
{
    // The four empty values are name, smbURL, user and host; the remote folder is filled in for an
    // SMB entry too.
    return { QUuid::createUuid(), kind, {}, {}, {}, {}, QString::fromLatin1(defaultRemotePath) };
}

} // namespace vellumtide::SavedDestinationList
