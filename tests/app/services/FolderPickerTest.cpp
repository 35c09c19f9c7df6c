/*
 * Checks which folders are refused as scan roots, where the folder choosers open, and how
 * FolderChooserDialog looks at folders and makes new ones. The refusal tests call scanRootRefusal
 * on paths in a temporary home. The dialog tests find widgets by object name and wait for the
 * choose button to be enabled, the sign that a look at a folder has ended well, before they go on.
 * Two of them work beside a FUSE drive that has stopped answering, where neither the window nor a
 * direct call may hang.
 */
#include "services/FolderPicker.h"

#include "organize/OrganizeFolderChooser.h"
#include "services/FolderChooserDialog.h"
#include "support/RefusedFacility.h"
#include "support/StoppedFuseDrive.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

// Builds the whole sentence, so table rows carry only the part that differs. A change to the
// wording in the program has to be made here too.
QString refusal(const QString& label)
{
    return QStringLiteral("Scanning %1 is not supported for safety. Choose the folder that holds your dev "
                          "projects, for example ~/Code.")
        .arg(label);
}

// A fresh real home with the three refused folders.
class ScanRootRefusal : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test's body, so no case runs against a
    // half-made home. "Nowhere" and "library" are left out on purpose of this list: their rows
    // need them not to be made.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        for (const char* name : { "Library", "Desktop", "Documents/Code", "Code" })
            ASSERT_FALSE(m_home.makeDir(QLatin1String(name)).isEmpty());
    }

    QString home(const QString& relative) const { return m_home.path() + relative; }
    // The link's own path lies under links/ in the home, so a refusal can only come from where it
    // leads.
    QString link(const QString& name, const QString& target) const
    {
        return m_home.makeSymlink(QStringLiteral("links/") + name, target);
    }

private:
    vellumtide::test::TempHome m_home;
};

struct RefusalCase {
    const char* name;
    QString relativeToHome; // empty for a path given as is
    QString path;
    // Only the label within the sentence; nullopt means the folder is accepted.
    std::optional<QString> label;
};

class ScanRootRefusalTable : public ScanRootRefusal, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(ScanRootRefusalTable, RefusesExactlyTheBroadFolders)
{
    const RefusalCase& c = GetParam();
    // Both fields are empty in the "home_itself" row, which therefore tests the home path with
    // nothing added.
    const QString path = c.path.isEmpty() ? home(c.relativeToHome) : c.path;
    const std::optional<QString> expected = c.label ? std::optional(refusal(*c.label)) : std::nullopt;
    // An accepted row compares against nullopt, so a refusal with any wording fails it.
    EXPECT_EQ(scanRootRefusal(path), expected);
}

// Paths are cleaned before they are judged: "/Code/../Documents" gets the Documents sentence. Only
// the broad folder itself is refused, not what lies in it, so "/Documents/Code" passes. The names
// serve as gtest test names, which is why they use only letters and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScanRootRefusalTable,
    ::testing::Values(RefusalCase { "disk_root", {}, "/", "the whole disk" },
        RefusalCase { "disk_root_dotted", {}, "/./", "the whole disk" },
        RefusalCase { "library", "/Library", {}, "the Library folder" },
        RefusalCase { "desktop_trailing_slash", "/Desktop/", {}, "the whole Desktop" },
        RefusalCase { "documents_dot_component", "/./Documents", {}, "the whole Documents folder" },
        RefusalCase { "documents_dot_dot", "/Code/../Documents", {}, "the whole Documents folder" },
        RefusalCase { "home_itself", "", {}, std::nullopt },
        RefusalCase { "inside_documents", "/Documents/Code", {}, std::nullopt },
        RefusalCase { "code", "/Code", {}, std::nullopt },
        RefusalCase { "other_case", "/library", {}, std::nullopt },
        RefusalCase { "missing_folder", "/Nowhere", {}, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanRootRefusal, ALinkToARefusedFolderIsRefusedWithThatFoldersSentence)
{
    EXPECT_EQ(scanRootRefusal(link(QStringLiteral("lib"), home(QStringLiteral("/Library")))),
        refusal(QStringLiteral("the Library folder")));
    EXPECT_EQ(scanRootRefusal(link(QStringLiteral("disk"), QStringLiteral("/"))),
        refusal(QStringLiteral("the whole disk")));
}

// The target sits inside a refused folder but is not one itself, and reaching it through a link
// must not change that.
TEST_F(ScanRootRefusal, ALinkToAnAcceptedFolderIsAccepted)
{
    EXPECT_EQ(
        scanRootRefusal(link(QStringLiteral("code"), home(QStringLiteral("/Documents/Code")))), std::nullopt);
}

// The home is set with U+00E9 as one character, while the path asked about spells it as "e"
// followed by U+0301. No Documents folder is made in it, so the match has to come from comparing
// names and not from finding the folder on disk.
TEST_F(ScanRootRefusal, ComparesUnicodeNamesByCanonicalEquivalence)
{
    // The refused folders are those of the home as the environment gives it; a decomposed spelling of
    // the same name is the same folder.
    const QString composed = home(QStringLiteral("/Caf\u00e9"));
    ASSERT_TRUE(QDir().mkpath(composed));
    qputenv("HOME", composed.toUtf8());
    EXPECT_EQ(scanRootRefusal(home(QStringLiteral("/Cafe\u0301/Documents"))),
        refusal(QStringLiteral("the whole Documents folder")));
}

} // namespace

