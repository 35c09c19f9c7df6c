/*
 * Tests how simulator runtimes, devices and SDKs are read from the tools' JSON and how the
 * commands that change them are run. The first part feeds recorded or inline JSON straight to the
 * decoders and checks the helpers for versions, platforms and device folders, with no process
 * involved. The second part goes through a fake xcrun that each test gets anew, so rules and
 * deletions set by one test do not reach the next. Those tests set rules first, call the service,
 * then compare the logged calls; a listing made in between would add a call of its own to that
 * log.
 */
#include "core/simulators/FakeXcrun.h"

#include "simulators/SimulatorService.h"
#include "simulators/SimulatorServiceError.h"

#include "base/ProcessRunnerError.h"
#include "base/UserDefaults.h"
#include "scan/HomeMap.h"
#include "support/TempHome.h"
#include "support/TestNames.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vellumtide;
using namespace vellumtide::test;

namespace {

// Identifiers found in the xcode16 recording: two runtimes, then two devices.
const QString iOS18 = QStringLiteral("6A2C1F3E-9B7D-4E21-A8C5-3F0D9E7B1A42");
const QString iOS17A = QStringLiteral("0F8E7D6C-5B4A-4392-8170-6E5D4C3B2A19");
const QString iPhone16 = QStringLiteral("11111111-2222-4333-8444-555555555501");
const QString iPhoneSE = QStringLiteral("11111111-2222-4333-8444-555555555504");

QByteArray recorded(const QString& relative)
{
    QFile file(QStringLiteral(MOSSGATE_TEST_DATA_DIR "/simulators/") + relative);
    // A non-fatal check, because the fatal kind cannot be used in a function that returns a value.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(relative);
    return file.readAll();
}

// The text should carry a time zone, as it does in the calls here: without one Qt reads it as
// local time, and the result would depend on the machine.
QDateTime utc(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

QStringList versions(const QList<SimulatorRuntime>& runtimes)
{
    QStringList list;
    for (const SimulatorRuntime& runtime : runtimes)
        list << toString(runtime.platform) + u' ' + runtime.version + u' ' + runtime.build;
    return list;
}

// The reference points into the list, so the list must live as long as it is used. A temporary
// list will do only within a single expression. A missing identifier throws, which fails the test
// and names what was looked for.
template <typename T> const T& byID(const QList<T>& list, const QString& id)
{
    for (const T& value : list)
        if (value.id == id) return value;
    throw std::runtime_error("no " + id.toStdString());
}

// Gives the message of the Error that the operation throws. Without one it gives a fixed text, so
// that a comparison with the expected words fails readably. Exceptions of other types pass through
// to the test.
std::string failureOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Error& error) {
        return error.message().toStdString();
    }
    return "no failure";
}

} // namespace

TEST(SimulatorServiceReading, RecordedRuntimesComeByPlatformThenNewestFirstWithEveryField)
{
    const QList<SimulatorRuntime> runtimes
        = SimulatorService::decodeRuntimes(recorded("xcode16/runtimes.json"));
    const QStringList order = versions(runtimes);
    // Two runtimes share version 17.5 and their relative order is left open: the second entry is
    // compared with itself here, and the next check only asks that both are 17.5.
    EXPECT_EQ(order.mid(0, 2), QStringList({ "iOS 18.2 22C150", order[1] }));
    EXPECT_TRUE(order[1].startsWith("iOS 17.5") && order[2].startsWith("iOS 17.5"));
    EXPECT_EQ(
        order.mid(3), QStringList({ "iOS 16.4 20E247", "watchOS 11.2 22S99", "visionOS 1.2 21O5565d" }));

    EXPECT_EQ(byID(runtimes, iOS17A),
        (SimulatorRuntime { iOS17A, SimPlatform::iOS, "17.5", "21F79",
            "com.apple.CoreSimulator.SimRuntime.iOS-17-5", 7288098816, utc("2024-06-12T17:40:22.100Z"),
            true }));
    EXPECT_EQ(byID(runtimes, iOS18).lastUsedAt, utc("2024-12-20T09:14:03.512Z"));
    // A runtime without a last use keeps an empty date instead of some default time.
    EXPECT_FALSE(byID(runtimes, "B1C2D3E4-F5A6-4B7C-8D9E-0A1B2C3D4E5F").lastUsedAt);
    EXPECT_FALSE(byID(runtimes, "9E8D7C6B-5A49-4382-9170-F6E5D4C3B2A1").isDeletable);

    const QList<SimulatorRuntime> older = SimulatorService::decodeRuntimes(recorded("xcode15/runtimes.json"));
    // Platform comes before version: iOS 16.0 stands ahead of tvOS 17.2.
    EXPECT_EQ(versions(older), QStringList({ "iOS 17.2 21C62", "iOS 16.0 20A360", "tvOS 17.2 21K364" }));
    EXPECT_EQ(older.first().lastUsedAt, utc("2024-01-09T08:12:45Z"));
}

