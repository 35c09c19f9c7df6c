/*
 * Checks the menu bar's menu against the session it is built over: which lines are visible, when
 * Rescan is enabled and what it starts. The menu is created before any folder is set, so it has to
 * follow the session's later changes.
 */
#include "shell/MenuBarContent.h"

#include "app/shell/ShellFixture.h"

#include <QAction>

using namespace mossgate;
using namespace mossgate::test;

namespace {

class MenuBarContentTest : public ShellFixture {
protected:
    MenuBarContentTest()
        : menu(models->session(), [this] { ++openings; })
    {
    }

    QStringList visibleTexts() const
    {
        QStringList texts;
        // Separators become dashes so that the expected list shows where they stand; hidden
        // actions are skipped.
        for (const QAction* action : menu.actions())
            if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return texts;
    }

    int openings = 0;
    MenuBarContent menu;
};

TEST_F(MenuBarContentTest, BeforeAnyFolderOnlyOpeningAndQuittingWork)
{
    EXPECT_EQ(visibleTexts(), (QStringList { "Open Mossgate Dadov", "Rescan", "—", "Quit" }));
    EXPECT_FALSE(menu.rescanAction()->isEnabled());
    // actions() counts hidden entries too: two hidden lines come before the Open entry, which puts
    // it at index 2.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(openings, 1);
}

TEST_F(MenuBarContentTest, FollowsTheSessionThroughAScan)
{
    const QString root = folder(QStringLiteral("Code"));
    models->session().startScan(root);
    EXPECT_EQ(menu.reclaimableLine()->text(), QStringLiteral("Reclaimable: 0 bytes"));
    EXPECT_TRUE(menu.reclaimableLine()->isVisible());
    EXPECT_FALSE(menu.rescanAction()->isEnabled()) << "while the scan runs";

    finishScan(ProjectsFixture(root).events());
    EXPECT_EQ(menu.reclaimableLine()->text(), QStringLiteral("Reclaimable: 5 MB"));
    EXPECT_TRUE(menu.rescanAction()->isEnabled());

    menu.rescanAction()->trigger();
    // The first start came from startScan above, the second from the menu.
    EXPECT_EQ(engine.starts.size(), 2u);
    EXPECT_EQ(engine.starts.back().root, root);
}

TEST_F(MenuBarContentTest, ShowsTheGlobalCachesOnlyOnceTheyWeighSomething)
{
    EXPECT_FALSE(menu.cachesLine()->isVisible());
    home.writeFile(QStringLiteral(".npm/_cacache/index-v5/entry"), QByteArray(20'000, 'x'));
    // The files are written beforehand because this call measures what is on disk; the total
    // arrives later, hence the wait.
    menu.rescan();
    ASSERT_TRUE(settle([this] { return models->session().totalCacheBytes() > 0; }));
    EXPECT_TRUE(menu.cachesLine()->isVisible());
    EXPECT_TRUE(menu.cachesLine()->text().startsWith(QStringLiteral("Global caches: ")));
    EXPECT_TRUE(engine.starts.empty()) << "no folder is set, so only the caches are measured";
}

} // namespace
