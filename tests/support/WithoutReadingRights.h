#pragma once

#include <QString>

#include <cstdint>

namespace vellumtide::test {

// Takes from the calling thread, and from every thread it starts meanwhile, the rights that let root read
// and enter any folder (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so that a folder's mode keeps the program
// out as it keeps a user out; gives them back when it goes. Where this process does not hold them (a user's
// run), nothing changes: the mode already keeps it out. Where they can't be taken, isActive() is false and
// skipReason() says why for MOSSGATE_SKIP_WHEN_REFUSED.
class WithoutReadingRights {
public:
    WithoutReadingRights();
    ~WithoutReadingRights();
    WithoutReadingRights(const WithoutReadingRights&) = delete;
    WithoutReadingRights& operator=(const WithoutReadingRights&) = delete;

    bool isActive() const { return m_skipReason.isEmpty(); }
    QString skipReason() const { return m_skipReason; }

private:
    std::uint32_t m_effective = 0; // the first word of the effective set before, to give back
    bool m_taken = false;
    QString m_skipReason;
};

} // namespace vellumtide::test
