/*
 * Exercises SimulatorsModel's loading, selecting, deleting, erasing and dry runs against a fake
 * xcrun that records each simctl call and can be told to fail or to delay a removal. A test
 * usually sets its rules, loads, ticks runtimes and starts an operation, then waits for the
 * returned future before checking three things: the recorded calls, the toast and the model's own
 * state. The fixture's load clears the recorded calls, so later checks see only what the operation
 * itself ran. State checked between starting an operation and waiting for it is what the model
 * sets at once.
 */
#include "app/simulators/SimulatorsTesting.h"

#include "simulators/SimulatorService.h"

using namespace mossgate;
using namespace mossgate::test;
using namespace vellumtide;
using namespace Recorded;

namespace {

// Keeps the order of the list, so a comparison checks the model's sorting as well as its contents.
QStringList ids(const QList<SimulatorRuntime>& runtimes)
{
    QStringList list;
    for (const SimulatorRuntime& runtime : runtimes)
        list << runtime.id;
    return list;
}

QStringList names(const QList<SimulatorDevice>& devices)
{
    QStringList list;
    for (const SimulatorDevice& device : devices)
        list << device.name;
    return list;
}

// The dry-run fixture derives from this one and differs only in the arguments that reach the
// model.
class SimulatorsModelTest : public testing::Test {
protected:
    explicit SimulatorsModelTest(QStringList arguments = {})
        : model(&toasts, arguments)
    {
        pollBriefly(model);
    }

    void load()
    {
        // An assertion that fails here leaves only this helper, not the test that called it.
        ASSERT_TRUE(ended(model.load()));
        // Forgets the listing calls, so a later count of "simctl runtime list -j" tells whether
        // the operation reloaded: 1 after a good erase, 0 after a failed one.
        xcrun.clearCalls();
    }
    void select(const QStringList& runtimeIDs)
    {
        // Goes through toggle as a click would, so the model can refuse: a runtime that can't be
        // deleted, or any runtime during a deletion, stays unticked.
        for (const QString& id : runtimeIDs)
            model.toggle(runtime(model, id));
    }
    std::optional<QString> toast() const
    {
        // An empty result means no toast is showing, which is different from a toast with an empty
        // message.
        return toasts.current() ? std::optional(toasts.current()->message) : std::nullopt;
    }
    qsizetype callsStartingWith(const QString& prefix) const
    {
        // Anchored at the start and escaped, so the prefix is matched literally and not in the
        // middle of a call.
        return xcrun.calls().filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix))).size();
    }

    // Members are built in this order and destroyed in reverse: the fake is in place before the
    // model exists, and the toast center, whose address the model receives, outlives it.
    vellumtide::test::FakeXcrun xcrun;
    ToastCenter toasts;
    SimulatorsModel model;
};

class DryRunModelTest : public SimulatorsModelTest {
protected:
    DryRunModelTest()
        : SimulatorsModelTest({ "--simulator-dry-run" })
    {
    }
};

} // namespace

