#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace vellumtide {

// What one application removal did.
struct AppRemovalOutcome {
    enum class Method { trash, homebrew, flatpak };

    std::optional<Method> appMethod; // absent when the application was not removed
    QStringList trashedData; // the data items moved to the Trash, in the order given
    qint64 freedBytes = 0; // the application's size plus that of the moved items; 0 when it stayed
    QStringList failures; // one line per problem, in the order they arose
    std::optional<QString> terminalCommand; // when Homebrew or Flatpak asked for a password

    bool operator==(const AppRemovalOutcome&) const = default;
};

QString toString(AppRemovalOutcome::Method method);
std::optional<AppRemovalOutcome::Method> appRemovalMethodFromString(const QString& raw);

} // namespace vellumtide
