#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace mossgate {

// Starts outside programs, replaceable so that tests can record what would run.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Runs the program to its end and returns what it wrote to standard output, whatever its exit
    // status; none when it could not be started or did not finish in time.
    virtual std::optional<QByteArray> run(const QString& program, const QStringList& arguments) = 0;

    // Starts the program without waiting for it; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

} // namespace mossgate
