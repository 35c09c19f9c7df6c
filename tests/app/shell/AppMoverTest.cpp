/*
 * Drives AppMover::run through fakes that record every file, process and alert request, and checks
 * both halves of a move. In the first half a launch offers the move, copies the bundle, starts the
 * copy through a waiting shell and quits. In the second half the started copy trashes the old
 * bundle, or ejects the volume and then offers to trash its disk image. The two launches share
 * only the user defaults and the command line that the first one handed to the process launcher,
 * so most second-half tests begin with moveFrom. The last suite checks the option parser alone.
 */
#include "shell/AppMover.h"
#include "base/UserDefaults.h"
#include "platform/AlertPresenter.h"
#include "platform/FileOperations.h"
#include "platform/ProcessLauncher.h"
#include "support/TestNames.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

using namespace mossgate;

namespace {

const QString home = "/home/dev";
const QString downloadsBundle = "/home/dev/Downloads/Mossgate Dadov.app";
const QString volumeBundle = "/Volumes/Mossgate Dadov/Mossgate Dadov.app";

// A file that cannot be opened gives an empty array, not nullopt, so the fake launcher would then
// still report that hdiutil ran, only with nothing to say.
QByteArray hdiutilInfo()
{
    QFile file(MOSSGATE_TEST_DATA_DIR "/apps/hdiutil-info.plist");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes each changing request as one line of text, so a test can compare the whole sequence and
// its order at once. The set of existing paths is fixed by the test: trashing or copying does not
// update it, and a trashed path still exists for later questions.
class RecordingFiles final : public FileOperations {
public:
    bool exists(const QString& path) const override { return existing.contains(path); }
    // A returned string is the error text, and nullopt means success. The request is recorded
    // before the answer is chosen, so a refused one also shows in the calls.
    std::optional<QString> trashItem(const QString& path) override
    {
        calls.append("trash " + path);
        return trashError;
    }
    std::optional<QString> copyItem(const QString& source, const QString& destination) override
    {
        calls.append("copy " + source + " to " + destination);
        return copyError;
    }
    // Completion is held back instead of being run here, which lets a test look at the state
    // between the request and the end of the unmount. The test may call the stored function only
    // after an unmount was requested, since an empty std::function throws when called.
    void unmountVolume(const QString& volume, std::function<void()> done) override
    {
        calls.append("unmount " + volume);
        unmounted = std::move(done);
    }

    QSet<QString> existing;
    std::optional<QString> trashError;
    std::optional<QString> copyError;
    std::function<void()> unmounted; // the unmount's completion, run when the test says so
    QStringList calls;
};

class RecordingProcesses final : public ProcessLauncher {
public:
    // Only a program path ending in "/hdiutil" gets the scripted output. Any other program is
    // answered with nullopt, and a move still goes through with that answer for the quarantine
    // step.
    std::optional<QByteArray> run(const QString& program, const QStringList& arguments) override
    {
        runs.append(QStringList { program } + arguments);
        return program.endsWith("/hdiutil") ? hdiutilOutput : std::nullopt;
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        detached.append(QStringList { program } + arguments);
        return startSucceeds;
    }

    std::optional<QByteArray> hdiutilOutput = hdiutilInfo();
    bool startSucceeds = true;
    QList<QStringList> runs;
    QList<QStringList> detached;
};

class ScriptedAlerts final : public AlertPresenter {
public:
    // Answers are handed out first in, first out. When they run out a default response is
    // returned, so an alert nobody scripted does not stop the test and is noticed only through the
    // list of shown alerts.
    AlertResponse run(const Alert& alert) override
    {
        shown.append(alert);
        if (responses.empty()) return {};
        const AlertResponse response = responses.front();
        responses.pop_front();
        return response;
    }

    std::deque<AlertResponse> responses;
    QList<Alert> shown;
};

// Responses name a button by its position in this list: 0 accepts the move and 1 declines it. The
// last string is the check box, whose state comes back as the second part of the response.
const Alert downloadsOffer { "Move to Applications?",
    "Mossgate Dadov is running from your Downloads folder. In Applications it can keep itself up to date.",
    { "Move to Applications", "Not Now" }, QString("Do not ask again") };

} // namespace

// One launch of the application: its own fakes, over user defaults shared by all launches of a test.
struct Launch {
    RecordingFiles files;
    RecordingProcesses processes;
    ScriptedAlerts alerts;
    int quits = 0;
    // Stays below the fakes, because members are initialised in the order of declaration and this
    // one is built from them.
    AppMover::Environment environment;