TEST_F(SimulatorsModelTest, ALoadListsWhatTheToolsReportAndDerivesTheTotalsAndOlderRuntimes)
{
    EXPECT_FALSE(model.hasLoaded());
    const QFuture<void> loading = model.load();
    EXPECT_TRUE(model.isLoading());
    ASSERT_TRUE(ended(loading));
    EXPECT_TRUE(model.hasLoaded());
    EXPECT_FALSE(model.isLoading());
    EXPECT_FALSE(model.loadError());

    EXPECT_EQ(model.runtimes().size(), 6);
    EXPECT_EQ(model.devices().size(), 9);
    EXPECT_EQ(model.sdkVersions().value(SimPlatform::iOS), "18.2");
    EXPECT_EQ(model.totalRuntimeBytes(), 43'554'947'818);
    const QStringList older = ids(model.runtimesOlderThanSDK()); // the two 17.5 builds in either order
    EXPECT_EQ(QSet<QString>(older.begin(), older.begin() + 2), QSet<QString>({ iOS17Build79, iOS17Build90 }));
    EXPECT_EQ(older.mid(2), QStringList({ iOS16, visionOS1 }));
    EXPECT_EQ(model.newerSDKVersion(runtime(model, iOS16)), "18.2");
    EXPECT_FALSE(model.newerSDKVersion(runtime(model, iOS18)));
    // Eight of the nine devices, so one is left out: iPhone SE (3rd generation).
    EXPECT_EQ(names(model.largestDevices()),
        QStringList({ "Apple Vision Pro", "iPhone 16 Pro", "iPhone 15", "iPhone 14", "iPad Air 11-inch (M2)",
            "Apple Watch Series 10 (46mm)", "iPhone 13", "iPhone 14 Plus" })); // 50,000,000 bytes is large
    EXPECT_EQ(names(model.devices(runtime(model, iOS17Build90))),
        QStringList({ "iPhone 15", "iPhone SE (3rd generation)" }));
}

TEST_F(SimulatorsModelTest, ALoadAskedForWhileOneRunsMakesOneMorePassThatTheCallerAwaits)
{
    const QFuture<void> first = model.load();
    // Removed between the two requests, so the last check holds only if the second load waits for
    // a listing made after it was asked for, not for the one already running.
    SimulatorService::deleteRuntime(iOS16, false); // gone from the next listing on
    const QFuture<void> second = model.load();
    const QFuture<void> third = model.load();
    ASSERT_TRUE(ended(second));
    EXPECT_TRUE(first.isFinished() && third.isFinished());
    // Three requests make two listings: the first runs, and the second and third share the one
    // that follows it.
    EXPECT_EQ(xcrun.calls().count("simctl runtime list -j"), 2);
    EXPECT_FALSE(ids(model.runtimes()).contains(iOS16));
}

TEST_F(SimulatorsModelTest, AFailedListingKeepsWhatWasListedAndTheSelectionUntilALoadSucceeds)
{
    load();
    select({ iOS16, visionOS1 });
    // The message shown is the tool's error output without its trailing newline.
    xcrun.fail("simctl runtime list", "CoreSimulatorService connection interrupted\n");
    ASSERT_TRUE(ended(model.load()));
    EXPECT_EQ(model.loadError(), "CoreSimulatorService connection interrupted");
    EXPECT_EQ(model.runtimes().size(), 6);
    EXPECT_TRUE(model.hasLoaded());

    xcrun.clearRules();
    // With no error output, the message falls back to the exit code. Only the device listing fails
    // here, so the runtimes are updated while the devices keep their old values.
    xcrun.fail("simctl list devices", "", 7);
    SimulatorService::deleteRuntime(iOS16, false);
    ASSERT_TRUE(ended(model.load()));
    EXPECT_EQ(model.loadError(), "simctl exited with 7");
    EXPECT_EQ(model.runtimes().size(), 5); // the runtime listing had succeeded
    EXPECT_EQ(model.devices().size(), 9);
    // iOS16 is no longer listed but stays selected, because the selection is pruned only by a load
    // that succeeds as a whole.
    EXPECT_EQ(model.selectedRuntimeIDs(), QSet<QString>({ iOS16, visionOS1 }));

    xcrun.clearRules();
    ASSERT_TRUE(ended(model.load()));
    EXPECT_FALSE(model.loadError());
    EXPECT_EQ(model.selectedRuntimeIDs(), QSet<QString> { visionOS1 });
}

TEST_F(SimulatorsModelTest, OnlyDeletableRuntimesAreTickedAndSelectingOlderOnesReplacesTheSelection)
{
    load();
    // watchOS11 can't be deleted, so ticking it has no effect and the selected bytes are those of
    // iOS18 alone.
    select({ watchOS11, iOS18 });
    EXPECT_EQ(model.selectedRuntimeIDs(), QSet<QString> { iOS18 });
    EXPECT_EQ(model.selectedBytes(), 8'543'627'264);
    model.selectOlderThanSDK();
    EXPECT_EQ(model.selectedRuntimeIDs(), QSet<QString>({ iOS17Build79, iOS17Build90, iOS16, visionOS1 }));
    EXPECT_EQ(ids(model.selectedRuntimes()), ids(model.runtimesOlderThanSDK()));
}

TEST_F(SimulatorsModelTest, DeletingShutsDownBootedDevicesDeletesAndTakesOnlyTheGoneRuntimesDevices)
{
    // One runtime stays listed after its deletion is accepted, the other goes, so a single run
    // covers both outcomes.
    xcrun.neverGone(iOS17Build79);
    xcrun.goneAfter(iOS16, 1);
    load();
    select({ iOS16, iOS17Build79 });
    const QFuture<void> deletion = model.deleteSelectedRuntimes();
    // The ids move from the selection to the deleting set before the future ends, which is what
    // locks the list in the meantime.
    EXPECT_EQ(model.deletingRuntimeIDs(), QSet<QString>({ iOS16, iOS17Build79 }));
    EXPECT_TRUE(model.selectedRuntimeIDs().isEmpty());
    model.toggle(runtime(model, iOS18));
    EXPECT_TRUE(model.selectedRuntimeIDs().isEmpty()); // locked while deleting
    // A second request during a deletion returns a finished future and starts nothing.
    EXPECT_TRUE(model.deleteSelectedRuntimes().isFinished());
    ASSERT_TRUE(ended(deletion));

    const QStringList calls = xcrun.calls();
    // Each runtime's booted devices are shut down just before its own deletion, and the runtimes
    // go in listed order, not in the order they were ticked.
    EXPECT_EQ(calls.mid(0, 4),
        QStringList({ "simctl shutdown " + iPhone15, "simctl runtime delete " + iOS17Build79,
            "simctl shutdown " + iPhone14, "simctl runtime delete " + iOS16 }));
    // Devices are deleted in one call, and only those of iOS 16, the runtime that went; iPhone 15
    // and iPhone SE still have theirs.
    EXPECT_EQ(
        calls.filter("simctl delete "), QStringList { "simctl delete " + iPhone14 + u' ' + iPhone14Plus });
    EXPECT_EQ(toast(),
        "Deleted 1 runtime, freed 6.42 GB. The system is still removing 1 runtime in the background; it will "
        "disappear "
        "shortly. Shut down iPhone 14 and iPhone 15.");
    // The style is info, not success, because one removal is still pending.
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::info);
    EXPECT_TRUE(model.deletingRuntimeIDs().isEmpty());
    EXPECT_TRUE(model.failures().isEmpty());
    EXPECT_FALSE(ids(model.runtimes()).contains(iOS16));
    EXPECT_TRUE(ids(model.runtimes()).contains(iOS17Build79));
    EXPECT_EQ(device(model, iPhoneSE).runtimeIdentifier, "com.apple.CoreSimulator.SimRuntime.iOS-17-5");
}

TEST_F(SimulatorsModelTest, ARuntimeSharingItsIdentifierWithOneLeftInstalledLeavesItsDevices)
{
    load();
    select({ iOS17Build90 });
    // The other 17.5 build has the same runtime identifier and stays installed, so it can still
    // serve these devices.
    EXPECT_TRUE(model.devicesDeletedWith(model.selectedRuntimes()).isEmpty());
    // Its devices stay, but the running one is shut down, and the toast says so.
    EXPECT_EQ(names(model.devicesShutDownBy(model.selectedRuntimes())), QStringList { "iPhone 15" });
    ASSERT_TRUE(ended(model.deleteSelectedRuntimes()));
    EXPECT_EQ(toast(), "Deleted 1 runtime, freed 7.3 GB. Shut down iPhone 15.");
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::success);
    EXPECT_TRUE(xcrun.calls().filter("simctl delete ").isEmpty());
    EXPECT_EQ(model.devices().size(), 9);
}

