/*
 * A card that acts as one large button. The constructor builds the child widgets once and
 * setContent refills them, so an update creates no widgets. The children let the mouse through,
 * which leaves hovering and clicking to the tile, and paintEvent draws just the background behind
 * them. The optional parts of the content decide the state: no value shows the spinner, no action
 * disables the button.
 */
#include "overview/OverviewTile.h"

#include "overview/DetailText.h"
#include "overview/SwatchDot.h"
#include "widgets/BusyIndicator.h"
#include "widgets/CardBackground.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace mossgate {

OverviewTile::OverviewTile(QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(new SymbolLabel(QString(), 11, Color::textSecondary, 14, this))
    , m_title(new LineLabel(
          QString(), Fonts::system(12, QFont::DemiBold), Color::textSecondary, this, Qt::ElideRight))
    , m_swatch(new SwatchDot(this))
    , m_value(new LineLabel(
          QString(), Fonts::figures(24, QFont::DemiBold), Color::textPrimary, this, Qt::ElideRight))
    , m_spinner(new BusyIndicator(16, this))
    , m_detail(new DetailText(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_icon->setFixedHeight(14);
    m_value->setObjectName(QStringLiteral("value"));
    m_spinner->setObjectName(QStringLiteral("spinner"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(m_icon);
    header->addWidget(m_title, 1);
    header->addSpacing(4);
    header->addWidget(m_swatch, 0, Qt::AlignVCenter);
    column->addLayout(header);
    auto* figure = new QHBoxLayout;
    figure->setContentsMargins(0, 0, 0, 0);
    figure->addWidget(m_value, 1);
    figure->addWidget(m_spinner, 0, Qt::AlignVCenter);
    figure->addStretch(0);
    auto* figureBox = new QWidget(this);
    // A fixed height for the figure's line keeps the tile from changing its height when the
    // spinner gives way to the value.
    figureBox->setFixedHeight(29);
    figureBox->setLayout(figure);
    m_value->setParent(figureBox);
    m_spinner->setParent(figureBox);
    column->addWidget(figureBox);
    column->addWidget(m_detail);
    // Must come after all children are made, since it reaches only those that exist. The search is
    // recursive and so includes the labels inside figureBox.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Looks up the action at the time of the click, so this one connection serves whatever content
    // is set later.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_content.action) m_content.action();
    });
}

void OverviewTile::setContent(Content content)
{
    // The argument is moved from here on, so everything below reads m_content.
    m_content = std::move(content);
    m_icon->setSymbol(m_content.icon);
    m_title->setText(m_content.title);
    m_swatch->setKind(m_content.swatch);
    m_swatch->setVisible(m_content.swatch.has_value());
    m_value->setText(m_content.value.value_or(QString()));
    m_value->setVisible(m_content.value.has_value());
    // Exactly one of value and spinner is visible. An empty string still counts as a value and
    // shows no spinner.
    m_spinner->setVisible(!m_content.value.has_value());
    m_detail->setText(m_content.detail);
    m_detail->setToolTip(m_content.detail);
    setEnabled(bool(m_content.action));
    setCursor(m_content.action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(m_content.title);
    update();
    m_detail->update();
    m_swatch->update();
}

QSize OverviewTile::sizeHint() const
{
    // The width is a constant, so long texts don't widen the tile; the size policy lets it grow
    // with the room there is.
    return QSize(250, layout()->sizeHint().height());
}

void OverviewTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // m_hovered is also kept for an inert tile. Because the action is checked here, a tile that
    // gains one while the pointer rests on it is highlighted at the next repaint.
    const bool highlighted = m_hovered && m_content.action;
    CardBackground::paint(painter, rect(), highlighted ? Color::surfaceSecondary : Color::surface);
}

void OverviewTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OverviewTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace mossgate
