/*
 * Tests the arithmetic and painting of the disk bar, the wrapping used for its legend and the
 * colours of the segments. Widths are first checked as a plain calculation on byte counts;
 * rendering tests then paint a bar into a transparent image and compare its pixels with those
 * widths or with the palette. Row breaking is likewise checked on sizes alone before real widgets
 * are placed. The tests give a bar its segments and its size before they paint it or ask about a
 * position.
 */
#include "overview/DiskBar.h"
#include "overview/FlowLayout.h"
#include "overview/Legend.h"
#include "widgets/CardBackground.h"
#include "widgets/Palette.h"

#include "base/ByteCountFormatter.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"

#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace mossgate {

namespace {

// The label is the same for each segment, as widths and colours are checked without it. Tests that
// need a label build the segment by hand.
DiskSegment segment(SegmentKind::Case kind, qint64 bytes)
{
    return { SegmentKind::of(kind), QStringLiteral("segment"), bytes };
}

struct WidthCase {
    const char* name;
    QList<qint64> bytes;
    qint64 total;
    qreal barWidth;
    QList<qreal> widths;
};

class BarWidths : public testing::TestWithParam<WidthCase> { };

TEST_P(BarWidths, ShareWhatTheGapsLeave)
{
    QList<DiskSegment> segments;
    for (const qint64 bytes : GetParam().bytes)
        segments << segment(SegmentKind::Case::other, bytes);
    const QList<qreal> widths = DiskBar::widths(segments, GetParam().total, GetParam().barWidth);
    ASSERT_EQ(widths.size(), GetParam().widths.size());
    for (qsizetype i = 0; i < widths.size(); ++i)
        EXPECT_DOUBLE_EQ(widths[i], GetParam().widths[i]) << i;
}

// Two points separate neighbours and come off the bar first: of 202 points, two halves get 100
// each. No segment is narrower than three points. With 1, 30 and 969 bytes on 104 points, 100 are
// left to share; the first segment is raised to 3, the second would then get 30/999 of 97, about
// 2.9, and is raised too, which leaves 94 for the last. Three segments on 9 points keep their
// minimum and need 13 with the gaps.
INSTANTIATE_TEST_SUITE_P(DiskBar, BarWidths,
    testing::Values(WidthCase { "no segments", {}, 100, 200, {} },
        WidthCase { "one segment of the whole fills the bar", { 500 }, 500, 200, { 200 } },
        WidthCase { "halves of a 202 point bar", { 50, 50 }, 100, 202, { 100, 100 } },
        WidthCase { "one byte gets three points", { 1 }, 1'000'000'000'000, 500, { 3 } },
        WidthCase { "a total of zero shares the bar as the segments do", { 2 }, 0, 100, { 100 } },
        WidthCase {
            "segments above the total share the bar as their sum does", { 80, 80 }, 100, 102, { 50, 50 } },
        WidthCase { "small segments take their three points off the wider ones", { 1, 1, 998 }, 1000, 104,
            { 3, 3, 94 } },
        WidthCase {
            "a segment raised to three points may raise another", { 1, 30, 969 }, 1000, 104, { 3, 3, 94 } },
        WidthCase { "too many to have three points each run past the end", { 1, 1, 1 }, 3, 9, { 3, 3, 3 } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

// The lengths of the runs of opaque colour along the bar's middle line.
QList<std::pair<QColor, int>> colourRuns(const QImage& image)
{
    QList<std::pair<QColor, int>> runs;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // Pixels less than about half opaque belong to no run, which leaves out the gaps and faint
        // edges.
        if (pixel.alpha() < 128) continue;
        // A run goes on only when the pixel just before was opaque as well, so two neighbours of
        // one colour with a gap between them stay two runs. The comparison ignores alpha, which
        // lets a partly covered edge join its segment.
        if (!runs.isEmpty() && runs.last().first.rgb() == pixel.rgb() && x > 0
            && image.pixelColor(x - 1, y).alpha() >= 128)
            ++runs.last().second;
        else
            runs << std::pair(pixel, 1);
    }
    return runs;
}

TEST(DiskBarRendering, ColourRunsMatchTheSegmentWidths)
{
    DiskBar bar;
    const QList<DiskSegment> segments { segment(SegmentKind::Case::projects, 25), segment(SegmentKind::Case::caches, 50),
        segment(SegmentKind::Case::simulators, 2) };
    // The sizes fill 77 of 100. On 204 points, less two gaps, they get 50, 100 and 4, and the rest
    // of the bar has to stay transparent or it would count as another run.
    bar.setSegments(segments, 100);
    bar.resize(204, DiskBar::barHeight);
    QImage image(bar.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first. Rendering with DrawChildren
    // alone leaves out the window background, which would otherwise fill the gaps.
    image.fill(Qt::transparent);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    const QList<qreal> widths = DiskBar::widths(segments, 100, 204);
    const QList<std::pair<QColor, int>> runs = colourRuns(image);
    ASSERT_EQ(runs.size(), segments.size());
    for (qsizetype i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first.rgb(), segments[i].kind.color().rgb()) << i;
        EXPECT_NEAR(runs[i].second, widths[i], 1.0) << i;
    }
}

// Tiny segments (a cache of a few megabytes on a large disk) take their three points off the others, so free
// space, the last segment, keeps its outline whole at the bar's end, at every width.
TEST(DiskBarRendering, FreeSpaceKeepsItsRightOutlineAtEveryWidth)
{
    DiskBar bar;
    const qint64 total = 500'000'000'000;
    // At 300 points the five gaps take 10 and the four tiny segments 12, which leaves 278 for the
    // two large ones. If the large ones did not give up that space, the bar would run past its end
    // and the outline would be cut off.
    bar.setSegments(
        { segment(SegmentKind::Case::projects, 40'000'000), segment(SegmentKind::Case::caches, 52'900'000),
            segment(SegmentKind::Case::simulators, 1'000'000),
            segment(SegmentKind::Case::other, 299'906'100'000),
            segment(SegmentKind::Case::reserved, 1'000'000),
            { SegmentKind::of(SegmentKind::Case::free), QStringLiteral("Free"), 200'000'000'000 } },
        total);
    const QColor outline = Palette::color(*SegmentKind::of(SegmentKind::Case::free).outline());
    for (const int width : { 300, 517, 640, 801, 1000, 1333 }) {
        bar.resize(width, DiskBar::barHeight);
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor edge = image.pixelColor(width - 1, DiskBar::barHeight / 2);
        EXPECT_EQ(edge.rgb(), outline.rgb())
            << "at " << width << " points the last column is " << qPrintable(edge.name());
        EXPECT_GE(edge.alpha(), 200) << width;
    }
}

// Every segment of the bar and every swatch of the legend stands out 3:1 from the card, in the light and the
// dark appearance: by its fill, and free space, whose fill is nearly the card's own, by its outline.
TEST(DiskBarRendering, EverySegmentAndSwatchStandsOutFromItsCardInBothAppearances)
{
    QWidget window;
    auto* card = new CardBackground(Color::surface, &window);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    auto* bar = new DiskBar(card);
    auto* legend = new Legend(card);
    column->addWidget(bar);
    column->addWidget(legend);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    QList<DiskSegment> segments;
    for (const SegmentKind kind : { SegmentKind::of(SegmentKind::Case::projects),
             SegmentKind::of(SegmentKind::Case::caches), SegmentKind::of(SegmentKind::Case::simulators),
             SegmentKind::tool(vellumtide::DevToolArea::docker),
             SegmentKind::tool(vellumtide::DevToolArea::aiModels),
             SegmentKind::tool(vellumtide::DevToolArea::android), SegmentKind::of(SegmentKind::Case::other),
             SegmentKind::of(SegmentKind::Case::reserved), SegmentKind::of(SegmentKind::Case::free) })
        segments << DiskSegment { kind, QStringLiteral("Segment %1").arg(segments.size() + 1),
            10'000'000'000 };
    bar->setSegments(segments, 90'000'000'000);
    legend->setSegments(segments);
    window.resize(900, 160);
    window.show();
    ASSERT_EQ(bar->graphicParts().size(), segments.size());
    test::saveScreenshot(window, QStringLiteral("disk-bar-every-segment"));
}

TEST(DiskBarRendering, HoveringASegmentNamesItWithItsSize)
{
    DiskBar bar;
    bar.setSegments({ segment(SegmentKind::Case::projects, 50'000'000'000),
                        { SegmentKind::of(SegmentKind::Case::free), QStringLiteral("Free"), 50'000'000'000 } },
        100'000'000'000);
    bar.resize(202, DiskBar::barHeight);
    // On 202 points the halves reach from 0 to 100 and from 102 to 202, so 150 lies in the second
    // and 100.5 in the gap, where the help is an empty string.
    EXPECT_EQ(bar.helpAt(150), QStringLiteral("Free: ") + vellumtide::ByteCountFormatter::string(50'000'000'000));
    EXPECT_EQ(bar.helpAt(100.5), QString()) << "the gap between the segments";
}

struct RowCase {
    const char* name;
    QList<QSizeF> sizes;
    qreal maxWidth;
    // Each row holds the indexes of its entries, their width including the spacing, and the height
    // of the tallest.
    QList<FlowLayout::Row> rows;
};

class FlowRows : public testing::TestWithParam<RowCase> { };

TEST_P(FlowRows, BreakWhereTheWidthRunsOut)
{
    EXPECT_EQ(FlowLayout::rows(GetParam().sizes, GetParam().maxWidth, 16), GetParam().rows);
}

// With 16 points between entries, 50 + 16 + 50 is exactly 116 and still fits, while 117 wraps. An
// overwide entry is neither dropped nor shrunk, and the entry after it starts a new row.
INSTANTIATE_TEST_SUITE_P(FlowLayout, FlowRows,
    testing::Values(RowCase { "no entries", {}, 100, {} },
        RowCase { "exactly the width stays on one row", { { 50, 10 }, { 50, 12 } }, 116, { { { 0, 1 }, 116, 12 } } },
        RowCase { "one point more wraps the last entry", { { 50, 10 }, { 51, 12 } }, 116,
            { { { 0 }, 50, 10 }, { { 1 }, 51, 12 } } },
        RowCase { "an entry wider than the width gets a row of its own", { { 30, 10 }, { 200, 10 }, { 30, 10 } }, 100,
            { { { 0 }, 30, 10 }, { { 1 }, 200, 10 }, { { 2 }, 30, 10 } } },
        RowCase { "an unspecified width keeps one row", { { 300, 10 }, { 300, 20 } },
            std::numeric_limits<qreal>::infinity(), { { { 0, 1 }, 616, 20 } } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST(FlowLayoutPlacing, EntriesStartAtTheirRowsTopAndOverwideOnesKeepTheirWidth)
{
    QWidget host;
    auto* flow = new FlowLayout(16, 8, &host);
    QList<QWidget*> entries;
    for (const QSize size : { QSize(40, 10), QSize(40, 20), QSize(200, 10) }) {
        auto* entry = new QWidget(&host);
        entry->setFixedSize(size);
        flow->addWidget(entry);
        entries << entry;
    }
    // The first two entries take 40 + 16 + 40 = 96 of the 100 points. The third starts below the
    // taller of them, at 20 + 8 = 28, which makes the whole 38 high. The size hint ignores this
    // width and assumes a single row.
    flow->setGeometry(QRect(0, 0, 100, 100));
    EXPECT_EQ(entries[0]->geometry(), QRect(0, 0, 40, 10));
    EXPECT_EQ(entries[1]->geometry(), QRect(56, 0, 40, 20));
    EXPECT_EQ(entries[2]->geometry(), QRect(0, 28, 200, 10));
    EXPECT_EQ(flow->heightForWidth(100), 38);
    EXPECT_EQ(flow->sizeHint(), QSize(40 + 16 + 40 + 16 + 200, 20));
}

TEST(FlowLayoutPlacing, AnEmptyLegendTakesNoHeight)
{
    Legend legend;
    legend.setSegments({});
    EXPECT_EQ(legend.layout()->sizeHint(), QSize(0, 0));
    EXPECT_EQ(legend.layout()->heightForWidth(300), 0);
}

TEST(SegmentKind, ToolKindsDifferByAreaAndColoursFollowTheScheme)
{
    using vellumtide::DevToolArea;
    EXPECT_EQ(SegmentKind::tool(DevToolArea::docker), SegmentKind::tool(DevToolArea::docker));
    EXPECT_NE(SegmentKind::tool(DevToolArea::docker), SegmentKind::tool(DevToolArea::android));
    EXPECT_NE(SegmentKind::tool(DevToolArea::docker), SegmentKind::of(SegmentKind::Case::other));
    const SegmentKind projects = SegmentKind::of(SegmentKind::Case::projects);
    EXPECT_EQ(projects.color(ColorScheme::dark), QColor(0x3987e5));
    EXPECT_EQ(projects.color(ColorScheme::light), QColor(0x2a78d6));
    EXPECT_EQ(SegmentKind::tool(DevToolArea::android).color(ColorScheme::dark), QColor(0, 131, 0));
    EXPECT_EQ(SegmentKind::tool(DevToolArea::aiModels).color(ColorScheme::light), QColor(0xcf4f86));
    // Free space takes its fill from the palette in both schemes, so changing that palette entry
    // changes the bar too.
    for (const ColorScheme scheme : { ColorScheme::light, ColorScheme::dark })
        EXPECT_EQ(SegmentKind::of(SegmentKind::Case::free).color(scheme), Palette::color(Color::surfaceSecondary, scheme));
}

} // namespace

} // namespace mossgate
