#pragma once

#include "simulators/SimulatorRuntime.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace mossgate {

class BusyIndicator;
class CardBackground;
class DeviceRow;
class FigureCell;
class LineLabel;
class RuntimeRow;
class SectionCard;
class SelectionSummary;
class SimulatorsModel;
class StateAlert;
class TintedButton;

// The Simulators page: a header with the selection, its delete button and the totals, then either a
// notice (the load failed, or nothing is installed) or the runtimes by platform and the largest devices.
// It loads the model when it first comes on screen, asks before deleting (ConfirmRuntimeDeleteSheet) and
// shows the failures of a deletion or an erase in an alert.
class SimulatorsView : public QWidget {
    Q_OBJECT
public:
    explicit SimulatorsView(SimulatorsModel& model, QWidget* parent = nullptr);

    // The platform sections' titles, in order.
    QStringList sectionTitles() const;
    QList<RuntimeRow*> runtimeRows() const;
    QList<DeviceRow*> deviceRows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CardBackground* headerCard();
    SelectionSummary* selectionBlock();
    QWidget* statsRow();
    void refresh();
    void showHeader();
    void showRuntimes();
    void showDevices();
    void openSheet();

    SimulatorsModel& m_model;
    SelectionSummary* m_selection;
    TintedButton* m_delete;
    LineLabel* m_runtimeBytes;
    LineLabel* m_runtimeCount;
    LineLabel* m_deviceBytes;
    LineLabel* m_deviceCount;
    FigureCell* m_sdkStat;
    LineLabel* m_sdkVersion;
    BusyIndicator* m_loading;
    QPushButton* m_selectOlder;
    QToolButton* m_reload;
    CardBackground* m_errorNotice;
    QLabel* m_errorText;
    QWidget* m_emptyNotice;
    QWidget* m_notHereNotice;
    CardBackground* m_header = nullptr;
    CardBackground* m_runtimesCard;
    QVBoxLayout* m_sections;
    QList<vellumtide::SimulatorRuntime> m_shownRuntimes;
    QList<RuntimeRow*> m_runtimeRows;
    SectionCard* m_devicesCard;
    QHash<QString, DeviceRow*> m_deviceRows;
    StateAlert* m_failures;
};

} // namespace mossgate
