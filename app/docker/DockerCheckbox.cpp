/*
 * Passes user clicks to the callback; `clicked` isn't emitted by setChecked(), so model updates
 * don't toggle again.
 */
#include "docker/DockerCheckbox.h"

namespace mossgate {

DockerCheckbox::DockerCheckbox(std::function<void()> toggle, QWidget* parent)
    : QCheckBox(parent)
{
    setObjectName(QStringLiteral("dockerCheckbox"));
    connect(this, &QCheckBox::clicked, this, [toggle = std::move(toggle)] { toggle(); });
}

} // namespace mossgate
