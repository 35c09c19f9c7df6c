/*
 * Lays tiles out row by row in equal columns. New content reuses the existing tiles; the layout is
 * redone only when the tile count or the column count changes.
 */
#include "overview/TileGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace mossgate {

TileGrid::TileGrid(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(spacing);
    m_grid->setAlignment(Qt::AlignTop);
}

int TileGrid::columns(int width)
{
    // Each column but the last is followed by a gap, so adding one gap to the width makes the
    // division even: 774 gives 786 / 262 = 3 columns, 773 gives 2.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void TileGrid::setTiles(const QList<OverviewTile::Content>& tiles)
{
    const bool countChanged = tiles.size() != m_tiles.size();
    while (m_tiles.size() > tiles.size())
        delete m_tiles.takeLast();
    while (m_tiles.size() < tiles.size())
        m_tiles << new OverviewTile(this);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        m_tiles[i]->setObjectName(tiles[i].title);
        m_tiles[i]->setContent(tiles[i]);
    }
    if (countChanged) arrange();
}

void TileGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (columns(event->size().width()) != m_columns) arrange();
}

void TileGrid::arrange()
{
    m_columns = columns(width());
    for (OverviewTile* tile : m_tiles)
        m_grid->removeWidget(tile);
    // QGridLayout never reduces its column count, so columns no longer used would keep their
    // stretch and take width from the others.
    for (int column = 0; column < m_grid->columnCount(); ++column)
        m_grid->setColumnStretch(column, 0);
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        m_grid->addWidget(m_tiles[i], int(i) / m_columns, int(i) % m_columns);
        m_tiles[i]->show();
    }
    for (int column = 0; column < m_columns; ++column)
        m_grid->setColumnStretch(column, 1);
}

} // namespace mossgate
