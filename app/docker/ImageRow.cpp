/*
 * Presents one image as a row. The constructor composes texts, tag and size once from the row's
 * own copy, while refresh() updates only the tick and its availability from the model. Ticking
 * goes to the model, and the row shows it at the next refresh().
 */
#include "docker/ImageRow.h"

#include "docker/DockerModel.h"
#include "widgets/Fonts.h"
#include "widgets/SymbolLabel.h"

#include "base/ByteCountFormatter.h"
#include "base/Plural.h"
#include "base/RelativeTime.h"

namespace mossgate {

using vellumtide::DockerImage;

// The toggle lambda reads m_image, which is initialised after the base class, so it must not run
// during base construction.
ImageRow::ImageRow(DockerModel& model, DockerImage image, QWidget* parent)
    : DockerRow(
        model, [this] { m_model.toggleImage(m_image); },
        new SymbolLabel(QStringLiteral("square.stack.3d.up"), 12, Color::textSecondary, markFrame),
        Qt::ElideMiddle, parent)
    , m_image(std::move(image))
{
    setObjectName(QStringLiteral("imageRow"));
    QString detail = m_image.createdAt
        ? tr("created %1").arg(vellumtide::relativeTimeText(*m_image.createdAt))
        : tr("creation date unknown");
    detail += QStringLiteral(" · ") + usedBy(m_image.containerCount);
    if (m_image.childImageCount > 0)
        detail += QStringLiteral(" · ")
            + tr("base of %1").arg(vellumtide::Plural::counted(m_image.childImageCount, "image", "images"));
    // Two further references add "2 more tags, removed together".
    if (const qsizetype extra = m_image.extraReferenceCount(); extra > 0)
        detail += QStringLiteral(" · ")
            + tr("%1 more %2, removed together").arg(extra).arg(extra == 1 ? tr("tag") : tr("tags"));
    setTexts(m_image.displayName(), detail, Fonts::system(12, QFont::Medium));
    // Dangling is tested first, so an image that is also unused gets only the "untagged" tag.
    if (m_image.isDangling())
        addTag(tr("untagged"), Color::warning);
    else if (m_image.isUnused())
        addTag(tr("unused"), Color::neutral);
    setSize(m_image.uniqueBytes,
        tr("%1 in total, including layers shared with other images")
            .arg(vellumtide::ByteCountFormatter::string(m_image.sizeBytes)));
    refresh();
}

void ImageRow::refresh()
{
    // During a removal even an unused image is locked, with an empty help text.
    showSelection(m_model.selectedImageIDs().contains(m_image.id),
        m_image.isUnused() && !m_model.isRemoving(), blockedHelp());
}

QString ImageRow::blockedHelp() const
{
    if (m_image.containerCount > 0) return tr("A container uses this image. Remove the container first.");
    if (m_image.childImageCount > 0) return tr("Other images are built on this image. Remove them first.");
    return {};
}

} // namespace mossgate
