/*
 * Drives the Apps model without a page and checks what an operation leaves behind: the inventory,
 * the Trash folder, the toast, the failure lines and the argument lists brew and flatpak were run
 * with. A test writes its files or sets up the fake tools, loads the model, ticks or begins
 * something and then awaits the operation's future. That order matters, because the model works
 * from what it found at load: a file deleted afterwards is how a test makes the list stale.
 * Upgrades by the fake brew wait for a go-ahead file, so a test can look at the model in the
 * middle of a run.
 */
#include "apps/AppsModel.h"

#include "AppsTesting.h"
#include "support/HoldingProcess.h"
#include "support/WidgetTesting.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::ByteCountFormatter::string;

namespace {
QStringList names(const QList<vellumtide::InstalledApp>& apps)
{
    QStringList list;
    for (const vellumtide::InstalledApp& app : apps)
        list << app.name;
    return list;
}
} // namespace

TEST_F(AppsFixture, LoadListsAppsLargestFirstWithTheirTotalsAndSubtitle)
{
    writeFixture();
    // Made but not loaded, to see the state before the first load. loadModel() then keeps this
    // model, as it makes one only when there is none.
    makeModel();
    EXPECT_FALSE(model->brewInstalled());
    EXPECT_EQ(model->sidebarSubtitle(),
        vellumtide::PlatformWords::thisPlatform == vellumtide::PlatformWords::Platform::macOS
            ? "Apps, their data, Homebrew"
            : "Apps and their data");

    loadModel();

    EXPECT_TRUE(model->hasLoaded());
    EXPECT_FALSE(model->isLoading());
    // Editor's program has 400'000 bytes and Viewer's 50'000, so Editor comes first.
    EXPECT_EQ(names(model->inventory().apps), QStringList({ "Editor", "Viewer" }));
    EXPECT_EQ(model->sidebarSubtitle(), "2 apps");
    EXPECT_EQ(model->totalAppBytes(), app("Editor").sizeBytes + app("Viewer").sizeBytes);
    EXPECT_EQ(model->totalDataBytes(), app("Editor").dataBytes());
    // The cache of com.gone.tool alone has 2'000'000 bytes. The other left-behind files add 8000,
    // so this is a lower bound.
    EXPECT_GE(model->totalLeftoverBytes(), 2'000'000);
    EXPECT_FALSE(model->hasCheckedBrew());
}

TEST_F(AppsFixture, RemovingADownloadedAppWithTheDefaultTicksTrashesExactlyTheBundleAndTheTickedData)
{
    writeFixture();
    loadModel();
    const vellumtide::InstalledApp editor = app("Editor");
    model->beginRemoval(editor);
    ASSERT_TRUE(model->removing());
    // Only the cache starts ticked. The preferences file and the folder that is merely named like
    // the app have to be left out.
    EXPECT_EQ(model->removalSelection(), QSet<QString>({ lib("Caches/org.example.editor") }));
    // Read before the removal ends, because the ticks it is worked out from belong to the removal
    // in progress.
    const qint64 freed = model->removalFreedBytes(editor);

    await(model->confirmRemoval());

    EXPECT_EQ(trashContents(), QStringList({ "Editor.app", "org.example.editor" }));
    EXPECT_EQ(toast(),
        "Editor moved to the Trash with 1 data folder, " + string(freed)
            + ". Empty the Trash to free the space.");
    EXPECT_EQ(names(model->inventory().apps), QStringList({ "Viewer" }));
    EXPECT_TRUE(model->failures().isEmpty());
    EXPECT_FALSE(model->isRemovingApp());
    EXPECT_FALSE(model->removing());
}

