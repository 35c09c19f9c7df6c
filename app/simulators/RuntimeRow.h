#pragma once

#include "simulators/SimulatorRuntime.h"

#include <QWidget>

class QCheckBox;
class QGraphicsOpacityEffect;

namespace mossgate {

class BusyIndicator;
class LineLabel;
class SimulatorsModel;
class TagCapsule;

// One installed runtime on the Simulators page: its tick (a spinner while it is being deleted), platform,
// version and build, when it was last used and how many devices run on it, how it compares with the
// current SDK, whether Xcode manages it, and its size. Everything but the runtime is read from the model
// whenever it changes.
class RuntimeRow : public QWidget {
    Q_OBJECT
public:
    RuntimeRow(
        SimulatorsModel& model, const vellumtide::SimulatorRuntime& runtime, QWidget* parent = nullptr);

    const vellumtide::SimulatorRuntime& runtime() const { return m_runtime; }
    // "never used · 2 devices", or the removal notice while deleting.
    QString detailText() const;

private:
    void refresh();
    void showSDKTag();

    SimulatorsModel& m_model;
    const vellumtide::SimulatorRuntime m_runtime;
    QCheckBox* m_check;
    BusyIndicator* m_spinner;
    LineLabel* m_detail;
    TagCapsule* m_sdkTag;
    QGraphicsOpacityEffect* m_dimming;
};

} // namespace mossgate
