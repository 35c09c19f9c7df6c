#pragma once

#include "app/cleanup/ScanSessionFakes.h"

#include "support/GitRepoBuilder.h"
#include "support/TempHome.h"

namespace mossgate::test {

// A real git repository in a fresh home, and a session that scans it with the real engine.
class RepoScanFixture : public testing::Test {
protected:
    // Scans the folder that holds the repository, to its end.
    void scanRepo()
    {
        session.startScan(repo.scratchPath());
        ASSERT_TRUE(settle([this] { return !session.isScanning(); }));
    }

    vellumtide::test::TempHome home;
    vellumtide::test::GitRepoBuilder repo;
    ToastCenter toasts;
    ScanSession session { toasts };
};

} // namespace mossgate::test