TEST_F(AppsFixture, OnlyExactItemsCanBeTickedAndTheFreedSizeFollowsTheTicks)
{
    writeFixture();
    loadModel();
    const vellumtide::InstalledApp editor = app("Editor");
    model->beginRemoval(editor);
    // Unticks the ticked cache and tries to tick the item that matches by name only. The
    // preferences file is exact and unticked, so it is passed over; a selection left after the
    // loop would mean the inexact item was accepted.
    for (const vellumtide::AppDataItem& item : editor.data)
        if (model->removalSelection().contains(item.id()) || !item.isExactMatch)
            model->toggleRemovalItem(item);
    EXPECT_TRUE(model->removalSelection().isEmpty());
    EXPECT_EQ(model->removalFreedBytes(editor), editor.sizeBytes);
}

TEST_F(AppsFixture, DataThatAnotherCopyOfTheAppAlsoListsStartsUnticked)
{
    writeFixture();
    // A second bundle with Editor's identifier, one folder deeper. Both copies now list the same
    // cache, so removing one must not take it from the other by default.
    testsupport::writeInfoPlist(root + "/Utilities/Editor Copy.app",
        { { "CFBundleIdentifier", "org.example.editor" }, { "CFBundleName", "Editor Copy" } });
    loadModel();
    model->beginRemoval(app("Editor"));
    ASSERT_TRUE(model->removing());
    EXPECT_TRUE(model->removalSelection().isEmpty());
}

TEST_F(AppsFixture, ARunningAppIsRefusedWithTheRunningText)
{
    writeFixture();
    loadModel();

    // The helper runs a copy of sleep from inside the bundle, since the fixture decides whether an
    // app is running by looking for a process started from its path.
    beginRemovalWhileRunning("Editor");

    EXPECT_FALSE(model->removing());
    EXPECT_EQ(model->refusal(), QString("Editor is running. Quit it first."));
    EXPECT_TRUE(model->failures().isEmpty()) << "nothing was tried, so nothing failed";
    model->dismissRefusal();
    EXPECT_FALSE(model->refusal());
}

// Apps keep their data in folders of the same places: a left-behind item that stays is named by the app it
// was left by, beside the other app's items that went.
TEST_F(AppsFixture, ALeftBehindItemThatStaysIsNamedByItsApp)
{
    writeFixture();
    loadModel();
    model->toggleLeftover("com.gone.tool");
    model->toggleLeftover("com.old.thing");
    // Lives until the test ends, so the folder is still in use when the move reaches it.
    const vellumtide::test::HoldingProcess worker(QStringLiteral("worker"), lib("Caches/com.old.thing"));
    ASSERT_TRUE(worker.isRunning());

    await(model->removeSelectedLeftovers());

    EXPECT_EQ(model->failures(),
        QStringList { QStringLiteral("com.old.thing/com.old.thing: Not moved: in use by worker (process %1)")
                          .arg(worker.pid()) });
    EXPECT_TRUE(QFileInfo::exists(lib("Caches/com.old.thing/x")));
    EXPECT_FALSE(QFileInfo::exists(lib("Caches/com.gone.tool")));
}

// Another copy of the program took the app's items first: each line names its own item, and an app that
// names its folders alike in several places has each said with its place.
TEST_F(AppsFixture, ItemsOfOneNameThatStayAreEachNamedByTheirPlace)
{
    writeFixture();
    loadModel();
    model->toggleLeftover("com.gone.tool");
    // Deleted after loading and ticking, so the model still lists all three. Two are folders and
    // one is a file, which need different calls.
    for (const vellumtide::AppDataItem& item : model->selectedLeftoverItems())
        ASSERT_TRUE(
            QFileInfo(item.url).isDir() ? QDir(item.url).removeRecursively() : QFile::remove(item.url));

    await(model->removeSelectedLeftovers());

    // Sorted in a copy, as the order in which the items fail is not what is tested. The two
    // folders share a name and get their place added; the .plist has a name of its own and needs
    // none.
    QStringList failures = model->failures();
    failures.sort();
    EXPECT_EQ(failures,
        QStringList({ "com.gone.tool/com.gone.tool in ~/Library/Application Support: No longer exists",
            "com.gone.tool/com.gone.tool in ~/Library/Caches: No longer exists",
            "com.gone.tool/com.gone.tool.plist: No longer exists" }));
}

