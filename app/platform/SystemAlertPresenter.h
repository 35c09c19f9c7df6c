#pragma once

#include "platform/AlertPresenter.h"

namespace mossgate {

// Alerts as message boxes, in front of every other window of the application.
class SystemAlertPresenter final : public AlertPresenter {
public:
    AlertResponse run(const Alert& alert) override;
};

} // namespace mossgate
