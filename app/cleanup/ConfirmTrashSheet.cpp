#include "cleanup/ConfirmTrashSheet.h"

#include "cleanup/ConfirmTrashSheetDelegate.h"
#include "cleanup/ItemRow.h"
#include "cleanup/ScanSession.h"
#include "services/HomeDirectory.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/MeasuredSize.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"
#include "scan/HomeMap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::CleanableItem;

namespace {
constexpr int sheetWidth = 560;
constexpr int maximumCardHeight = 250;
const QString cacheSymbol = QStringLiteral("archivebox.fill");
} // namespace

ConfirmTrashSheet::ConfirmTrashSheet(ScanSession& session, const TrashScope& scope, QWidget* parent)
    : ConfirmSheetFrame(tr("Move to Trash"), { .title = 15, .text = 13 }, parent)
    , m_session(session)
    , m_scope(scope)
    , m_model(new ConfirmTrashSheetModel(this))
    , m_card(new CardBackground(Color::surfaceSecondary, this))
    , m_list(new QListView(m_card))
    , m_links(new QLabel(this))
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
{
    setObjectName(QStringLiteral("ConfirmTrashSheet"));
    setWindowTitle(tr("Move to Trash"));
    setFixedWidth(sheetWidth);
    titleLabel()->setText(tr("Move to Trash"));
    explanationLabel()->setText(
        tr("These items will be moved to the Trash. You can restore them from the Trash if needed."));

    m_list->setObjectName(QStringLiteral("doomedList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ConfirmTrashSheetDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(m_list);
    addBody(m_card);
    m_links->setObjectName(QStringLiteral("brokenLinksLabel"));
    m_links->setWordWrap(true);
    addBody(m_links);
    addFooter();

    m_total->setObjectName(QStringLiteral("sheetTotalLabel"));
    totals()->addWidget(new LineLabel(tr("Total"), Fonts::system(13), Color::textSecondary, this));
    totals()->addWidget(m_total);

    // A run already started goes on without the sheet.
    connect(confirmButton(), &QPushButton::clicked, this, &ConfirmTrashSheet::confirm);
    for (const auto signal : { &ScanSession::selectedItemIDsChanged, &ScanSession::selectedCacheIDsChanged,
             &ScanSession::sizeByItemChanged, &ScanSession::cacheSizeByIDChanged,
             &ScanSession::itemsByProjectChanged, &ScanSession::globalCachesChanged,
             &ScanSession::rootURLChanged })
        connect(&session, signal, this, &ConfirmTrashSheet::refresh);
    connect(&session, &ScanSession::isTrashingChanged, this, &ConfirmTrashSheet::refreshConfirm);
    refresh();
    refreshConfirm();
}

QList<ConfirmTrashSheet::DoomedRow> ConfirmTrashSheet::rows() const
{
    QList<DoomedRow> rows;
    for (const CleanableItem& item : m_session.selectedItems(m_scope))
        rows.append({ item.id.toString(QUuid::WithoutBraces).toUpper(), ItemRow::kindSymbol(item.kind),
            itemPath(item), MeasuredSize::of(m_session.sizeByItem(), item.id) });
    for (const GlobalCacheItem& cache : m_session.selectedCaches(m_scope))
        rows.append({ cache.id(), cacheSymbol, cache.entry.shownPath,
            MeasuredSize::of(m_session.cacheSizeByID(), cache.id()) });
    return rows;
}

QString ConfirmTrashSheet::itemPath(const CleanableItem& item) const
{
    return ItemRow::shortenedPath(item.url, m_session.rootURL());
}

QString ConfirmTrashSheet::brokenLinks() const
{
    QStringList links;
    for (const CleanableItem& item : m_session.selectedItems(m_scope))
        for (const QString& link : item.linkedFrom)
            links.append(vellumtide::HomeMap::shown(link, resolvedHomeDirectory()));
    links.removeDuplicates();
    if (links.isEmpty()) return {};
    return tr("Links outside these items lead into them and will break: %1.")
        .arg(links.join(QStringLiteral(", ")));
}

void ConfirmTrashSheet::refresh()
{
    const qsizetype before = m_model->rowCount();
    m_model->show(rows());
    m_total->setText(vellumtide::ByteCountFormatter::string(m_session.selectedBytes(m_scope)));
    const QString links = brokenLinks();
    const bool linksChanged = m_links->text() != links;
    m_links->setText(links);
    m_links->setVisible(!links.isEmpty());
    const qsizetype count = m_model->rowCount();
    if (count == before && m_card->isVisibleTo(this) == (count > 0) && !linksChanged) return;
    m_card->setVisible(count > 0);
    m_card->setFixedHeight(
        int(std::min<qsizetype>(maximumCardHeight, count * ConfirmTrashSheetDelegate::lineHeight())));
    adjustSize();
}

void ConfirmTrashSheet::refreshConfirm()
{
    confirmButton()->setText(m_session.isTrashing() ? tr("Moving…") : tr("Move to Trash"));
    confirmButton()->setEnabled(!m_session.isTrashing());
    confirmButton()->updateGeometry();
    adjustSize();
}

void ConfirmTrashSheet::confirm()
{
    // The sheet may be closed while the run goes, and Qt 6.4 asserts when the context object of a
    // continuation is gone before its future ends; the session outlives every sheet.
    m_session.trash(m_scope).then(&m_session, [sheet = QPointer(this)] {
        if (sheet) sheet->accept();
    });
}

} // namespace mossgate
