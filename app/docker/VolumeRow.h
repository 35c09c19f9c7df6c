#pragma once

#include "docker/DockerRow.h"

#include "docker/DockerVolume.h"

namespace mossgate {

// One volume of the Docker page: its name (an anonymous one by its short id), users and size;
// selectable while no container uses it.
class VolumeRow final : public DockerRow {
    Q_OBJECT
public:
    VolumeRow(DockerModel& model, vellumtide::DockerVolume volume, QWidget* parent = nullptr);
    void refresh() override;

private:
    vellumtide::DockerVolume m_volume;
};

} // namespace mossgate
