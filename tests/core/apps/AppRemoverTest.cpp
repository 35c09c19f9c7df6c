#include "apps/AppRemover.h"

#include "FakeBrew.h"
#include "FakeFlatpak.h"
#include "apps/AppInventory.h"
#include "base/PathContainment.h"
#include "base/PlatformWords.h"
#include "platform/RunningProcesses.h"
#include "support/ApplicationFixtures.h"
#include "support/FixtureTree.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>

using namespace vellumtide;
using Kind = AppDataItem::Kind;
using Method = AppRemovalOutcome::Method;

namespace {

const QString editorId = "org.example.editor";

#ifdef Q_OS_MACOS
const QString outsideDataText = "Only data inside your Library can be removed here.";
#else
const QString outsideDataText = "Only app data in your home folder can be removed here.";
#endif

// A platform whose three callbacks find nothing, so a scan result depends on the files a test
// wrote and not on what the machine knows about its apps.
AppInventory::Platform nothingKnown()
{
    return { [](const QString&) { return std::optional<QString>(); },
        [](const QString&) { return std::optional<QDateTime>(); }, [](const QString&) { return false; } };
}

} // namespace

// Members are initialised in the order they are declared: tools must precede flatpak, and home
// must precede root and library, whose initialisers call it.
class AppRemoverTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakeTools tools;
    test::FakeFlatpak flatpak { tools };
    QString root = home.makeDir("root/Applications");
    QString library = home.makeDir("Library");

    QString lib(const QString& relative) const { return library + "/" + relative; }
    QString trashed(const QString& name) const { return home.dataHome() + "/Trash/files/" + name; }
    // The Hidden and System filters are needed to see everything that was moved. Without System,
    // QDir leaves out a symbolic link whose target is gone, which is what a trashed launcher link
    // becomes. Unless told otherwise QDir sorts by name ignoring case, and the expected lists
    // follow that order.
    QStringList trashContents() const
    {
        return QDir(home.dataHome() + "/Trash/files")
            .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // Takes an absolute path and turns it into the home-relative one that writeFile is given. A
    // failed ASSERT leaves only this helper, so the calling test carries on.
    void fill(const QString& path, qint64 bytes = 100) const
    {
        ASSERT_FALSE(
            home.writeFile(QDir(home.path()).relativeFilePath(path), QByteArray(bytes, 'x')).isEmpty());
    }

    // The editor as the inventory finds it: its bundle, three exact items and a name-only one.
    InstalledApp editor(const QString& folder, const QHash<QString, QString>& casks = {})
    {
        const QString bundle = testsupport::writeInfoPlist(
            folder + "/Editor.app", { { "CFBundleIdentifier", editorId }, { "CFBundleName", "Editor" } });
        fill(bundle + "/Contents/MacOS/editor", 20000);
        fill(lib("Caches/" + editorId + "/cache.db"), 8000);
        fill(lib("Preferences/" + editorId + ".plist"));
        fill(lib("LaunchAgents/" + editorId + ".helper.plist"));
        // There is no dot between the identifier and the "x", so this agent may belong to a
        // different program. The scan still lists it, but it must not start ticked.
        fill(lib("LaunchAgents/" + editorId + "x.plist"));
        fill(lib("Application Support/Editor/state"));
        const AppInventory inventory = AppInventory::scan(home.path(), casks, { folder }, nothingKnown());
        for (const InstalledApp& app : inventory.apps)
            if (app.url == QDir::cleanPath(bundle)) return app;
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // the test goes on with an empty app.
        ADD_FAILURE() << "the inventory did not find " << bundle.toStdString();
        return {};
    }

    // Picks the scanned record by its path, so tests pass on the size and flags the scan found
    // instead of making them up.
    static AppDataItem item(const InstalledApp& app, const QString& url)
    {
        for (const AppDataItem& data : app.data)
            if (data.url == url) return data;
        ADD_FAILURE() << "no item " << url.toStdString();
        return {};
    }

    // Only root is passed as an Applications folder, which makes a bundle elsewhere in the
    // temporary home count as outside. Progress lines are dropped unless the caller supplies a
    // list.
    AppRemovalOutcome remove(const InstalledApp& app, const QList<AppDataItem>& items, bool running = false,
        QStringList* lines = nullptr)
    {
        return AppRemover::remove(app, items, home.path(), running,
            [lines](const QString& line) {
                if (lines) lines->append(line);
            },
            { root });
    }
};