TEST(SimulatorServiceReading, RuntimeRecordsTakeDefaultsAndOnlyAVersionIsRequired)
{
    // Four of the six records survive: the first has no version, and the second has a number where
    // text is needed. A record without an identifier takes its key as one, as "keyed" does.
    const QList<SimulatorRuntime> runtimes = SimulatorService::decodeRuntimes(R"({
        "no-version": { "identifier": "A" },
        "number-version": { "version": 17 },
        "keyed": { "version": "1.0" },
        "xr": { "identifier": "X", "version": "2.0", "platformIdentifier": "com.apple.platform.XRSimulator",
                "sizeBytes": 1234.9, "deletable": false, "lastUsedAt": "2024-01-15T10:23:45" },
        "odd": { "identifier": "O", "version": "3.0", "sizeBytes": "5000", "lastUsedAt": "2024-01-15T11:23:45+01:00" },
        "flag": { "identifier": "F", "version": "4.0", "sizeBytes": true, "deletable": "yes" }
    })");
    ASSERT_EQ(runtimes.size(), 4);
    EXPECT_EQ(byID(runtimes, "keyed"),
        (SimulatorRuntime { "keyed", SimPlatform::other, "1.0", "", "", 0, {}, false }));
    EXPECT_EQ(byID(runtimes, "X").platform, SimPlatform::visionOS);
    // The fraction is cut off, not rounded: 1234.9 would round to 1235.
    EXPECT_EQ(byID(runtimes, "X").sizeBytes, 1234);
    EXPECT_FALSE(byID(runtimes, "X").lastUsedAt); // no time zone
    // A size given as text is not converted, so "5000" counts as 0.
    EXPECT_EQ(byID(runtimes, "O").sizeBytes, 0);
    // 11:23:45 at one hour ahead of UTC is 10:23:45 UTC.
    EXPECT_EQ(byID(runtimes, "O").lastUsedAt, utc("2024-01-15T10:23:45Z"));
    // For the size, JSON true counts as 1, yet the text "yes" does not make a runtime deletable.
    EXPECT_EQ(byID(runtimes, "F").sizeBytes, 1);
    EXPECT_FALSE(byID(runtimes, "F").isDeletable);
}

TEST(SimulatorServiceReading, UnexpectedShapesGiveEmptyListsAndOnlyTextThatIsNotJSONFails)
{
    EXPECT_TRUE(SimulatorService::decodeRuntimes(R"([{ "version": "1.0" }])").isEmpty());
    // One entry of the wrong type empties the whole list, although "a" alone would be valid. That
    // differs from an object that merely lacks its version, which is skipped by itself. The
    // devices below follow the same rule: the 1 in "s" also costs the good device in "r".
    EXPECT_TRUE(SimulatorService::decodeRuntimes(R"({ "a": { "version": "1.0" }, "b": 3 })").isEmpty());
    EXPECT_TRUE(SimulatorService::decodeDevices(R"({ "nothing": {} })").isEmpty());
    EXPECT_TRUE(
        SimulatorService::decodeDevices(R"({ "devices": { "r": [{ "udid": "A" }], "s": [1] } })").isEmpty());
    EXPECT_TRUE(SimulatorService::decodeDevices(R"({ "devices": { "r": { "udid": "A" } } })").isEmpty());
    EXPECT_TRUE(SimulatorService::parseSDKVersions(R"({ "platform": "iphonesimulator" })").isEmpty());
    EXPECT_THROW(SimulatorService::decodeRuntimes("xcrun: error"), SimulatorServiceError);
    // Empty output is not JSON either, so it fails instead of passing for an empty list.
    EXPECT_THROW(SimulatorService::decodeDevices(""), SimulatorServiceError);
}