TEST_F(SimulatorsModelTest, BothBuildsOfOneVersionGoneDeleteTheirDevicesOnce)
{
    load();
    select({ iOS17Build79, iOS17Build90 });
    EXPECT_EQ(names(model.devicesDeletedWith(model.selectedRuntimes())),
        QStringList({ "iPhone 15", "iPhone SE (3rd generation)" }));
    EXPECT_EQ(names(model.devicesShutDownBy(model.selectedRuntimes())), QStringList { "iPhone 15" })
        << "once, though both builds serve it";
    ASSERT_TRUE(ended(model.deleteSelectedRuntimes()));
    EXPECT_EQ(xcrun.calls().filter("simctl delete "),
        QStringList { "simctl delete " + iPhone15 + u' ' + iPhoneSE });
    // 7.29 GB and 7.3 GB for the two builds make 14.59 GB.
    EXPECT_EQ(toast(), "Deleted 2 runtimes, freed 14.59 GB. Shut down iPhone 15.");
}

TEST_F(SimulatorsModelTest, FailuresBecomeLinesDevicesFirstAndNoToastWhenNothingWent)
{
    xcrun.deletionFails(visionOS1, "The runtime is in use by a booted simulator.");
    // Matches the deletion of devices but not "simctl runtime delete", so iOS 16 itself still goes
    // and counts as deleted.
    xcrun.fail("simctl delete", "Invalid device state\n");
    load();
    select({ iOS16, visionOS1 });
    ASSERT_TRUE(ended(model.deleteSelectedRuntimes()));
    EXPECT_EQ(model.failures(),
        QStringList({ "Devices of iOS 16.4: Invalid device state",
            "visionOS 1.2: The runtime is in use by a booted simulator." }));
    EXPECT_EQ(toast(), "Deleted 1 runtime, freed 6.42 GB. Shut down iPhone 14.");

    // Cleared so that the check below can't be met or spoiled by the toast of the first round.
    toasts.setCurrent(std::nullopt);
    // Ticked again because starting the first deletion had emptied the selection.
    select({ visionOS1 });
    ASSERT_TRUE(ended(model.deleteSelectedRuntimes()));
    // The line about iOS 16.4 is gone: each run replaces the failures of the one before.
    EXPECT_EQ(model.failures(), QStringList { "visionOS 1.2: The runtime is in use by a booted simulator." });
    EXPECT_FALSE(toast());

    // A runtime with a running device that fails to go: its line says so, and no toast tells of a shutdown.
    xcrun.deletionFails(iOS17Build79, "The runtime could not be deleted.");
    select({ iOS17Build79 });
    ASSERT_TRUE(ended(model.deleteSelectedRuntimes()));
    EXPECT_EQ(model.failures(), QStringList { "iOS 17.5: The runtime could not be deleted." });
    EXPECT_FALSE(toast());
}