TEST_F(AppRemoverTest, TrashesTheBundleAndTheTickedExactItemsOnly)
{
    const InstalledApp app = editor(root);
    const AppDataItem caches = item(app, lib("Caches/" + editorId));
    const AppDataItem nameOnly = item(app, lib("Application Support/Editor"));

    // The caches item is passed twice on purpose. It must be trashed once, counted once in
    // freedBytes, and cause no failure the second time.
    const AppRemovalOutcome outcome = remove(app, { caches, nameOnly, caches });

    EXPECT_EQ(outcome.appMethod, Method::trash);
    EXPECT_EQ(outcome.trashedData, QStringList({ caches.url }));
    EXPECT_EQ(outcome.freedBytes, app.sizeBytes + caches.sizeBytes);
    // The first "Editor" is the file name of the refused item, the folder in Application Support;
    // the second is the name of the app.
    EXPECT_EQ(outcome.failures, QStringList({ "Editor: Only exact matches for Editor can be removed." }));
    EXPECT_EQ(trashContents(), QStringList({ "Editor.app", editorId }));
    EXPECT_TRUE(QFileInfo::exists(trashed("Editor.app/Contents/MacOS/editor")));
    // The preferences were an exact match but not ticked, and the name-only folder was ticked but
    // refused, so both must still be there.
    for (const QString& kept : { lib("Preferences/" + editorId + ".plist"), nameOnly.url })
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
}

TEST_F(AppRemoverTest, ItemsNotOfTheAppOrOutsideTheLibraryAreRefused)
{
    const InstalledApp app = editor(root);
    fill(home.filePath("elsewhere/file"));
    // This item is also added to the app's own data, so belonging to the app is not enough to get
    // it through and its location must be what refuses it. The second item passed below is the
    // reverse: inside the Library, but not among the app's data.
    const AppDataItem foreign { Kind::caches, home.filePath("elsewhere/file"), 10, true };
    InstalledApp claimed = app;
    claimed.data.append(foreign);

    const AppRemovalOutcome outcome
        = remove(claimed, { foreign, { Kind::caches, lib("Caches/other"), 1, true } });
    EXPECT_EQ(outcome.failures,
        QStringList({ "file: " + outsideDataText, "other: This data does not belong to Editor." }));
    // Refused data items do not hold back the app itself, which still goes to the Trash.
    EXPECT_EQ(outcome.appMethod, Method::trash);
    EXPECT_TRUE(QFileInfo::exists(foreign.url));
}

TEST_F(AppRemoverTest, StartsTickedOnlyExactItemsOfCleanKindsAndAgentsNamedAfterTheIdentifier)
{
    const InstalledApp app = editor(root);
    // The preferences are missing here although they match exactly: being exact is not enough, the
    // kind matters too. Of the two launch agents only the one with a dot after the identifier is
    // ticked.
    const QSet<QString> expected { lib("Caches/" + editorId),
        lib("LaunchAgents/" + editorId + ".helper.plist") };
    EXPECT_EQ(AppRemover::defaultSelection(app), expected);
    // Proves that the scan did list the second agent, so it is the default selection that leaves
    // it out.
    EXPECT_TRUE(app.data.contains(item(app, lib("LaunchAgents/" + editorId + "x.plist"))));
}

struct RefusalCase {
    // Selects the scenario inside the test body as well as naming the test, so a new case needs a
    // matching branch there unless the plain editor will do.
    const char* name;
    QString expected;
};