namespace {

// Opens the picker, notes the folder its dialog shows, and closes it.
QString folderShownBy(const std::function<void()>& open)
{
    QString shown;
    // Queued before open() is called, because open() blocks in the dialog's event loop and this
    // runs from there. Capturing shown by reference is sound since it outlives that loop.
    QTimer::singleShot(0, [&shown] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Every chooser is the program's own, which never waits on a drive on the window's thread.
            if (auto* dialog = qobject_cast<FolderChooserDialog*>(widget); dialog && dialog->isVisible()) {
                // The folder is read before reject(), which ends the dialog and lets open()
                // return.
                shown = dialog->folder();
                dialog->reject();
            }
        }
    });
    open();
    return shown;
}

// Home and working folder are set to different places, so a chooser that opened at the wrong one
// would be noticed. Both are state of the whole process and are put back at the end; the checks
// are EXPECT, not ASSERT, so that a failure can't leave the test before that.
TEST(FolderPicker, EveryChooserOpensAtTheHomeFolderNotTheWorkingFolder)
{
    vellumtide::test::TempHome home;
    const QByteArray savedHome = qgetenv("HOME");
    const QString savedWorkingFolder = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir::setCurrent(QDir::tempPath());

    // The temporary folder may itself be reached through a link, and the choosers report the
    // resolved path.
    const QString canonicalHome = QFileInfo(home.path()).canonicalFilePath();
    EXPECT_EQ(folderShownBy([] { chooseProjectsFolder(nullptr); }), canonicalHome);
    EXPECT_EQ(folderShownBy([] { chooseFolder(nullptr, QStringLiteral("Pick"), QStringLiteral("Choose")); }),
        canonicalHome);
    // With no startIn the organize chooser falls back to the home folder; the case after it shows
    // that a given startIn wins.
    EXPECT_EQ(folderShownBy([] {
        chooseOrganizeFolder(
            nullptr, { .startIn = {}, .prompt = QStringLiteral("Move"), .message = QStringLiteral("Pick") });
    }),
        canonicalHome);
    const QString code = home.makeDir(QStringLiteral("Code"));
    EXPECT_EQ(folderShownBy([&code] {
        chooseOrganizeFolder(nullptr,
            { .startIn = code, .prompt = QStringLiteral("Use Folder"), .message = QStringLiteral("Pick") });
    }),
        code);

    QDir::setCurrent(savedWorkingFolder);
    qputenv("HOME", savedHome);
}

