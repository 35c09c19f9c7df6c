#include "cleanup/ConfirmTrashSheet.h"

#include "cleanup/ConfirmTrashSheetDelegate.h"
#include "cleanup/ItemRow.h"
#include "cleanup/ScanSession.h"
#include "widgets/CardBackground.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/MeasuredSize.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::CleanableItem;

namespace {
constexpr int sheetWidth = 560;
constexpr int padding = 20;
constexpr int spacing = 14;
constexpr int maximumListHeight = 250;
constexpr int totalSpacing = 5;
const QString cacheSymbol = QStringLiteral("archivebox.fill");
} // namespace

ConfirmTrashSheet::ConfirmTrashSheet(ScanSession& session, const TrashScope& scope, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
    , m_scope(scope)
    , m_model(new ConfirmTrashSheetModel(this))
    , m_card(new CardBackground(Color::surfaceSecondary, this))
    , m_list(new QListView(m_card))
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
    , m_confirm(
          new TintedButton(tr("Move to Trash"), Color::danger, Fonts::system(13, QFont::DemiBold), this))
{
    setObjectName(QStringLiteral("ConfirmTrashSheet"));
    setWindowTitle(tr("Move to Trash"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);
    ColorBinding::bind(this, QPalette::Window, Color::surface);
    setAutoFillBackground(true);

    auto* title
        = new LineLabel(tr("Move to Trash"), Fonts::system(15, QFont::Bold), Color::textPrimary, this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    auto* explanation = new QLabel(
        tr("These items will be moved to the Trash. You can restore them from the Trash if needed."), this);
    explanation->setObjectName(QStringLiteral("sheetExplanation"));
    explanation->setWordWrap(true);
    explanation->setFont(Fonts::system(13));
    ColorBinding::bind(explanation, QPalette::WindowText, Color::textSecondary);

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

    auto* totalLabel = new LineLabel(tr("Total"), Fonts::system(13), Color::textSecondary, this);
    m_total->setObjectName(QStringLiteral("sheetTotalLabel"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("sheetCancelButton"));
    cancel->setAutoDefault(false);
    m_confirm->setObjectName(QStringLiteral("sheetConfirmButton"));

    auto* footer = new QHBoxLayout;
    footer->setSpacing(totalSpacing);
    footer->addWidget(totalLabel);
    footer->addWidget(m_total);
    footer->addStretch(1);
    footer->addWidget(cancel);
    footer->addSpacing(spacing - totalSpacing);
    footer->addWidget(m_confirm);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(title);
    column->addWidget(explanation);
    column->addWidget(m_card);
    column->addLayout(footer);

    // Escape rejects the dialog as Cancel does; a run already started goes on without the sheet.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmTrashSheet::confirm);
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

void ConfirmTrashSheet::refresh()
{
    const qsizetype before = m_model->rowCount();
    m_model->show(rows());
    m_total->setText(vellumtide::ByteCountFormatter::string(m_session.selectedBytes(m_scope)));
    const qsizetype count = m_model->rowCount();
    if (count == before && m_card->isVisibleTo(this) == (count > 0)) return;
    m_card->setVisible(count > 0);
    m_card->setFixedHeight(
        int(std::min<qsizetype>(maximumListHeight, count * ConfirmTrashSheetDelegate::lineHeight())));
    adjustSize();
}

void ConfirmTrashSheet::refreshConfirm()
{
    m_confirm->setText(m_session.isTrashing() ? tr("Moving…") : tr("Move to Trash"));
    m_confirm->setEnabled(!m_session.isTrashing());
    m_confirm->updateGeometry();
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