class AppRemoverRefusalTest : public AppRemoverTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(AppRemoverRefusalTest, RefusedRemovalMovesNothing)
{
    const QString which = GetParam().name;
    // For "outside" the app is complete and valid but lies in a folder that remove() does not pass
    // as an Applications folder.
    InstalledApp app = editor(which == "outside" ? home.makeDir("elsewhere") : root);
    QProcess running;
    bool isRunning = false;
    if (which == "apple") {
        app.source = AppSource::apple;
        // Both reasons to refuse hold at once. Since a single message is expected, this also fixes
        // that the Apple reason is reported ahead of the running one.
        isRunning = true;
    } else if (which == "running") {
        // A copy of sleep inside the bundle gives a real process whose program file lies under the
        // app's path, so the check for running apps is tested on the system's own process list.
        const QString program = app.url + "/Contents/MacOS/sleep";
        ASSERT_TRUE(QFile::copy("/bin/sleep", program));
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        running.start(program, { "30" });
        ASSERT_TRUE(running.waitForStarted());
        isRunning = RunningProcesses::isRunningFrom(app.url);
        EXPECT_TRUE(isRunning);
    }

    const AppRemovalOutcome outcome = remove(app, app.data, isRunning);
    // Stops the process before the checks, so a failing one does not leave it running. In the
    // cases that started nothing, both calls have no effect.
    running.kill();
    running.waitForFinished();

    // A default outcome with one failure: comparing the whole record also catches a method, freed
    // bytes or trashed data reported for a removal that was refused.
    AppRemovalOutcome expected;
    expected.failures = { GetParam().expected };
    EXPECT_EQ(outcome, expected);
    EXPECT_TRUE(trashContents().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(app.url));
    for (const AppDataItem& data : app.data)
        EXPECT_TRUE(QFileInfo::exists(data.url)) << data.url.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Refusals, AppRemoverRefusalTest,
    ::testing::Values(
        RefusalCase {
            "apple", QString("Apple's apps are part of %1 and stay.").arg(PlatformWords::operatingSystem()) },
        RefusalCase { "running", "Editor is running. Quit it first." },
        RefusalCase { "outside", "Only apps in Applications folders can be removed here." }),
    [](const auto& info) { return test::caseName(info.param.name); });

TEST_F(AppRemoverTest, NoProcessRunsFromABundleThatDoesNotResolve)
{
    EXPECT_FALSE(RunningProcesses::isRunningFrom(home.filePath("missing.app")));
}

// An AppImage is a single program file and not a folder, so here the path has to match the program
// itself instead of lying above it.
TEST_F(AppRemoverTest, AProgramFileRunsWhileItIsTheProgramOfAProcess)
{
    const QString program = home.filePath("Applications/Tool.AppImage");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    // Its path begins with the full path of the running program. A plain prefix comparison would
    // report it as running too.
    fill(home.filePath("Applications/Tool.AppImage.other"));
    QProcess running;
    running.start(program, { "30" });
    ASSERT_TRUE(running.waitForStarted());

    EXPECT_TRUE(RunningProcesses::isRunningFrom(program));
    EXPECT_FALSE(RunningProcesses::isRunningFrom(home.filePath("Applications/Tool.AppImage.other")));
    running.kill();
    // Waiting is required: until the killed process has ended and been collected, it could still
    // be found and the last check would fail at random.
    running.waitForFinished();
    EXPECT_FALSE(RunningProcesses::isRunningFrom(program));
}

struct FolderCase {
    const char* bundle; // relative to the home
    bool qualifies;
};

// Takes the home and root folder from the removal fixture and adds one bundle path per case.
class ApplicationFolderTest : public AppRemoverTest, public ::testing::WithParamInterface<FolderCase> { };

TEST_P(ApplicationFolderTest, OnlyBundlesDirectlyInAnApplicationsFolderOrAFirstSubfolderQualify)
{
    InstalledApp app;
    app.url = home.filePath(GetParam().bundle);
    // The link sits directly in an Applications folder, but the bundle it leads to does not. It
    // must not qualify, so the resolved path has to decide.
    if (app.url.endsWith("/Link.app"))
        testsupport::makeSymlink(home.makeDir("outside/Far.app"), app.url);
    else
        home.makeDir(GetParam().bundle);
    const std::optional<QString> folder = AppRemover::applicationFolder(app, home.path(), { root });
    EXPECT_EQ(folder.has_value(), GetParam().qualifies);
    if (folder) {
        // The result is the folder that directly holds the bundle, so for Utilities/Tool.app it is
        // Utilities and not Applications. Both sides are compared resolved, because the temporary
        // home may itself be reached through a link.
        EXPECT_EQ(*folder, QFileInfo(QFileInfo(app.url).canonicalFilePath()).path());
    }
}