// A folder typed on a drive whose FUSE daemon is stopped, directly or through a link onto a link onto it:
// the window goes on, the drive is named within seconds, nothing there can be chosen, and a folder that
// answers can be chosen again, its links onto the drive left out of its list.
TEST(FolderChooserDialog, ADriveThatDoesNotAnswerIsNamedWhileTheWindowGoesOn)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Declared after elsewhere, so it is destroyed before that folder is removed.
    vellumtide::test::StoppedFuseDrive drive;
    if (!drive.stopAfterWriting(QStringLiteral("archive/a.txt"), "a"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir(QStringLiteral("kept")));
    // Builds the chain via -> hop -> archive on the drive. A symbolic link only stores its target
    // as text, so making one doesn't need the drive to answer.
    ASSERT_TRUE(
        QFile::link(drive.path() + QStringLiteral("/archive"), elsewhere.filePath(QStringLiteral("hop"))));
    ASSERT_TRUE(
        QFile::link(elsewhere.filePath(QStringLiteral("hop")), elsewhere.filePath(QStringLiteral("via"))));
    // Starts as a value that is neither nullopt nor a real refusal, so the check below fails if
    // the call never gets to assign its result.
    std::optional<QString> refusal = QStringLiteral("not asked");
    EXPECT_TRUE(drive.finishesWhileStopped(
        20, [&] { refusal = scanRootRefusal(elsewhere.filePath(QStringLiteral("via"))); }));
    EXPECT_EQ(refusal, std::nullopt) << "a folder given at start-up is checked without waiting on the drive";
    FolderChooserDialog dialog(nullptr, QStringLiteral("Choose where to archive app"),
        QStringLiteral("Archive Here"), elsewhere.path());
    dialog.show();
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("folderPathField"));
    auto* state = dialog.findChild<QLabel*>(QStringLiteral("folderLookState"));
    auto* choose = dialog.findChild<QPushButton*>(QStringLiteral("chooseFolderButton"));
    ASSERT_TRUE(field && state && choose);
    // The first look has to be over before anything is typed, or its result could be taken for
    // that of the typed folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return choose->isEnabled(); }, 10'000)) << "the folder it opens in";

    field->clear();
    QTest::keyClicks(field, drive.path() + QStringLiteral("/archive"));
    // Checked before the drive is named: a path that has been typed but not yet looked at can't be
    // chosen.
    EXPECT_FALSE(choose->isEnabled());
    // Only the start of the sentence is compared, enough to show that the right drive is named.
    // The wait runs the event loop, for at most 10 seconds.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return state->text().startsWith("The drive at " + drive.path()); }, 10'000))
        << state->text().toStdString();
    EXPECT_FALSE(choose->isEnabled());

    field->clear();
    // The trailing slash asks for the folder behind the link, so both links have to be followed to
    // reach the drive.
    QTest::keyClicks(field, elsewhere.filePath(QStringLiteral("via/")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return state->text().startsWith("The drive at " + drive.path()); }, 10'000))
        << "through links: " << state->text().toStdString();
    EXPECT_FALSE(choose->isEnabled());

    field->clear();
    QTest::keyClicks(field, elsewhere.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return choose->isEnabled(); }, 10'000)) << state->text().toStdString();
    EXPECT_EQ(dialog.folder(), elsewhere.path());
    auto* subfolders = dialog.findChild<QListWidget*>(QStringLiteral("subfolderList"));
    ASSERT_NE(subfolders, nullptr);
    // The folder holds kept, hop and via; the two links lead onto the drive and are left out,
    // which leaves one.
    ASSERT_EQ(subfolders->count(), 1);
    EXPECT_EQ(subfolders->item(0)->text(), "kept");
}

// The dialog's parts a test works with, once it has looked at the folder it opened in.
struct ChooserParts {
    // These belong to the dialog and are valid only while it lives.
    QLabel* state;
    QPushButton* choose;
    QPushButton* newFolder;
};

// Uses EXPECT because gtest's ASSERT can't be used in a function that returns a value. A missing
// button therefore comes back as null, and callers must check the parts they use.
ChooserParts shownChooser(FolderChooserDialog& dialog)
{
    dialog.show();
    ChooserParts parts { dialog.findChild<QLabel*>(QStringLiteral("folderLookState")),
        dialog.findChild<QPushButton*>(QStringLiteral("chooseFolderButton")),
        dialog.findChild<QPushButton*>(QStringLiteral("newFolderButton")) };
    EXPECT_TRUE(parts.state && parts.choose && parts.newFolder);
    if (parts.choose) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return parts.choose->isEnabled(); }, 10'000));
    }
    return parts;
}

// Clicks "New Folder" and answers its question with `name`.
void makeNewFolder(FolderChooserDialog& dialog, const ChooserParts& parts, const QString& name)
{
    EXPECT_EQ(parts.newFolder->text(), "New Folder");
    // Where a click or Tab leaves the focus.
    parts.newFolder->setFocus();
    // The click returns without waiting for an answer, so the question is looked for afterwards
    // while the event loop runs.
    parts.newFolder->click();
    QInputDialog* ask = nullptr;
    // The condition also assigns ask, which is how the dialog found is kept for the lines below. A
    // failure leaves only this helper; the caller goes on and fails in its own wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (ask = dialog.findChild<QInputDialog*>(QStringLiteral("newFolderNameDialog"))); },
        10'000));
    ask->setTextValue(name);
    ask->accept();
}

struct NewFolderCase {
    const char* name;
    QString folderName;
    QString said; // %1 stands for the folder shown; empty once the folder is made
};

class NewFolder : public ::testing::TestWithParam<NewFolderCase> { };