TEST_F(AppsFixture, LeftBehindMoveWithAVanishedItemTrashesTheRestAndReportsIt)
{
    writeFixture();
    loadModel();
    model->toggleLeftover("com.gone.tool");
    ASSERT_EQ(model->selectedLeftovers().size(), 1);
    const QList<vellumtide::AppDataItem> items = model->selectedLeftovers().first().items;
    ASSERT_EQ(items.size(), 3);
    // Adds up the two items that will still exist. The toast has to leave the vanished .plist out
    // of both its count and its size: 2 items, not 3.
    qint64 kept = 0;
    for (const vellumtide::AppDataItem& item : items)
        if (!item.url.endsWith(".plist")) kept += item.sizeBytes;
    ASSERT_TRUE(QFile::remove(lib("Preferences/com.gone.tool.plist")));

    await(model->removeSelectedLeftovers());

    EXPECT_EQ(toast(), "Moved 2 left-behind items (" + string(kept) + ") to the Trash.");
    ASSERT_EQ(model->failures().size(), 1);
    EXPECT_EQ(model->failures().first(), "com.gone.tool/com.gone.tool.plist: No longer exists");
    // The ticks are cleared although one item failed, and the reload drops the entry because none
    // of its three places is left.
    EXPECT_TRUE(model->selectedLeftoverIDs().isEmpty());
    EXPECT_EQ(trashContents().size(), 2);
    for (const vellumtide::OrphanedAppData& orphan : model->inventory().orphans)
        EXPECT_NE(orphan.bundleIdentifier, "com.gone.tool");
    EXPECT_FALSE(model->isRemovingLeftovers());
}

TEST_F(AppsFixture, NothingTickedMovesNothingAndDoesNotReload)
{
    writeFixture();
    loadModel();
    model->toggleLeftover("com.not.listed");
    // Not awaited: with no listed item selected, the future has to be finished on return, before
    // any event is handled.
    const QFuture<void> move = model->removeSelectedLeftovers();
    EXPECT_TRUE(move.isFinished());
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->isRemovingLeftovers());
}

// The fake brew is built after the base's `tools`, which it needs, and before the model, which is
// made only in the test's body.
class AppsBrewTest : public AppsFixture {
protected:
    TestBrew brew { tools };

