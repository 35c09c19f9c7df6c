#include "organize/OutsideRecords.h"

#include "base/LinkFollower.h"
#include "base/MountAnswers.h"
#include "base/NormalizedPath.h"
#include "base/PathContainment.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace vellumtide::OutsideRecords {

namespace {

const QString vagrantIndexKind = QStringLiteral("Vagrant's machine index");

// Far more than any index or list a user's tools keep; a larger file is not one of them.
constexpr qint64 largestRecordFile = 16 * 1024 * 1024;

std::optional<QByteArray> recordBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestRecordFile) return std::nullopt;
    return file.read(largestRecordFile);
}

// A machine that runs or is paused is a process working from the project's `.vagrant`.
bool isLiveMachineState(const QString& state)
{
    return state == QLatin1String("running") || state == QLatin1String("paused");
}

void readVagrantIndex(const QString& path, QList<Naming>& into)
{
    const std::optional<QByteArray> bytes = recordBytes(path);
    if (!bytes) return;
    const QJsonObject machines
        = QJsonDocument::fromJson(*bytes).object().value(QLatin1String("machines")).toObject();
    for (auto machine = machines.begin(); machine != machines.end(); ++machine) {
        const QJsonObject fields = machine.value().toObject();
        const bool live = isLiveMachineState(fields.value(QLatin1String("state")).toString());
        for (const char* key : { "vagrantfile_path", "local_data_path" }) {
            const QString folder = fields.value(QLatin1String(key)).toString();
            if (folder.startsWith(u'/'))
                into.append({ normalizedPath(folder), { path, vagrantIndexKind, live } });
        }
    }
}

QString recentProjectsKind(const QString& ide)
{
    return ide + QStringLiteral("'s recent projects");
}

// Every path the list names: the keys of its entries and the values of its options, with the IDE's
// `$USER_HOME$` put back.
void readRecentProjects(const QString& path, const QString& ide, const QString& home, QList<Naming>& into)
{
    const std::optional<QByteArray> bytes = recordBytes(path);
    if (!bytes) return;
    const QString userHome = QStringLiteral("$USER_HOME$");
    const OutsideRecord record { path, recentProjectsKind(ide), false };
    QXmlStreamReader xml(*bytes);
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        QString named
            = attributes
                  .value(xml.name() == QLatin1String("entry") ? QLatin1String("key") : QLatin1String("value"))
                  .toString();
        if (named.startsWith(userHome)) named.replace(0, userHome.size(), home);
        if (named.startsWith(u'/')) into.append({ normalizedPath(named), record });
    }
}

// Where a record lies, once every step to it was taken on a drive that answered; a record behind one
// that did not is noted unread.
struct RecordSteps {
    LinkFollower links;
    QList<Unread>& unread;

    std::optional<QString> real(const QString& path, const QString& kind)
    {
        const LinkFollower::Followed followed = links.follow(path);
        if (!followed.silentDrive.isEmpty()) unread.append({ path, kind, followed.silentDrive });
        return followed.real;
    }
};

} // namespace

Read read(const QString& home, const QProcessEnvironment& environment, double driveAnswerSeconds)
{
    Read found;
    RecordSteps steps { LinkFollower(driveAnswerSeconds), found.unread };
    QString vagrantHome = environment.value(QStringLiteral("VAGRANT_HOME"));
    if (!vagrantHome.startsWith(u'/')) vagrantHome = home + QStringLiteral("/.vagrant.d");
    const QString index = vagrantHome + QStringLiteral("/data/machine-index/index");
    if (steps.real(index, vagrantIndexKind)) readVagrantIndex(index, found.namings);
    for (const QString& ides : { home + QStringLiteral("/.config/JetBrains"),
             home + QStringLiteral("/Library/Application Support/JetBrains") }) {
        const std::optional<QString> real = steps.real(ides, QStringLiteral("JetBrains' recent projects"));
        if (!real) continue;
        // Listed by name only: an IDE's folder may itself be a link onto another drive.
        QList<QByteArray> names
            = MountAnswers::names(QFile::encodeName(*real), driveAnswerSeconds).value_or(QList<QByteArray>());
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names) {
            const QString ide = QFile::decodeName(name);
            const QString recent = ides + u'/' + ide + QStringLiteral("/options/recentProjects.xml");
            if (steps.real(recent, recentProjectsKind(ide)))
                readRecentProjects(recent, ide, home, found.namings);
        }
    }
    return found;
}

QList<OutsideRecord> naming(const QList<Naming>& read, const QString& folder)
{
    const QString root = normalizedPath(folder);
    QList<OutsideRecord> records;
    for (const Naming& naming : read) {
        if (!PathContainment::isOrLiesIn(naming.folder, root)) continue;
        const auto same = std::find_if(records.begin(), records.end(),
            [&naming](const OutsideRecord& record) { return record.file == naming.record.file; });
        if (same == records.end())
            records.append(naming.record);
        else
            same->inUse = same->inUse || naming.record.inUse;
    }
    return records;
}

} // namespace vellumtide::OutsideRecords
