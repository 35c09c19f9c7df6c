/*
 * Lays out the page of developer caches and keeps it in step with the session, which holds the
 * caches, sizes and ticks; the page stores no copy of them. Session signals lead to one of three
 * updates: showCaches sorts the caches and matches the rows to them, showTicks refreshes the rows
 * in place, and showMeasuring follows the running scan. showCaches ends by calling showTicks, so a
 * change of the list or the sizes also brings the kept rows up to date.
 */
#include "cleanup/GlobalCachesView.h"

#include "cleanup/ScanSession.h"
#include "cleanup/TrashActionCluster.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardBackground.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/MeasuredSize.h"
#include "widgets/PageLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int headerPadding = 16;
constexpr int headerSpacing = 16;
constexpr int titleSpacing = 5;
constexpr int trailingSpacing = 7;
constexpr int measuringSpacing = 6;
constexpr int miniSpinnerDiameter = 12;
} // namespace

// m_rows works on m_list, so m_list has to stay declared before it in the class: members are
// initialised in the order of their declaration, not of this list. The widgets made here without a
// parent get one when the layouts below take them in.
GlobalCachesView::GlobalCachesView(ScanSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_measuring(new QWidget)
    , m_rescan(new QToolButton)
    , m_empty(nullptr)
    , m_list(new RowStack(Color::surface))
    , m_rows(*m_list)
{
    setObjectName(QStringLiteral("GlobalCachesView"));
    QVBoxLayout* page = PageLayout::scrollingColumn(this);

    auto* header = new CardBackground(Color::surface);
    header->setObjectName(QStringLiteral("cachesHeaderCard"));
    auto* title = new LineLabel(tr("Global Caches"), Fonts::system(18, QFont::Bold), Color::textPrimary);
    auto* description = new QLabel(
        tr("Developer caches outside your projects. Everything here is regenerated or re-downloaded by its "
           "tool, but nothing is pre-selected: check what you want to clear."));
    description->setObjectName(QStringLiteral("cachesDescription"));
    description->setWordWrap(true);
    description->setFont(Fonts::system(12));
    ColorBinding::bind(description, QPalette::WindowText, Color::textSecondary);

    m_measuring->setObjectName(QStringLiteral("measuringLine"));
    auto* measuringLine = new QHBoxLayout(m_measuring);
    measuringLine->setContentsMargins(0, 0, 0, 0);
    measuringLine->setSpacing(measuringSpacing);
    measuringLine->addWidget(new BusyIndicator(miniSpinnerDiameter));
    measuringLine->addWidget(
        new LineLabel(tr("Measuring sizes..."), Fonts::system(12), Color::textSecondary));
    measuringLine->addStretch(1);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(titleSpacing);
    texts->addWidget(title);
    texts->addWidget(description);
    texts->addWidget(m_measuring);

    m_rescan->setObjectName(QStringLiteral("rescanCachesButton"));
    m_rescan->setText(tr("Rescan caches"));
    m_rescan->setIcon(Icons::icon(QStringLiteral("arrow.clockwise")));
    m_rescan->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_rescan->setAutoRaise(true);
    m_rescan->setFont(Fonts::system(12));
    ColorBinding::bind(m_rescan, QPalette::ButtonText, Color::textSecondary);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(trailingSpacing);
    trailing->addWidget(new TrashActionCluster(session, TrashScope::caches()), 0, Qt::AlignRight);
    trailing->addWidget(m_rescan, 0, Qt::AlignRight);

    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    headerLine->setSpacing(headerSpacing);
    // The stretch of 1 gives the texts the spare width, in which the description wraps, while the
    // trailing column keeps the width it needs.
    headerLine->addLayout(texts, 1);
    headerLine->addLayout(trailing);
    headerLine->setAlignment(texts, Qt::AlignTop);
    headerLine->setAlignment(trailing, Qt::AlignTop);

    m_empty = PageLayout::emptyCard(tr("No known developer caches found on this machine."), nullptr);
    m_list->setObjectName(QStringLiteral("cacheList"));
    page->addWidget(header);
    page->addWidget(m_empty);
    page->addWidget(m_list);

    connect(m_rescan, &QToolButton::clicked, this, [this] { m_session.scanGlobalCaches(); });
    connect(&session, &ScanSession::globalCachesChanged, this, &GlobalCachesView::showCaches);
    // A new size can change the order of the rows, so it goes through showCaches. A tick moves
    // nothing, and showTicks is enough for it.
    connect(&session, &ScanSession::cacheSizeByIDChanged, this, &GlobalCachesView::showCaches);
    connect(&session, &ScanSession::selectedCacheIDsChanged, this, &GlobalCachesView::showTicks);
    // The door's words for a cache it kept come with the run's failures.
    connect(&session, &ScanSession::trashFailuresChanged, this, &GlobalCachesView::showTicks);
    connect(&session, &ScanSession::isCacheScanningChanged, this, &GlobalCachesView::showMeasuring);
    // The session may already hold a listing or be in the middle of a scan when the page is made,
    // and no signal would tell of it, so the current state is shown once here.
    showCaches();
    showMeasuring();
}

QList<GlobalCacheItem> GlobalCachesView::sortedCaches() const
{
    // A cache that is left alone or empty counts as unmeasured, even if the session still has a
    // size under its id. An emptied cache with an old size of 900 thus comes after a clearable one
    // of 300.
    return MeasuredSize::largestFirst(m_session.globalCaches(), [this](const GlobalCacheItem& cache) {
        return !cache.isClearable() ? std::nullopt : MeasuredSize::of(m_session.cacheSizeByID(), cache.id());
    });
}

QList<CacheRow*> GlobalCachesView::rows() const
{
    QList<CacheRow*> rows;
    // The cast holds because the rows in m_list are made by showCaches, which creates CacheRow
    // objects.
    for (QWidget* row : m_list->rows())
        rows.append(static_cast<CacheRow*>(row));
    return rows;
}

void GlobalCachesView::showCaches()
{
    const QList<GlobalCacheItem> caches = sortedCaches();
    m_rows.show(
        // A listing that found the cache elsewhere or left alone this time shows it anew.
        caches,
        [](const GlobalCacheItem& cache) {
            // The size is not part of the key, so a newly measured cache keeps its row and at most
            // changes place. An absent leftAlone reason adds an empty part between two newlines.
            return cache.id() + u'\n' + cache.entry.shownPath + u'\n'
                + cache.entry.leftAlone.value_or(QString()) + u'\n' + cache.entry.kept;
        },
        [this](const GlobalCacheItem& cache) { return new CacheRow(m_session, cache, m_list); });
    // Just one of the two is visible at a time: the card for an empty list, the rows otherwise.
    m_empty->setVisible(caches.isEmpty());
    m_list->setVisible(!caches.isEmpty());
    // Rows that were kept do not pass through the factory above, so they need this to show new
    // sizes.
    showTicks();
}

void GlobalCachesView::showTicks()
{
    for (CacheRow* row : m_rows.all())
        row->refresh();
}

void GlobalCachesView::showMeasuring()
{
    // One flag drives both, so Rescan cannot be clicked again while its scan runs.
    m_measuring->setVisible(m_session.isCacheScanning());
    m_rescan->setEnabled(!m_session.isCacheScanning());
}

} // namespace mossgate
