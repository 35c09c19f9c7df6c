/*
 * Asks for a last confirmation before the selected Docker items are removed, and keeps what it
 * says in step with the model. The constructor builds the fixed parts once with empty texts;
 * render() fills them, at the start and again whenever the model reports a change. Rows, warning
 * and total are read from the model each time, so the sheet holds no copy of the selection.
 * Confirming passes nothing on: the model takes its own selection when the removal starts.
 */
#include "docker/ConfirmDockerRemoveSheet.h"

#include "docker/DockerModel.h"
#include "docker/WarningBox.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TintedButton.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace mossgate {

namespace {
constexpr int sheetWidth = 540;
constexpr int warningPadding = 10;
constexpr int warningSpacing = 8;

// One shape for containers, images and volumes, so that entryRow() needs no knowledge of the
// Docker types. The volume flag only picks the red icon.
struct Entry {
    QString icon;
    QString name;
    qint64 bytes;
    bool isVolume;
};

QWidget* entryRow(const Entry& entry)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("removalEntry"));
    QHBoxLayout* line = ConfirmSheetFrame::listRowLine(row);
    line->addWidget(
        new SymbolLabel(entry.icon, 11, entry.isVolume ? Color::danger : Color::textSecondary, 16));
    auto* name = new LineLabel(entry.name, Fonts::system(12), Color::textPrimary, row, Qt::ElideMiddle);
    name->setObjectName(QStringLiteral("entryName"));
    line->addWidget(name, 1);
    line->addSpacing(8);
    line->addWidget(new LineLabel(vellumtide::ByteCountFormatter::string(entry.bytes), Fonts::monospaced(11),
        Color::textSecondary, row));
    return row;
}

// Sizes come from the same fields that DockerModel::selectedBytes() adds up, so the rows agree
// with the total in the footer.
QList<Entry> entries(const DockerModel& model)
{
    QList<Entry> list;
    for (const vellumtide::DockerContainer& container : model.selectedContainers())
        list.append({ QStringLiteral("shippingbox"), container.name, container.sizeBytes, false });
    for (const vellumtide::DockerImage& image : model.selectedImages())
        list.append({ QStringLiteral("square.stack.3d.up"), image.displayName(), image.uniqueBytes, false });
    for (const vellumtide::DockerVolume& volume : model.selectedVolumes())
        list.append({ QStringLiteral("cylinder"), volume.name, volume.sizeBytes, true });
    return list;
}

} // namespace

ConfirmDockerRemoveSheet::ConfirmDockerRemoveSheet(DockerModel& model, QWidget* parent)
    : ConfirmSheetFrame({}, {}, parent)
    , m_model(model)
    , m_warning(new WarningBox)
    , m_warningText(new QLabel)
    , m_list(nullptr)
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
{
    setObjectName(QStringLiteral("ConfirmDockerRemoveSheet"));
    setFixedWidth(sheetWidth);

    m_warning->setObjectName(QStringLiteral("volumeWarning"));
    m_warningText->setObjectName(QStringLiteral("volumeWarningText"));
    m_warningText->setWordWrap(true);
    m_warningText->setFont(Fonts::system(12, QFont::Medium));
    ColorBinding::bind(m_warningText, QPalette::WindowText, Color::textPrimary);
    auto* warningLine = new QHBoxLayout(m_warning);
    warningLine->setContentsMargins(warningPadding, warningPadding, warningPadding, warningPadding);
    warningLine->setSpacing(warningSpacing);
    warningLine->addWidget(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, Color::danger, 16), 0,
        Qt::AlignTop);
    warningLine->addWidget(m_warningText, 1);
    addFooter();
    addBody(m_warning);
    m_list = addScrollingList(QStringLiteral("removalList"));

    cancelButton()->setObjectName(QStringLiteral("cancelButton"));
    confirmButton()->setObjectName(QStringLiteral("confirmRemoveButton"));
    setButtonGap(5);
    m_total->setObjectName(QStringLiteral("sheetTotal"));
    totals()->addWidget(new LineLabel(tr("Frees"), Fonts::system(12), Color::textSecondary, this));
    totals()->addWidget(m_total);

    // The model is taken into a local first, so nothing is read from the sheet once accept() has
    // closed it. Closing comes before the removal, whose progress and result then show outside the
    // sheet.
    connect(confirmButton(), &QPushButton::clicked, this, [this] {
        DockerModel& model = m_model;
        accept();
        model.removeSelected();
    });
    connect(&model, &DockerModel::changed, this, &ConfirmDockerRemoveSheet::render);
    render();
}

// A row holds two LineLabels, name and size, so the name is looked up by its object name rather
// than by type alone.
QStringList ConfirmDockerRemoveSheet::entryNames() const
{
    QStringList names;
    for (QWidget* row : m_list->rows())
        names << row->findChild<LineLabel*>(QStringLiteral("entryName"))->text();
    return names;
}

// Sets every text that depends on the selection. It runs on each change of the model, so it must
// give the right result from any earlier state, such as a warning that is no longer needed.
void ConfirmDockerRemoveSheet::render()
{
    const qsizetype count = m_model.selectedCount();
    titleLabel()->setText(tr("Remove %1 Docker %2?").arg(count).arg(count == 1 ? tr("item") : tr("items")));
    // Only images come back by a pull or a build: a container's own changes and a volume's data don't.
    explanationLabel()->setText(m_model.selectedImages().isEmpty()
            ? tr("This is permanent: nothing goes to the Trash.")
            : tr("This is permanent: nothing goes to the Trash. Images can be pulled or built again."));
    // Volumes decide both the warning and the wording of the button. With 2 volumes selected the
    // box says "2 volumes" and the button reads "Delete Data Permanently"; with none the box is
    // hidden, so its "0 volumes" text is not seen.
    const qsizetype volumes = m_model.selectedVolumes().size();
    m_warning->setVisible(volumes > 0);
    m_warningText->setText(
        tr("%1 %2 will be deleted with all data inside, such as databases. This cannot be undone.")
            .arg(volumes)
            .arg(volumes == 1 ? tr("volume") : tr("volumes")));
    QList<QWidget*> rows;
    for (const Entry& entry : entries(m_model))
        rows.append(entryRow(entry));
    m_list->arrange(rows);
    // The list takes the height of its rows: a single entry is not padded out to the longest list.
    fitListHeight();
    m_total->setText(vellumtide::ByteCountFormatter::string(m_model.selectedBytes()));
    confirmButton()->setText(volumes == 0 ? tr("Remove Permanently") : tr("Delete Data Permanently"));
    confirmButton()->updateGeometry();
}

} // namespace mossgate
