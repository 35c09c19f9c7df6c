/*
 * Lays out one piece of an app's data as a line: its kind, its path, up to two warning tags, its
 * size and a button to reveal it. Everything is decided in the constructor from the item, so a row
 * does not follow later changes and has to be made again for new data. list() stacks such rows for
 * a whole set of items, and the static helpers turn the item's values into the words shown.
 */
#include "apps/DataItemRow.h"

#include "apps/AppTag.h"
#include "apps/RevealInFinder.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"

#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mossgate {

using Kind = vellumtide::AppDataItem::Kind;

DataItemRow::DataItemRow(const vellumtide::AppDataItem& item, WorkspaceOpener& opener, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dataItemRow"));
    auto* kind = new LineLabel(kindLabel(item.kind), Fonts::system(10), Color::textSecondary, this);
    // A fixed width makes the paths start at the same place in all rows of a list.
    kind->setFixedWidth(130);
    auto* path = new LineLabel(
        abbreviated(item.url), Fonts::monospaced(10), Color::textSecondary, this, Qt::ElideMiddle);
    path->setObjectName(QStringLiteral("dataItemPath"));
    auto* size = new LineLabel(
        vellumtide::ByteCountFormatter::string(item.sizeBytes), Fonts::monospaced(11), Color::textPrimary, this);
    size->setObjectName(QStringLiteral("dataItemSize"));

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(70, 3, 14, 3);
    line->setSpacing(10);
    line->addWidget(kind);
    // The path takes the spare width and is cut in the middle when there is too little, so its
    // start and the folder name at its end both stay readable.
    line->addWidget(path, 1);
    // The two tags are independent: a folder matched by name that holds a git repository gets
    // both.
    if (!item.isExactMatch) {
        auto* tag = new AppTag(QStringLiteral("possibly related"), Color::warning, this);
        tag->setToolTip(QStringLiteral("Only the folder name matches the app; it may belong to something else"));
        line->addWidget(tag);
    }
    if (AppTag* tag = contentTag(item, this)) line->addWidget(tag);
    line->addWidget(size);
    line->addWidget(new RevealInFinder(opener, item.url, this));
}

// Off macOS the first switch renames four kinds, and the others fall through to the names below:
// caches read "Cache" there and "Caches" on macOS, while logs read "Logs" on both.
QString DataItemRow::kindLabel(Kind kind, vellumtide::PlatformWords::Platform platform)
{
    if (platform != vellumtide::PlatformWords::Platform::macOS) {
        switch (kind) {
        case Kind::applicationSupport:
            return QStringLiteral("Data");
        case Kind::caches:
            return QStringLiteral("Cache");
        case Kind::containers:
            return QStringLiteral("Sandbox");
        case Kind::preferences:
            return QStringLiteral("Settings");
        default:
            break;
        }
    }
    // Without a default here, a compiler that checks switches can point out a kind added later
    // with no label. A value outside the enum gets an empty string.
    switch (kind) {
    case Kind::applicationSupport:
        return QStringLiteral("Application Support");
    case Kind::caches:
        return QStringLiteral("Caches");
    case Kind::containers:
        return QStringLiteral("Container");
    case Kind::groupContainers:
        return QStringLiteral("Group Container");
    case Kind::preferences:
        return QStringLiteral("Preferences");
    case Kind::savedState:
        return QStringLiteral("Saved window state");
    case Kind::logs:
        return QStringLiteral("Logs");
    case Kind::httpStorages:
        return QStringLiteral("Web storage");
    case Kind::webKit:
        return QStringLiteral("WebKit data");
    case Kind::launchAgents:
        return QStringLiteral("Launch agent");
    case Kind::state:
        return QStringLiteral("State");
    }
    return {};
}

// Returns null for plain app data, and the caller then adds no tag. Content that is neither a git
// repository nor a project falls to "your files", which would also take in any value added later.
AppTag* DataItemRow::contentTag(const vellumtide::AppDataItem& item, QWidget* parent)
{
    using Content = vellumtide::AppDataItem::Content;
    if (item.content == Content::appData) return nullptr;
    const QString words = item.content == Content::gitRepository ? QStringLiteral("git repository")
        : item.content == Content::project                       ? QStringLiteral("project")
                                                                 : QStringLiteral("your files");
    auto* tag = new AppTag(words, Color::warning, parent);
    tag->setObjectName(QStringLiteral("dataItemContentTag"));
    tag->setToolTip(QStringLiteral("Your own work may be kept here, so it is never ticked for you"));
    return tag;
}

// replace() edits the string in place, so it works on a copy. With /home/user as home,
// /home/user/.config/app is shown as ~/.config/app. The result is for reading only; the reveal
// button gets the full path.
QString DataItemRow::abbreviated(const QString& path)
{
    QString shown = path;
    return shown.replace(QDir::homePath(), QStringLiteral("~"));
}

// An empty list gives an empty widget and not null, so callers can place the result without a
// check. The rows belong to the returned widget and are destroyed with it.
QWidget* DataItemRow::list(const QList<vellumtide::AppDataItem>& items, WorkspaceOpener& opener, QWidget* parent)
{
    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("dataItemList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const vellumtide::AppDataItem& item : items) {
        column->addWidget(new DataItemRow(item, opener, list));
        column->addSpacing(4);
    }
    return list;
}

} // namespace mossgate