TEST(SimulatorServiceReading, DevicesKeepTheToolsOrderWithinTheirRuntimeAndTakeDefaults)
{
    const QList<SimulatorDevice> devices = SimulatorService::decodeDevices(recorded("xcode16/devices.json"));
    EXPECT_EQ(devices.size(), 9);
    const SimulatorDevice& booted = byID(devices, iPhone16);
    EXPECT_EQ(booted,
        (SimulatorDevice { iPhone16, "iPhone 16 Pro", "com.apple.CoreSimulator.SimRuntime.iOS-18-2", true,
            true, 2400000000, utc("2024-12-20T09:14:05.118Z"),
            "/Users/dev/Library/Developer/CoreSimulator/Devices/" + iPhone16 + "/data" }));
    // The device ending in 02 has to follow the one ending in 01 directly, as in the recording.
    EXPECT_EQ(
        devices.indexOf(booted) + 1, devices.indexOf(byID(devices, "11111111-2222-4333-8444-555555555502")));
    EXPECT_FALSE(byID(devices, "11111111-2222-4333-8444-555555555509").isAvailable);

    const QList<SimulatorDevice> sparse = SimulatorService::decodeDevices(R"({ "devices": { "r": [
        { "udid": "U1", "state": "booted", "dataPathSize": "12" }, { "name": "no udid" } ] } })");
    ASSERT_EQ(sparse.size(), 1);
    // The missing name falls back to the udid, a size given as text becomes 0, and the record
    // without a udid is dropped.
    EXPECT_EQ(sparse.first(), (SimulatorDevice { "U1", "U1", "r", true, false, 0, {} }));
}

// Erasing or deleting a device wipes the folder its data path lies in: only a folder named after the
// device, outside the folders a user keeps by hand, is the device's own.
struct DeviceFolderCase {
    const char* name;
    const char* dataPath; // "{home}" for the home folder, "{udid}" for the device's
    const char* words; // with the home shown as "~"; none when the device is its folder's
};

class DeviceFolderTest : public testing::TestWithParam<DeviceFolderCase> { };

TEST_P(DeviceFolderTest, IsTheDevicesOwnOnlyWhereTheToolsKeepDevices)
{
    const DeviceFolderCase& row = GetParam();
    TempHome home;
    // deviceRefusal() is given only the device and the home folder, so the projects folder has to
    // reach it through this setting. The last line of the test takes it back, since the folder it
    // names belongs to this test's temporary home.
    UserDefaults::standard()->setValue(
        QLatin1String(HomeMap::projectsFolderKey), home.filePath("Code"));
    SimulatorDevice device;
    device.id = "11111111-2222-4333-8444-555555555504";
    device.name = "iPhone SE";
    device.dataPath
        = QString::fromUtf8(row.dataPath).replace("{home}", home.path()).replace("{udid}", device.id);
    // Creates the folder that holds the data path, not the data path itself. The home's path and
    // the slash after it are cut off first, so "{home}/Code/data" leaves "Code".
    home.makeDir(QFileInfo(device.dataPath).path().mid(home.path().size() + 1));
    const std::optional<QString> refusal = SimulatorService::deviceRefusal(device, home.path());
    // The temporary home has another path in each run, so it is shown as "~" before the words are
    // compared. A null in the row stands for no refusal.
    EXPECT_EQ(refusal ? std::optional(QString(*refusal).replace(home.path(), "~")) : std::nullopt,
        row.words ? std::optional(QString::fromUtf8(row.words).replace("{udid}", device.id)) : std::nullopt);
    UserDefaults::standard()->remove(QLatin1String(HomeMap::projectsFolderKey));
}

// Both conditions are covered alone: a folder named after the device is still refused inside the
// projects or Documents folder, and one with another name is refused wherever it lies. In the last
// row the path lacks its "data" part, so its parent is the Devices folder that other devices
// share. For ~/Code itself the refusal speaks of the name, not of the place.
INSTANTIATE_TEST_SUITE_P(Paths, DeviceFolderTest,
    testing::Values(DeviceFolderCase { "the tools own device set",
                        "{home}/Library/Developer/CoreSimulator/Devices/{udid}/data", nullptr },
        DeviceFolderCase { "a device set in the projects folder", "{home}/Code/{udid}/data",
            "iPhone SE's folder ~/Code/{udid} is left alone: it lies in your projects folder." },
        DeviceFolderCase { "a device set in a user folder", "{home}/Documents/sims/{udid}/data",
            "iPhone SE's folder ~/Documents/sims/{udid} is left alone: it lies in your Documents folder." },
        DeviceFolderCase { "the projects folder itself", "{home}/Code/data",
            "iPhone SE's folder ~/Code is left alone: it is not named after the device, so it may hold more "
            "than the device." },
        DeviceFolderCase { "another program's folder", "{home}/opt/otherapp/data",
            "iPhone SE's folder ~/opt/otherapp is left alone: it is not named after the device, so it may "
            "hold more than the device." },
        DeviceFolderCase { "a data path not ending in data",
            "{home}/Library/Developer/CoreSimulator/Devices/{udid}",
            "iPhone SE's folder ~/Library/Developer/CoreSimulator/Devices is left alone: it is not named "
            "after "
            "the device, so it may hold more than the device." }),
    [](const auto& info) { return caseName(info.param.name); });

