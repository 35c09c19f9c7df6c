/*
 * Drives AndroidModel without a view, over the home that the fixture supplies. SetUp hands each
 * test a model that has finished loading, so inventory and selection can be read at once, while a
 * test that changes the disk has to load again before it looks. Loads and removals come back as
 * futures, waited for with finishes(). Outcomes are then read from the subtitle, the selection,
 * the failures, the toast and a snapshot of the home's state.
 */
#include "android/AndroidModel.h"

#include "app/android/AndroidTesting.h"
#include "widgets/AsyncSteps.h"

#include "base/ByteCountFormatter.h"

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::AndroidAVD;
using vellumtide::AndroidComponent;
namespace ByteCountFormatter = vellumtide::ByteCountFormatter;
using vellumtide::test::RunningProcess;

namespace {

class AndroidModelTest : public AndroidFixture {
protected:
    void SetUp() override
    {
        model = makeModel();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // model that did not load.
        ASSERT_TRUE(finishes(model->load()));
    }

    // The reference points into the model's inventory, so copy the AVD if it is needed after
    // another load.
    const AndroidAVD& avd(const QString& name) const
    {
        for (const AndroidAVD& found : model->inventory().avds)
            if (found.name == name) return found;
        // ADD_FAILURE records the failure without returning, which a function with a return value
        // needs. The fallback still requires at least one AVD, since constFirst() on an empty list
        // is invalid.
        ADD_FAILURE() << "no AVD " << name.toStdString();
        return model->inventory().avds.constFirst();
    }
    QString componentID(const QString& relative) const
    {
        return QStringLiteral("sdk:") + android.sdkPath(relative);
    }

