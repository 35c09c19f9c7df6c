#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// One invocation of the docker client. Operands (ids, names) always follow "--", so that a name that
// starts with '-' can never be read as an option.
struct DockerCommand {
    enum class Kind {
        start,
        stop,
        rm,
        rmi,
        volumeRm,
        version,
        systemDFVerbose,
        imageList,
        systemDF,
        builderPrune,
        imageInspect,
        imageHistory, // one image's layers, their sizes in bytes
        contextHost, // the address of the engine the client talks to, asked without the engine
    };

    Kind kind;
    QStringList operands; // container id, image names or ids, volume name; empty for the others

    static DockerCommand of(Kind kind, QStringList operands = {}) { return { kind, std::move(operands) }; }

    // The client's arguments, its own path not included.
    QStringList arguments() const;

    // Why the operands must not reach docker (one is empty, or starts with '-'), or nothing when they
    // may.
    std::optional<QString> refusedOperand() const;

    bool operator==(const DockerCommand&) const = default;
};

} // namespace vellumtide
