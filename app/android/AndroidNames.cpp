/*
 * Turns SDK folder names and paths into readable labels by string work alone, without reading the
 * disk. systemImageLabel cuts the path into folders and looks the tag folder up in a table, which
 * falls back to spacedName for tags it doesn't list.
 */
#include "android/AndroidNames.h"

#include <QHash>
#include <QStringList>

namespace mossgate {

namespace {

// The tag part of a system image's tag folder; none for the default images.
std::optional<QString> tagPart(const QString& folder)
{
    static const QHash<QString, QString> labels {
        { QStringLiteral("google_apis_playstore"), QStringLiteral("Google Play") },
        { QStringLiteral("google_apis"), QStringLiteral("Google APIs") },
        { QStringLiteral("android-tv"), QStringLiteral("Android TV") },
        { QStringLiteral("google-tv"), QStringLiteral("Google TV") },
        { QStringLiteral("android-wear"), QStringLiteral("Wear OS") },
        { QStringLiteral("wear"), QStringLiteral("Wear OS") },
        { QStringLiteral("android-automotive"), QStringLiteral("Automotive") },
        { QStringLiteral("android-automotive-playstore"), QStringLiteral("Automotive") },
    };
    if (folder == QLatin1String("default")) return std::nullopt;
    return labels.value(folder, spacedName(folder));
}

} // namespace

std::optional<QString> systemImageLabel(const QString& path)
{
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    const qsizetype match = components.lastIndexOf(QStringLiteral("system-images"));
    // The difference counts "system-images" itself, so it must be at least 4: with the match at
    // index 4 of 8 components, 8 - 4 = 4 passes.
    if (match < 0 || components.size() - match <= 3) return std::nullopt;
    QString label
        = QString(components[match + 1]).replace(QStringLiteral("android-"), QStringLiteral("Android "));
    // A default image adds no tag: "system-images/android-34/default/x86_64" reads "Android 34
    // (x86_64)".
    if (const std::optional<QString> tag = tagPart(components[match + 2]))
        label += QStringLiteral(" · ") + *tag;
    return label + QStringLiteral(" (") + components[match + 3] + u')';
}

QString spacedName(QString name)
{
    return name.replace(u'_', u' ');
}

} // namespace mossgate
