#include "android/AVDRow.h"

#include "android/AndroidModel.h"
#include "android/AndroidNames.h"

#include "base/RelativeTime.h"

namespace mossgate {

using vellumtide::AndroidAVD;

AVDRow::AVDRow(AndroidModel& model, const AndroidAVD& avd, QWidget* parent)
    : AndroidRow(model, AndroidModel::selectionID(avd), QStringLiteral("smartphone"), avd.url, Qt::ElideRight,
        Qt::ElideRight, parent)
{
    setObjectName(QStringLiteral("avdRow"));
    setTexts(spacedName(avd.name), subtitle(avd));
    if (avd.isRunning) setTag(tr("running"), Color::success);
    // A data folder elsewhere is never removed here: its figure is what the disk holds, not what goes.
    setSize(avd.sizeBytes, avd.isOutside ? tr("on disk") : QString());
    setSelectable(avd.isRemovable,
        avd.isRunning ? tr("Running. Close the emulator first.")
            : avd.isOutside
            ? tr("Its data folder lies outside the emulators folder, so it is not removed here.")
            : QString());
}

QString AVDRow::subtitle(const AndroidAVD& avd)
{
    QStringList parts;
    if (avd.deviceName) parts << spacedName(*avd.deviceName);
    if (avd.systemImageURL)
        parts << systemImageLabel(*avd.systemImageURL)
                     .value_or(avd.systemImageURL->section(u'/', -1, -1, QString::SectionSkipEmpty));
    parts << (avd.lastUsedAt ? tr("used %1").arg(vellumtide::relativeTimeText(*avd.lastUsedAt))
                             : tr("never started"));
    return parts.join(QStringLiteral(" · "));
}

} // namespace mossgate
