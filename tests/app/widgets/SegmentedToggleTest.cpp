/*
 * Tests a row of options of which one is chosen, for its looks and for its signals. The
 * parameterized fixture applies an appearance to the application, shows the toggle on a card and
 * has contrastFailures audit what is drawn there. The plain test needs no card: it drives the
 * buttons that addOption returns and counts picked signals.
 */
#include "widgets/SegmentedToggle.h"

#include "app/widgets/ContrastAudit.h"
#include "widgets/AppAppearance.h"
#include "widgets/CardBackground.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace mossgate;

namespace {

class SegmentedChoiceLooks : public testing::TestWithParam<AppAppearance> {
protected:
    void SetUp() override { applyAppearance(GetParam()); }
    // The appearance outlives the fixture, so it is put back here; otherwise later tests would run
    // in the last one applied.
    void TearDown() override { applyAppearance(AppAppearance::system); }

    // Shows `choice` on a card, as the sidebar's header and the Organize page show theirs.
    void showOnCard(QWidget* choice)
    {
        auto* row = new QHBoxLayout(&card);
        row->setContentsMargins(14, 12, 14, 12);
        // The layout makes the card the parent of the toggle, which is how the toggle allocated
        // with new in the test gets deleted.
        row->addWidget(choice);
        row->addStretch();
        card.resize(320, 60);
        card.show();
    }

    CardBackground card { Color::surface };
};

TEST_P(SegmentedChoiceLooks, TheChosenOptionStandsOutFromTheOthersAndEveryLabelReads)
{
    auto* toggle = new SegmentedToggle;
    int id = 0;
    for (const char* name : { "By agent", "By owner", "Flat" })
        toggle->addOption(id++, QLatin1String(name), QLatin1String(name));
    // Ids run from 0, so this chooses "By owner", the middle option, with an unchosen neighbour on
    // either side.
    toggle->setChosen(1);
    showOnCard(toggle);
    EXPECT_EQ(test::contrastFailures(card), QStringList());
    toggle->setEnabled(false);
    EXPECT_EQ(test::contrastFailures(card), QStringList()) << "a disabled toggle is not audited";
}

INSTANTIATE_TEST_SUITE_P(Appearances, SegmentedChoiceLooks,
    testing::Values(AppAppearance::light, AppAppearance::dark),
    [](const auto& info) { return toString(info.param).toStdString(); });

TEST(SegmentedToggleTest, PickingAnOptionAnnouncesItAndSettingOneQuietlyDoesNot)
{
    SegmentedToggle toggle;
    // Ids 4 and 7 differ from the positions 0 and 1, so a mix-up of id and position would show.
    QToolButton* size = toggle.addOption(4, QStringLiteral("Size"), QStringLiteral("sortSize"));
    QToolButton* activity = toggle.addOption(7, QStringLiteral("Activity"), QStringLiteral("sortActivity"));
    QSignalSpy picked(&toggle, &SegmentedToggle::picked);
    toggle.setChosen(7);
    EXPECT_TRUE(activity->isChecked());
    EXPECT_TRUE(picked.isEmpty());

    size->click();
    EXPECT_EQ(toggle.chosen(), 4);
    EXPECT_FALSE(activity->isChecked());
    // A second click on the chosen option neither releases it nor stays silent: picked is emitted
    // again, hence two signals in all.
    size->click();
    EXPECT_TRUE(size->isChecked()) << "the chosen option stays chosen when picked again";
    EXPECT_EQ(picked.size(), 2);
    EXPECT_EQ(picked.constFirst().constFirst().toInt(), 4);
}

} // namespace
