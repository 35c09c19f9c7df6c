#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vellumtide {

// One file or folder in the user's Library that belongs to an application.
struct AppDataItem {
    // Which Library folder the item lies in; listed in the order the inventory walks them.
    enum class Kind {
        applicationSupport,
        caches,
        containers,
        groupContainers,
        preferences,
        savedState,
        logs,
        httpStorages,
        webKit,
        launchAgents,
        // What an application keeps of its state between runs, outside the Library (.local/state): its
        // history and layout, which no download gives back.
        state,
    };

    // What else the item is: the user's own work kept where the app keeps its data (dotfiles in git, a
    // project, the saves of the games they make in an engine), which is named as such and never ticked by
    // default.
    enum class Content { appData, gitRepository, project, usersFiles };

    Kind kind = Kind::applicationSupport;
    QString url;
    qint64 sizeBytes = 0; // allocated bytes on disk
    // Matched by bundle or team identifier; false for an item that only bears the application's name
    // and is therefore only possibly related.
    bool isExactMatch = false;
    Content content = Content::appData;

    const QString& id() const { return url; }

    bool operator==(const AppDataItem&) const = default;
};

size_t qHash(const AppDataItem& item, size_t seed = 0);

// The raw values, equal to the case names.
QString toString(AppDataItem::Kind kind);
std::optional<AppDataItem::Kind> appDataKindFromString(const QString& raw);

} // namespace vellumtide