TEST_F(DryRunModelTest, ADryRunAsksSimctlForItsOwnDryRunAndTouchesNoDevice)
{
    load();
    select({ iOS16, iOS17Build79 });
    ASSERT_TRUE(ended(model.deleteSelectedRuntimes()));
    EXPECT_EQ(xcrun.calls().filter("simctl runtime delete"),
        QStringList({ "simctl runtime delete " + iOS17Build79 + " --dry-run",
            "simctl runtime delete " + iOS16 + " --dry-run" }));
    // Neither count can be negative, so a sum of zero means that neither command ran.
    EXPECT_EQ(callsStartingWith("simctl shutdown") + callsStartingWith("simctl delete"), 0);
    // 6.42 GB for iOS 16.4 and 7.29 GB for the 17.5 build make 13.71 GB.
    EXPECT_EQ(toast(),
        "Dry run: would delete 2 runtimes and free 13.71 GB. Would shut down iPhone 14 and iPhone 15.");
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::info);
    EXPECT_EQ(model.runtimes().size(), 6);
    EXPECT_TRUE(model.selectedRuntimeIDs().isEmpty());
}

TEST_F(DryRunModelTest, ADryRunEraseRunsNothing)
{
    load();
    ASSERT_TRUE(ended(model.eraseDevice(device(model, iPhone15))));
    EXPECT_EQ(toast(), "Dry run: would erase iPhone 15");
    // Unlike a dry-run deletion, this doesn't call simctl at all, not even to reload.
    EXPECT_TRUE(xcrun.calls().isEmpty());
    EXPECT_TRUE(model.erasingDeviceIDs().isEmpty());
}

TEST_F(SimulatorsModelTest, AnEraseShutsDownErasesReloadsAndTellsTheSpaceItHadFreed)
{
    load();
    const QFuture<void> erase = model.eraseDevice(device(model, iPhone15));
    EXPECT_EQ(model.erasingDeviceIDs(), QSet<QString> { iPhone15 });
    // The device is already being erased, so the second request returns finished at once.
    EXPECT_TRUE(model.eraseDevice(device(model, iPhone15)).isFinished());
    ASSERT_TRUE(ended(erase));
    EXPECT_EQ(
        xcrun.calls().mid(0, 2), QStringList({ "simctl shutdown " + iPhone15, "simctl erase " + iPhone15 }));
    // The one listing is the reload after the erase; it brings the small size checked below.
    EXPECT_EQ(xcrun.calls().count("simctl runtime list -j"), 1);
    EXPECT_EQ(toast(), "Erased iPhone 15, freed 1.9 GB");
    EXPECT_EQ(device(model, iPhone15).dataSizeBytes, 12288);
    EXPECT_TRUE(model.erasingDeviceIDs().isEmpty());
}

TEST_F(SimulatorsModelTest, AFailedEraseReplacesTheFailuresWithItsLineAndDoesNotReload)
{
    load();
    // The error output is preferred to the exit code 149, which doesn't appear in the line.
    xcrun.fail("simctl erase", "Unable to erase contents and settings in current state: Creating\n", 149);
    ASSERT_TRUE(ended(model.eraseDevice(device(model, iPhoneSE))));
    EXPECT_EQ(model.failures(),
        QStringList {
            "iPhone SE (3rd generation): Unable to erase contents and settings in current state: Creating" });
    EXPECT_EQ(xcrun.calls().count("simctl runtime list -j"), 0);
    EXPECT_FALSE(toast());
    EXPECT_TRUE(model.erasingDeviceIDs().isEmpty());
}
