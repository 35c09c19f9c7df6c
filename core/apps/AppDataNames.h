#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// The names an application files its data under in the home's data folders, as the application itself
// gives them: its desktop id, its windows' class and a Flatpak's id name it for certain; its name and its
// program's name only possibly, as other programs may share them. Its version picks its own folder among a
// vendor's (JetBrains/CLion2023.3). Kept for an application that was removed, so that what it left behind is
// still known by its names once its launchers are gone.
struct AppDataNames {
    QString name; // as the application was shown
    QStringList certain;
    QStringList possible;
    std::optional<QString> version;

    bool operator==(const AppDataNames&) const = default;

    // The letters and digits of a name alone, in lower case: "Unity Hub", "unity-hub" and "UnityHub" spell
    // one name.
    static QString spelled(const QString& name);

    // The stored form, and back; none where a field is missing or of another type.
    QJsonObject toJson() const;
    static std::optional<AppDataNames> fromJson(const QJsonObject& object);
};

} // namespace vellumtide