    std::unique_ptr<AndroidModel> model;
};

TEST_F(AndroidModelTest, LoadsTheInventoryAndWordsTheSubtitle)
{
    EXPECT_EQ(makeModel()->subtitle(), "SDK and emulators");
    EXPECT_EQ(model->subtitle(), "6 emulators, 5 SDK packages");
    // List comparison is order sensitive, so this fixes the order of the kinds too. Five packages
    // give four kinds because two of them are system images.
    EXPECT_EQ(model->componentKinds(),
        QList({ vellumtide::AndroidComponentKind::systemImage, vellumtide::AndroidComponentKind::platform,
            vellumtide::AndroidComponentKind::buildTools, vellumtide::AndroidComponentKind::emulator }));
    QDir(android.avdHome).removeRecursively();
    // Takes away the two system images, which brings the count from 5 packages to 3.
    QDir(android.sdk + QStringLiteral("/system-images")).removeRecursively();
    ASSERT_TRUE(finishes(model->load()));
    EXPECT_EQ(model->subtitle(), "0 emulators, 3 SDK packages");
    for (const char* folder : { "/platforms", "/build-tools" })
        QDir(android.sdk + QLatin1String(folder)).removeRecursively();
    ASSERT_TRUE(finishes(model->load()));
    EXPECT_EQ(model->subtitle(), "0 emulators, 1 SDK package");
    QDir(android.sdk).removeRecursively();
    ASSERT_TRUE(finishes(model->load()));
    EXPECT_EQ(model->subtitle(), "Not installed");
}

TEST_F(AndroidModelTest, AReloadKeepsOnlyWhatIsStillRemovable)
{
    const QString tablet = AndroidModel::selectionID(avd(QStringLiteral("Tablet")));
    const QString image = componentID(QStringLiteral("system-images/android-33/default/x86_64"));
    const QString tools = componentID(QStringLiteral("build-tools/34.0.0"));
    // The image is toggled three times, so it goes on, off and on again and ends up selected like
    // the two toggled once.
    for (const QString& id : { tablet, image, tools, image, image })
        model->toggle(id);
    EXPECT_EQ(model->selectedIDs(), QSet<QString>({ tablet, image, tools }));
    EXPECT_EQ(model->selectedBytes(),
        avd(QStringLiteral("Tablet")).sizeBytes + totalBytes(model->selectedComponents()));

    // Makes Tablet use the Android 33 image, so that the image stops being removable as well. This
    // and the process below have to be in place before the load that reads them.
    android.home.writeFile(QStringLiteral(".android/avd/Tablet.avd/config.ini"),
        "image.sysdir.1=system-images/android-33/default/x86_64\n");
    RunningProcess emulator(android.avdFile(QStringLiteral("Tablet.avd/userdata-qemu.img")));
    ASSERT_TRUE(finishes(model->load()));
    EXPECT_EQ(model->selectedIDs(), QSet<QString> { tools })
        << "the running AVD and the image it now uses drop out";
}

TEST_F(AndroidModelTest, NothingSelectedOrADryRunMovesNothing)
{
    EXPECT_TRUE(finishes(model->removeSelected()));
    EXPECT_FALSE(toasts.current().has_value());

    auto dryRun = makeModel({ "--android-dry-run" });
    ASSERT_TRUE(finishes(dryRun->load()));
    const QString tools = componentID(QStringLiteral("build-tools/34.0.0"));
    dryRun->toggle(tools);
    // Read before the removal, which empties the selection and with it this sum.
    const qint64 bytes = dryRun->selectedBytes();
    const QStringList before = vellumtide::test::AndroidHome::state(android.home.path());
    ASSERT_TRUE(finishes(dryRun->removeSelected()));
    EXPECT_EQ(toast(),
        "Dry run: would move 1 Android items (" + ByteCountFormatter::string(bytes) + ") to the Trash.");
    EXPECT_EQ(toasts.current()->style, ToastCenter::Toast::Style::info);
    EXPECT_TRUE(dryRun->selectedIDs().isEmpty());
    EXPECT_FALSE(dryRun->isRemoving());
    EXPECT_EQ(vellumtide::test::AndroidHome::state(android.home.path()), before);
}

TEST_F(AndroidModelTest, ARemovalReloadsThenReportsWhatMovedAndWhatDidNot)
{
    // A copy, because its size is compared after the removal has reloaded the inventory.
    const AndroidAVD tablet = avd(QStringLiteral("Tablet"));
    model->toggle(AndroidModel::selectionID(tablet));
    model->toggle(AndroidModel::selectionID(avd(QStringLiteral("Shared_A"))));
    // Both flags start at the value that fails the checks below, so a callback that is never
    // called fails the test.
    bool reloadedBeforeCallback = false;
    bool reportedBeforeCallback = true;
    model->onRemoved = [&] {
        // Six AVDs less Tablet leaves five. Shared_A is refused and stays listed.
        reloadedBeforeCallback = model->inventory().avds.size() == 5;
        reportedBeforeCallback = !model->failures().isEmpty() || toasts.current().has_value();
        return AsyncSteps::done();
    };
    const QFuture<void> removal = model->removeSelected();
    EXPECT_TRUE(model->isRemoving());
    EXPECT_TRUE(model->selectedIDs().isEmpty()) << "the selection goes when the removal starts";
    EXPECT_TRUE(finishes(model->removeSelected())) << "a second removal is ignored";
    ASSERT_TRUE(finishes(removal));
    EXPECT_TRUE(reloadedBeforeCallback);
    EXPECT_FALSE(reportedBeforeCallback);
    EXPECT_EQ(toast(),
        "Moved 1 Android item (" + ByteCountFormatter::string(tablet.sizeBytes)
            + ") to the Trash; the space comes back when you empty it.");
    EXPECT_EQ(model->failures(),
        QStringList { "Shared_A: Refused unsafe Android location: " + android.avdFile("Shared.avd") + "." });
    EXPECT_FALSE(model->isRemoving());
    model->clearFailures();
    EXPECT_TRUE(model->failures().isEmpty());
}

} // namespace
