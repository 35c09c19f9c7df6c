/*
 * Turns a git status and a stash count into a short text and a matching colour. Both functions ask
 * syncedButStashed, so they agree on when stashes replace the synced state, provided the caller
 * passes the same stashCount to both.
 */
#include "widgets/SharedFormatting.h"

#include "base/Plural.h"

namespace mossgate {

namespace {

// Adds a plain "s" unless the count is 1: 0 gives "0 unpushed commits". Nouns with another plural,
// such as "stash", go through Plural instead.
QString counted(int count, const char* noun)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(noun)
        + (count == 1 ? QString() : QStringLiteral("s"));
}

// Stashes matter only beside FullySynced: a Dirty state with 3 changes and 2 stashes still reads
// "3 uncommitted changes".
bool syncedButStashed(const vellumtide::GitStatus& status, int stashCount)
{
    return stashCount > 0 && status.is<vellumtide::GitStatus::FullySynced>();
}

} // namespace

QString gitStatusLabel(const vellumtide::GitStatus& status, int stashCount)
{
    using vellumtide::GitStatus;
    // Tested before the visit, whose last branch calls every state it does not name "no remote".
    if (status.isUnknown()) return QStringLiteral("git state unknown");
    if (syncedButStashed(status, stashCount))
        return vellumtide::Plural::counted(stashCount, "stash", "stashes");
    return std::visit(
        [](const auto& state) -> QString {
            using State = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<State, GitStatus::Dirty>)
                return counted(state.changedCount, "uncommitted change");
            else if constexpr (std::is_same_v<State, GitStatus::AheadOfRemote>)
                return counted(state.commits, "unpushed commit");
            else if constexpr (std::is_same_v<State, GitStatus::NotARepo>)
                return QStringLiteral("not a git repo");
            else if constexpr (std::is_same_v<State, GitStatus::FullySynced>)
                return QStringLiteral("fully synced");
            else if constexpr (std::is_same_v<State, GitStatus::NoUpstream>)
                return QStringLiteral("no upstream branch");
            else if constexpr (std::is_same_v<State, GitStatus::UpstreamGone>)
                return QStringLiteral("upstream gone");
            else
                return QStringLiteral("no remote");
        },
        status.value);
}

Color gitStatusColor(const vellumtide::GitStatus& status, int stashCount)
{
    using vellumtide::GitStatus;
    if (status.is<GitStatus::Dirty>() || status.is<GitStatus::UpstreamGone>()) return Color::warning;
    // Has to precede the FullySynced test below, which a synced branch with stashes would also
    // pass and so turn out as success.
    if (status.is<GitStatus::AheadOfRemote>() || syncedButStashed(status, stashCount)) return Color::neutral;
    if (status.is<GitStatus::FullySynced>()) return Color::success;
    return Color::textSecondary;
}

} // namespace mossgate
