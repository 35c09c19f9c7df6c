#pragma once

#include "app/cleanup/ScanSessionFakes.h"

#include "support/GitRepoBuilder.h"
#include "support/TempHome.h"

#include <QFileInfo>

namespace mossgate::test {

// A real git repository in a fresh home, and a session that scans it with the real engine.
class RepoScanFixture : public testing::Test {
protected:
    // Scans the folder that holds the repository, to its end.
    void scanRepo()
    {
        session.startScan(repo.scratchPath());
        ASSERT_TRUE(ended([this] { return !session.isScanning(); }));
    }

    // A path in the repository as the scan names it.
    QString at(const QString& relative) const
    {
        return QFileInfo(repo.path()).canonicalFilePath() + '/' + relative;
    }

    // Whether `done` came to hold: a real scan or removal is awaited to its end, however long a loaded
    // machine takes, not timed.
    template <typename Predicate> static bool ended(Predicate done) { return QTest::qWaitFor(done, 300'000); }

    vellumtide::test::TempHome home;
    vellumtide::test::GitRepoBuilder repo;
    ToastCenter toasts;
    ScanSession session { toasts };
};

} // namespace mossgate::test