TEST(SimulatorServiceReading, EachPlatformKeepsItsHighestSimulatorSDK)
{
    const QMap<SimPlatform, QString> recordedSDKs
        = SimulatorService::parseSDKVersions(recorded("xcode16/sdks.json"));
    EXPECT_EQ(recordedSDKs,
        (QMap<SimPlatform, QString> { { SimPlatform::iOS, "18.2" }, { SimPlatform::tvOS, "18.2" },
            { SimPlatform::watchOS, "11.2" }, { SimPlatform::visionOS, "2.2" } }));
    // 18.2 stays although 17.5 comes later, so the highest wins and not the last. The iphoneos
    // entry is no simulator SDK and must not raise iOS to 19.0. The watch version is a number, not
    // text, and is skipped.
    EXPECT_EQ(SimulatorService::parseSDKVersions(R"([
        { "platform": "iphonesimulator", "sdkVersion": "18.2" }, { "platform": "iphonesimulator", "sdkVersion": "17.5" },
        { "platform": "iphoneos", "sdkVersion": "19.0" }, { "platform": "watchsimulator", "sdkVersion": 11 }])"),
        (QMap<SimPlatform, QString> { { SimPlatform::iOS, "18.2" } }));
}

struct VersionCase {
    const char* a;
    const char* b;
    int expected;
};

class VersionComparison : public testing::TestWithParam<VersionCase> { };

TEST_P(VersionComparison, ComparesPieceByPieceAsIntegers)
{
    EXPECT_EQ(SimulatorService::compareVersions(GetParam().a, GetParam().b), GetParam().expected);
    // Swapping the two sides must flip the sign, which also guards the case where the shorter
    // version comes first.
    EXPECT_EQ(SimulatorService::compareVersions(GetParam().b, GetParam().a), -GetParam().expected);
}

// Missing pieces count as 0, so "17.0" equals "17". Empty pieces are dropped: "1..2" equals "1.2",
// whereas reading the gap as 0 would make it the lower one. Comparing integers puts 17.10 above
// 17.9, which comparing text would not. The twenty nines do not fit in 64 bits and count as 0.
INSTANTIATE_TEST_SUITE_P(Versions, VersionComparison,
    testing::Values(VersionCase { "17.0", "17", 0 }, VersionCase { "17.0.1", "17", 1 },
        VersionCase { "16.4", "17", -1 }, VersionCase { "17.x", "17", 0 }, VersionCase { "1..2", "1.2", 0 },
        VersionCase { "", "0", 0 }, VersionCase { "17.10", "17.9", 1 }, VersionCase { "+2", "1", 1 },
        VersionCase { "-1", "0", -1 }, VersionCase { "99999999999999999999", "0", 0 }),
    [](const auto& info) { return caseName(std::string(info.param.a) + " vs " + info.param.b); });

struct PlatformCase {
    const char* identifier;
    SimPlatform platform;
};

class PlatformNames : public testing::TestWithParam<PlatformCase> { };

TEST_P(PlatformNames, AreReadFromAnyIdentifierText)
{
    EXPECT_EQ(SimulatorService::platform(GetParam().identifier), GetParam().platform);
}

// Full identifiers, bare platform names and mixed letter case are all accepted, and both "XR" and
// "VisionOS" lead to visionOS. Unknown or empty text gives "other" instead of failing.
INSTANTIATE_TEST_SUITE_P(Identifiers, PlatformNames,
    testing::Values(PlatformCase { "com.apple.platform.iphonesimulator", SimPlatform::iOS },
        PlatformCase { "com.apple.platform.watchsimulator", SimPlatform::watchOS },
        PlatformCase { "appletvsimulator", SimPlatform::tvOS },
        PlatformCase { "com.apple.platform.XRsimulator", SimPlatform::visionOS },
        PlatformCase { "VisionOS", SimPlatform::visionOS }, PlatformCase { "macosx", SimPlatform::other },
        PlatformCase { "", SimPlatform::other }),
    [](const auto& info) { return caseName(info.param.identifier); });

