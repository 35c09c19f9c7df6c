#include "cleanup/ItemRow.h"

#include "cleanup/ConfidenceBadge.h"
#include "cleanup/ScanSession.h"
#include "cleanup/ScanSessionPaths.h"
#include "widgets/Fonts.h"
#include "widgets/MeasuredSize.h"
#include "widgets/RowPainting.h"

#include <QPainter>

namespace mossgate {

using vellumtide::ArtifactKind;
using vellumtide::CleanConfidence;

ItemRow::ItemRow(ScanSession& session, const vellumtide::CleanableItem& item, QWidget* parent)
    : CheckableRow(kindSymbol(item.kind), item.name, subtitle(item, session.rootURL()), parent)
    , m_session(session)
    , m_item(item)
{
    setObjectName(QStringLiteral("itemRow"));
    addMark(new ConfidenceBadge(badgeText(item.confidence), badgeColor(item.confidence), this));
    refresh();
}

void ItemRow::refresh()
{
    setTicked(m_session.selectedItemIDs().contains(m_item.id));
    setPathText(subtitle(m_item, m_session.rootURL(), m_session.refusal(m_item.id)));
    setSize(MeasuredSize::of(m_session.sizeByItem(), m_item.id), m_session.freed(m_item.id));
}

// The session flips the membership whatever the box asked for; the box then shows the result.
void ItemRow::toggled()
{
    m_session.toggleItem(m_item);
    refresh();
}

QString ItemRow::subtitle(const vellumtide::CleanableItem& item, const std::optional<QString>& rootPath,
    const std::optional<QString>& refusal)
{
    QString text = shortenedPath(item.url, rootPath);
    if (refusal) text += QStringLiteral(" · ") + *refusal;
    if (!item.note.isEmpty()) text += QStringLiteral(" · ") + item.note;
    return text;
}

QString ItemRow::kindSymbol(ArtifactKind kind)
{
    switch (kind) {
    case ArtifactKind::dependencies:
        return QStringLiteral("shippingbox.fill");
    case ArtifactKind::buildOutput:
        return QStringLiteral("hammer.fill");
    case ArtifactKind::cache:
        return QStringLiteral("archivebox.fill");
    case ArtifactKind::virtualEnv:
        return QStringLiteral("terminal.fill");
    case ArtifactKind::wholeProject:
        return QStringLiteral("externaldrive.fill.badge.checkmark");
    case ArtifactKind::unknown:
        return QStringLiteral("questionmark.folder.fill");
    }
    Q_UNREACHABLE();
}

QString ItemRow::badgeText(CleanConfidence confidence)
{
    switch (confidence) {
    case CleanConfidence::safe:
        return QStringLiteral("safe");
    case CleanConfidence::caution:
        return QStringLiteral("caution");
    case CleanConfidence::ignoredButUnknown:
        return QStringLiteral("ignored, unverified");
    case CleanConfidence::reclonable:
        return QStringLiteral("re-clonable");
    }
    Q_UNREACHABLE();
}

Color ItemRow::badgeColor(CleanConfidence confidence)
{
    switch (confidence) {
    case CleanConfidence::safe:
        return Color::success;
    case CleanConfidence::caution:
        return Color::warning;
    case CleanConfidence::ignoredButUnknown:
        return Color::textSecondary;
    case CleanConfidence::reclonable:
        return Color::accent;
    }
    Q_UNREACHABLE();
}

QString ItemRow::shortenedPath(const QString& itemPath, const std::optional<QString>& rootPath)
{
    // Compared as paths, without the trailing '/' a folder URL may carry.
    const QString path = sessionpaths::pathOf(itemPath);
    if (!rootPath) return path;
    const QString prefix = sessionpaths::pathOf(*rootPath) + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

} // namespace mossgate
