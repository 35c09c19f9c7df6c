/*
 * Draws a capsule with a dot and the number of unsynced repositories, and switches the session's
 * filter when clicked. The chip keeps no state of its own: a click writes the opposite value to
 * the session, whose signals lead back to refresh(). sizeHint() and paintEvent() use the same font
 * and spacings and have to change together.
 */
#include "shell/UnsyncedFilterChip.h"

#include "cleanup/ScanSession.h"
#include "widgets/Fonts.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace mossgate {

namespace {

constexpr int chipDotSize = 5;
constexpr int dotSpacing = 4;
constexpr QSize padding { 7, 2 };

QFont chipFont()
{
    return Fonts::system(10, QFont::DemiBold);
}

} // namespace

UnsyncedFilterChip::UnsyncedFilterChip(ScanSession& session, QWidget* parent)
    : QAbstractButton(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("unsyncedFilterChip"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { m_session.setShowOnlyUnsynced(!isOn()); });
    // The braced list deduces a single type, so a signal with different parameters would need its
    // own connect().
    for (const auto signal : { &ScanSession::projectsChanged, &ScanSession::gitDetailsByProjectChanged,
             &ScanSession::showOnlyUnsyncedChanged })
        connect(&session, signal, this, &UnsyncedFilterChip::refresh);
    refresh();
}

bool UnsyncedFilterChip::isOn() const
{
    return m_session.showOnlyUnsynced();
}

void UnsyncedFilterChip::refresh()
{
    const int count = m_session.unsyncedRepositories();
    setText(tr("%1 unsynced").arg(count));
    setToolTip(isOn() ? tr("Showing only projects with uncommitted changes or "
                           "unpushed commits. Click to show all.")
                      : tr("Show only projects with uncommitted changes or "
                           "unpushed commits"));
    // Stays visible at a count of 0 while the filter is on, or the chip could not be used to
    // switch it off.
    setVisible(count > 0 || isOn());
    updateGeometry();
    update();
}

QSize UnsyncedFilterChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    // A text 50 wide gives 5 + 4 + 50 + 2 * 7 = 73.
    return { chipDotSize + dotSpacing + metrics.horizontalAdvance(text()) + 2 * padding.width(),
        metrics.height() + 2 * padding.height() };
}

void UnsyncedFilterChip::paintEvent(QPaintEvent*)
{
    const bool on = isOn();
    const QColor warning = Palette::color(Color::warning);
    // On is a solid warning fill with background-coloured text; off is warning-coloured text over
    // a 14% tint of the same colour.
    const QColor foreground = on ? Palette::color(Color::appBackground) : warning;
    QColor fill = warning;
    if (!on) fill.setAlphaF(0.14f);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, fill);

    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    painter.drawEllipse(QRectF(padding.width(), (height() - chipDotSize) / 2.0, chipDotSize, chipDotSize));
    painter.setPen(foreground);
    painter.setFont(chipFont());
    // The text starts at 7 + 5 + 4 = 16, just past the dot and its gap.
    painter.drawText(rect().adjusted(padding.width() + chipDotSize + dotSpacing, 0, 0, 0),
        Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace mossgate
