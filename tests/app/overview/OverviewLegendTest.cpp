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
#include <QTest>

using namespace mossgate;
using namespace mossgate::test;

namespace {

using OverviewLegendTest = ShellFixture;

// The legend wraps the longer figures a finished scan brings onto a second line, which its card has to
// make room for.
TEST_F(OverviewLegendTest, EveryEntryLiesInsideItsCardInTheDefaultWindowAfterAScan)
{
    // Every kind of segment: caches and three tools beside the projects, everything else and free space.
    home.writeFile(".npm/_cacache/index", QByteArray(30'000, 'n'));
    home.writeFile(".gradle/caches/modules", QByteArray(30'000, 'g'));
    home.writeFile(".colima/disk.img", QByteArray(50'000, 'c'));
    home.writeFile(".ollama/models/blob", QByteArray(20'000, 'o'));
    home.writeFile("Android/Sdk/platforms/android-35/android.jar", QByteArray(20'000, 'a'));
    const QString root = folder(QStringLiteral("Code"));
    nextChoice = root;
    MainWindow window(*models, chooser());
    window.show();
    window.content()->welcome()->findChild<QPushButton*>(QStringLiteral("chooseFolderButton"))->click();
    ASSERT_TRUE(settle([this] {
        return models->overview().disk() && !models->overview().isLoading()
            && !models->session().isCacheScanning();
    }));
    finishScan(ProjectsFixture(root).events());
    drainWork();

    auto* page = qobject_cast<OverviewView*>(window.content()->splitView()->detailPage());
    ASSERT_TRUE(page);
    const auto* legend = child<Legend>(*page, "legend");
    const auto* card = child<QWidget>(*page, "diskCard");
    // The page draws the scan's last figures, and its layouts place them, on later turns of the event
    // loop: the entries are measured once they stop moving, or after a generous wait.
    const auto cutEntries = [legend, card] {
        const QRect inside = card->layout()->contentsRect();
        QStringList cut;
        for (const QWidget* entry : legend->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect shown(entry->mapTo(card, QPoint(0, 0)), entry->size());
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
    };
    static_cast<void>(QTest::qWaitFor(
        [&] { return legend->isVisible() && legend->segments().size() >= 2 && cutEntries().isEmpty(); },
        10'000));
    ASSERT_TRUE(legend->isVisible());
    ASSERT_GE(legend->segments().size(), 2);
    int lowest = 0;
    for (const QWidget* entry : legend->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        lowest = std::max(lowest, entry->y());
    EXPECT_GT(lowest, 0) << "the entries take two lines";
    EXPECT_EQ(cutEntries(), QStringList());
    saveScreenshot(window, QStringLiteral("overview-after-scan"));
}

} // namespace
