/*
 * Shows a bar with the total size and count of everything selected in the session, and a button
 * that opens the confirmation sheet for all of it. The widget keeps no selection state: refresh()
 * reads the session anew, once at construction and again whenever it is called, so it must run
 * after the selection or trashing state changes. The session is held by reference and must outlive
 * the widget.
 */
#include "cleanup/SelectionFooter.h"

#include "cleanup/ConfirmTrashSheet.h"
#include "cleanup/ScanSession.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace mossgate {

namespace {

// Number and noun are chosen separately for both counts, as in "1 item selected in 1 place" or "3
// items selected in 2 places".
QString countLine(qsizetype items, int places)
{
    return QCoreApplication::translate("SelectionFooter", "%1 %2 selected in %3 %4")
        .arg(items)
        .arg(items == 1 ? QStringLiteral("item") : QStringLiteral("items"))
        .arg(places)
        .arg(places == 1 ? QStringLiteral("place") : QStringLiteral("places"));
}

} // namespace

SelectionFooter::SelectionFooter(ScanSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_bytes(new LineLabel(QString(), Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary, this))
    , m_count(new LineLabel(QString(), Fonts::system(10), Color::textSecondary, this))
    , m_review(new QPushButton(tr("Review All…"), this))
{
    setObjectName(QStringLiteral("selectionFooter"));
    m_bytes->setObjectName(QStringLiteral("selectionBytes"));
    m_count->setObjectName(QStringLiteral("selectionCount"));
    m_review->setObjectName(QStringLiteral("reviewAllButton"));
    m_review->setToolTip(tr("Review and trash everything selected, across all projects and caches"));
    m_review->setFont(Fonts::system(11));
    // The sheet is created anew on each click, so it starts from the session's current state.
    // open() returns at once instead of blocking until the sheet closes.
    connect(m_review, &QPushButton::clicked, this,
        [this] { (new ConfirmTrashSheet(m_session, TrashScope::everything(), window()))->open(); });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_bytes);
    texts->addWidget(m_count);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 11, 14, 10);
    row->setSpacing(10);
    row->addLayout(texts);
    row->addStretch();
    row->addWidget(m_review);

    refresh();
}

void SelectionFooter::refresh()
{
    const ScanSession& session = m_session;
    const TrashScope everything = TrashScope::everything();
    // Selected caches are counted apart from the other items, so both numbers are needed for the
    // total.
    const qsizetype items = session.selectedItemCount(everything) + session.selectedCaches(everything).size();
    setVisible(items > 0);
    // With nothing selected the bar is hidden and the labels keep their old text, which is
    // replaced before the bar's next use.
    if (items == 0) return;
    m_bytes->setText(vellumtide::ByteCountFormatter::string(session.selectedBytes(everything)));
    m_count->setText(countLine(items, session.selectedPlaceCount()));
    m_review->setEnabled(!session.isTrashing());
}

void SelectionFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::color(Color::surface));
    // Drawn after the background, which would otherwise cover this one-pixel line along the top
    // edge.
    painter.fillRect(QRect(0, 0, width(), 1), Palette::color(Color::border));
}

} // namespace mossgate
