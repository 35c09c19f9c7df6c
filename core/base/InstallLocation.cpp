/*
 * Sorts a bundle's path into a kind of place by its text alone, and finds the image file behind a
 * mounted volume by searching a parsed property list. The volume that the first gives can be
 * handed to the second, which cleans it before comparing. Typed readers stand between the search
 * and the list, so an entry of an unexpected shape counts as no match.
 */
#include "base/InstallLocation.h"

#include "base/PathContainment.h"

#include <QDir>

#include "platform/PropertyList.h"

#include <QVariantMap>

namespace vellumtide {

namespace {
// The dictionaries of a list item; none when the item is missing, not a list, or holds anything else.
std::optional<QList<QVariantMap>> dictionaries(const QVariantMap& dict, const QString& key)
{
    const QVariant list = dict.value(key);
    if (list.typeId() != QMetaType::QVariantList) return std::nullopt;
    QList<QVariantMap> result;
    for (const QVariant& item : list.toList()) {
        // One item of another type voids the whole list, which the callers then treat as empty.
        if (item.typeId() != QMetaType::QVariantMap) return std::nullopt;
        result.append(item.toMap());
    }
    return result;
}

std::optional<QString> stringItem(const QVariantMap& dict, const QString& key)
{
    const QVariant value = dict.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

bool isMountedAt(const QVariantMap& image, const QString& volume)
{
    for (const QVariantMap& entity :
        dictionaries(image, QStringLiteral("system-entities")).value_or(QList<QVariantMap> {})) {
        const std::optional<QString> mountPoint = stringItem(entity, QStringLiteral("mount-point"));
        if (mountPoint && QDir::cleanPath(*mountPoint) == volume) return true;
    }
    return false;
}
} // namespace

InstallLocation InstallLocation::current(const QString& bundleURL, const QString& home)
{
    const QString path = QDir::cleanPath(bundleURL);
    const QString homePath = QDir::cleanPath(home);
    if (PathContainment::liesIn(path, QStringLiteral("/Applications"))
        || PathContainment::liesIn(path, homePath + QStringLiteral("/Applications")))
        return applications();
    // /Volumes/Tool/App.app splits into Volumes, Tool and App.app and gives /Volumes/Tool/, while
    // /Volumes alone has a single piece and falls through.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() >= 2 && pieces[0] == QLatin1String("Volumes"))
        return diskImage(QStringLiteral("/Volumes/") + pieces[1] + QLatin1Char('/'));
    if (PathContainment::liesIn(path, homePath + QStringLiteral("/Downloads"))) return downloads();
    return elsewhere();
}

std::optional<QString> InstallLocation::diskImageURL(const QString& forVolume, const QByteArray& hdiutilInfo)
{
    const QVariant root = PropertyList::parse(hdiutilInfo);
    if (root.typeId() != QMetaType::QVariantMap) return std::nullopt;
    // Cleaning drops the trailing slash that a classified volume carries, so /Volumes/Tool/ can
    // equal the mount point /Volumes/Tool.
    const QString volume = QDir::cleanPath(forVolume);
    for (const QVariantMap& image :
        dictionaries(root.toMap(), QStringLiteral("images")).value_or(QList<QVariantMap> {})) {
        if (!isMountedAt(image, volume)) continue;
        if (std::optional<QString> imagePath = stringItem(image, QStringLiteral("image-path")))
            return imagePath;
    }
    return std::nullopt;
}

} // namespace vellumtide
