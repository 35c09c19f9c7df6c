#include "organize/OrganizeJournal.h"

#include "base/AppSupport.h"
#include "base/Error.h"
#include "base/StoredFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace vellumtide {

namespace {

struct Decoded {
    QList<OrganizeRun> runs;
    bool whole = true;
};

// Runs oldest first by their dates, those of one date in the order they came: the last is the latest
// whatever order a file (one that two places' journals were merged into) holds them in.
void orderByDate(QList<OrganizeRun>& runs)
{
    std::stable_sort(runs.begin(), runs.end(),
        [](const OrganizeRun& earlier, const OrganizeRun& later) { return earlier.date < later.date; });
}

// What the file holds; a missing file is whole and empty.
Decoded decode(const QString& url)
{
    QFile file(url);
    if (!file.exists()) return {};
    Decoded decoded;
    QJsonParseError error {};
    const bool opened = file.open(QIODevice::ReadOnly);
    const QJsonDocument document = opened ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
    decoded.whole = opened && error.error == QJsonParseError::NoError && document.isArray();
    for (const QJsonValue& value : document.array()) {
        if (const auto run = OrganizeRun::fromJson(value))
            decoded.runs.append(*run);
        else
            decoded.whole = false;
    }
    orderByDate(decoded.runs);
    return decoded;
}

} // namespace

OrganizeJournal::Loaded OrganizeJournal::load() const
{
    Decoded decoded = decode(url);
    Loaded loaded { std::move(decoded.runs), std::nullopt };
    if (!decoded.whole) loaded.setAside = StoredFile::setAside(url);
    return loaded;
}

void OrganizeJournal::save(const QList<OrganizeRun>& runs) const
{
    // A file that doesn't decode holds runs nobody else knows of: it goes aside before it can be replaced.
    if (!decode(url).whole && !StoredFile::setAside(url))
        throw Error(QStringLiteral("The organize journal at ") + url
            + QStringLiteral(" could not be read or set aside, so it was not replaced."));
    QJsonArray array;
    for (const OrganizeRun& run : runs)
        array.append(run.toJson());
    StoredFile::write(
        url, QJsonDocument(array).toJson(QJsonDocument::Indented), QStringLiteral("the organize journal"));
}

OrganizeJournal::Loaded OrganizeJournal::update(const Edit& edit) const
{
    return StoredFile::update(*this, QStringLiteral("the organize journal"), &Loaded::runs, edit);
}

OrganizeJournal::Loaded OrganizeJournal::put(const OrganizeRun& run) const
{
    return update([&run](QList<OrganizeRun>& runs) {
        const auto same = [&run](const OrganizeRun& journaled) { return journaled.id == run.id; };
        const auto found = std::find_if(runs.begin(), runs.end(), same);
        if (run.moves.isEmpty())
            runs.removeIf(same);
        else if (found != runs.end())
            *found = run;
        else
            runs.append(run);
    });
}

RecordMerge::Outcome OrganizeJournal::merge(const QString& otherFile, RecordMerge::Mode mode) const
{
    Decoded other = decode(otherFile);
    return RecordMerge::into(
        other.whole && QFile::exists(otherFile) ? std::optional(std::move(other.runs)) : std::nullopt, mode,
        [this] { return load().runs; },
        [this](const Edit& edit) {
            update([&edit](QList<OrganizeRun>& runs) {
                edit(runs);
                orderByDate(runs);
            });
        },
        [](const OrganizeRun& run) { return run.id; });
}

OrganizeJournal OrganizeJournal::in(const QString& home)
{
    return { AppSupport::folder(home) + QStringLiteral("/organize-journal.json") };
}

} // namespace vellumtide
