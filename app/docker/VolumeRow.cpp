/*
 * Presents one volume as a row with fixed texts, tags and size, and a tick that refresh() derives
 * from the model's selected names.
 */
#include "docker/VolumeRow.h"

#include "docker/DockerModel.h"
#include "widgets/Fonts.h"
#include "widgets/SymbolLabel.h"

namespace mossgate {

using vellumtide::DockerVolume;

VolumeRow::VolumeRow(DockerModel& model, DockerVolume volume, QWidget* parent)
    : DockerRow(
        model, [this] { m_model.toggleVolume(m_volume); },
        new SymbolLabel(QStringLiteral("cylinder"), 12, Color::textSecondary, markFrame), Qt::ElideMiddle,
        parent)
    , m_volume(std::move(volume))
{
    setObjectName(QStringLiteral("volumeRow"));
    // Zero has its own wording; other counts go through usedBy().
    const QString detail
        = m_volume.containerCount == 0 ? tr("no containers") : usedBy(m_volume.containerCount);
    // Only the display is cut to 12 characters. Selection still compares the full name, so two
    // volumes with the same beginning stay distinct.
    if (m_volume.isAnonymous)
        setTexts(m_volume.name.left(12), detail, Fonts::monospaced(12, QFont::Medium));
    else
        setTexts(m_volume.name, detail, Fonts::system(12, QFont::Medium));
    if (m_volume.composeProject) addTag(*m_volume.composeProject, Color::accent);
    if (m_volume.isAnonymous)
        addTag(
            tr("anonymous"), Color::neutral, tr("Created automatically for a container, not named by you"));
    setSize(m_volume.sizeBytes);
    refresh();
}

void VolumeRow::refresh()
{
    // The help text names a container only when one is the obstacle; during a removal an unused
    // volume is locked without a reason.
    showSelection(m_model.selectedVolumeNames().contains(m_volume.name),
        m_volume.isUnused() && !m_model.isRemoving(),
        m_volume.isUnused() ? QString() : tr("A container uses this volume. Remove the container first."));
}

} // namespace mossgate
