#include "cleanup/ConfirmTrashSheet.h"

#include "cleanup/ItemRow.h"
#include "cleanup/ScanSession.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/MeasuredSize.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::CleanableItem;

namespace {
constexpr int sheetWidth = 560;
constexpr int padding = 20;
constexpr int spacing = 14;
constexpr int maximumListHeight = 250;
constexpr int rowHorizontalPadding = 12;
constexpr int rowVerticalPadding = 7;
constexpr int iconFrameWidth = 16;
constexpr int minimumGap = 8;
constexpr int totalSpacing = 5;
const QString cacheSymbol = QStringLiteral("archivebox.fill");
} // namespace

// One line of the list; its size is updated in place as measurements arrive.
class ConfirmTrashSheet::RowView : public QWidget {
public:
    RowView(const DoomedRow& row, QWidget* parent)
        : QWidget(parent)
        , m_size(new LineLabel({}, Fonts::monospaced(12), Color::textSecondary, this))
    {
        setObjectName(QStringLiteral("doomedRow"));
        auto* icon = new SymbolLabel(row.icon, 13, Color::textSecondary, iconFrameWidth, this);
        auto* path
            = new LineLabel(row.path, Fonts::monospaced(12), Color::textPrimary, this, Qt::ElideMiddle);
        path->setObjectName(QStringLiteral("doomedPathLabel"));
        m_size->setObjectName(QStringLiteral("doomedSizeLabel"));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(
            rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding, rowVerticalPadding);
        line->setSpacing(minimumGap);
        line->addWidget(icon);
        line->addWidget(path, 1);
        line->addWidget(m_size);
        show(row);
    }

    void show(const DoomedRow& row) { m_size->setText(MeasuredSize::text(row.size)); }

private:
    LineLabel* m_size;
};

ConfirmTrashSheet::ConfirmTrashSheet(ScanSession& session, const TrashScope& scope, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
    , m_scope(scope)
    , m_scroll(new QScrollArea(this))
    , m_list(new RowStack(Color::surfaceSecondary))
    , m_rows(*m_list)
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
    m_scroll->setObjectName(QStringLiteral("doomedScrollArea"));
    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);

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
    column->addWidget(m_scroll);
    column->addLayout(footer);

    // Escape rejects the dialog as Cancel does; a run already started goes on without the sheet.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmTrashSheet::confirm);
    for (const auto signal : { &ScanSession::selectedItemIDsChanged, &ScanSession::selectedCacheIDsChanged,
             &ScanSession::sizeByItemChanged, &ScanSession::cacheSizeByIDChanged,
             &ScanSession::itemsByProjectChanged, &ScanSession::globalCachesChanged,
             &ScanSession::isTrashingChanged, &ScanSession::rootURLChanged })
        connect(&session, signal, this, &ConfirmTrashSheet::refresh);
    refresh();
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
    const QList<DoomedRow> doomed = rows();
    m_rows.show(
        doomed, [](const DoomedRow& row) { return row.id; },
        [this](const DoomedRow& row) { return new RowView(row, m_list); });
    for (const DoomedRow& row : doomed)
        m_rows.row(row.id)->show(row);

    m_scroll->setVisible(!doomed.isEmpty());
    m_scroll->setFixedHeight(std::min(maximumListHeight, m_list->sizeHint().height()));
    m_total->setText(vellumtide::ByteCountFormatter::string(m_session.selectedBytes(m_scope)));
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
