#include "scan/ItemLook.h"

#include "scan/ArtifactCatalog.h"
#include "scan/Classifier.h"
#include "scan/WorkInside.h"

#include <QDir>

namespace vellumtide::ItemLook {

std::optional<QString> workInside(const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    const QString path = QDir::cleanPath(itemURL);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const std::optional<WorkInside::Finding> found = WorkInside::find(path,
        { .packages = ArtifactCatalog::packagesInside(name),
            .checkouts = ArtifactCatalog::checkoutsInside(name),
            .toolsMarkers = ArtifactCatalog::toolsMarkersIn(name) },
        stop, opener);
    if (found) {
        const bool itself = found->path.isEmpty();
        switch (found->kind) {
        case WorkInside::Finding::Kind::repository:
            return itself ? QStringLiteral("is a repository of its own")
                          : QStringLiteral("holds a repository of its own at %1").arg(found->path);
        case WorkInside::Finding::Kind::project:
            return itself ? QStringLiteral("is a project of its own")
                          : QStringLiteral("holds a project of its own at %1").arg(found->path);
        default:
            return WorkInside::words(*found);
        }
    }
    return std::nullopt;
}

std::optional<QString> whyHeldBack(const QString& itemURL, std::stop_token stop, const DirectoryOpener& opener)
{
    if (std::optional<QString> why = workInside(itemURL, stop, opener)) return why;
    const QString path = QDir::cleanPath(itemURL);
    if (ArtifactCatalog::isBuiltInMedium(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)))
        return Classifier::mediumTierDoubt(path, opener);
    return std::nullopt;
}

} // namespace vellumtide::ItemLook
