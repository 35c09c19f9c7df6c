#pragma once

#include "platform/WorkspaceOpener.h"

namespace mossgate {

// The platform's own opener. On macOS it asks `open` to reveal an item or to open it with an
// application bundle. Elsewhere an application is its desktop entry, started directly (never
// through a shell) with the item as one argument and as its working folder; revealing opens the
// item's parent folder with the desktop's default file viewer, since selecting the item needs a
// session-bus call. Links go to `open` on macOS and to `xdg-open` elsewhere.
class SystemWorkspaceOpener final : public WorkspaceOpener {
public:
    void reveal(const QString& path) override;
    void open(const QString& path, const QString& applicationPath) override;
    void openApplication(const QString& applicationPath) override;
    void openURL(const QUrl& url) override;
};

} // namespace mossgate
