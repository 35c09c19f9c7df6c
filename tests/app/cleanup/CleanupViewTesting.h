#pragma once

#include "app/cleanup/ScanSessionFakes.h"

#include "agents/AgentsModel.h"
#include "archive/DestinationsStore.h"
#include "organize/OrganizeModel.h"

#include "support/TempHome.h"
#include "support/WidgetTesting.h"

#include <QUuid>

namespace mossgate::test {

// Calls `during` once, when the session's next trash run starts (isTrashing turns true). A run over
// small folders can end before the call that started it returns, so what a view shows while a run
// goes is only seen from here.
template <typename During> void whileTrashing(ScanSession& session, During during)
{
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &session, &ScanSession::isTrashingChanged, &session, [&session, connection, during] {
            if (!session.isTrashing()) return;
            QObject::disconnect(*connection);
            during();
        });
}

// A scan session over a fake engine with the other models a project page needs.
class CleanupViewTest : public ScanSessionTest {
protected:
    // Starts a scan of `root` and applies `events` without completing it.
    void startScan(const QString& root, const std::vector<vellumtide::ScanEvent>& events = {})
    {
        session.startScan(root);
        send(events);
    }

    // Sends events to the running scan and waits until the session has applied the last one.
    void send(std::vector<vellumtide::ScanEvent> events)
    {
        // A progress event to a unique path marks the end of the batch.
        const QString marker = QStringLiteral("/marker/") + QUuid::createUuid().toString();
        events.push_back(vellumtide::ScanEvents::Progress { marker });
        engine.send(events);
        ASSERT_TRUE(settle([&] { return session.currentPath() == marker; }));
    }

    AgentsModel agents;
    OrganizeModel organize { &toasts };
    DestinationsStore destinations;
};

} // namespace mossgate::test
