/*
 * Builds a small widget for each disk segment and lets a flow layout wrap them. setSegments
 * compares the new list with the one shown: an equal list changes nothing, one with the same names
 * and kinds only gets its sizes rewritten, and any other list replaces all entries. Rewriting in
 * place relies on the layout's items and the segments sharing one order.
 */
#include "overview/Legend.h"

#include "overview/FlowLayout.h"
#include "overview/LegendSwatch.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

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
    auto* bytes = new LineLabel(vellumtide::ByteCountFormatter::string(segment.bytes),
        Fonts::system(11, QFont::Medium), Color::textPrimary, widget);
    // setSegments finds the label by this name when it rewrites a size; the two strings must stay
    // the same.
    bytes->setObjectName(QStringLiteral("bytes"));
    row->addWidget(bytes);
    return widget;
}

// Passing both ends makes std::equal compare the lengths too, so an added or dropped segment
// counts as a difference. Sizes are left out: lists that differ only in bytes count as the same.
bool sameEntries(const QList<DiskSegment>& segments, const QList<DiskSegment>& others)
{
    return std::equal(segments.cbegin(), segments.cend(), others.cbegin(), others.cend(),
        [](const DiskSegment& one, const DiskSegment& other) {
            return one.name == other.name && one.kind == other.kind;
        });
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
    // While a scan runs the sizes change many times a second and the entries rarely: new figures are
    // written into the entries shown, so the legend neither rebuilds nor lays itself out again.
    if (sameEntries(segments, m_segments)) {
        m_segments = segments;
        for (int index = 0; index < m_flow->count(); ++index)
            if (auto* bytes = m_flow->itemAt(index)->widget()->findChild<LineLabel*>(QStringLiteral("bytes")))
                bytes->setText(vellumtide::ByteCountFormatter::string(segments[index].bytes));
        return;
    }
    m_segments = segments;
    // Each takeAt(0) moves the next item to the front until null ends the loop. A layout item
    // doesn't own its widget, so the two are deleted separately.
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