INSTANTIATE_TEST_SUITE_P(Places, ApplicationFolderTest,
    ::testing::Values(FolderCase { "root/Applications/Utilities/Tool.app", true },
        FolderCase { "root/Applications/Suite/Extras/Tool.app", false },
        FolderCase { "Applications/Games/Tool.app", false }, FolderCase { "Applications/Tool.app", true },
        FolderCase { "root/Applications/Tool.APP", true }, FolderCase { "root/Applications/Link.app", false },
        FolderCase { "root/Applications/Folder", false }),
    [](const auto& info) { return test::caseName(info.param.bundle); });

TEST_F(AppRemoverTest, ContainmentNeedsBothSidesToResolve)
{
    fill(lib("Caches/x"));
    EXPECT_TRUE(PathContainment::liesInResolved(lib("Caches/x"), library));
    // A folder does not lie in itself. This is what keeps the Library as a whole from being
    // accepted as an item of data.
    EXPECT_FALSE(PathContainment::liesInResolved(library, library));
    // If either path cannot be resolved the answer is no, so a missing folder never widens what
    // may be removed.
    EXPECT_FALSE(PathContainment::liesInResolved("/etc/hostname", home.filePath("missing")));
    EXPECT_FALSE(PathContainment::liesInResolved(lib("Caches/missing"), library));
    InstalledApp app;
    app.url = home.makeDir("root/Applications/Tool.app");
    // The bundle exists and lies in root/Applications, but that folder is not passed here and the
    // one that is passed does not exist, so no folder is found.
    EXPECT_FALSE(AppRemover::applicationFolder(app, home.path(), { home.filePath("missing") }));
}

TEST_F(AppRemoverTest, LeftBehindDataGoesToTheTrashOnlyFromInsideTheLibrary)
{
    fill(lib("Caches/com.gone.app/blob"));
    fill(lib("Preferences/com.gone.app.plist"));
    fill(home.filePath("outside/com.gone.app"));
    // Two good items, then a repeat of the first, the Library itself, a file outside it and a path
    // that does not exist.
    const QList<AppDataItem> items { { Kind::caches, lib("Caches/com.gone.app"), 1, true },
        { Kind::preferences, lib("Preferences/com.gone.app.plist"), 1, true },
        { Kind::caches, lib("Caches/com.gone.app"), 1, true }, { Kind::caches, library, 1, true },
        { Kind::caches, home.filePath("outside/com.gone.app"), 1, true },
        { Kind::caches, lib("Caches/com.vanished.app"), 1, true } };

    const TrashOutcome outcome = AppRemover::removeData(items, home.path());

    EXPECT_EQ(
        outcome.trashed, QStringList({ lib("Caches/com.gone.app"), lib("Preferences/com.gone.app.plist") }));
    const QString text = outsideDataText;
    // Failures keep the order of the input. The repeated item is absent: had it been tried again,
    // it would show up here as no longer existing, since the first pass moved it.
    EXPECT_EQ(outcome.failures,
        QList<TrashFailure>({ { library, text }, { home.filePath("outside/com.gone.app"), text },
            { lib("Caches/com.vanished.app"), "No longer exists" } }));
    EXPECT_EQ(trashContents(), QStringList({ "com.gone.app", "com.gone.app.plist" }));
    EXPECT_TRUE(QFileInfo::exists(home.filePath("outside/com.gone.app")));
    // An empty list is no error and gives an outcome with nothing in it.
    EXPECT_EQ(AppRemover::removeData({}, home.path()), TrashOutcome());
}

TEST(AppRemoverMessageTest, PermissionRefusalsAskForAMoveByHand)
{
    // Both codes mean the system refused the move, and get advice in place of the system's text.
    // Another error, such as EIO below, keeps its own message.
    for (const int code : { EACCES, EPERM })
        EXPECT_EQ(AppRemover::permissionMessage("Editor", { code, "Permission denied" }),
            QString("%1 needs your permission to remove Editor: use Show in %2 and drag it to the Trash.")
                .arg(PlatformWords::operatingSystem().replace(
                         0, 1, PlatformWords::operatingSystem()[0].toUpper()),
                    PlatformWords::fileManager()));
    EXPECT_EQ(AppRemover::permissionMessage("Editor", { EIO, "Input/output error" }), "Input/output error");
}

