#pragma once

#include "docker/DockerRow.h"

#include "docker/DockerContainer.h"

class QPushButton;

namespace mossgate {

class BusyIndicator;

// One container of the Docker page: its status dot, name, status and image, and a Start or Stop
// button; selectable while it is stopped.
class ContainerRow final : public DockerRow {
    Q_OBJECT
public:
    ContainerRow(DockerModel& model, vellumtide::DockerContainer container, QWidget* parent = nullptr);
    void refresh() override;
    QPushButton* startStopButton() const { return m_button; }

private:
    vellumtide::DockerContainer m_container;
    QPushButton* m_button;
    BusyIndicator* m_spinner;
};

} // namespace mossgate
