#include "InstallLocation.h"

#include <QDir>

#include <plist/plist.h>

#include <limits>
#include <memory>
#include <type_traits>

namespace vellumtide {

namespace {
bool isWithin(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

// libplist 2.3 added an out-parameter for the format to plist_from_memory; accept either signature.
template <typename Parse> PlistHandle parseWith(Parse parse, const QByteArray& bytes)
{
    plist_t root = nullptr;
    const auto length = static_cast<uint32_t>(bytes.size());
    if constexpr (std::is_invocable_v<Parse, const char*, uint32_t, plist_t*>)
        parse(bytes.constData(), length, &root);
    else
        parse(bytes.constData(), length, &root, nullptr);
    return PlistHandle(root);
}

PlistHandle parse(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return {};
    return parseWith(plist_from_memory, bytes);
}

std::optional<QString> stringItem(plist_t dict, const char* key)
{
    const plist_t node = plist_dict_get_item(dict, key);
    if (!PLIST_IS_STRING(node)) return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

// The dictionaries of an array item; none when the item is missing, not an array, or holds anything else.
std::optional<QList<plist_t>> dictionaries(plist_t dict, const char* key)
{
    const plist_t array = plist_dict_get_item(dict, key);
    if (!PLIST_IS_ARRAY(array)) return std::nullopt;
    QList<plist_t> result;
    for (uint32_t index = 0; index < plist_array_get_size(array); ++index) {
        const plist_t item = plist_array_get_item(array, index);
        if (!PLIST_IS_DICT(item)) return std::nullopt;
        result.append(item);
    }
    return result;
}

bool isMountedAt(plist_t image, const QString& volume)
{
    for (const plist_t entity : dictionaries(image, "system-entities").value_or(QList<plist_t> {})) {
        const std::optional<QString> mountPoint = stringItem(entity, "mount-point");
        if (mountPoint && QDir::cleanPath(*mountPoint) == volume) return true;
    }
    return false;
}
} // namespace

InstallLocation InstallLocation::current(const QString& bundleURL, const QString& home)
{
    const QString path = QDir::cleanPath(bundleURL);
    const QString homePath = QDir::cleanPath(home);
    if (isWithin(path, QStringLiteral("/Applications"))
        || isWithin(path, homePath + QStringLiteral("/Applications")))
        return applications();
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() >= 2 && pieces[0] == QLatin1String("Volumes"))
        return diskImage(QStringLiteral("/Volumes/") + pieces[1] + QLatin1Char('/'));
    if (isWithin(path, homePath + QStringLiteral("/Downloads"))) return downloads();
    return elsewhere();
}

std::optional<QString> InstallLocation::diskImageURL(const QString& forVolume, const QByteArray& hdiutilInfo)
{
    const PlistHandle root = parse(hdiutilInfo);
    if (!PLIST_IS_DICT(root.get())) return std::nullopt;
    const QString volume = QDir::cleanPath(forVolume);
    for (const plist_t image : dictionaries(root.get(), "images").value_or(QList<plist_t> {})) {
        if (!isMountedAt(image, volume)) continue;
        if (std::optional<QString> imagePath = stringItem(image, "image-path")) return imagePath;
    }
    return std::nullopt;
}

} // namespace vellumtide
