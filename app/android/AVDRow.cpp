/*
 * Fills a generic Android row with one emulator's name, details, size and state. The constructor
 * does all the work, and reasonKept() supplies the words for an emulator that cannot be ticked.
 */
#include "android/AVDRow.h"

#include "android/AndroidModel.h"
#include "android/AndroidNames.h"

#include "base/RelativeTime.h"

#include <QPushButton>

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
    const QString why = reasonKept(avd);
    setSelectable(avd.isRemovable, why);
    // A running emulator already carries its tag, so it gets no note as well.
    if (avd.isRunning || why.isEmpty()) return;
    // A failed check may succeed later, so only this reason comes with a button; it reloads the
    // whole page model, not just this emulator.
    if (!avd.runningCheckDoubt) {
        setNote(why);
        return;
    }
    auto* again = new QPushButton(tr("Try Again"), this);
    again->setObjectName(QStringLiteral("tryAgainButton"));
    again->setToolTip(tr("Check again whether an emulator runs it"));
    connect(again, &QPushButton::clicked, &model, [model = &model] { model->load(); });
    setNote(why, again);
}

// The first matching reason wins, so the order matters. The last return is reached by elimination,
// once the conditions above it have been ruled out.
QString AVDRow::reasonKept(const AndroidAVD& avd)
{
    if (avd.isRemovable) return {};
    if (avd.isRunning) return tr("Running. Close the emulator first.");
    if (avd.isDataFolderMissing) return tr("Its data folder is missing.");
    if (avd.runningCheckDoubt)
        return tr("could not check whether it is running: %1").arg(*avd.runningCheckDoubt);
    if (avd.isOutside)
        return tr("Its data folder lies outside the emulators folder, so it is not removed here.");
    if (!avd.iniURL)
        return tr("It has no registration file (%1.ini) in the emulators folder, so it is not removed here.")
            .arg(avd.name);
    return tr("Another emulator's registration leads to the same data folder, so it is not removed here.");
}

QString AVDRow::subtitle(const AndroidAVD& avd)
{
    QStringList parts;
    if (avd.deviceName) parts << spacedName(*avd.deviceName);
    // Without a label for the system image, the last non-empty part of its path stands in:
    // "images/x86_64/" gives "x86_64".
    if (avd.systemImageURL)
        parts << systemImageLabel(*avd.systemImageURL)
                     .value_or(avd.systemImageURL->section(u'/', -1, -1, QString::SectionSkipEmpty));
    parts << (avd.lastUsedAt ? tr("used %1").arg(vellumtide::relativeTimeText(*avd.lastUsedAt))
                             : tr("never started"));
    return parts.join(QStringLiteral(" · "));
}

} // namespace mossgate
