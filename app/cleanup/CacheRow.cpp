#include "cleanup/CacheRow.h"

#include "cleanup/ScanSession.h"
#include "widgets/MeasuredSize.h"

namespace mossgate {

CacheRow::CacheRow(ScanSession& session, const GlobalCacheItem& item, QWidget* parent)
    : CheckableRow(QStringLiteral("archivebox.fill"), item.entry.name, item.entry.shownPath, parent)
    , m_session(session)
    , m_item(item)
{
    setObjectName(QStringLiteral("cacheRow"));
    textColumn()->setToolTip(item.entry.detail);
    if (item.entry.leftAlone) addNote(*item.entry.leftAlone);
    if (item.isEmpty()) addNote(tr("Empty: nothing of this cache's own is left to clear."));
    if (!item.isClearable()) setTickable(false);
    // What clearing leaves where it is, so that nobody looks for it in the Trash.
    if (!item.entry.kept.isEmpty()) addNote(tr("Stays: %1").arg(item.entry.kept));
    refresh();
}

QString CacheRow::tooltip() const
{
    return textColumn()->toolTip();
}

void CacheRow::refresh()
{
    setTicked(m_session.selectedCacheIDs().contains(m_item.id()));
    const std::optional<QString> refusal = m_session.cacheRefusal(m_item.id());
    setPathText(refusal ? m_item.entry.shownPath + QStringLiteral(" · ") + *refusal : m_item.entry.shownPath);
    if (!m_item.isClearable())
        clearSize();
    else
        setSize(MeasuredSize::of(m_session.cacheSizeByID(), m_item.id()), m_session.cacheFreed(m_item.id()));
}

// The session flips the membership whatever the box asked for; the box then shows the result.
void CacheRow::toggled()
{
    m_session.toggleCache(m_item);
    refresh();
}

} // namespace mossgate