TEST(SimPlatformNames, AreExactAndOrderedByCase)
{
    // Goes through the full list of platforms, so one added there without a matching name fails
    // here.
    for (const SimPlatform platform : allSimPlatforms())
        EXPECT_EQ(simPlatformFromString(toString(platform)), platform);
    EXPECT_FALSE(simPlatformFromString("ios"));
    // The enum's own order is compared, so moving its cases about can break these lines.
    EXPECT_LT(SimPlatform::visionOS, SimPlatform::other);
    EXPECT_LT(SimPlatform::iOS, SimPlatform::watchOS);
}

class SimulatorServiceCommands : public testing::Test {
protected:
    FakeXcrun xcrun;
};

TEST_F(SimulatorServiceCommands, ListingsRunXcrunWithTheirArguments)
{
    EXPECT_EQ(SimulatorService::runtimes().size(), 6);
    EXPECT_EQ(SimulatorService::devices().size(), 9);
    EXPECT_EQ(SimulatorService::sdkVersions().value(SimPlatform::iOS), "18.2");
    // The SDKs are asked of xcodebuild, but it too is started through xcrun, which is why its call
    // lands in the same log.
    EXPECT_EQ(xcrun.calls(),
        QStringList({ "simctl runtime list -j", "simctl list devices -j", "xcodebuild -showsdks -json" }));
}

TEST_F(SimulatorServiceCommands, AFailingCommandReportsItsTrimmedErrorOrItsExitCode)
{
    // Only the white space around the message is trimmed. The second rule writes nothing to
    // standard error, so the message is made from the tool's name and its exit code, 3.
    xcrun.fail("simctl runtime list", "  \nCoreSimulatorService connection became invalid.\n\n", 2);
    xcrun.fail("simctl list devices", "", 3);
    EXPECT_EQ(
        failureOf([] { SimulatorService::runtimes(); }), "CoreSimulatorService connection became invalid.");
    EXPECT_EQ(failureOf([] { SimulatorService::devices(); }), "simctl exited with 3");
}

TEST_F(SimulatorServiceCommands, OutputThatIsNotJSONFailsAListingButNotTheSDKs)
{
    xcrun.printGarbage("simctl runtime list");
    xcrun.printGarbage("xcodebuild");
    EXPECT_THROW(SimulatorService::runtimes(), SimulatorServiceError);
    // The SDK versions are optional to the caller: output that cannot be read gives an empty map
    // where a listing throws.
    EXPECT_TRUE(SimulatorService::sdkVersions().isEmpty());
}

TEST_F(SimulatorServiceCommands, AHangingToolIsEndedAtItsTimeLimit)
{
    xcrun.hang("simctl list devices");
    xcrun.hang("xcodebuild");
    try {
        // The short limit keeps the test quick; the tool never answers by itself.
        SimulatorService::devices({}, 0.3);
        ADD_FAILURE() << "a hanging listing returned";
    } catch (const ProcessRunnerError& error) {
        EXPECT_EQ(error.kind(), ProcessRunnerError::Kind::timedOut);
    }
    // A timeout is swallowed here too, just like unreadable output.
    EXPECT_TRUE(SimulatorService::sdkVersions({}, 0.3).isEmpty());
}

TEST_F(SimulatorServiceCommands, ADryRunDeletionPassesTheFlagLastAndGivesTheToolsOutput)
{
    EXPECT_EQ(
        SimulatorService::deleteRuntime(iOS18, true), "Would delete runtime " + iOS18 + " (dry run).\n");
    // Compared before runtimes() is called again, because that listing would be logged as well.
    // The six runtimes afterwards show that the dry run deleted nothing.
    EXPECT_EQ(xcrun.calls(), QStringList { "simctl runtime delete " + iOS18 + " --dry-run" });
    EXPECT_EQ(SimulatorService::runtimes().size(), 6);
}

TEST_F(SimulatorServiceCommands, DevicesAreDeletedInOneCommandAndAnEmptyListRunsNothing)
{
    SimulatorService::deleteDevices({});
    // Without identifiers no command may start at all, not even a bare "simctl delete".
    EXPECT_TRUE(xcrun.calls().isEmpty());
    SimulatorService::deleteDevices({ iPhone16, iPhoneSE });
    EXPECT_EQ(xcrun.calls(), QStringList { "simctl delete " + iPhone16 + u' ' + iPhoneSE });
    // Nine recorded devices less the two deleted.
    EXPECT_EQ(SimulatorService::devices().size(), 7);
}

