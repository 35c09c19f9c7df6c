#pragma once

#include "platform/WorkspaceOpener.h"

#include <QStringList>
#include <QUrl>

namespace mossgate::test {

// An opener that only writes down what it was asked, one line per request: "reveal PATH",
// "open PATH with APPLICATION", "open APPLICATION" or "url LINK" (the link fully encoded).
class RecordingOpener final : public WorkspaceOpener {
public:
    void reveal(const QString& path) override { calls.append("reveal " + path); }
    void open(const QString& path, const QString& applicationPath) override
    {
        calls.append("open " + path + " with " + applicationPath);
    }
    void openApplication(const QString& applicationPath) override { calls.append("open " + applicationPath); }
    void openURL(const QUrl& url) override { calls.append("url " + url.toString(QUrl::FullyEncoded)); }

    QStringList calls;
};

} // namespace mossgate::test
