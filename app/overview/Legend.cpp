#include "overview/Legend.h"

#include "overview/FlowLayout.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QPainter>

namespace mossgate {

namespace {

// A 10-point rounded square in the kind's colour; free space gets a border, since its fill is the
// card's own secondary surface.
class Swatch : public QWidget {
public:
    Swatch(SegmentKind kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool bordered = m_kind.kind == SegmentKind::Case::free;
        painter.setPen(bordered ? QPen(Palette::color(Color::border), 1) : QPen(Qt::NoPen));
        painter.setBrush(m_kind.color());
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    }

private:
    SegmentKind m_kind;
};

QWidget* entry(const DiskSegment& segment, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Swatch(segment.kind, widget), 0, Qt::AlignVCenter);
    row->addWidget(new LineLabel(segment.name, Fonts::system(11), Color::textSecondary, widget));
    row->addWidget(new LineLabel(vellumtide::ByteCountFormatter::string(segment.bytes),
        Fonts::system(11, QFont::Medium), Color::textPrimary, widget));
    return widget;
}

} // namespace

Legend::Legend(QWidget* parent)
    : QWidget(parent)
    , m_flow(new FlowLayout(spacing, lineSpacing, this))
{
}

void Legend::setSegments(const QList<DiskSegment>& segments)
{
    if (segments == m_segments) return;
    m_segments = segments;
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DiskSegment& segment : segments) {
        QWidget* widget = entry(segment, this);
        widget->setObjectName(QStringLiteral("legend.") + segment.name);
        m_flow->addWidget(widget);
    }
}

} // namespace mossgate