TEST_F(SimulatorServiceCommands, EraseShutsTheDeviceDownFirstAndErasesWhenThatFails)
{
    // The refused shutdown must not surface as an error, or the erase after it would never run.
    SimulatorService::eraseDevice(iPhoneSE); // shut down already, so simctl refuses the shutdown
    EXPECT_EQ(xcrun.calls(), QStringList({ "simctl shutdown " + iPhoneSE, "simctl erase " + iPhoneSE }));
    EXPECT_EQ(byID(SimulatorService::devices(), iPhoneSE).dataSizeBytes, 12288);

    xcrun.fail("simctl erase", "Unable to erase contents and settings in current state: Creating\n", 149);
    // Unlike a failed shutdown, a failed erase is reported, with the tool's trimmed words.
    EXPECT_EQ(failureOf([] { SimulatorService::eraseDevice(iPhone16); }),
        "Unable to erase contents and settings in current state: Creating");
}

TEST_F(SimulatorServiceCommands, ADeviceLeftAloneCountsNoBytes)
{
    // The folder around this data path is "Code", which is not named after the device, so the
    // device is left alone and its recorded size is replaced by 0. Its neighbour keeps both its
    // path and its size.
    xcrun.setDataPath(iPhone16, QStringLiteral("/Users/dev/Code/data"));
    const QList<SimulatorDevice> devices = SimulatorService::devices();
    EXPECT_EQ(byID(devices, iPhone16).dataSizeBytes, 0);
    EXPECT_TRUE(byID(devices, iPhone16).leftAlone);
    EXPECT_EQ(byID(devices, "11111111-2222-4333-8444-555555555502").dataSizeBytes, 800000000);
    EXPECT_FALSE(byID(devices, "11111111-2222-4333-8444-555555555502").leftAlone);
}

// Combines the fixture that owns the fake xcrun with a parameter, so the log can show that a
// refused identifier started nothing.
class RefusedIdentifiers : public SimulatorServiceCommands,
                           public testing::WithParamInterface<const char*> { };

TEST_P(RefusedIdentifiers, FailInWordsAndStartNoProcess)
{
    const QString id = QString::fromUtf8(GetParam());
    const std::string expected
        = "\u201C" + id.toStdString() + "\u201D is not a simulator identifier, so nothing was run.";
    EXPECT_EQ(failureOf([&] { SimulatorService::deleteRuntime(id, false); }), expected);
    // One bad identifier stops the whole command: the valid device beside it is not deleted
    // either.
    EXPECT_EQ(failureOf([&] { SimulatorService::deleteDevices({ iPhone16, id }); }), expected);
    EXPECT_EQ(failureOf([&] { SimulatorService::eraseDevice(id); }), expected);
    // Returns without an error, in contrast to the three calls above; the empty log then covers
    // all four.
    SimulatorService::shutdownDevice(id);
    EXPECT_TRUE(xcrun.calls().isEmpty());
}

// The first three are words simctl itself accepts in place of an identifier, and the next two
// would be read as options. The last two are near misses: a valid identifier with a second word
// behind it, and one without its hyphens.
INSTANTIATE_TEST_SUITE_P(Words, RefusedIdentifiers,
    testing::Values("all", "booted", "unavailable", "-h", "--dry-run", "",
        "6A2C1F3E-9B7D-4E21-A8C5-3F0D9E7B1A42 all", "6A2C1F3E9B7D4E21A8C53F0D9E7B1A42"),
    [](const auto& info) { return caseName(info.param); });

TEST(SimulatorServiceWithoutXcode, NoProcessStartsAndTheLoadSaysXcodeIsMissing)
{
    // Where a real xcrun is installed, a missing Xcode cannot be staged, so the test is skipped.
    if (QFile::exists("/usr/bin/xcrun")) GTEST_SKIP() << "this machine has xcrun";
    // Nothing is added to these tools, so there is no fake xcrun to find.
    FakeTools emptyTools;
    EXPECT_EQ(failureOf([] { SimulatorService::runtimes(); }),
        "Xcode is not installed, so there are no simulators to list.");
    EXPECT_TRUE(SimulatorService::sdkVersions().isEmpty());
}
