#include "app/cleanup/CleanupViewTesting.h"

#include "cleanup/ScanProgressView.h"
#include "widgets/LineLabel.h"

#include <QPushButton>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
namespace Events = vellumtide::ScanEvents;

namespace {
const QString kProgressRoot = QStringLiteral("/work/projects");
} // namespace

TEST(ScanProgressViewCount, SaysProjectsFoundWithTheRightPlural)
{
    EXPECT_EQ(ScanProgressView::countText(0), "0 projects found");
    EXPECT_EQ(ScanProgressView::countText(1), "1 project found");
    EXPECT_EQ(ScanProgressView::countText(12), "12 projects found");
}

TEST_F(CleanupViewTest, ScanProgressFollowsDiscoveriesAndThePathOfTheWalk)
{
    session.startScan(kProgressRoot);
    ScanProgressView view(session);
    view.resize(700, view.sizeHint().height());
    view.show();
    auto* count = child<LineLabel>(view, "scanCountLabel");
    auto* path = child<LineLabel>(view, "scanPathLabel");
    EXPECT_EQ(count->text(), "0 projects found");
    EXPECT_EQ(path->text(), kProgressRoot) << "the scanned folder until the first progress event";

    send({ Events::ProjectDiscovered { makeProject(kProgressRoot + "/app") },
        Events::Progress { kProgressRoot + "/app/src" } });
    EXPECT_EQ(count->text(), "1 project found");

    const QString deep = kProgressRoot + "/" + QStringLiteral("very-long-folder-name/").repeated(20) + "leaf";
    engine.send({ Events::Progress { deep } });
    ASSERT_TRUE(settle([&] { return path->text() == deep; }));
    const QString shown = path->shownText();
    EXPECT_TRUE(shown.startsWith(kProgressRoot.left(5))) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith("leaf")) << qPrintable(shown);
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(path->height(), path->sizeHint().height()) << "one line, never wrapped";
    saveScreenshot(view, "scan-progress");
}

TEST_F(CleanupViewTest, CancelStopsTheScanAndKeepsWhatWasFound)
{
    startScan(kProgressRoot, { Events::ProjectDiscovered { makeProject(kProgressRoot + "/app") } });
    ScanProgressView view(session);

    child<QPushButton>(view, "cancelScanButton")->click();
    EXPECT_FALSE(session.isScanning());
    EXPECT_TRUE(engine.starts.back().run->cancelled);
    EXPECT_EQ(session.projects().size(), 1);
}
