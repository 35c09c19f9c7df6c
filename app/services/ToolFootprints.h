#pragma once

#include "footprint/DevToolFootprint.h"

#include <QFuture>
#include <QObject>

#include <optional>

namespace mossgate {

using vellumtide::DevToolArea;
using vellumtide::DevToolComponent;
using vellumtide::DevToolUsage;

// The measured footprints of the developer tools, as a feature page reads them: its own tool's usage
// for a header figure, and a new measurement once the page has changed what is on disk. The overview
// measures; pages see only this, so they never reach into the overview's page. Main thread only.
class ToolFootprints : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The measured usage of `area`; none before the first measurement or when the tool has nothing on
    // disk.
    virtual std::optional<DevToolUsage> usage(DevToolArea area) const = 0;
    // Measures again; the future ends when the new figures are stored.
    virtual QFuture<void> refresh() = 0;

Q_SIGNALS:
    void changed();
};

} // namespace mossgate