    void firefox()
    {
        bundle("Firefox", "org.mozilla.firefox", 100'000);
        brew.fake().set("FAKE_BREW_BUNDLE", root + "/Firefox.app");
    }
};

TEST_F(AppsBrewTest, ACaskAppIsUninstalledWithHomebrew)
{
    firefox();
    loadModel();
    ASSERT_TRUE(model->brewInstalled());
    ASSERT_EQ(app("Firefox").caskToken, "firefox");
    model->beginRemoval(app("Firefox"));

    await(model->confirmRemoval());

    // The bare "--" ends the options, so the token after it can't be read as one.
    EXPECT_TRUE(brew.runs().contains(QStringList({ "uninstall", "--cask", "--", "firefox" })));
    EXPECT_TRUE(toast().startsWith("Firefox uninstalled with Homebrew, ")) << toast().toStdString();
    EXPECT_TRUE(model->inventory().apps.isEmpty());
    EXPECT_TRUE(model->progressLine().isEmpty());
}

TEST_F(AppsBrewTest, AHomebrewAppIsRefusedWhileBrewIsBusyAndAnotherAppIsNot)
{
    firefox();
    bundle("Viewer", "org.example.viewer", 50'000);
    brew.outdatedFormulae({ "alpha" });
    loadModel();
    // Not awaited, because the fake waits for its go-ahead file. Homebrew therefore stays busy
    // through both removals below.
    const QFuture<void> upgrade = model->upgrade(model->outdated().first());
    ASSERT_TRUE(model->isBrewBusy());

    model->beginRemoval(app("Firefox"));
    EXPECT_FALSE(model->removing());
    EXPECT_EQ(model->refusal(), QString("Homebrew is busy updating. Remove Firefox when it is done."));
    // Viewer goes to the Trash without Homebrew, so a busy brew is no reason to refuse it.
    model->beginRemoval(app("Viewer"));
    EXPECT_TRUE(model->removing());

    brew.goAhead("alpha");
    await(upgrade);
    EXPECT_EQ(toast(), "Updated alpha to 2.0.");
    EXPECT_FALSE(model->isBrewBusy());
}

TEST_F(AppsBrewTest, CheckForUpdatesToastsThePendingCount)
{
    brew.outdatedFormulae({ "alpha", "beta", "gamma" });
    loadModel();

    await(model->checkForUpdates());

    // Next to last, because one more brew run has to follow the update for the count to be fresh.
    EXPECT_EQ(brew.runs().at(brew.runs().size() - 2), QStringList({ "update" }));
    EXPECT_EQ(toast(), "Homebrew: 3 updates available.");
    EXPECT_TRUE(model->lastBrewCheck().has_value());
    EXPECT_FALSE(model->isCheckingBrew());
    EXPECT_EQ(model->sidebarSubtitle(), "0 apps, 3 updates");
}

TEST_F(AppsBrewTest, UpdateAllReportsPasswordAndFailureAndOffersTheCommand)
{
    brew.outdatedFormulae({ "alpha", "needs-password", "broken" });
    // The go-ahead files exist beforehand, so no upgrade pauses. The three names give the three
    // outcomes: updated, password wanted, failed.
    for (const char* name : { "alpha", "needs-password", "broken" })
        brew.goAhead(name);
    loadModel();

    await(model->upgradeAll());

    EXPECT_EQ(toast(), "Updated 1 of 3 Homebrew items. 1 needs Terminal (your password).");
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::info);
    // Only "broken" counts as a failure; the item that wants a password is kept apart, with a
    // command to copy.
    ASSERT_EQ(model->failures().size(), 1);
    EXPECT_TRUE(model->failures().first().startsWith("broken: ")) << model->failures().first().toStdString();
    EXPECT_TRUE(model->needsTerminal().contains("formula:needs-password"));
    EXPECT_EQ(model->upgradedIDs(), QSet<QString>({ "formula:alpha" }));
    // After the run the list may be empty or start with the failed item, but must not offer first
    // what was updated or needs Terminal.
    EXPECT_TRUE(model->upgradableNow().isEmpty() || model->upgradableNow().first().name == "broken");
    EXPECT_FALSE(model->isUpgradingAll());

    model->copyTerminalCommand(model->needsTerminal().value("formula:needs-password"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), model->needsTerminal().value("formula:needs-password"));
    EXPECT_EQ(toast(), "Copied: " + model->needsTerminal().value("formula:needs-password"));
}

TEST_F(AppsBrewTest, StopLetsTheRunningUpgradeFinishAndStartsNoOther)
{
    brew.outdatedFormulae({ "alpha", "beta" });
    loadModel();
    const QFuture<void> run = model->upgradeAll();
    // The stop must arrive while alpha is being upgraded, so the test waits for the file the fake
    // writes once it has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return brew.started("alpha"); }, 10000));
    EXPECT_EQ(model->progressLine(), "Updating 1 of 2: alpha");

    model->stopUpgradeAll();
    // Released only after the stop; otherwise beta could start before the stop is seen.
    brew.goAhead("alpha");
    await(run);

    EXPECT_FALSE(brew.started("beta"));
    EXPECT_EQ(model->upgradedIDs(), QSet<QString>({ "formula:alpha" }));
    EXPECT_TRUE(model->failures().isEmpty());
    // The total stays at the 2 that were planned, though only one was tried.
    EXPECT_EQ(toast(), "Updated 1 of 2 Homebrew items.");
    // A stopped run still ends by reading the outdated list again.
    EXPECT_EQ(brew.runs().last().first(), "outdated");
    EXPECT_FALSE(model->isUpgradingAll());
    EXPECT_TRUE(model->progressLine().isEmpty());
}

TEST_F(AppsBrewTest, BrewLinesShowOnlyWhileTheirOperationIsCurrent)
{
    brew.outdatedFormulae({ "alpha" });
    loadModel();
    const QFuture<void> upgrade = model->upgrade(model->outdated().first());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->progressLine() == "==> Upgrading alpha"; }, 10000));
    brew.goAhead("alpha");
    await(upgrade);
    drainWork(); // brew's last lines, queued before the upgrade ended, have been handled
    EXPECT_TRUE(model->progressLine().isEmpty());
}

