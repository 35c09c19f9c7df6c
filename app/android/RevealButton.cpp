/*
 * Sets up a flat folder button whose click passes its path to the model's reveal().
 */
#include "android/RevealButton.h"

#include "android/AndroidModel.h"
#include "widgets/Icons.h"

#include "base/PlatformWords.h"

namespace mossgate {

RevealButton::RevealButton(const AndroidModel& model, const QString& path, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("revealButton"));
    setIcon(Icons::icon(QStringLiteral("folder")));
    setAutoRaise(true);
    const QString text = tr("Show in %1").arg(vellumtide::PlatformWords::fileManager());
    setToolTip(text);
    setAccessibleName(text);
    // The path is copied into the handler, but the model is held by reference and must outlive the
    // button.
    connect(this, &QToolButton::clicked, this, [&model, path] { model.reveal(path); });
}

} // namespace mossgate
