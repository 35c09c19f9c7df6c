/*
 * Builds the settings tabs as real widgets, finds their controls by object name, operates them and
 * checks both the display and the state behind it. The General tab runs on a fake updater and on
 * an access probe whose answer the test can change. The rules tab runs on a real RulesStore and a
 * real ScanSession whose scan engine and archive are fakes. Edits go through user defaults and the
 * shared ArtifactCatalog, so the rules fixture clears the catalog when it ends.
 */
#include "app/cleanup/ScanSessionFakes.h"
#include "app/services/FakeUpdater.h"
#include "archive/ArchivesModel.h"
#include "archive/DestinationsStore.h"
#include "settings/DestinationsSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/RulesSettingsView.h"
#include "settings/RulesStore.h"

#include "archive/SavedDestinationList.h"
#include "base/UserDefaults.h"
#include "scan/ArtifactCatalog.h"
#include "support/TempHome.h"
#include "support/TestNames.h"
#include "support/WidgetTesting.h"
#include "widgets/LineLabel.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace mossgate;
using namespace mossgate::test;
using vellumtide::FullDiskAccess::Status;

namespace {

struct VersionCase {
    const char* name;
    QString shortVersion;
    QString build;
    QString text;
};

class VersionText : public testing::TestWithParam<VersionCase> { };

TEST_P(VersionText, ShowsAQuestionMarkForWhatIsMissing)
{
    EXPECT_EQ(GeneralSettingsView::versionText(GetParam().shortVersion, GetParam().build), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionText,
    testing::Values(VersionCase { "both", "0.1.0", "42", "0.1.0 (42)" },
        VersionCase { "no_build", "0.1.0", "", "0.1.0 (?)" }, VersionCase { "neither", "", "", "? (?)" }),
    [](const auto& info) { return vellumtide::test::caseName(info.param.name); });

class GeneralTab : public testing::Test {
protected:
    // Only the signal is sent and the application's real state stays as it was, so the tab has to
    // act on the signal to notice the switch.
    void activate(Qt::ApplicationState state)
    {
        // The signal the platform sends when the user switches to the application and away.
        Q_EMIT qGuiApp->applicationStateChanged(state);
    }

    vellumtide::test::TempHome home;
    // Declared before the updater model, which is built from it. A test that changes the
    // availability flags must build the model again to have them taken up.
    UpdaterRecord record;
    std::unique_ptr<UpdaterModel> updater = makeUpdaterModel(record);
    Status probed = Status::unknown;
    int probes = 0;
    // Reads probed at the time of each call, so a test can change the answer after the tab has
    // been built.
    OnboardingModel::AccessProbe probe = [this] {
        ++probes;
        return probed;
    };
};

TEST_F(GeneralTab, ASystemWithoutFullDiskAccessShowsNoPrivacyRow)
{
    GeneralSettingsView tab(*updater, probe, nullptr, false);
    tab.show();
    // The row's label is still created and is merely hidden, so it can be looked up and asked for
    // its visibility.
    EXPECT_FALSE(child<LineLabel>(tab, QStringLiteral("accessStatus"))->isVisible());
    EXPECT_TRUE(child<QWidget>(tab, QStringLiteral("checkNowButton"))->isVisible());
    EXPECT_TRUE(child<QWidget>(tab, QStringLiteral("automaticUpdatesToggle"))->isVisible());
    // Unlike the access row, this label is not created at all when there is an updater, hence the
    // direct search that expects null.
    EXPECT_EQ(tab.findChild<QLabel*>(QStringLiteral("updateSource")), nullptr);
    saveScreenshot(tab, QStringLiteral("settings-general-without-access"));
}

TEST_F(GeneralTab, ASystemWithoutAnUpdaterOffersNoAutomaticChecks)
{
    record.available = false;
    record.canCheck = false;
    // The fixture's model was made while the record still had its default flags, so it is replaced
    // before the tab takes a reference to it.
    updater = makeUpdaterModel(record);
    GeneralSettingsView tab(*updater, probe, nullptr, false);
    tab.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(child<QWidget>(tab, QStringLiteral("automaticUpdatesToggle"))->isVisible());
    EXPECT_TRUE(child<QWidget>(tab, QStringLiteral("versionText"))->isVisible());
    // No button that can never be pressed: one line says where updates come from instead.
    EXPECT_FALSE(child<QWidget>(tab, QStringLiteral("checkNowButton"))->isVisible());
    const auto* source = child<QLabel>(tab, QStringLiteral("updateSource"));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isVisible());
    EXPECT_EQ(source->text(), GeneralSettingsView::updateSourceText());
    EXPECT_TRUE(source->text().contains(QStringLiteral(".deb")));
    EXPECT_TRUE(source->text().contains(QStringLiteral("package manager")));
    saveScreenshot(tab, QStringLiteral("settings-general-without-updater"));
}

TEST_F(GeneralTab, TheAccessRowFollowsTheProbeOnEachActivation)
{
    probed = Status::denied;
    GeneralSettingsView tab(*updater, probe, nullptr, true);
    auto* status = child<LineLabel>(tab, QStringLiteral("accessStatus"));
    auto* open = child<QPushButton>(tab, QStringLiteral("openSystemSettingsButton"));
    tab.show();
    EXPECT_EQ(status->text(), QStringLiteral("Not allowed"));
    // Whether the system settings can be opened depends on the platform, so the expected value
    // comes from the same function and is not fixed.
    EXPECT_EQ(open->isVisible(), OnboardingModel::canOpenFullDiskAccessSettings());

    // Changing the answer has no effect by itself. The row is compared after the application goes
    // inactive and then active, as when the user returns from the system settings.
    probed = Status::granted;
    activate(Qt::ApplicationInactive);
    activate(Qt::ApplicationActive);
    EXPECT_EQ(status->text(), QStringLiteral("Allowed"));
    EXPECT_EQ(status->color(), Color::success);
    // Once access is granted the button is hidden, even on a platform that could open the
    // settings.
    EXPECT_FALSE(open->isVisible());

    probed = Status::unknown;
    activate(Qt::ApplicationInactive);
    activate(Qt::ApplicationActive);
    EXPECT_EQ(status->text(), QStringLiteral("Not checked"));
    EXPECT_EQ(status->color(), Color::textSecondary);
}

TEST_F(GeneralTab, CheckNowFollowsTheUpdaterAndTheToggleWritesThrough)
{
    record.canCheck = false;
    updater = makeUpdaterModel(record);
    GeneralSettingsView tab(*updater, probe);
    auto* checkNow = child<QPushButton>(tab, QStringLiteral("checkNowButton"));
    auto* toggle = child<QAbstractButton>(tab, QStringLiteral("automaticUpdatesToggle"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(checkNow->isEnabled());

    // Sent by the fake updater itself, to show that an open tab follows a later change and not
    // just the state it was built with. The wait allows the update to arrive through the event
    // loop.
    Q_EMIT record.updater->canCheckForUpdatesChanged(true);
    ASSERT_TRUE(settle([&] { return checkNow->isEnabled(); }));
    checkNow->click();
    EXPECT_EQ(record.checks, 1);

    // The expected value is taken relative to the current one, so the test does not depend on
    // which way the toggle starts.
    const bool before = updater->automaticallyChecks();
    toggle->click();
    EXPECT_EQ(updater->automaticallyChecks(), !before);
    ASSERT_FALSE(record.automaticWrites.isEmpty());
    // Looks at what reached the updater, since the model could report the new value without having
    // passed it on.
    EXPECT_EQ(record.automaticWrites.last(), !before);
    EXPECT_TRUE(
        child<LineLabel>(tab, QStringLiteral("versionText"))->text().startsWith(QStringLiteral("Version ")));
}

class RulesTab : public testing::Test {
protected:
    // The store hands its rules to the static catalog, where they would outlast this fixture.
    ~RulesTab() override { vellumtide::ArtifactCatalog::setUserRules({}); }

    // Searches afresh on each call, because rows come and go as rules are added and removed.
    QList<QWidget*> rows() const { return tab.findChildren<QWidget*>(QStringLiteral("ruleRow")); }
    QByteArray saved() const
    {
        return vellumtide::UserDefaults::standard()->value(QLatin1String(RulesStore::key)).toByteArray();
    }

    // The order of these members matters. The store loads its rules while it is constructed, so
    // the temporary home comes first. The session is built from the toasts and the fakes, and the
    // tab from the store and the session, so each follows what it uses. Destruction runs in
    // reverse, and the tab goes before the objects it refers to.
    vellumtide::test::TempHome home;
    RulesStore store;
    ToastCenter toasts;
    FakeScanEngine engine;
    FakeArchive archives;
    FakeDelay pauses;
    ScanSession session { toasts,
        { engine.starter(), archives.starter(), std::make_shared<FakeShareMounter>(), pauses.delay(),
            archives.serverStarter() } };
    RulesSettingsView tab { store, session };
};

TEST_F(RulesTab, AddsEditsAndRemovesRulesSavingEachChange)
{
    tab.show();
    EXPECT_TRUE(child<QWidget>(tab, QStringLiteral("noRulesText"))->isVisible());
    EXPECT_TRUE(rows().isEmpty());

    child<QPushButton>(tab, QStringLiteral("addRuleButton"))->click();
    ASSERT_EQ(rows().size(), 1);
    EXPECT_FALSE(child<QWidget>(tab, QStringLiteral("noRulesText"))->isVisible());
    QWidget* row = rows().first();
    auto* name = child<QLineEdit>(*row, QStringLiteral("ruleName"));
    auto* kind = child<QComboBox>(*row, QStringLiteral("ruleKind"));
    auto* confidence = child<QComboBox>(*row, QStringLiteral("ruleConfidence"));
    EXPECT_EQ(name->placeholderText(), QStringLiteral("folder name"));
    EXPECT_EQ(kind->currentText(), QStringLiteral("cache"));
    EXPECT_EQ(confidence->currentText(), QStringLiteral("needs gitignore"));

    // Attached after the rule was added, so it counts only the typing: five letters give five
    // changes.
    QSignalSpy changes(&store, &RulesStore::rulesChanged);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("genio"));
    EXPECT_EQ(changes.count(), 5);
    EXPECT_EQ(name->text(), QStringLiteral("genio")) << "typing is not disturbed by the saves";
    // Compares the widget's address. A rebuilt row would be a new object, and the line edit being
    // typed into would lose its focus.
    EXPECT_EQ(rows().first(), row) << "the row is kept while typing";
    // Calling the signal does not move the box's current index, so the row must use the index
    // passed with it.
    kind->activated(kind->findText(QStringLiteral("build output")));
    confidence->activated(confidence->findText(QStringLiteral("safe")));
    const CustomRule rule = store.rules().first();
    EXPECT_EQ(rule.name, QStringLiteral("genio"));
    // The box shows "build output", but the rule stores the raw value "buildOutput". In the same
    // way "safe" becomes high confidence, while a new rule starts at "needs gitignore".
    EXPECT_EQ(rule.kindRaw, QStringLiteral("buildOutput"));
    EXPECT_TRUE(rule.isHighConfidence);
    // A second store loads from user defaults, so equal lists mean that the edits were written and
    // not just held in memory.
    EXPECT_EQ(RulesStore().rules(), store.rules()) << "every change was saved";

    saveScreenshot(tab, QStringLiteral("settings-artifact-rules"));
    child<QAbstractButton>(*row, QStringLiteral("removeRuleButton"))->click();
    EXPECT_TRUE(store.rules().isEmpty());
    EXPECT_EQ(saved(), QByteArray("[]"));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(RulesTab, AnUnknownKindShowsNoChoice)
{
    CustomRule odd = CustomRule::blank();
    odd.kindRaw = QStringLiteral("wholeProject");
    // The tab already exists at this point, so its row has to come from the store's change.
    store.setRules({ odd });
    ASSERT_EQ(rows().size(), 1);
    // Index -1 leaves the box without a selection. Showing its first entry would claim a kind that
    // the rule does not have.
    EXPECT_EQ(child<QComboBox>(*rows().first(), QStringLiteral("ruleKind"))->currentIndex(), -1);
}

// A stored list that did not all decode at start is set aside; the tab that lists it says so and where
// the stored value was kept. A list that decoded says nothing.
TEST_F(RulesTab, ATabWhoseStoredListCouldNotBeReadSaysWhereItWasKept)
{
    // The fixture's store started with nothing stored, which counts as a list that decoded.
    EXPECT_EQ(tab.findChild<QWidget*>(QStringLiteral("setAsideNote")), nullptr);
    const auto defaults = vellumtide::UserDefaults::standard();
    defaults->setValue(QLatin1String(RulesStore::key), QByteArray("not a list"));
    defaults->setValue(QLatin1String(vellumtide::SavedDestinationList::key), QByteArray("not a list"));
    defaults->sync();
    // New stores are needed because the fixture's store did its reading before the bad values were
    // written.
    RulesStore rules;
    DestinationsStore destinations;
    ASSERT_TRUE(rules.setAsideKey());
    ASSERT_TRUE(destinations.setAsideKey());

    RulesSettingsView rulesTab { rules, session };
    DestinationsSettingsView destinationsTab { destinations, 15 };

    // Both tabs share this wording and differ only in the noun before it and the key after it.
    // Each store has its own set-aside key, so both texts are checked in full.
    const QString where = " could not be read and are not shown. What was stored is kept in "
        + abbreviatedPath(defaults->fileName()) + " under \"";
    EXPECT_EQ(child<QLabel>(rulesTab, QStringLiteral("setAsideNote"))->text(),
        "Some saved rules" + where + *rules.setAsideKey() + "\".");
    EXPECT_EQ(child<QLabel>(destinationsTab, QStringLiteral("setAsideNote"))->text(),
        "Some saved destinations" + where + *destinations.setAsideKey() + "\".");
    rulesTab.resize(560, 360);
    rulesTab.show();
    saveScreenshot(rulesTab, QStringLiteral("settings-rules-set-aside"));
}

TEST_F(RulesTab, RescanNowWaitsForAFolderAndForTheRunningScan)
{
    auto* rescan = child<QPushButton>(tab, QStringLiteral("rescanNowButton"));
    EXPECT_FALSE(rescan->isEnabled());
    // The session now has a folder, but the scan is running, so the button stays disabled for a
    // different reason than before.
    session.startScan(home.path());
    EXPECT_FALSE(rescan->isEnabled());
    engine.send({ vellumtide::ScanEvents::ScanCompleted {} });
    // The event ends the scan only once it has been handled, so the button is not examined until
    // the session says it is idle.
    ASSERT_TRUE(settle([&] { return !session.isScanning(); }));
    EXPECT_TRUE(rescan->isEnabled());

    rescan->click();
    // The first start came from startScan() above and the second from the click, which repeats the
    // same root and disables the button again.
    ASSERT_EQ(engine.starts.size(), 2u);
    EXPECT_EQ(engine.starts.back().root, home.path());
    EXPECT_FALSE(rescan->isEnabled());
}

} // namespace
