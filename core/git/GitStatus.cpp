/*
 * Hashes a status by its case's position and its count, zero for cases without one, so equal
 * statuses hash alike while Dirty 3 and AheadOfRemote 3 feed different input.
 */
#include "git/GitStatus.h"

namespace vellumtide {

size_t qHash(const GitStatus& status, size_t seed)
{
    const int payload = std::visit(
        [](const auto& c) -> int {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, GitStatus::Dirty>)
                return c.changedCount;
            else if constexpr (std::is_same_v<T, GitStatus::AheadOfRemote>)
                return c.commits;
            else
                return 0;
        },
        status.value);
    return qHashMulti(seed, status.value.index(), payload);
}

} // namespace vellumtide
