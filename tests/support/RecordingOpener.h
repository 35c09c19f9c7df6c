#pragma once

#include "platform/WorkspaceOpener.h"

#include <QStringList>

namespace mossgate::test {

// An opener that only writes down what it was asked to show or open, one line per request. For the
// application's tests (it stands on app/platform).
class RecordingOpener final : public WorkspaceOpener {
public:
    void reveal(const QString& path) override { calls.append("reveal " + path); }
    void open(const QString& path, const QString& applicationPath) override
    {
        calls.append("open " + path + " with " + applicationPath);
    }
    void openApplication(const QString& applicationPath) override { calls.append("open " + applicationPath); }

    QStringList calls;
};

} // namespace mossgate::test
