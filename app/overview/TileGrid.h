#pragma once

#include "overview/OverviewTile.h"

#include <QList>
#include <QWidget>

class QGridLayout;

namespace mossgate {

// Tiles in as many columns of at least 250 points as the width allows, 12 points apart. Tiles are kept
// across updates, so one that stays keeps its place and its hover state.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    explicit TileGrid(QWidget* parent = nullptr);

    void setTiles(const QList<OverviewTile::Content>& tiles);
    QList<OverviewTile*> tiles() const { return m_tiles; }

    static constexpr int minimumColumnWidth = 250;
    static constexpr int spacing = 12;
    // The columns that fit in `width`; at least one.
    static int columns(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    QGridLayout* m_grid;
    QList<OverviewTile*> m_tiles;
    int m_columns = 0;
};

} // namespace mossgate