TEST_F(AppsFixture, DismissingTheAlertKeepsLinesItDidNotShow)
{
    writeFixture();
    loadModel();
    model->toggleLeftover("com.gone.tool");
    ASSERT_TRUE(QFile::remove(lib("Preferences/com.gone.tool.plist")));
    await(model->removeSelectedLeftovers());
    ASSERT_EQ(model->failures().size(), 1);

    // The argument is how many lines the alert showed, and that many are dropped. Lines added
    // while it was open would stay for the next one.
    model->dismissFailures(0);
    EXPECT_EQ(model->failures().size(), 1);
    model->dismissFailures(1);
    EXPECT_TRUE(model->failures().isEmpty());
}

TEST_F(AppsFixture, AFlatpakIsUninstalledWithItsTickedSandboxAndLeavesTheList)
{
    writeLinuxFixture();
    loadModel();
    model->beginRemoval(app("Notes"));
    ASSERT_TRUE(model->removing());
    EXPECT_TRUE(model->removalSelection().isEmpty());
    // A sandbox is not ticked by default, so the test ticks it to have it moved as well.
    model->toggleRemovalItem(app("Notes").data.first());
    // Both sizes are read now, since app("Notes") fails the test once Notes has left the list.
    const QString appSize = vellumtide::ByteCountFormatter::string(app("Notes").sizeBytes);
    const QString dataSize = vellumtide::ByteCountFormatter::string(app("Notes").dataBytes());

    await(model->confirmRemoval());

    EXPECT_TRUE(model->failures().isEmpty()) << model->failures().join('\n').toStdString();
    EXPECT_EQ(toast(),
        "Notes uninstalled with Flatpak (" + appSize + "), and 1 data folder (" + dataSize
            + ") moved to the Trash. Empty the Trash to free that space.");
    // Notes is deployed in the user's installation, hence --user.
    EXPECT_TRUE(flatpak.runs().contains(
        QStringList({ "uninstall", "--noninteractive", "--user", "--", "org.example.Notes" })));
    QStringList names;
    for (const vellumtide::InstalledApp& listed : model->inventory().apps)
        names << listed.name;
    EXPECT_FALSE(names.contains("Notes"));
    EXPECT_TRUE(trashContents().contains("org.example.Notes"));
}

TEST_F(AppsFixture, ASystemFlatpakNeedingAnAdministratorCopiesTheCommandForATerminal)
{
    writeLinuxFixture();
    flatpak.scenario("polkit-denied");
    loadModel();
    model->beginRemoval(app("Paint"));

    await(model->confirmRemoval());

    // The command for a terminal leaves out --noninteractive, and names the system's installation
    // because Paint is there.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "flatpak uninstall --system org.example.Paint");
    EXPECT_EQ(toast(), "Copied: flatpak uninstall --system org.example.Paint");
    ASSERT_EQ(model->failures().size(), 1);
    EXPECT_TRUE(model->failures().first().startsWith("Paint is installed for all users"));
    // app() adds a failure when the name is missing, so this also checks that the refused app is
    // still listed.
    EXPECT_EQ(app("Paint").name, "Paint");
}