class AppRemoverHomebrewTest : public AppRemoverTest {
protected:
    // Shares the tools object of the base fixture, which is fully built before this member is.
    test::FakeBrew brew { tools };

    InstalledApp caskApp()
    {
        // The map from bundle file name to cask token is what makes the scan mark the app as
        // installed by Homebrew; the path alone would not.
        InstalledApp app = editor(root, { { "Editor.app", "editor" } });
        EXPECT_EQ(app.source, AppSource::homebrew);
        // Tells the fake which bundle the uninstall is about. The path is known only after the
        // scan, so this cannot be set any earlier.
        brew.set("FAKE_BREW_BUNDLE", app.url);
        return app;
    }
};

TEST_F(AppRemoverHomebrewTest, UninstallThatRemovesTheBundleThenTrashesTheData)
{
    const InstalledApp app = caskApp();
    const AppDataItem caches = item(app, lib("Caches/" + editorId));
    QStringList lines;
    const AppRemovalOutcome outcome = remove(app, { caches }, false, &lines);

    EXPECT_EQ(outcome.appMethod, Method::homebrew);
    // The bundle counts as freed although Homebrew deleted it and it never reached the Trash,
    // which below holds only the caches folder.
    EXPECT_EQ(outcome.freedBytes, app.sizeBytes + caches.sizeBytes);
    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
    EXPECT_EQ(lines.first(), "==> Uninstalling Cask editor");
    EXPECT_EQ(trashContents(), QStringList({ editorId }));
    // Homebrew gets the cask token "editor", not the app's name "Editor".
    EXPECT_EQ(brew.log().value(0).value("argv").toArray().last().toString(), "editor");
}

TEST_F(AppRemoverHomebrewTest, DataMadeAnewDuringTheUninstallIsNotTrashed)
{
    const InstalledApp app = caskApp();
    const AppDataItem caches = item(app, lib("Caches/" + editorId));
    // During the uninstall the fake renames the caches folder to ".old" and makes a new one at the
    // same path. The path still exists and still matches the ticked item, so only a check of the
    // folder's identity can tell that it is not the one scanned.
    brew.set("FAKE_BREW_RECREATE", caches.url);
    const AppRemovalOutcome outcome = remove(app, { caches });

    EXPECT_EQ(outcome.failures, QStringList { editorId + ": Not moved: the folder changed since the scan" });
    EXPECT_TRUE(trashContents().isEmpty());
    EXPECT_TRUE(QFileInfo(caches.url).isDir());
    EXPECT_TRUE(QFileInfo(caches.url + ".old").isDir());
}

TEST_F(AppRemoverHomebrewTest, UninstallThatLeavesTheBundleKeepsTheData)
{
    // The fake reports success but leaves the bundle in place. Success is judged by whether the
    // bundle is gone, not by brew's exit: no method is set, nothing counts as freed, and the data
    // stays because the app still needs it.
    brew.set("FAKE_BREW_UNINSTALL", "leave");
    const InstalledApp app = caskApp();
    const AppRemovalOutcome outcome = remove(app, { item(app, lib("Caches/" + editorId)) });

    EXPECT_FALSE(outcome.appMethod);
    EXPECT_EQ(outcome.freedBytes, 0);
    EXPECT_EQ(outcome.failures,
        QStringList({ "Editor: Homebrew finished, but the app is still at " + app.url + ".",
            "Editor could not be removed. Its data was left alone." }));
    EXPECT_TRUE(trashContents().isEmpty());
}

