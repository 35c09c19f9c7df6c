#pragma once

#include "cleanup/CacheRow.h"
#include "cleanup/GlobalCacheItem.h"
#include "widgets/RowStack.h"

#include <QWidget>

class QToolButton;

namespace mossgate {

class ScanSession;

// The page of the global developer caches in the account's home folder: a header with the caches'
// trash cluster and a Rescan button, then one tickable row per cache, largest first. Nothing is
// ticked when caches are listed. The page starts no listing of its own.
class GlobalCachesView : public QWidget {
    Q_OBJECT
public:
    explicit GlobalCachesView(ScanSession& session, QWidget* parent = nullptr);

    // The session's caches largest first; equal sizes keep the catalog's order and unmeasured ones
    // come last.
    QList<GlobalCacheItem> sortedCaches() const;
    // The rows in display order.
    QList<CacheRow*> rows() const;

private:
    void showCaches();
    void showTicks();
    void showMeasuring();

    ScanSession& m_session;
    QWidget* m_measuring;
    QToolButton* m_rescan;
    QWidget* m_empty;
    RowStack* m_list;
    KeyedRows<QString, CacheRow> m_rows;
};

} // namespace mossgate
