/*
 * Fills a row for one SDK package from the component it is given: title, install date, at most one
 * tag, size and whether it can be selected. It is all set once in the constructor, and title() is
 * static so that the confirmation sheet names packages the same way.
 */
#include "android/ComponentRow.h"

#include "android/AndroidModel.h"
#include "android/AndroidNames.h"

#include "base/RelativeTime.h"

#include <QFileInfo>

namespace mossgate {

using vellumtide::AndroidComponent;

ComponentRow::ComponentRow(AndroidModel& model, const AndroidComponent& component, QWidget* parent)
    : AndroidRow(model, AndroidModel::selectionID(component), QStringLiteral("shippingbox"), component.url,
        Qt::ElideMiddle, Qt::ElideRight, parent)
{
    setObjectName(QStringLiteral("componentRow"));
    setTexts(title(component),
        component.modifiedAt ? tr("installed %1").arg(vellumtide::relativeTimeText(*component.modifiedAt))
                             : tr("date unknown"));
    // The first reason that applies wins: a required package that an emulator also uses shows just
    // "required".
    if (component.isRequired()) {
        setTag(tr("required"), Color::neutral);
    } else if (component.isInUse()) {
        QStringList names;
        for (const QString& name : component.avdNames)
            names << spacedName(name);
        setTag(tr("used by %1").arg(names.join(QStringLiteral(", "))), Color::accent);
    } else if (!component.othersFiles.isEmpty()) {
        // The tag shows file names without their folders, so a path ending in "/ndk/notes.txt"
        // gives "holds your notes.txt: left alone".
        QStringList names;
        for (const QString& path : component.othersFiles)
            names << QFileInfo(path).fileName();
        setTag(tr("holds your %1: left alone").arg(names.join(QStringLiteral(", "))), Color::warning);
    }
    setSize(component.sizeBytes);
    // The component decides this, not the tag chosen above.
    setSelectable(component.isRemovable());
}

// An NDK named "NDK" with version 27.1 becomes "NDK 27.1"; one whose name already contains 27.1 is
// left as it is.
QString ComponentRow::title(const AndroidComponent& component)
{
    // Every NDK describes itself the same way; side by side, only the version tells them apart.
    if (component.kind == vellumtide::AndroidComponentKind::ndk && component.version
        && !component.displayName.contains(*component.version))
        return component.displayName + u' ' + *component.version;
    if (component.kind != vellumtide::AndroidComponentKind::systemImage) return component.displayName;
    return systemImageLabel(component.url).value_or(component.displayName);
}

} // namespace mossgate
