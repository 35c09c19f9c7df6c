/*
 * Shows how much is ticked within one scope and offers the button that opens the review sheet for
 * it. The cluster keeps no count of its own: the session's change signals lead to refresh(), which
 * reads the scope's selection again and sets summary, bytes and button together. A click only
 * builds a sheet for the same session and scope.
 */
#include "cleanup/TrashActionCluster.h"

#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/ScanSession.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int lineSpacing = 7;
constexpr int summarySpacing = 5;
} // namespace

TrashActionCluster::TrashActionCluster(ScanSession& session, const TrashScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_scope(scope)
    , m_summary(new QStackedWidget(this))
    , m_bytes(new LineLabel({}, Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary))
    , m_button(new TintedButton({}, Color::danger, Fonts::system(12, QFont::DemiBold), this))
{
    setObjectName(QStringLiteral("TrashActionCluster"));
    auto* nothing = new LineLabel(tr("Nothing selected"), Fonts::system(11), Color::textSecondary);
    nothing->setObjectName(QStringLiteral("nothingSelectedLabel"));
    nothing->setAlignment(Qt::AlignRight);
    m_bytes->setObjectName(QStringLiteral("selectedBytesLabel"));
    m_button->setObjectName(QStringLiteral("moveToTrashButton"));

    auto* selected = new QWidget;
    auto* selectedLine = new QHBoxLayout(selected);
    selectedLine->setContentsMargins(0, 0, 0, 0);
    selectedLine->setSpacing(summarySpacing);
    selectedLine->addStretch(1);
    selectedLine->addWidget(
        new LineLabel(tr("Selected"), Fonts::system(11), Color::textSecondary), 0, Qt::AlignBaseline);
    selectedLine->addWidget(m_bytes, 0, Qt::AlignBaseline);
    // The order of these two calls fixes the page indexes that refresh() uses: 0 for nothing
    // selected, 1 for the bytes.
    m_summary->addWidget(nothing);
    m_summary->addWidget(selected);
    m_summary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(lineSpacing);
    column->addWidget(m_summary, 0, Qt::AlignRight);
    column->addWidget(m_button, 0, Qt::AlignRight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    connect(m_button, &QPushButton::clicked, this, &TrashActionCluster::openSheet);
    // The loop works only while these signals share one signature, since the braced list needs a
    // single type. Sizes and item lists matter as well as ticks: a size that arrives late changes
    // the bytes while the selection stays the same.
    for (const auto signal : { &ScanSession::selectedItemIDsChanged, &ScanSession::selectedCacheIDsChanged,
             &ScanSession::sizeByItemChanged, &ScanSession::cacheSizeByIDChanged,
             &ScanSession::itemsByProjectChanged, &ScanSession::globalCachesChanged,
             &ScanSession::isTrashingChanged })
        connect(&session, signal, this, &TrashActionCluster::refresh);
    refresh();
}

QString TrashActionCluster::buttonLabel(qsizetype count)
{
    if (count == 0) return QStringLiteral("Move to Trash");
    return QStringLiteral("Move %1 %2 to Trash").arg(count).arg(count == 1 ? "item" : "items");
}

void TrashActionCluster::refresh()
{
    // Items and caches make one number: 3 items and 2 caches read "Move 5 items to Trash".
    const qsizetype count
        = m_session.selectedItems(m_scope).size() + m_session.selectedCaches(m_scope).size();
    m_summary->setCurrentIndex(count == 0 ? 0 : 1);
    m_bytes->setText(vellumtide::ByteCountFormatter::string(m_session.selectedBytes(m_scope)));
    m_button->setText(buttonLabel(count));
    m_button->setEnabled(count > 0 && !m_session.isTrashing());
    m_button->updateGeometry();
}

ConfirmTrashSheet* TrashActionCluster::confirmSheet() const
{
    return m_sheet;
}

void TrashActionCluster::openSheet()
{
    // The QPointer turns null by itself when the sheet is deleted; until then a second click opens
    // nothing.
    if (m_sheet) return;
    m_sheet = new ConfirmTrashSheet(m_session, m_scope, this);
    m_sheet->open();
}

} // namespace mossgate