TEST_F(AppRemoverHomebrewTest, PasswordPromptOffersTerminalAndMovesNothing)
{
    brew.set("FAKE_BREW_SCENARIO", "password");
    const InstalledApp app = caskApp();
    const AppRemovalOutcome outcome = remove(app, { item(app, lib("Caches/" + editorId)) });

    EXPECT_FALSE(outcome.appMethod);
    // The same command is given on its own and within the message, so a caller can offer it
    // without picking it out of the text.
    EXPECT_EQ(outcome.terminalCommand, QString("brew uninstall --cask editor"));
    EXPECT_EQ(outcome.failures,
        QStringList({ QString("Editor needs %1 password. Run it in Terminal: brew uninstall --cask editor")
                          .arg(PlatformWords::yourComputer()),
            "Editor could not be removed. Its data was left alone." }));
    EXPECT_TRUE(QFileInfo::exists(app.url));
    EXPECT_TRUE(trashContents().isEmpty());
}

class AppRemoverHomeTest : public AppRemoverTest {
protected:
    // Stands in for the system-wide installation inside the temporary home, so Flatpaks installed
    // on the machine do not enter the scan.
    QString systemFlatpaks = home.makeDir("system/flatpak");

    // Looks the app up by its display name, because for home installs the scan works out the path
    // and some tests check it afterwards.
    InstalledApp scanned(const QString& name) const
    {
        AppInventory::Platform platform = nothingKnown();
        platform.systemFlatpaks = systemFlatpaks;
        for (const InstalledApp& app : AppInventory::scan(home.path(), {}, { root }, platform).apps)
            if (app.name == name) return app;
        ADD_FAILURE() << "the inventory did not find " << name.toStdString();
        return {};
    }
    // A Flatpak with a sandbox folder.
    QString installFlatpak(const QString& id, const QString& name, const QString& installation)
    {
        fill(home.filePath(".var/app/" + id + "/data/state"), 4000);
        return flatpak.deploy(id, name, "1.0", installation,
            installation == "user" ? home.filePath(".local/share/flatpak") : systemFlatpaks, 30000);
    }
};

TEST_F(AppRemoverHomeTest, FlatpakIsUninstalledFromItsInstallationThenTheTickedSandboxGoesToTheTrash)
{
    const QString folder = installFlatpak("org.example.Notes", "Notes", "user");
    const InstalledApp app = scanned("Notes");
    const AppDataItem sandbox = item(app, home.filePath(".var/app/org.example.Notes"));
    QStringList lines;

    const AppRemovalOutcome outcome = remove(app, { sandbox }, false, &lines);

    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
    EXPECT_EQ(outcome.appMethod, Method::flatpak);
    EXPECT_EQ(outcome.freedBytes, app.sizeBytes + sandbox.sizeBytes);
    // The installation found by the scan becomes --user, and "--" keeps the identifier from being
    // read as an option. Only the last run is looked at, so earlier calls to flatpak do not
    // matter.
    EXPECT_EQ(flatpak.runs().last(),
        QStringList({ "uninstall", "--noninteractive", "--user", "--", "org.example.Notes" }));
    EXPECT_EQ(lines, QStringList({ "Uninstalling app/org.example.Notes/x86_64/stable" }));
    // Flatpak deletes the deployed folder itself, so only the sandbox folder ends up in the Trash.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(trashContents(), QStringList({ "org.example.Notes" }));
}

TEST_F(AppRemoverHomeTest, SystemFlatpakThatNeedsAnAdministratorIsLeftWithTheCommandForATerminal)
{
    flatpak.scenario("polkit-denied");
    const QString folder = installFlatpak("org.example.Paint", "Paint", "system");
    const InstalledApp app = scanned("Paint");

    const AppRemovalOutcome outcome = remove(app, { item(app, home.filePath(".var/app/org.example.Paint")) });

    EXPECT_FALSE(outcome.appMethod);
    // The command meant for a person leaves out --noninteractive, so that flatpak can ask
    // questions in the terminal.
    EXPECT_EQ(outcome.terminalCommand, QString("flatpak uninstall --system org.example.Paint"));
    EXPECT_EQ(outcome.failures,
        QStringList(
            { "Paint is installed for all users, so removing it needs an administrator's password. Run it "
              "in a terminal: flatpak uninstall --system org.example.Paint",
                "Paint could not be removed. Its data was left alone." }));
    // The removal was really tried; the command for a terminal is offered after the refusal, not
    // in place of trying.
    EXPECT_EQ(flatpak.runs().last(),
        QStringList({ "uninstall", "--noninteractive", "--system", "--", "org.example.Paint" }));
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_TRUE(trashContents().isEmpty());
}

