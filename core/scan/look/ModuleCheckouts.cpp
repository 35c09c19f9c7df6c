/*
 * Turns Terraform's module list into folder records that PackageRecords::of hands back for a
 * .terraform folder, and separately words the reason a single clone must be kept, from what
 * ProjectExaminer says of its repository.
 */
#include "scan/look/ModuleCheckouts.h"

#include "scan/DirectoryReader.h"
#include "scan/ProjectExaminer.h"
#include "scan/look/RecordFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellumtide::ModuleCheckouts {

ToolRecords terraformModules(const QString& itemPath)
{
    ToolRecords records;
    const DirectoryReader modules = DirectoryReader::open(itemPath + QStringLiteral("/modules"));
    const std::optional<QByteArray> list = RecordFile::read(modules.fd(), "modules.json", 16 * 1024 * 1024);
    if (!list) return records;
    // Each module's folder is given from the root module's folder, which holds .terraform; a module from a
    // subfolder of its source lies in that source's folder ("modules/vpc/modules/subnets").
    const QString prefix = QStringLiteral(".terraform/modules/");
    // Malformed JSON or a missing "Modules" key yields an empty array here, so no folder is named.
    for (const QJsonValue module :
        QJsonDocument::fromJson(*list).object().value(QStringLiteral("Modules")).toArray()) {
        // Cleaned before the prefix test, so that ".terraform/modules/../x" becomes ".terraform/x"
        // and is skipped.
        const QString dir = QDir::cleanPath(module.toObject().value(QStringLiteral("Dir")).toString());
        if (!dir.startsWith(prefix)) continue;
        // ".terraform/modules/vpc/modules/subnets" gives "vpc": the whole checkout is recorded,
        // not the subfolder.
        const QString name = dir.mid(prefix.size()).section(u'/', 0, 0);
        if (!name.isEmpty() && name != QLatin1String(".."))
            records.addFolder(QStringLiteral("modules/") + name);
    }
    return records;
}

std::optional<QString> whyHeldBack(const QString& path, const QString& below)
{
    // The text from repositoryWork must be a verb phrase, since it lands after "a checkout that".
    if (const std::optional<QString> work = ProjectExaminer::repositoryWork(path))
        return QStringLiteral("holds %1, a checkout that %2").arg(below, *work);
    return std::nullopt;
}

} // namespace vellumtide::ModuleCheckouts
