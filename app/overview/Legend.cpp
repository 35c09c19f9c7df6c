#include "overview/Legend.h"

#include "overview/FlowLayout.h"
#include "overview/LegendSwatch.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QPainter>

namespace mossgate {

namespace {

QWidget* entry(const DiskSegment& segment, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new LegendSwatch(segment.kind, widget), 0, Qt::AlignVCenter);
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
