#pragma once

#include "cleanup/GlobalCacheItem.h"
#include "widgets/CheckableRow.h"

namespace mossgate {

class ScanSession;

// One global cache on the caches page: its tick bound to the session's selection, the cache's name
// over the path where it was found (with the cache's description as a tooltip over both), and its
// size. A cache left alone says why under its path, an empty one says it is empty; neither can be ticked
// nor shows a size. The entries of a cache's folder that stay when it is cleared are named under its path
// too, and so are the door's words where it kept what the last clearing would have moved. The page tells the
// row to refresh when the selection, the sizes or the door's answers change.
class CacheRow : public CheckableRow {
    Q_OBJECT
public:
    CacheRow(ScanSession& session, const GlobalCacheItem& item, QWidget* parent = nullptr);

    const GlobalCacheItem& item() const { return m_item; }
    QString tooltip() const;

    // Reads the tick, the size and the door's words again.
    void refresh();

protected:
    void toggled() override;

private:
    ScanSession& m_session;
    const GlobalCacheItem m_item;
};

} // namespace mossgate
