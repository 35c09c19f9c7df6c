#pragma once

#include "app/cleanup/ScanSessionFakes.h"
#include "app/organize/OrganizeTesting.h"

namespace mossgate::test {

// The Organize fixture home with a scan session over a fake engine, for the menus that act on a project.
class OrganizeSessionHome : public OrganizeHome {
protected:
    void SetUp() override
    {
        OrganizeHome::SetUp();
        makeModel();
        session = std::make_unique<ScanSession>(toasts,
            ScanSession::Dependencies {
                engine.starter(), archives.starter(), mounter, pauses.delay(), archives.serverStarter() });
    }

    // A completed scan of the home that found `projects`.
    void scanFinding(const QList<vellumtide::Project>& projects)
    {
        std::vector<vellumtide::ScanEvent> events;
        for (const vellumtide::Project& project : projects)
            events.push_back(vellumtide::ScanEvents::ProjectDiscovered { project });
        events.push_back(vellumtide::ScanEvents::ScanCompleted {});
        session->startScan(home.path());
        engine.send(events);
        ASSERT_TRUE(settle([this] { return !session->isScanning(); }));
    }

    FakeScanEngine engine;
    FakeArchive archives;
    std::shared_ptr<FakeShareMounter> mounter = std::make_shared<FakeShareMounter>();
    FakeDelay pauses;
    std::unique_ptr<ScanSession> session;
};

} // namespace mossgate::test
