// What the Trash's door said of a kept item is kept while it holds: the programs it named, each by its id and
// start, as long as that very process runs; a name that itself reads like the door's words names no one else.

#include "services/DoorAnswer.h"

#include "trash/TrashTexts.h"

#include "support/HoldingProcess.h"

#include <gtest/gtest.h>

#include <memory>

using mossgate::DoorAnswer;
using vellumtide::RunningProcess;
using vellumtide::test::HoldingProcess;

namespace {

QString named(const HoldingProcess& process, const QString& name)
{
    return QStringLiteral("%1 (process %2)").arg(name).arg(process.pid());
}

} // namespace

TEST(DoorAnswer, NamesTheProgramsItsWordsGiveUntilEachHasEnded)
{
    auto sim = std::make_unique<HoldingProcess>(QStringLiteral("sim"), QString());
    // A program whose own name reads like the door's words for init.
    auto odd = std::make_unique<HoldingProcess>(QStringLiteral("a (process 1)"), QString());
    ASSERT_TRUE(sim->isRunning() && odd->isRunning());
    const QString words = vellumtide::TrashTexts::inUse(named(*sim, QStringLiteral("sim"))
        + QStringLiteral(", ") + named(*odd, QStringLiteral("a (process 1)")));

    const DoorAnswer answer = DoorAnswer::of(words);
    EXPECT_EQ(answer.words, words);
    ASSERT_EQ(answer.holders.size(), 2);
    EXPECT_EQ(answer.holders.at(0).pid, sim->pid());
    EXPECT_EQ(answer.holders.at(0).command, "sim");
    EXPECT_EQ(answer.holders.at(1).pid, odd->pid()) << "process 1 is not named";
    EXPECT_TRUE(answer.isHeld());

    sim.reset();
    EXPECT_TRUE(answer.isHeld()) << "one of them still runs";
    odd.reset();
    EXPECT_FALSE(answer.isHeld());
}

TEST(DoorAnswer, AProcessWithAnotherStartUnderTheSameIdIsNotTheOneNamed)
{
    const HoldingProcess sim(QStringLiteral("sim"), QString());
    ASSERT_TRUE(sim.isRunning());
    const std::optional<RunningProcess> now = RunningProcess::of(sim.pid());
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->isRunning());
    RunningProcess earlier = *now;
    earlier.started = QByteArray::number(now->started.toLongLong() - 1);
    EXPECT_FALSE(earlier.isRunning());
}

TEST(DoorAnswer, AnotherAnswerNamesNoProgram)
{
    for (const QString& words :
        { vellumtide::TrashTexts::changedInside(QStringLiteral("holds a repository of its own at hotfix")),
            QStringLiteral("No longer re-clonable: it has uncommitted changes (process 1)"),
            vellumtide::TrashTexts::inUse(QStringLiteral("gone (process 999999999)")) }) {
        const DoorAnswer answer = DoorAnswer::of(words);
        EXPECT_EQ(answer.words, words);
        EXPECT_FALSE(answer.namesHolders()) << words.toStdString();
    }
}
