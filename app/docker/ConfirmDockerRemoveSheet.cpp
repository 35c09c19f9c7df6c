#include "docker/ConfirmDockerRemoveSheet.h"

#include "docker/DockerModel.h"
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
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int sheetWidth = 540;
constexpr int padding = 20;
constexpr int spacing = 14;
constexpr int listMaximumHeight = 260;
constexpr int warningPadding = 10;
constexpr int warningSpacing = 8;
constexpr qreal warningCorner = 8;
constexpr qreal warningOpacity = 0.12;

struct Entry {
    QString icon;
    QString name;
    qint64 bytes;
    bool isVolume;
};

// The red box that warns about volumes' data.
class WarningBox final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::color(Color::danger);
        fill.setAlphaF(warningOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), warningCorner, warningCorner);
    }
};

QWidget* entryRow(const Entry& entry)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("removalEntry"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 7, 12, 7);
    line->setSpacing(9);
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
    : QDialog(parent)
    , m_model(model)
    , m_title(new LineLabel({}, Fonts::system(16, QFont::Bold), Color::textPrimary, this))
    , m_warning(new WarningBox)
    , m_warningText(new QLabel)
    , m_list(new RowStack(Color::surfaceSecondary))
    , m_total(new LineLabel({}, Fonts::monospaced(13, QFont::Bold), Color::textPrimary, this))
    , m_confirm(new TintedButton({}, Color::danger, Fonts::system(12, QFont::DemiBold), this))
{
    setObjectName(QStringLiteral("ConfirmDockerRemoveSheet"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    ColorBinding::bind(this, QPalette::Window, Color::surface);
    m_title->setObjectName(QStringLiteral("sheetTitle"));

    auto* explanation = new QLabel(
        tr("This is permanent: nothing goes to the Trash. Images can be pulled or built again."));
    explanation->setWordWrap(true);
    explanation->setFont(Fonts::system(12));
    ColorBinding::bind(explanation, QPalette::WindowText, Color::textSecondary);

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

    m_list->setObjectName(QStringLiteral("removalList"));
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(listMaximumHeight);
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);

    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm->setObjectName(QStringLiteral("confirmRemoveButton"));
    // Return must never confirm a permanent removal: no button is the dialog's default.
    for (QPushButton* button : { cancel, m_confirm }) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_total->setObjectName(QStringLiteral("sheetTotal"));
    auto* footer = new QHBoxLayout;
    footer->setSpacing(5);
    footer->addWidget(new LineLabel(tr("Frees"), Fonts::system(12), Color::textSecondary, this));
    footer->addWidget(m_total);
    footer->addStretch(1);
    footer->addWidget(cancel);
    footer->addWidget(m_confirm);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addWidget(m_title);
    column->addWidget(explanation);
    column->addWidget(m_warning);
    column->addWidget(scroll);
    column->addLayout(footer);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        DockerModel& model = m_model;
        accept();
        model.removeSelected();
    });
    connect(&model, &DockerModel::changed, this, &ConfirmDockerRemoveSheet::render);
    render();
}

QStringList ConfirmDockerRemoveSheet::entryNames() const
{
    QStringList names;
    for (QWidget* row : m_list->rows())
        names << row->findChild<LineLabel*>(QStringLiteral("entryName"))->text();
    return names;
}

void ConfirmDockerRemoveSheet::render()
{
    const qsizetype count = m_model.selectedCount();
    m_title->setText(tr("Remove %1 Docker %2?").arg(count).arg(count == 1 ? tr("item") : tr("items")));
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
    m_total->setText(vellumtide::ByteCountFormatter::string(m_model.selectedBytes()));
    m_confirm->setText(volumes == 0 ? tr("Remove Permanently") : tr("Delete Data Permanently"));
    m_confirm->updateGeometry();
}

} // namespace mossgate
