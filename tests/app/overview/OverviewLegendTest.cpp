#include "app/shell/ShellFixture.h"
#include "overview/Legend.h"
#include "overview/OverviewModel.h"
#include "overview/OverviewView.h"
#include "shell/ContentView.h"
#include "shell/MainSplitView.h"
#include "shell/MainWindow.h"

#include "support/WidgetTesting.h"

#include "shell/WelcomeView.h"
#include <QLayout>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace mossgate;
using namespace mossgate::test;

namespace {

// The legend wraps the longer figures a finished scan brings onto further lines, which its card has to
// make room for at every width of the window.
class OverviewLegendTest : public ShellFixture {
protected:
    // A home with every kind of segment: caches and three tools beside the projects, everything else and
    // free space.
    void fillHome()
    {
        home.writeFile(".npm/_cacache/index", QByteArray(30'000, 'n'));
        home.writeFile(".gradle/caches/modules", QByteArray(30'000, 'g'));
        home.writeFile(".colima/disk.img", QByteArray(50'000, 'c'));
        home.writeFile(".ollama/models/blob", QByteArray(20'000, 'o'));
        home.writeFile("Android/Sdk/platforms/android-35/android.jar", QByteArray(20'000, 'a'));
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
        drainWork();
        return qobject_cast<OverviewView*>(window.content()->splitView()->detailPage());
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

TEST_F(OverviewLegendTest, EveryEntryLiesInsideItsCardInTheDefaultWindowAfterAScan)
{
    fillHome();
    MainWindow window(*models, chooser());
    OverviewView* page = overviewAfterScan(window, QSize(1200, 760), 5'000'000);
    ASSERT_TRUE(page);
    const auto* legend = child<Legend>(*page, "legend");
    const auto* card = child<QWidget>(*page, "diskCard");
    ASSERT_TRUE(legend->isVisible());
    ASSERT_GE(legend->segments().size(), 2);
    EXPECT_GT(lineCount(*legend), 1) << "the entries take two lines";
    EXPECT_EQ(cutEntries(*legend, *card), QStringList());
    saveScreenshot(window, QStringLiteral("overview-after-scan"));
}

// A realistic home's figures ("12.35 GB", "Free 43.43 GB") are wider than a test home's, and the system's
// own font (DejaVu Sans here) sets their widths: at each width of the window, however many lines the
// legend takes, its card holds them all, the default window's 1200 points among them.
TEST_F(OverviewLegendTest, TheCardHoldsEveryLineOfTheLegendAtEveryWidth)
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
        // Layouts settle on later turns of the event loop.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        lineCounts.insert(lineCount(*legend));
        EXPECT_EQ(cutEntries(*legend, *card), QStringList())
            << "at " << width << " wide with " << lineCount(*legend) << " lines";
    }
    EXPECT_GT(lineCounts.size(), 1) << "the widths wrap the legend differently";
}

} // namespace
