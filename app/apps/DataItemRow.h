#pragma once

#include "apps/AppDataItem.h"
#include "base/PlatformWords.h"

#include <QWidget>

namespace mossgate {

class AppTag;
class WorkspaceOpener;

// One Library item under an expanded app or left-behind row: its kind, its path with the user's own home
// folder as "~", a "possibly related" tag for a name-only match, a tag naming a repository or project of
// the user's, its size and a button that shows it.
class DataItemRow : public QWidget {
    Q_OBJECT
public:
    DataItemRow(const vellumtide::AppDataItem& item, WorkspaceOpener& opener, QWidget* parent = nullptr);

    // "Web storage", "Container", "Saved window state"…; elsewhere than macOS the kinds a home folder
    // holds read as what they are there: "Sandbox" (.var/app), "Settings" (.config), "Data"
    // (.local/share), "Cache" (.cache).
    static QString kindLabel(vellumtide::AppDataItem::Kind kind,
        vellumtide::PlatformWords::Platform platform = vellumtide::PlatformWords::thisPlatform);
    // The path with every occurrence of the account's home folder (not the one given with --home) as "~".
    static QString abbreviated(const QString& path);
    // "git repository" or "project" for an item that is the user's own work, or none.
    static AppTag* contentTag(const vellumtide::AppDataItem& item, QWidget* parent);
    // The rows of `items` in their order, each followed by 4 points of space, as an expanded row lists them.
    static QWidget* list(const QList<vellumtide::AppDataItem>& items, WorkspaceOpener& opener, QWidget* parent);
};

} // namespace mossgate