// The folder is made in the folder shown, off the window's thread, and shown, Enter choosing it; a name
// that can't be made is said in words, and the folder shown stays, ready to be chosen.
TEST_P(NewFolder, IsMadeInTheFolderShownAndChosenOrRefusedInWords)
{
    QTemporaryDir shown;
    ASSERT_TRUE(shown.isValid());
    // Gives the "taken" row its clash, and is the one entry that may be there after any refused
    // name.
    ASSERT_TRUE(QDir(shown.path()).mkdir(QStringLiteral("taken")));
    FolderChooserDialog dialog(
        nullptr, QStringLiteral("Choose where to archive app"), QStringLiteral("Archive Here"), shown.path());
    const ChooserParts parts = shownChooser(dialog);
    ASSERT_TRUE(parts.newFolder && parts.newFolder->isEnabled());
    makeNewFolder(dialog, parts, GetParam().folderName);
    if (GetParam().said.isEmpty()) {
        const QString made = shown.filePath(GetParam().folderName);
        // Waits for both, since the new folder may be shown before the look at it has ended and
        // choosing is allowed.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return dialog.folder() == made && parts.choose->isEnabled(); }, 10'000))
            << parts.state->text().toStdString();
        EXPECT_TRUE(QFileInfo(made).isDir());
        EXPECT_EQ(parts.state->text(), "");
        // Return goes to whatever holds the focus now. New Folder had it before the click, and if
        // it still did, Enter could ask for another folder instead of choosing this one.
        QWidget* focused = dialog.focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted)
            << "Enter on " << focused->property("text").toString().toStdString();
        EXPECT_EQ(dialog.folder(), made);
        return;
    }
    // In the "taken" row %1 becomes the temporary folder's path, so the sentence has to name the
    // folder shown.
    const QString said = GetParam().said.arg(shown.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return parts.state->text() == said; }, 10'000))
        << parts.state->text().toStdString();
    EXPECT_EQ(dialog.folder(), shown.path());
    EXPECT_TRUE(parts.choose->isEnabled());
    // Hidden entries are listed too, so that nothing left over from a refused name goes unseen.
    EXPECT_EQ(QDir(shown.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { "taken" });
}

// Two spaces count as no name at all. "a/b" and ".." would reach outside a single new entry of the
// folder shown, as a nested path and as its parent, and each has its own sentence.
INSTANTIATE_TEST_SUITE_P(FolderChooserDialog, NewFolder,
    ::testing::Values(NewFolderCase { "a_name", QStringLiteral("Archive 2026"), {} },
        NewFolderCase { "a_name_past_ascii", QStringLiteral("Caf\u00e9 \u00e9t\u00e9"), {} },
        NewFolderCase { "empty", QStringLiteral("  "), QStringLiteral("Give the new folder a name.") },
        NewFolderCase {
            "with_a_slash", QStringLiteral("a/b"), QStringLiteral("A folder's name can't hold \"/\".") },
        NewFolderCase { "dot_dot", QStringLiteral(".."), QStringLiteral("\"..\" can't name a folder.") },
        NewFolderCase { "taken", QStringLiteral("taken"),
            QStringLiteral("%1 already holds something named \"taken\". Choose another name.") }),
    [](const auto& info) { return std::string(info.param.name); });

// Beside a drive whose FUSE daemon is stopped, mounted in the folder shown: a new folder is made there and
// chosen, and a folder asked for on the drive itself is refused in words within the bound.
TEST(FolderChooserDialog, ANewFolderIsMadeBesideADriveThatDoesNotAnswer)
{
    QTemporaryDir shown;
    ASSERT_TRUE(shown.isValid());
    // Mounted inside shown, so the dialog's own folder contains the silent drive. Being declared
    // later, it is destroyed before the folder around it is removed.
    vellumtide::test::StoppedFuseDrive drive(shown.path());
    if (!drive.stopAfterWriting(QStringLiteral("archive/a.txt"), "a"))
        MOSSGATE_SKIP_WHEN_REFUSED(drive.skipReason().toStdString());
    std::optional<QString> refusal;
    // Calls makeFolder directly, without a dialog, so the bound is checked on the making of the
    // folder alone.
    EXPECT_TRUE(drive.finishesWhileStopped(
        20, [&] { refusal = FolderChooserDialog::makeFolder(drive.path(), QStringLiteral("new")); }));
    // The expected text comes from the dialog class, so its wording can change without touching
    // this test.
    EXPECT_EQ(refusal, FolderChooserDialog::silentDriveText(drive.path()));

    FolderChooserDialog dialog(nullptr,
        QStringLiteral("Choose the folder your projects should be gathered in"), QStringLiteral("Use Folder"),
        shown.path());
    const ChooserParts parts = shownChooser(dialog);
    ASSERT_TRUE(parts.newFolder && parts.newFolder->isEnabled()) << parts.state->text().toStdString();
    makeNewFolder(dialog, parts, QStringLiteral("Projects"));
    const QString made = shown.filePath(QStringLiteral("Projects"));
    // Allows twice the 10 seconds given where no stopped drive lies in the folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.folder() == made && parts.choose->isEnabled(); }, 20'000))
        << parts.state->text().toStdString();
    EXPECT_TRUE(QFileInfo(made).isDir());
}

} // namespace
