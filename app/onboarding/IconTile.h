#pragma once

#include <QWidget>

#include <optional>

namespace mossgate {

// A symbol on a tinted tile: a circle, or a rounded square when `radius` is given.
class IconTile : public QWidget {
public:
    IconTile(
        const QString& symbol, int side, int points, std::optional<qreal> radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_points;
    std::optional<qreal> m_radius;
};

} // namespace mossgate
