#pragma once

#include "widgets/CheckableRow.h"
#include "widgets/Palette.h"

#include "scan/ArtifactKind.h"
#include "scan/CleanConfidence.h"
#include "scan/CleanableItem.h"

#include <optional>

namespace mossgate {

class ConfidenceBadge;
class ScanSession;

// One cleanable item on the project page: its tick bound to the session's selection, the kind's
// symbol, the name over the path relative to the scanned folder, the confidence badge (the session's: what
// the door refused is no longer safe) and the size. The page tells the row to refresh when the selection,
// the sizes, the door's answers or the git states change.
class ItemRow : public CheckableRow {
    Q_OBJECT
public:
    ItemRow(ScanSession& session, const vellumtide::CleanableItem& item, QWidget* parent = nullptr);

    const vellumtide::CleanableItem& item() const { return m_item; }

    // Reads the tick, the size, the confidence, the door's words and a child project's state again.
    void refresh();
    const QString& badge() const;

    // The platform symbol of each kind of item, shared by every list of items.
    static QString kindSymbol(vellumtide::ArtifactKind kind);
    static QString badgeText(vellumtide::CleanConfidence confidence);
    static Color badgeColor(vellumtide::CleanConfidence confidence);
    // The path under the name, then why the Trash's door refused it when it did, then the item's note: why it
    // is not pre-selected, or what it holds; then, of an item that is a project of its own nested in its
    // project, that project's git state as the sidebar words it ("1 uncommitted change").
    static QString subtitle(const vellumtide::CleanableItem& item, const std::optional<QString>& rootPath,
        const std::optional<QString>& refusal = std::nullopt,
        const std::optional<QString>& projectState = std::nullopt);
    // The git state of the scanned project whose folder the item is, other than the item's own project.
    static std::optional<QString> projectState(
        const ScanSession& session, const vellumtide::CleanableItem& item);
    // The item's path relative to the scanned folder when it lies inside it, else the full path.
    static QString shortenedPath(const QString& itemPath, const std::optional<QString>& rootPath);

protected:
    void toggled() override;

private:
    ScanSession& m_session;
    const vellumtide::CleanableItem m_item;
    ConfidenceBadge* m_badge;
};

} // namespace mossgate
