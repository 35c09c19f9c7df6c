#pragma once

#include <QString>

class QUrl;

namespace mossgate {

// Shows files and folders in other applications. Requests are fire-and-forget: the platform's
// answer is not waited for and a failure is not reported, so callers can't tell a refused request
// from a granted one.
class WorkspaceOpener {
public:
    virtual ~WorkspaceOpener() = default;

    // Brings the file viewer forward showing the item inside its parent folder, without opening it.
    virtual void reveal(const QString& path) = 0;

    // Hands the item to the application installed at `applicationPath` (an application bundle or
    // a desktop entry, as the application lookup found it), which comes forward and opens it.
    virtual void open(const QString& path, const QString& applicationPath) = 0;

    // Starts the application installed at `applicationPath`, or brings it forward when it runs.
    virtual void openApplication(const QString& applicationPath) = 0;

    // Hands a link to the application that the platform has for its scheme.
    virtual void openURL(const QUrl& url) = 0;
};

} // namespace mossgate
