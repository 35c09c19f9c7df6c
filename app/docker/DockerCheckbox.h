#pragma once

#include <QCheckBox>

#include <functional>

namespace mossgate {

// The selection checkbox of a Docker row: only the box, ticked as the model says. A click asks the
// model to toggle once and the tick then follows the model, not the click.
class DockerCheckbox : public QCheckBox {
    Q_OBJECT
public:
    DockerCheckbox(std::function<void()> toggle, QWidget* parent = nullptr);
};

} // namespace mossgate