    // The number 4242 is the process id that the relaunch script is expected to wait for. The quit
    // callback captures this object, so a copied Launch would count its quits in the original.
    explicit Launch(std::optional<QString> bundle)
        : environment { files, processes, alerts, std::move(bundle), home, 4242, [this] { ++quits; } }
    {
    }
};

class AppMoverTest : public ::testing::Test {
protected:
    // Points the configuration directory at this test's own temporary one, so that a suppressed
    // offer or an arranged clean-up stored by one test is not met by the next.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    QVariant storedDefault(const QString& key) { return vellumtide::UserDefaults::standard()->value(key); }

    // An earlier launch from `bundle` that moves the application; returns the copy's command line.
    QStringList moveFrom(const QString& bundle)
    {
        Launch old(bundle);
        old.alerts.responses = { { 0, false } };
        AppMover::run(moveArguments, old.environment);
        // The first five entries are the shell, "-c", the script, the process id and the copy's
        // path; what follows is meant for the copy. For a move from Downloads this leaves
        // "--moved-from" and the old bundle, with "app" put in front as the program name. If
        // nothing was started, value(0) is an empty list and only "app" is returned.
        return QStringList { "app" } + old.processes.detached.value(0).mid(5);
    }

    QTemporaryDir config;
    QTemporaryDir destinations;
    // Only the path is formed and no folder is created, which is enough because the file
    // operations are fakes. The three members from here on build on one another, so their order
    // matters.
    QString destinationFolder = destinations.filePath("Apps");
    QStringList moveArguments { "app", "--move-destination", destinationFolder };
    QString destination = destinationFolder + "/Mossgate Dadov.app";
};

class AppMoverNoOfferTest : public AppMoverTest,
                            public ::testing::WithParamInterface<std::optional<QString>> { };

// Downloads means the one in the user's home: with home at /home/dev, a bundle in /opt/Downloads
// gets no offer. The nullopt case is a program that does not run from a bundle at all.
TEST_P(AppMoverNoOfferTest, NoOfferOutsideDownloadsAndVolumes)
{
    Launch launch(GetParam());
    AppMover::run({ "app" }, launch.environment);

    EXPECT_TRUE(launch.alerts.shown.isEmpty());
    EXPECT_TRUE(launch.files.calls.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Locations, AppMoverNoOfferTest,
    ::testing::Values(QString("/Applications/Mossgate Dadov.app"),
        QString("/home/dev/Applications/Mossgate Dadov.app"), QString("/opt/Downloads/Mossgate Dadov.app"),
        std::nullopt),
    [](const auto& info) { return info.param ? vellumtide::test::caseName(*info.param) : "no_bundle"; });

// The bundle lies in Downloads, where the offer would otherwise appear, so the stored flag alone
// accounts for the silence.
TEST_F(AppMoverTest, SuppressedOfferIsNeverShown)
{
    vellumtide::UserDefaults::standard()->setValue("moveToApplicationsSuppressed", true);
    Launch launch(downloadsBundle);
    AppMover::run({ "app" }, launch.environment);
    EXPECT_TRUE(launch.alerts.shown.isEmpty());
}

TEST_F(AppMoverTest, MovingFromDownloadsCopiesClearsQuarantineAndRelaunches)
{
    Launch launch(downloadsBundle);
    launch.alerts.responses = { { 0, false } };

    AppMover::run(moveArguments, launch.environment);

    EXPECT_EQ(launch.alerts.shown, QList<Alert>({ downloadsOffer }));
    EXPECT_EQ(launch.files.calls, QStringList({ "copy " + downloadsBundle + " to " + destination }));
    ASSERT_EQ(launch.processes.runs.size(), 1);
    // The attribute is removed from the copy, not from the bundle in Downloads. mid(1) leaves the
    // program's own path out of the comparison.
    EXPECT_EQ(launch.processes.runs[0].mid(1), QStringList({ "-dr", "com.apple.quarantine", destination }));
    ASSERT_EQ(launch.processes.detached.size(), 1);
    // With "bash -c" the first argument after the script becomes $0, so here $0 is 4242, $1 is the
    // copy and "${@:2}" is the rest. "kill -0" sends no signal and only asks whether the process
    // still exists, so the copy is opened after the old instance has gone. Paths travel as
    // arguments and not inside the script, which keeps the space in "Mossgate Dadov.app" from
    // splitting them.
    EXPECT_EQ(launch.processes.detached[0],
        QStringList({ "/bin/bash", "-c",
            R"(while /bin/kill -0 "$0" 2>/dev/null; do /bin/sleep 0.2; done; /usr/bin/open -n "$1" --args "${@:2}")",
            "4242", destination, "--moved-from", downloadsBundle }));
    EXPECT_EQ(launch.quits, 1);
    EXPECT_FALSE(storedDefault("moveToApplicationsSuppressed").toBool());
}

TEST_F(AppMoverTest, MovingFromAnInstallerVolumeNamesTheVolumeAndItsImage)
{
    Launch launch(volumeBundle);
    launch.alerts.responses = { { 0, false } };

    AppMover::run(moveArguments, launch.environment);

    ASSERT_EQ(launch.alerts.shown.size(), 1);
    EXPECT_EQ(launch.alerts.shown[0].informativeText,
        "Mossgate Dadov is running from the installer. In Applications it stays available after the "
        "installer is "
        "closed and can keep itself up to date.");
    // Asking hdiutil comes last among the programs run before the relaunch, after the copy's
    // quarantine attribute was dealt with.
    EXPECT_EQ(launch.processes.runs.last().mid(1), QStringList({ "info", "-plist" }));
    ASSERT_EQ(launch.processes.detached.size(), 1);
    // The test never passes the image's path in. It comes out of the recorded hdiutil answer,
    // which is why it lies under /Users/dev while home is /home/dev.
    EXPECT_EQ(launch.processes.detached[0].mid(5),
        QStringList({ "--installed-from-volume", "/Volumes/Mossgate Dadov", "--installer",
            "/Users/dev/Downloads/Mossgate Dadov 1.4.dmg" }));
}

TEST_F(AppMoverTest, VolumeWithoutADiskImageRelaunchesWithoutInstaller)
{
    Launch launch(volumeBundle);
    launch.alerts.responses = { { 0, false } };
    // Without an answer from hdiutil the image is unknown. The move still goes ahead, and
    // "--installer" is left out altogether instead of being passed with an empty value.
    launch.processes.hdiutilOutput = std::nullopt;

    AppMover::run(moveArguments, launch.environment);

    ASSERT_EQ(launch.processes.detached.size(), 1);
    EXPECT_EQ(launch.processes.detached[0].mid(5),
        QStringList({ "--installed-from-volume", "/Volumes/Mossgate Dadov" }));
}

// The response holds the button's position and the check box, with -1 for an alert closed without
// a button. The two flags say whether any file operation took place and what the stored
// suppression must read afterwards.
struct ConsentCase {
    const char* name;
    AlertResponse response;
    bool copies;
    bool suppressed;
};

class AppMoverConsentTest : public AppMoverTest, public ::testing::WithParamInterface<ConsentCase> { };

TEST_P(AppMoverConsentTest, CheckBoxIsStoredWhicheverButton)
{
    Launch launch(downloadsBundle);
    launch.alerts.responses = { GetParam().response };

    AppMover::run(moveArguments, launch.environment);

    EXPECT_EQ(!launch.files.calls.isEmpty(), GetParam().copies);
    // A key that was never written reads as false as well, so the unticked cases accept both a
    // stored false and no entry.
    EXPECT_EQ(storedDefault("moveToApplicationsSuppressed").toBool(), GetParam().suppressed);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppMoverConsentTest,
    ::testing::Values(ConsentCase { "move_ticked", { 0, true }, true, true },
        ConsentCase { "not_now_ticked", { 1, true }, false, true },
        ConsentCase { "not_now_unticked", { 1, false }, false, false },
        ConsentCase { "dismissed_unticked", { -1, false }, false, false }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

TEST_F(AppMoverTest, EarlierCopyGoesToTheTrashBeforeCopying)
{
    Launch launch(downloadsBundle);
    launch.alerts.responses = { { 0, false } };
    launch.files.existing = { destination };

    AppMover::run(moveArguments, launch.environment);

    // The recorded order is the point: the earlier copy has to leave the destination before the
    // new one is put in its place.
    EXPECT_EQ(launch.files.calls,
        QStringList({ "trash " + destination, "copy " + downloadsBundle + " to " + destination }));
}

TEST_F(AppMoverTest, RefusedTrashShowsTheFailureAndCopiesNothing)
{
    Launch launch(downloadsBundle);
    launch.alerts.responses = { { 0, false } };
    launch.files.existing = { destination };
    launch.files.trashError = "Permission denied";

    AppMover::run(moveArguments, launch.environment);

    // The refusal ends the move at once. Copying would meet the bundle that is still there, so no
    // copy follows, nothing is relaunched and the running instance stays open.
    EXPECT_EQ(launch.files.calls, QStringList({ "trash " + destination }));
    // The first alert is the offer and the second the failure. Only the offer was scripted, so the
    // failure gets the default response.
    ASSERT_EQ(launch.alerts.shown.size(), 2);
    EXPECT_EQ(launch.alerts.shown[1],
        (Alert { "Could not move Mossgate Dadov",
            "Permission denied\n\nYou can drag Mossgate Dadov to Applications in the installer window "
            "instead.",
            {}, std::nullopt }));
    EXPECT_TRUE(launch.processes.detached.isEmpty());
    EXPECT_EQ(launch.quits, 0);
}

TEST_F(AppMoverTest, DestinationOptionWithoutValueMeansApplications)
{
    Launch launch(downloadsBundle);
    launch.alerts.responses = { { 0, false } };

    // The option is the last argument and has no value after it, so the move falls back to
    // /Applications instead of giving up.
    AppMover::run({ "app", "--move-destination" }, launch.environment);

    EXPECT_EQ(launch.files.calls,
        QStringList({ "copy " + downloadsBundle + " to /Applications/Mossgate Dadov.app" }));
}

TEST_F(AppMoverTest, DestinationHoldingTheBundleItselfIsRefused)
{
    Launch launch(downloadsBundle);
    launch.alerts.responses = { { 0, false } };
    launch.files.existing = { downloadsBundle };

    // The folder plus the bundle's name is the running bundle itself, in spite of the trailing
    // slash. Treated as an earlier copy it would be sent to the Trash before being copied, so the
    // move must stop before any file operation.
    AppMover::run({ "app", "--move-destination", "/home/dev/Downloads/" }, launch.environment);

    EXPECT_TRUE(launch.files.calls.isEmpty());
    ASSERT_EQ(launch.alerts.shown.size(), 2);
    EXPECT_EQ(launch.alerts.shown[1].message, "Could not move Mossgate Dadov");
}

TEST_F(AppMoverTest, RelaunchThatCannotStartKeepsRunning)
{
    Launch launch(downloadsBundle);
    launch.alerts.responses = { { 0, false } };
    // The copy has been made by the time the start fails. Quitting then would leave the user with
    // no running instance, so the old one stays.
    launch.processes.startSucceeds = false;

    AppMover::run(moveArguments, launch.environment);
    EXPECT_EQ(launch.quits, 0);

    // Nothing was relaunched, so nothing may be cleaned up later on the strength of this launch.
    Launch forged(destination);
    // After a successful start these same arguments from the same copy would trash the old bundle,
    // so the refusal here rests on the missing arrangement.
    AppMover::run({ "app", "--moved-from", downloadsBundle }, forged.environment);
    EXPECT_TRUE(forged.files.calls.isEmpty());
}

TEST_F(AppMoverTest, RelaunchedCopyTrashesTheOldOneWithoutAsking)
{
    const QStringList arguments = moveFrom(downloadsBundle);

    Launch relaunched(destination);
    AppMover::run(arguments, relaunched.environment);

    EXPECT_EQ(arguments, QStringList({ "app", "--moved-from", downloadsBundle }));
    EXPECT_EQ(relaunched.files.calls, QStringList({ "trash " + downloadsBundle }));
    EXPECT_TRUE(relaunched.alerts.shown.isEmpty());
}

TEST_F(AppMoverTest, ArrangementServesOneRelaunchOnly)
{
    const QStringList arguments = moveFrom(downloadsBundle);
    Launch first(destination);
    AppMover::run(arguments, first.environment);

    Launch second(destination);
    // The first relaunch used the arrangement up. The identical command line from the identical
    // bundle now finds none and leaves the old path alone, even if something lies there again.
    AppMover::run(arguments, second.environment);

    EXPECT_TRUE(second.files.calls.isEmpty());
    EXPECT_TRUE(second.alerts.shown.isEmpty());
}

// An empty running bundle stands for the arranged destination, so a case names one only when it
// differs.
struct ForgedCase {
    const char* name;
    QString runningBundle;
    QStringList arguments;
};

class AppMoverForgedTest : public AppMoverTest, public ::testing::WithParamInterface<ForgedCase> { };

// Cleaning up acts only on what the instance that offered the move arranged for this very copy.
TEST_P(AppMoverForgedTest, PathsNamedOnTheCommandLineAloneAreLeftAlone)
{
    // A genuine arrangement is stored first, so each case is turned down for its own difference
    // and not for want of any arrangement. In the dot-dot case the path begins with Downloads but
    // leads to /home/dev/Documents.
    moveFrom(downloadsBundle);

    Launch relaunched(GetParam().runningBundle.isEmpty() ? destination : GetParam().runningBundle);
    AppMover::run(GetParam().arguments, relaunched.environment);

    EXPECT_TRUE(relaunched.files.calls.isEmpty());
    EXPECT_TRUE(relaunched.alerts.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AppMoverForgedTest,
    ::testing::Values(ForgedCase { "OtherPath", {}, { "app", "--moved-from", "/home/dev/Documents" } },
        ForgedCase { "DotDotAround", {}, { "app", "--moved-from", "/home/dev/Downloads/../Documents" } },
        ForgedCase { "OtherRunningBundle", "/opt/Other.app", { "app", "--moved-from", downloadsBundle } },
        ForgedCase { "Volume", {}, { "app", "--installed-from-volume", "/Volumes/Data" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppMoverTest, WithoutAnyArrangementNothingIsTrashedOrEjected)
{
    Launch launch(destination);
    // Both runs record into the same fakes, so the checks below cover the two options together.
    AppMover::run({ "app", "--moved-from", downloadsBundle }, launch.environment);
    AppMover::run({ "app", "--installed-from-volume", "/Volumes/Mossgate Dadov" }, launch.environment);

    EXPECT_TRUE(launch.files.calls.isEmpty());
    EXPECT_TRUE(launch.alerts.shown.isEmpty());
}

// Must equal the image path in the recorded hdiutil answer, since that is what the old instance
// arranges.
const QString installer = "/Users/dev/Downloads/Mossgate Dadov 1.4.dmg";

struct InstallerCase {
    const char* name;
    QString installerArgument; // the copy's "--installer" value, as the old instance gave it when empty
    bool installerExists;
    qsizetype button; // the answer to the installer alert
    bool offered;
    bool trashed;
};

class AppMoverVolumeTest : public AppMoverTest, public ::testing::WithParamInterface<InstallerCase> { };

TEST_P(AppMoverVolumeTest, RelaunchedCopyEjectsThenOffersOnlyTheArrangedInstaller)
{
    QStringList arguments = moveFrom(volumeBundle);
    // The arguments from a volume end with "--installer" and the image's path, so the last entry
    // is the value to replace. This comes before the existing files are set: the document in the
    // NotArranged case does exist, and is passed over only because it was not arranged.
    if (!GetParam().installerArgument.isEmpty()) arguments.last() = GetParam().installerArgument;
    Launch relaunched(destination);
    if (GetParam().installerExists) relaunched.files.existing = { arguments.last() };
    relaunched.alerts.responses = { { GetParam().button, false } };

    AppMover::run(arguments, relaunched.environment);
    // Until the unmount completes there must be no question about the image, which still backs the
    // mounted volume.
    EXPECT_EQ(relaunched.files.calls, QStringList({ "unmount /Volumes/Mossgate Dadov" }));
    EXPECT_TRUE(relaunched.alerts.shown.isEmpty());
    relaunched.files.unmounted();

    const QList<Alert> offer { { "Move the installer to the Trash?",
        "Mossgate Dadov is now in Applications, so Mossgate Dadov 1.4.dmg is no longer needed.",
        { "Move to Trash", "Keep" }, std::nullopt, 0 } };
    EXPECT_EQ(relaunched.alerts.shown, GetParam().offered ? offer : QList<Alert>());
    // The unmount is already on record, so the list is not empty. After Keep that unmount is still
    // the last call, which makes the comparison false as expected.
    EXPECT_EQ(relaunched.files.calls.last() == "trash " + installer, GetParam().trashed);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppMoverVolumeTest,
    ::testing::Values(InstallerCase { "Trash", {}, true, 0, true, true },
        InstallerCase { "Keep", {}, true, 1, true, false },
        InstallerCase { "Gone", {}, false, 0, false, false },
        InstallerCase { "NotArranged", "/home/dev/Documents/thesis.pdf", true, 0, false, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppMoverTest, MovedFromWinsOverTheVolume)
{
    moveFrom(downloadsBundle);

    Launch relaunched(destination);
    // The volume option stands first here, so the choice of "--moved-from" does not depend on the
    // order of the arguments. No unmount is requested either.
    AppMover::run(
        { "app", "--installed-from-volume", "/Volumes/Mossgate Dadov", "--moved-from", downloadsBundle },
        relaunched.environment);

    EXPECT_EQ(relaunched.files.calls, QStringList({ "trash " + downloadsBundle }));
}

struct ValueCase {
    const char* name;
    QStringList arguments;
    std::optional<QString> value;
};

class AppMoverArgumentTest : public ::testing::TestWithParam<ValueCase> { };

// The value is whatever follows the first exact match, even if it looks like an option itself.
// With "--moved-from /a --moved-from /b" the answer is /a, while "--moved-from=/a" and
// "--Moved-From" do not match.
TEST_P(AppMoverArgumentTest, ValueFollowsTheFirstExactOption)
{
    EXPECT_EQ(AppMover::argumentValue("--moved-from", GetParam().arguments), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppMoverArgumentTest,
    ::testing::Values(ValueCase { "absent", { "app" }, std::nullopt },
        ValueCase { "last_argument", { "app", "--moved-from" }, std::nullopt },
        ValueCase { "first_wins", { "app", "--moved-from", "/a", "--moved-from", "/b" }, "/a" },
        ValueCase { "option_as_value", { "app", "--moved-from", "--installer" }, "--installer" },
        ValueCase { "equals_form_and_other_case_ignored", { "app", "--moved-from=/a", "--Moved-From", "/b" },
            std::nullopt }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });
