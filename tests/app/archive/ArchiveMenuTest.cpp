/*
 * Checks which entries the archive menu lists, in what order, and what choosing one sets off. The
 * tests run over a session with faked services, so an archive only adds to `archives.starts` and a
 * mount only to `mounter->requested`. A test sets `volumes` and the saved destinations, fills a
 * menu, opens it and then chooses an entry. Opening must come before choosing, because the entries
 * are listed only then and arrive after a placeholder. The same steps run on a bare menu, on the
 * project page's button and on submenus.
 */
#include "archive/ArchiveMenu.h"

#include "app/cleanup/ScanSessionFakes.h"
#include "archive/DestinationsStore.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"
#include "widgets/AlertWidth.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
using ExternalVolumes::Volume;
using Kind = SavedDestination::Kind;

namespace {

// The user and the folder on the server are the same for all. A share passes its address and no
// host, a server the reverse. An empty name makes the menu fall back on the share's name or the
// host.
SavedDestination destination(Kind kind, const QString& name, const QString& smbURL, const QString& host = {})
{
    return { QUuid::createUuid(), kind, name, smbURL, "bob", host, "~/MossgateArchive" };
}

// The entries of a menu as texts, "---" for a separator.
QStringList entries(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// Returns the first action with exactly this text. When there is none it fails the test and
// returns null, so the caller has to check before using the result.
QAction* entry(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

class ArchiveMenuTest : public ScanSessionTest {
protected:
    void SetUp() override
    {
        // The nested project carries the id of `app` as its parent, so tests have both a top level
        // project and one inside it to select.
        scan("/code", { ScanEvents::ProjectDiscovered { app }, ScanEvents::ProjectDiscovered { nested } });
    }

    // The callbacks read `volumes` and `chosen` at each call, so a test can change them after the
    // menu has been filled and the next opening or choice sees the new values.
    ArchivePlatform platform()
    {
        return { [this] { return volumes; },
            [this](QWidget*, const QString& message, const QString& prompt) {
                asked << message + " / " + prompt;
                return chosen;
            },
            nullptr };
    }

    // Opens `menu` as a user would and waits until its entries are listed.
    void open(QMenu& menu)
    {
        Q_EMIT menu.aboutToShow();
        // Straight after the signal the placeholder must be the only entry. This shows that the
        // volumes are read without holding up the menu, and that a second opening drops the
        // entries of the first.
        ASSERT_EQ(entries(menu), QStringList { "Looking for drives…" });
        ASSERT_TRUE(settle([&] { return !entries(menu).contains("Looking for drives…"); }));
    }

    // Chooses `text` in `menu`; the archive starts once the menu has closed.
    void choose(QMenu& menu, const QString& text)
    {
        QAction* action = entry(menu, text);
        ASSERT_NE(action, nullptr);
        action->trigger();
        // The start is put off until the menu has closed, so pending events are run here and
        // callers can check `archives.starts` at once.
        QCoreApplication::processEvents();
    }

    const Project app = makeProject("/code/app");
    // Uses app.id, so it has to stay declared after `app`: members are initialised in the order of
    // declaration.
    const Project nested = makeProject("/code/app/tools", app.id);
    QList<Volume> volumes;
    std::optional<QString> chosen;
    QStringList asked;
    DestinationsStore destinations { DestinationsStore::Storage {}, nullptr };
    // Declared last and so destroyed first, before the store and the lists that the platform's
    // callbacks read.
    QMenu menu;
};

// `volumes` and `saved` go in, and `entries` is the whole expected menu from top to bottom, with
// "---" for a separator.
struct EntriesCase {
    const char* name;
    QList<Volume> volumes;
    QList<SavedDestination> saved;
    QStringList entries;
};

class ArchiveMenuEntriesTest : public ArchiveMenuTest, public testing::WithParamInterface<EntriesCase> { };

} // namespace

TEST_P(ArchiveMenuEntriesTest, ListsVolumesThenSharesAndServersThenChooseFolder)
{
    volumes = GetParam().volumes;
    destinations.setDestinations(GetParam().saved);
    ArchiveMenu::fill(&menu, session, destinations, app, platform());
    open(menu);
    EXPECT_EQ(entries(menu), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Entries, ArchiveMenuEntriesTest,
    testing::Values(EntriesCase { "nothing to offer", {}, {}, { "---", "Choose Folder…" } },
        EntriesCase { "volume fixture", { { "USB", "/media/bob/USB", false }, { "team", "/mnt/team", true } },
            {}, { "USB", "team (network)", "---", "Choose Folder…" } },
        EntriesCase { "shares",
            { { "backups", "/run/user/0/gvfs/smb-share:server=nas,share=backups", true } },
            { destination(Kind::smb, "Team", "smb://nas/team"),
                destination(Kind::smb, "", "smb://nas/Backups"),
                destination(Kind::smb, "", "smb://nas/media"),
                destination(Kind::smb, "Server only", "smb://nas") },
            { "backups (network)", "---", "Team (connect)", "media (connect)", "---", "Choose Folder…" } },
        EntriesCase { "a share named like a local drive", { { "Photos", "/media/bob/Photos", false } },
            { destination(Kind::smb, "", "smb://nas/Photos") }, { "Photos", "---", "Choose Folder…" } },
        EntriesCase { "servers", {},
            { destination(Kind::ssh, "Build box", {}, "build.local"),
                destination(Kind::ssh, "", {}, "10.0.0.5") },
            { "---", "Build box (SSH)", "10.0.0.5 (SSH)", "---", "Choose Folder…" } },
        EntriesCase { "shares before servers in saved order", {},
            { destination(Kind::ssh, "Server", {}, "srv"), destination(Kind::smb, "Share", "smb://nas/s") },
            { "---", "Share (connect)", "Server (SSH)", "---", "Choose Folder…" } }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(ArchiveMenuTest, AVolumeEntryArchivesIntoTheArchiveFolderOnIt)
{
    QTemporaryDir earlier;
    QTemporaryDir fresh;
    // Only one of the two drives already has this folder. The archive goes on using it there,
    // while the drive without it gets MossgateArchive.
    ASSERT_TRUE(QDir(earlier.path()).mkdir("VellumtideArchive"));
    volumes = { { "Old", earlier.path(), false }, { "New", fresh.path(), false } };
    ArchiveMenu::fill(&menu, session, destinations, app, platform());
    open(menu);

    choose(menu, "Old");
    ASSERT_EQ(archives.starts.size(), 1u);
    EXPECT_EQ(archives.starts.back().folder, app.url);
    EXPECT_EQ(archives.starts.back().destination, earlier.filePath("VellumtideArchive"));
    // Ends the first archive so that the second choice can start one; no archive is offered while
    // another is running.
    session.cancelArchive();

    choose(menu, "New");
    ASSERT_EQ(archives.starts.size(), 2u);
    EXPECT_EQ(archives.starts.back().destination, fresh.filePath("MossgateArchive"));
}

TEST_F(ArchiveMenuTest, ChooseFolderArchivesIntoTheChosenFolderItself)
{
    ArchiveMenu::fill(&menu, session, destinations, app, platform());
    open(menu);
    choose(menu, "Choose Folder…");
    // `chosen` is still empty, so the question is asked and then answered as if cancelled.
    EXPECT_EQ(asked, QStringList { "Choose where to archive app / Archive Here" });
    EXPECT_TRUE(archives.starts.empty()) << "a cancelled chooser starts nothing";

    chosen = "/srv/archive";
    choose(menu, "Choose Folder…");
    ASSERT_EQ(archives.starts.size(), 1u);
    // The folder is taken as it is, with no MossgateArchive added below it as on a volume.
    EXPECT_EQ(archives.starts.back().destination, "/srv/archive");
}

TEST_F(ArchiveMenuTest, SavedDestinationsGoToTheirArchive)
{
    destinations.setDestinations({ destination(Kind::ssh, "", {}, "build.local"),
        destination(Kind::smb, "Team", "smb://nas.local/team") });
    ArchiveMenu::fill(&menu, session, destinations, app, platform());
    open(menu);

    choose(menu, "build.local (SSH)");
    ASSERT_EQ(archives.starts.size(), 1u);
    // Built as user@host:path, with the "~" left for the server to resolve.
    EXPECT_EQ(archives.starts.back().destination, "bob@build.local:~/MossgateArchive") << "as saved";
    session.cancelArchive();

    choose(menu, "Team (connect)");
    // A share that is not mounted has no local folder yet, so choosing it first asks for its
    // address to be mounted.
    EXPECT_EQ(mounter->requested, QStringList { "smb://nas.local/team" });
}

// A drive whose FUSE daemon stopped, among the volumes, and gvfs's folder that did not list its shares: the
// menu leaves "Looking for drives…" within seconds, names each in words, and offers the drive that answers,
// the servers and Choose Folder.
TEST_F(ArchiveMenuTest, ADriveThatDoesNotAnswerIsNamedAndTheRestAreOffered)
{
    vellumtide::test::StoppedFuseDrive stick;
    // Where such a drive cannot be set up, the test gives the drive's own reason for skipping.
    if (!stick.stopAfterWriting(QStringLiteral("VellumtideArchive/a.txt"), "a"))
        MOSSGATE_SKIP_WHEN_REFUSED(stick.skipReason().toStdString());
    QTemporaryDir usb;
    ASSERT_TRUE(usb.isValid());
    // The two silent entries get there by different ways. The last one is marked by its fourth
    // field as not answering. "Stick" carries no such mark, so the menu has to find out for itself
    // without being held up.
    volumes = { { "Stick", stick.path(), false }, { "USB", usb.path(), false },
        { "Network shares folder", "/run/user/0/gvfs", true, false } };
    destinations.setDestinations({ destination(Kind::ssh, "Build box", {}, "build.local") });
    ArchiveMenu::fill(&menu, session, destinations, app, platform());
    open(menu);

    EXPECT_EQ(entries(menu),
        (QStringList { "Stick is not answering", "USB", "Network shares folder is not answering", "---",
            "Build box (SSH)", "---", "Choose Folder…" }));
    // They are listed so that the user learns why a drive is missing, but disabled, as nothing can
    // be archived there.
    for (const char* silent : { "Stick is not answering", "Network shares folder is not answering" })
        EXPECT_FALSE(entry(menu, silent)->isEnabled()) << silent;
    choose(menu, "USB");
    ASSERT_EQ(archives.starts.size(), 1u);
    EXPECT_EQ(archives.starts.back().destination, usb.filePath("MossgateArchive"));
}

// Opened at the screen's right edge, the menu fills while it is open: it stays whole on the screen, and a
// long name is cut to an alert's width, whole in its tooltip.
TEST_F(ArchiveMenuTest, AMenuThatFillsWhileOpenStaysOnTheScreen)
{
    // 26 characters six times over, 155 once the last space is trimmed, so the name is far too
    // long for one entry.
    const QString longName = QString("Backups of the whole team ").repeated(6).trimmed();
    volumes = { { longName, "/media/bob/backups", false },
        { "Network shares folder", "/run/user/0/gvfs", true, false } };
    ArchiveMenu::fill(&menu, session, destinations, app, platform());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Starting 10 pixels from the right edge, the menu has to move left as it grows. popup() emits
    // aboutToShow() itself, so open() is not used here.
    menu.popup(QPoint(screen.right() - 10, screen.top() + 40));
    ASSERT_TRUE(settle([&] { return !entries(menu).contains("Looking for drives…"); }));
    QCoreApplication::processEvents();
    const QRect shown = menu.geometry();
    EXPECT_TRUE(screen.contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " on "
        << screen.width() << "x" << screen.height();
    const QAction* cut = menu.actions().constFirst();
    EXPECT_EQ(cut->toolTip(), longName);
    // The character is the ellipsis that marks a shortened text. Its width is measured in the
    // menu's own font, since the limit is in pixels and not in characters.
    EXPECT_TRUE(cut->text().contains(QChar(0x2026))) << cut->text().toStdString();
    EXPECT_LE(menu.fontMetrics().horizontalAdvance(cut->text()), AlertWidth::comfortableWidth);
    EXPECT_EQ(menu.actions()[1]->text(), "Network shares folder is not answering");
    menu.hide();
}

TEST_F(ArchiveMenuTest, EachOpeningReadsTheVolumesAfresh)
{
    ArchiveMenu::fill(&menu, session, destinations, app, platform());
    open(menu);
    volumes = { { "USB", "/media/bob/USB", false } };
    // The menu is not filled a second time. Opening it again is enough to read the new list.
    open(menu);
    EXPECT_EQ(entries(menu), (QStringList { "USB", "---", "Choose Folder…" }));
}

// The three flags in the middle set the scene and `enabled` is what should come of it.
// `selectNested` has no effect when `selectNothing` is set.
struct ArchiveToCase {
    const char* name;
    bool selectNested;
    bool selectNothing;
    bool archiving;
    bool enabled;
};

class ArchiveToStateTest : public ArchiveMenuTest, public testing::WithParamInterface<ArchiveToCase> { };

TEST_P(ArchiveToStateTest, FollowsTheSelectionAndAnyRunningArchive)
{
    const ArchiveToCase& row = GetParam();
    if (!row.selectNothing)
        session.setSelection(SidebarSelection::project(row.selectNested ? nested.id : app.id));
    // The running archive is for another project, which shows that any archive blocks the entry
    // and not just one of the selected project.
    if (row.archiving) session.archiveToFolder(makeProject("/elsewhere/other"), "/x");

    QMenu projectMenu;
    ArchiveMenu::addArchiveTo(&projectMenu, session, destinations, platform());
    ASSERT_EQ(projectMenu.actions().size(), 1);
    QAction* archiveTo = projectMenu.actions().constFirst();
    EXPECT_EQ(archiveTo->text(), "Archive To");
    EXPECT_EQ(archiveTo->isEnabled(), row.enabled);
    EXPECT_EQ(archiveTo->menu() != nullptr, row.enabled) << "a submenu only when it can archive";
    // The disabled cases end here, since they have no submenu to open. Only a top level project
    // with no archive running goes on to the chooser, whose question must name the selected
    // project.
    if (!archiveTo->menu()) return;
    open(*archiveTo->menu());
    choose(*archiveTo->menu(), "Choose Folder…");
    EXPECT_EQ(asked, QStringList { "Choose where to archive app / Archive Here" });
}

INSTANTIATE_TEST_SUITE_P(States, ArchiveToStateTest,
    testing::Values(ArchiveToCase { "no project selected", false, true, false, false },
        ArchiveToCase { "nested project selected", true, false, false, false },
        ArchiveToCase { "archive running", false, false, true, false },
        ArchiveToCase { "top level project selected", false, false, false, true }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(ArchiveMenuTest, ThePageButtonAndTheContextSubmenuShowTheSameEntries)
{
    volumes = { { "USB", "/media/bob/USB", false }, { "team", "/mnt/team", true } };
    destinations.setDestinations({ destination(Kind::smb, "NAS", "smb://nas/backups"),
        destination(Kind::ssh, "Build box", {}, "build.local") });
    ArchiveMenu button(session, destinations, app, false);
    button.setPlatform(platform());
    EXPECT_EQ(button.button()->text(), "Archive");
    QMenu* entriesMenu = button.button()->menu();
    open(*entriesMenu);
    EXPECT_EQ(entries(*entriesMenu),
        (QStringList {
            "USB", "team (network)", "---", "NAS (connect)", "Build box (SSH)", "---", "Choose Folder…" }));
    entriesMenu->popup({ 0, 0 }); // shown, it reads the volumes again
    // The placeholder is a single entry, so more than two means that this second reading has
    // finished and the screenshot shows the real entries.
    ASSERT_TRUE(settle([&] { return entries(*entriesMenu).size() > 2; }));
    saveScreenshot(*entriesMenu, "archive-menu-button");
    entriesMenu->hide();

    QMenu context;
    context.addAction("Open in Terminal");
    context.addSeparator();
    QMenu* archiveTo = context.addMenu("Archive to");
    ArchiveMenu::fill(archiveTo, session, destinations, app, platform());
    open(*archiveTo);
    // Compared with the button's menu rather than with a list written out again, so the two places
    // cannot drift apart unnoticed.
    EXPECT_EQ(entries(*archiveTo), entries(*entriesMenu));
    context.popup({ 0, 0 });
    // Placed at the context menu's width, so that it opens beside it as a submenu would.
    archiveTo->popup({ context.width(), 0 });
    ASSERT_TRUE(settle([&] { return entries(*archiveTo).size() > 2; }));
    saveScreenshot(*archiveTo, "archive-menu-context-submenu");
}
