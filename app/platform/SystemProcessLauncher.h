#pragma once

#include "platform/ProcessLauncher.h"

namespace mossgate {

// Outside programs through the process runner, each run bounded by a time limit so that a stuck
// tool cannot hold the caller for ever.
class SystemProcessLauncher final : public ProcessLauncher {
public:
    explicit SystemProcessLauncher(double timeoutSeconds = 60);

    std::optional<QByteArray> run(const QString& program, const QStringList& arguments) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;

private:
    double m_timeoutSeconds;
};

} // namespace mossgate
