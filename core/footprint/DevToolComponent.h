#pragma once

#include <QString>
#include <QtGlobal>

namespace vellumtide {

// One measured folder of a tool ("Ollama" and its models folder).
struct DevToolComponent {
    QString label;
    // The folder as located, links not resolved; also the component's identity.
    QString url;
    // Allocated bytes of the regular files below it; 0 when measuring failed.
    qint64 bytes = 0;

    bool operator==(const DevToolComponent&) const = default;
};

} // namespace vellumtide
