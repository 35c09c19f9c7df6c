#pragma once

#include "archive/SavedDestination.h"
#include "settings/ConnectionTest.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <stop_token>

class QVBoxLayout;

namespace mossgate {

class DestinationCard;
class DestinationsStore;

// The Destinations tab of Settings: one card per saved SMB share or SSH server, edited in place (every
// keystroke saves the list), and a key-based login test per SSH server. It keeps no passwords. A test
// runs off the main thread; testing again, removing the server or stopTests() ends its ssh.
class DestinationsSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit DestinationsSettingsView(DestinationsStore& store,
        double testTimeout = ConnectionTest::defaultTimeout, QWidget* parent = nullptr);
    ~DestinationsSettingsView() override;

    // Shows "Testing…" for `destination` and starts its test with the user and host as they are now.
    void testConnection(const vellumtide::SavedDestination& destination);
    // Ends every running test; their statuses are dropped.
    void stopTests();

    // The status shown for a destination; empty before its first test.
    QString testResult(const QUuid& id) const { return m_testResults.value(id); }

Q_SIGNALS:
    void testResultChanged(const QUuid& id);

private:
    void showDestinations();
    void stopTest(const QUuid& id);
    void setTestResult(const QUuid& id, const QString& text);
    DestinationCard* card(const vellumtide::SavedDestination& destination);

    DestinationsStore& m_store;
    double m_testTimeout;
    QWidget* m_empty;
    QVBoxLayout* m_cards;
    QHash<QUuid, DestinationCard*> m_cardByID;
    QHash<QUuid, QString> m_testResults;
    QHash<QUuid, std::shared_ptr<std::stop_source>> m_runningTests;
};

} // namespace mossgate