TEST_F(AppRemoverHomeTest, HomeAppGoesToTheTrashWithItsLauncherAndTheTickedData)
{
    const QString program = home.filePath("Applications/Editor.AppImage");
    fill(program, 50000);
    // The Exec line ties this launcher to the AppImage. Its file name without ".desktop" is also
    // the name of the cache and settings folders below, which is how they are found for a program
    // called Editor.AppImage.
    home.writeFile(".local/share/applications/org.example.Editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + program.toUtf8() + " %F\n");
    fill(home.filePath(".cache/org.example.Editor/blob"));
    fill(home.filePath(".config/org.example.Editor/settings"));
    const InstalledApp app = scanned("Editor");
    // The cache starts ticked and the settings do not, although both folders carry the same name.
    ASSERT_EQ(
        AppRemover::defaultSelection(app), QSet<QString>({ home.filePath(".cache/org.example.Editor") }));

    const AppRemovalOutcome outcome = remove(app, { item(app, home.filePath(".cache/org.example.Editor")) });

    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
    EXPECT_EQ(outcome.appMethod, Method::trash);
    // The launcher goes along without being ticked, since it would point at a program that is
    // gone.
    EXPECT_EQ(trashContents(),
        QStringList({ "Editor.AppImage", "org.example.Editor", "org.example.Editor.desktop" }));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".config/org.example.Editor")));
}

TEST_F(AppRemoverHomeTest, HomeInstallGoesToTheTrashAsItsFolderWithItsLaunchersAndTheLinksIntoIt)
{
    const QString folder = home.filePath(".local/opt/Fire fox");
    fill(folder + "/firefox", 5000);
    fill(folder + "/lib/libxul.so", 80000);
    // The launchers name this link, whose path has no space, and it leads to a folder that has
    // one. The scan must follow the relative target to arrive at the install folder.
    const QString link = home.makeSymlink(".local/bin/firefox", "../opt/Fire fox/firefox");
    // This link and the one to other/run sit in the same folder as the app's link but lead
    // elsewhere, so they must survive.
    home.makeSymlink(".local/bin/true", "/usr/bin/true");
    fill(home.filePath(".local/opt/other/run"));
    home.makeSymlink(".local/bin/other", home.filePath(".local/opt/other/run"));
    for (const char* id : { "firefox", "firefox-private" })
        home.writeFile(QString(".local/share/applications/%1.desktop").arg(id),
            "[Desktop Entry]\nType=Application\nName=Firefox\nExec=" + link.toUtf8() + " %u\n");
    const InstalledApp app = scanned("Firefox");
    ASSERT_EQ(app.url, folder);

    const AppRemovalOutcome outcome = remove(app, {});

    EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
    EXPECT_EQ(outcome.appMethod, Method::trash);
    EXPECT_EQ(outcome.freedBytes, app.sizeBytes);
    QStringList inTrash = trashContents();
    // A plain sort goes by character code, giving a fixed order: "F" comes before "f", and "-"
    // before ".".
    inTrash.sort();
    EXPECT_EQ(inTrash, QStringList({ "Fire fox", "firefox", "firefox-private.desktop", "firefox.desktop" }));
    EXPECT_TRUE(QFileInfo(trashed("Fire fox") + "/lib/libxul.so").isFile());
    EXPECT_TRUE(QFileInfo(trashed("firefox")).isSymLink())
        << "the link itself, its target gone with the folder";
    // exists() follows a link and is false if the target is missing, so the link itself is checked
    // first. That way the test does not depend on /usr/bin/true being present.
    for (const char* stays : { ".local/bin/true", ".local/bin/other", ".local/opt/other/run" })
        EXPECT_TRUE(QFileInfo(home.filePath(stays)).isSymLink() || QFileInfo::exists(home.filePath(stays)))
            << stays;
}

