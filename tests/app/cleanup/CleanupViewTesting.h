#pragma once

#include "app/cleanup/ScanSessionFakes.h"

#include "agents/AgentsModel.h"
#include "archive/DestinationsStore.h"
#include "organize/OrganizeModel.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace mossgate::test {

// Writes what `widget` shows to <build>/screenshots/<name>.png for a person to look at. Pixels are
// never asserted; the file only has to be written.
inline void saveScreenshot(QWidget& widget, const QString& name)
{
    const QString folder
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Layouts settle in the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name + QStringLiteral(".png")));
}

// The first descendant of `widget` with this object name and type; fails the test when there is none.
template <typename T> T* child(const QObject& widget, const QString& name)
{
    T* found = widget.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << qPrintable(name);
    return found;
}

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
