#pragma once

#include <QHash>
#include <QUuid>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace mossgate {

class RuleRow;
class RulesStore;
class ScanSession;

// The Artifact Rules tab of Settings: one row per custom rule, edited in place (every keystroke and
// every choice saves the list), and a rescan of the last scanned folder.
class RulesSettingsView : public QWidget {
    Q_OBJECT
public:
    RulesSettingsView(RulesStore& store, ScanSession& session, QWidget* parent = nullptr);

    struct KindOption {
        const char* raw;
        const char* label;
    };
    static const QList<KindOption>& kindOptions();

    // Starts a new scan of the folder scanned last; nothing before the first scan.
    void rescanNow();

private:
    void showRules();
    void showRescanState();

    RulesStore& m_store;
    ScanSession& m_session;
    QWidget* m_empty;
    QVBoxLayout* m_rows;
    QHash<QUuid, RuleRow*> m_rowByID;
    QPushButton* m_rescan;
};

} // namespace mossgate
