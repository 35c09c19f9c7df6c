/*
 * Sets up a folder button whose click hands its path to the opener. The path is kept as a copy but
 * the opener as a reference, so the opener must outlive the button.
 */
#include "apps/RevealInFinder.h"

#include "platform/WorkspaceOpener.h"
#include "widgets/Icons.h"

#include "base/PlatformWords.h"

namespace mossgate {

RevealInFinder::RevealInFinder(WorkspaceOpener& opener, const QString& path, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("revealButton"));
    const QString showIn = QStringLiteral("Show in ") + vellumtide::PlatformWords::fileManager();
    setIcon(Icons::icon(QStringLiteral("folder")));
    setAutoRaise(true);
    setToolTip(showIn);
    setAccessibleName(showIn);
    connect(this, &QToolButton::clicked, this, [&opener, path] { opener.reveal(path); });
}

} // namespace mossgate
