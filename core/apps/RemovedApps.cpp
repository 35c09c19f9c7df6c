/*
 * Keeps the names of removed apps in a JSON object whose "apps" array holds one record per app.
 * Loading and adding share a reader that tells a missing file from a damaged one: loading takes
 * both as empty, adding sets the damaged one aside before it writes.
 */
#include "apps/RemovedApps.h"

#include "base/AppSupport.h"
#include "base/JsonValues.h"
#include "base/StoredFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellumtide::RemovedApps {

namespace {

const QString& listWords()
{
    static const QString words = QStringLiteral("the list of removed apps");
    return words;
}

struct Listed {
    QList<AppDataNames> apps;
    bool damaged = false; // a file is there but is no list
};

Listed read(const QString& file)
{
    if (!QFile::exists(file)) return {};
    const std::optional<QByteArray> bytes = StoredFile::contents(file);
    const std::optional<QJsonObject> object = bytes ? jsonObject(*bytes) : std::nullopt;
    const QJsonValue apps = object ? object->value(QStringLiteral("apps")) : QJsonValue();
    // An unreadable file, text that is no JSON object and an object without "apps" all end here,
    // as an undefined value is no array; {"apps":[]} is a valid empty list.
    if (!apps.isArray()) return { {}, true };
    Listed listed;
    for (const QJsonValue& element : apps.toArray())
        if (const std::optional<AppDataNames> names = AppDataNames::fromJson(element.toObject()))
            listed.apps.append(*names);
    return listed;
}

} // namespace

QString path(const QString& home)
{
    return AppSupport::folder(home) + QStringLiteral("/removed-apps.json");
}

QList<AppDataNames> load(const QString& home)
{
    return read(path(home)).apps;
}

void add(const QString& home, const AppDataNames& names)
{
    const QString file = path(home);
    // Taken before the read and held until the function returns: two adds that read the same list
    // would otherwise each write it back without the other's app.
    const FileLock lock = StoredFile::lockForUpdate(file, listWords());
    Listed listed = read(file);
    if (listed.damaged && !StoredFile::setAside(file))
        throw Error(QStringLiteral("Could not set aside %1, which can't be read, so it was left as it is.")
                        .arg(listWords()));
    // Removing before appending moves a repeated name to the end: A, B and then A again gives B,
    // A.
    listed.apps.removeIf([&names](const AppDataNames& known) { return known.name == names.name; });
    listed.apps.append(names);
    QJsonArray apps;
    for (const AppDataNames& app : listed.apps)
        apps.append(app.toJson());
    StoredFile::write(file,
        QJsonDocument(QJsonObject { { QStringLiteral("apps"), apps } }).toJson(QJsonDocument::Compact),
        listWords());
}

} // namespace vellumtide::RemovedApps
