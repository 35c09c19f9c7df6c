#include "organize/OrganizeJournal.h"

#include "base/AppSupport.h"
#include "base/Error.h"
#include "base/StoredFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace vellumtide {

OrganizeJournal::Loaded OrganizeJournal::load() const
{
    QFile file(url);
    if (!file.exists()) return {};
    Loaded loaded;
    bool whole = file.open(QIODevice::ReadOnly);
    QJsonParseError error {};
    const QJsonDocument document = whole ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    file.close();
    whole = whole && error.error == QJsonParseError::NoError && document.isArray();
    for (const QJsonValue& value : document.array()) {
        if (const auto run = OrganizeRun::fromJson(value))
            loaded.runs.append(*run);
        else
            whole = false;
    }
    if (!whole) loaded.setAside = StoredFile::setAside(url);
    return loaded;
}

void OrganizeJournal::save(const QList<OrganizeRun>& runs) const
{
    QJsonArray array;
    for (const OrganizeRun& run : runs) array.append(run.toJson());
    if (!StoredFile::writeAtomically(url, QJsonDocument(array).toJson(QJsonDocument::Indented)))
        throw Error(QStringLiteral("The organize journal could not be saved at ") + url + u'.');
}

OrganizeJournal OrganizeJournal::in(const QString& home)
{
    return { AppSupport::folder(home) + QStringLiteral("/organize-journal.json") };
}

} // namespace vellumtide
