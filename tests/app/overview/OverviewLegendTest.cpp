#include "app/shell/ShellFixture.h"
#include "overview/Legend.h"
#include "overview/OverviewModel.h"
#include "overview/OverviewView.h"
#include "shell/ContentView.h"
#include "shell/MainSplitView.h"
#include "shell/MainWindow.h"

#include "support/TestNames.h"
#include "support/WidgetTesting.h"

#include "shell/WelcomeView.h"
#include <QLayout>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::test::caseName;

namespace {

// A home the tests open: what it keeps beside the scanned projects decides how many tiles the overview
// shows, and so whether the disk card is the page's tallest block.
struct LegendHome {
    const char* name;
    // Relative path and size of each file.
    QList<std::pair<const char*, qsizetype>> files;
};

// The legend wraps the longer figures a finished scan brings onto further lines, which its card has to
// make room for at every width of the window.
class OverviewLegendTest : public ShellFixture, public testing::WithParamInterface<LegendHome> {
protected:
    void fillHome()
    {
        for (const auto& [path, bytes] : GetParam().files)
            home.writeFile(QString::fromUtf8(path), QByteArray(bytes, 'x'));
    }

    // Opens the window at `size` on a scan of "Code" whose artifacts measure `artifactBytes` and returns
    // its overview page once every figure is in.
    OverviewView* overviewAfterScan(MainWindow& window, QSize size, qint64 artifactBytes)
    {
        const QString root = folder(QStringLiteral("Code"));
        nextChoice = root;
        window.resize(size);
        window.show();
        window.content()->welcome()->findChild<QPushButton*>(QStringLiteral("chooseFolderButton"))->click();
        EXPECT_TRUE(settle([this] {
            return models->overview().disk() && !models->overview().isLoading()
                && !models->session().isCacheScanning();
        }));
        std::vector<vellumtide::ScanEvent> events = ProjectsFixture(root).events();
        for (vellumtide::ScanEvent& event : events)
            if (auto* size = std::get_if<vellumtide::ScanEvents::SizeUpdated>(&event))
                size->bytes = size->bytes > 1'000'000 ? artifactBytes : size->bytes;
        finishScan(events);
        EXPECT_TRUE(settle([this] { return !models->overview().isLoading(); }));
        // The page follows a running scan a few times a second, so its last figures may come a moment later,
        // and the disk's figure after them; a busy machine lays the card out on a later turn still.
        auto* page = qobject_cast<OverviewView*>(window.content()->splitView()->detailPage());
        EXPECT_TRUE(page && settle([page] {
            return child<Legend>(*page, "legend")->isVisible()
                && child<QWidget>(*page, "diskCard")->height() > 0;
        }));
        settleLayouts();
        return page;
    }

    // Layouts settle on later turns of the event loop.
    static void settleLayouts()
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // Each legend entry that does not lie inside its card's content, in words.
    static QStringList cutEntries(const Legend& legend, const QWidget& card)
    {
        const QRect inside = card.layout()->contentsRect();
        QStringList cut;
        for (const QWidget* entry : legend.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect shown(entry->mapTo(&card, QPoint(0, 0)), entry->size());
            if (!inside.contains(shown))
                cut << QStringLiteral("%1 at %2,%3 %4x%5 in a card whose content ends at %6")
                           .arg(entry->objectName())
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(inside.bottom());
        }
        return cut;
    }

    // The lines the legend's entries take.
    static qsizetype lineCount(const Legend& legend)
    {
        QSet<int> tops;
        for (const QWidget* entry : legend.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            tops.insert(entry->y());
        return tops.size();
    }
};

TEST_P(OverviewLegendTest, EveryEntryLiesInsideItsCardInTheDefaultWindowAfterAScan)
{
    fillHome();
    MainWindow window(*models, chooser());
    OverviewView* page = overviewAfterScan(window, QSize(1200, 760), 5'000'000);
    ASSERT_TRUE(page);
    const auto* legend = child<Legend>(*page, "legend");
    const auto* card = child<QWidget>(*page, "diskCard");
    ASSERT_TRUE(legend->isVisible());
    ASSERT_GE(legend->segments().size(), 2);
    EXPECT_EQ(cutEntries(*legend, *card), QStringList());
    saveScreenshot(
        window, QStringLiteral("overview-after-scan-") + QString::fromStdString(caseName(GetParam().name)));
}

// A realistic home's figures ("12.35 GB", "Free 43.43 GB") are wider than a test home's, and the system's
// own font (DejaVu Sans here) sets their widths: at each width of the window, however many lines the
// legend takes, its card holds them all, the default window's 1200 points among them.
TEST_P(OverviewLegendTest, TheCardHoldsEveryLineOfTheLegendAtEveryWidth)
{
    fillHome();
    MainWindow window(*models, chooser());
    OverviewView* page = overviewAfterScan(window, QSize(1200, 760), 12'345'678'901);
    ASSERT_TRUE(page);
    const auto* legend = child<Legend>(*page, "legend");
    const auto* card = child<QWidget>(*page, "diskCard");
    ASSERT_TRUE(legend->isVisible());
    QSet<qsizetype> lineCounts;
    for (const int width : { 1200, 760, 900, 1000, 1100, 1300, 1500, 1800 }) {
        window.resize(width, 760);
        settleLayouts();
        lineCounts.insert(lineCount(*legend));
        EXPECT_EQ(cutEntries(*legend, *card), QStringList())
            << "at " << width << " wide with " << lineCount(*legend) << " lines";
    }
    EXPECT_GT(lineCounts.size(), 1) << "the widths wrap the legend differently";
}

// With one tool beside the caches the space tiles take one row and the disk card is the page's tallest
// block, the first a squeezed page would cut; with three tools the tiles take two rows.
INSTANTIATE_TEST_SUITE_P(Homes, OverviewLegendTest,
    testing::Values(LegendHome { "caches and local models",
                        { { ".npm/_cacache/index-v5/entry", 30'000 }, { ".ollama/models/blob", 20'000 } } },
        LegendHome { "caches docker local models and android",
            { { ".npm/_cacache/index-v5/entry", 30'000 }, { ".gradle/caches/modules-2/lib.jar", 30'000 },
                { ".colima/disk.img", 50'000 }, { ".ollama/models/blob", 20'000 },
                { "Android/Sdk/platforms/android-35/android.jar", 20'000 } } }),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
