/*
 * Ties one row of the project page to the session. The constructor gives the base row the facts
 * that come with the item, and refresh() then reads what can change: tick, confidence, refusal,
 * nested project's state and size. A click reaches toggled(), which changes the session first and
 * reads the result back, so the selection is held in the session. The static functions turn kinds,
 * confidences and paths into symbols, words and colours and need no row.
 */
#include "cleanup/ItemRow.h"

#include "cleanup/ConfidenceBadge.h"
#include "cleanup/ScanSession.h"
#include "cleanup/ScanSessionPaths.h"
#include "widgets/Fonts.h"
#include "widgets/MeasuredSize.h"
#include "widgets/RowPainting.h"
#include "widgets/SharedFormatting.h"

#include <QPainter>

namespace mossgate {

using vellumtide::ArtifactKind;
using vellumtide::CleanConfidence;

ItemRow::ItemRow(ScanSession& session, const vellumtide::CleanableItem& item, QWidget* parent)
    : CheckableRow(kindSymbol(item.kind), item.name, subtitle(item, session.rootURL()), parent)
    , m_session(session)
    , m_item(item)
    , m_badge(new ConfidenceBadge(badgeText(item.confidence), badgeColor(item.confidence), this))
{
    setObjectName(QStringLiteral("itemRow"));
    addMark(m_badge);
    // Comes last because it uses m_session and m_badge. It replaces the first subtitle and badge,
    // which were made from the item alone, with the session's answers.
    refresh();
}

void ItemRow::refresh()
{
    setTicked(m_session.selectedItemIDs().contains(m_item.id));
    // The session is asked because m_item is const and keeps the confidence it had when the row
    // was made.
    const CleanConfidence confidence = m_session.confidence(m_item);
    m_badge->showAs(badgeText(confidence), badgeColor(confidence));
    setPathText(
        subtitle(m_item, m_session.rootURL(), m_session.refusal(m_item.id), projectState(m_session, m_item)));
    setSize(MeasuredSize::of(m_session.sizeByItem(), m_item.id), m_session.freed(m_item.id));
}

const QString& ItemRow::badge() const
{
    return m_badge->text();
}

// The session flips the membership whatever the box asked for; the box then shows the result.
void ItemRow::toggled()
{
    m_session.toggleItem(m_item);
    refresh();
}

QString ItemRow::subtitle(const vellumtide::CleanableItem& item, const std::optional<QString>& rootPath,
    const std::optional<QString>& refusal, const std::optional<QString>& projectState)
{
    // Absent parts and an empty note add no separator. An item at /home/u/code/web/dist under the
    // root /home/u/code, with no refusal, no note and the state "1 uncommitted change", reads
    // "web/dist · 1 uncommitted change".
    QString text = shortenedPath(item.url, rootPath);
    if (refusal) text += QStringLiteral(" · ") + *refusal;
    if (!item.note.isEmpty()) text += QStringLiteral(" · ") + item.note;
    if (projectState) text += QStringLiteral(" · ") + *projectState;
    return text;
}

// A nested repository the parent's git ignores is an item of the parent and a project of its own: its row
// says what the sidebar says of that project, so that work in it is seen where it can be ticked.
std::optional<QString> ItemRow::projectState(
    const ScanSession& session, const vellumtide::CleanableItem& item)
{
    const std::optional<QUuid> project = session.projectAt(item.url);
    // An item that is the folder of its own project gets no state here, since the page's header
    // already shows it.
    if (!project || *project == item.projectID) return std::nullopt;
    const std::optional<vellumtide::GitDetails> details = session.gitDetails(*project);
    if (!details) return std::nullopt;
    return gitStatusLabel(details->status, details->stashCount);
}

QString ItemRow::kindSymbol(ArtifactKind kind)
{
    // There is no default case, so a new kind needs its own case here: running past the switch
    // reaches Q_UNREACHABLE, which is undefined behaviour. The two badge functions below follow
    // the same rule.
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
    // The added '/' keeps out folders whose names merely start alike: under /home/u/code, the path
    // /home/u/code-old/dist stays whole. The root folder itself also keeps its full path, as it
    // lacks the '/'.
    const QString prefix = sessionpaths::pathOf(*rootPath) + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

} // namespace mossgate