TEST_F(AppRemoverHomeTest, HomeInstallSwappedForALinkAfterTheScanIsRefusedAndNothingMoves)
{
    const QString folder = home.filePath(".local/opt/tool");
    fill(folder + "/tool", 5000);
    home.makeSymlink(".local/bin/tool", folder + "/tool");
    home.writeFile(".local/share/applications/tool.desktop",
        "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + folder.toUtf8() + "/tool\n");
    const InstalledApp app = scanned("Tool");
    ASSERT_EQ(app.url, folder);
    // The folder moves away and a link to the user's documents takes its name.
    fill(home.filePath("Documents/tool"));
    ASSERT_TRUE(QDir().rename(folder, home.filePath(".local/opt/tool-moved")));
    home.makeSymlink(".local/opt/tool", home.filePath("Documents"));

    const AppRemovalOutcome outcome = remove(app, {});

    EXPECT_FALSE(outcome.appMethod);
    EXPECT_EQ(
        outcome.failures, QStringList({ "Only apps installed in your home folder can be removed here." }));
    EXPECT_TRUE(trashContents().isEmpty());
    // The refusal comes before any launcher or link is touched, so the link in .local/bin is still
    // in place too.
    EXPECT_TRUE(QFileInfo(home.filePath(".local/bin/tool")).isSymLink());
}

TEST_F(AppRemoverHomeTest, AFolderThatHoldsAnotherAppSinceTheScanIsLeftAlone)
{
    fill(home.filePath("opt/alpha/alpha"));
    home.writeFile(".local/share/applications/alpha.desktop",
        "[Desktop Entry]\nType=Application\nName=Alpha\nExec=" + home.filePath("opt/alpha/alpha").toUtf8()
            + "\n");
    // At this point Alpha is the only app in the folder, so the whole folder is taken as its
    // install.
    const InstalledApp app = scanned("Alpha");
    ASSERT_EQ(app.url, home.filePath("opt/alpha"));
    // Beta is installed into its folder before the user confirms.
    fill(home.filePath("opt/alpha/beta/beta"));
    home.writeFile(".local/share/applications/beta.desktop",
        "[Desktop Entry]\nType=Application\nName=Beta\nExec=" + home.filePath("opt/alpha/beta/beta").toUtf8()
            + "\n");

    // Moving opt/alpha now would take Beta with it. The record from the scan cannot show that, so
    // the remover has to look at the launchers again before it moves anything.
    const AppRemovalOutcome outcome = remove(app, {});

    EXPECT_FALSE(outcome.appMethod);
    EXPECT_EQ(outcome.failures, QStringList({ "Alpha changed since the scan. Scan again to remove it." }));
    EXPECT_TRUE(trashContents().isEmpty());
}

TEST_F(AppRemoverHomeTest, AppsOutsideTheirPlacesAreRefused)
{
    // The records are built by hand and given straight to refusal(), which needs no scan and moves
    // nothing.
    InstalledApp system;
    system.name = "Tool";
    system.url = "/bin/true";
    system.source = AppSource::home;
    EXPECT_EQ(AppRemover::refusal(system, home.path(), false),
        QString("Only apps installed in your home folder can be removed here."));
    InstalledApp other;
    other.name = "Extra";
    other.bundleIdentifier = "org.example.Extra";
    other.source = AppSource::flatpak;
    // Neither the user's nor the system's installation, so there is no option to uninstall it
    // with.
    other.flatpakInstallation = "extra";
    EXPECT_EQ(AppRemover::refusal(other, home.path(), false),
        QString("Only Flatpaks of your own or the system's installation can be removed here."));
}

TEST_F(AppRemoverHomeTest, LeftBehindDataOfTheHomeGoesToTheTrashFromItsOwnFolder)
{
    fill(home.filePath(".var/app/org.gone.Game/data"));
    fill(home.filePath(".config/org.gone.Game/settings"));
    const QList<AppDataItem> items { { Kind::containers, home.filePath(".var/app/org.gone.Game"), 0, true },
        { Kind::preferences, home.filePath(".config/org.gone.Game"), 0, true },
        { Kind::preferences, home.filePath(".config"), 0, true } };

    const TrashOutcome outcome = AppRemover::removeData(items, home.path());

    EXPECT_EQ(outcome.trashed, QStringList({ items[0].url, items[1].url }));
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures[0].message, outsideDataText);
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".config")));
}
