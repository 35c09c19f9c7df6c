#pragma once

#include "overview/SegmentKind.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace mossgate {

class BusyIndicator;
class DetailText;
class LineLabel;
class SwatchDot;
class SymbolLabel;

// A card that sums up one section of the application: a header with its symbol, title and colour dot,
// a large figure (a spinner while the figure is being worked out) and a detail of at most two lines.
// Clicking runs its action; without one the tile is inert and keeps its colour under the pointer.
class OverviewTile : public QAbstractButton {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString icon; // a platform symbol name
        std::optional<SegmentKind> swatch; // the matching disk segment's colour
        std::optional<QString> value; // none shows the spinner
        QString detail;
        std::function<void()> action; // empty makes the tile inert
    };

    explicit OverviewTile(QWidget* parent = nullptr);

    void setContent(Content content);
    const Content& content() const { return m_content; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Content m_content;
    bool m_hovered = false;
    SymbolLabel* m_icon;
    LineLabel* m_title;
    SwatchDot* m_swatch;
    LineLabel* m_value;
    BusyIndicator* m_spinner;
    DetailText* m_detail;
};

} // namespace mossgate
