#pragma once

#include "simulators/SimulatorDevice.h"

#include <QWidget>

class QMessageBox;
class QPushButton;

namespace mossgate {

class BusyIndicator;
class LineLabel;
class SymbolLabel;
class SimulatorsModel;

// One simulator device on the Simulators page: platform, name, the runtime it runs on, its data size and
// an Erase button. Erasing deletes the device's apps and data for good, so the button first asks, naming
// the device, with Cancel as the default; only "Erase" goes on.
class DeviceRow : public QWidget {
    Q_OBJECT
public:
    DeviceRow(SimulatorsModel& model, const vellumtide::SimulatorDevice& device, QWidget* parent = nullptr);

    const vellumtide::SimulatorDevice& device() const { return m_device; }
    // "iOS 17.5", or "runtime not installed".
    QString runtimeText() const;

private:
    void refresh();
    void confirmErase();

    SimulatorsModel& m_model;
    const vellumtide::SimulatorDevice m_device;
    SymbolLabel* m_symbol;
    LineLabel* m_runtime;
    QPushButton* m_erase;
    BusyIndicator* m_spinner;
};

} // namespace mossgate
