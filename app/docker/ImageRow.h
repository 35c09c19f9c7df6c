#pragma once

#include "docker/DockerRow.h"

#include "docker/DockerImage.h"

namespace mossgate {

// One image of the Docker page: its name, age, users and the bytes only it holds; selectable while
// no container uses it.
class ImageRow final : public DockerRow {
    Q_OBJECT
public:
    ImageRow(DockerModel& model, vellumtide::DockerImage image, QWidget* parent = nullptr);
    void refresh() override;

private:
    // Why the image can't be ticked; empty when it can.
    QString blockedHelp() const;

    vellumtide::DockerImage m_image;
};

} // namespace mossgate
