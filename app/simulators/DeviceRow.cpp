/*
 * Shows one device and puts a question in front of its erasure. The constructor fixes the name and
 * the size from the device it is given; the platform symbol, the runtime text and the button's
 * state are left to refresh(), which runs once at the end of construction and again whenever the
 * model emits changed(). A click leads through confirmErase() to the model's eraseDevice(); the
 * row sets no state of its own then, but follows the model's erasingDeviceIDs().
 */
#include "simulators/DeviceRow.h"

#include "simulators/PlatformSymbol.h"
#include "simulators/SimulatorRowMetrics.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

namespace {

using namespace SimulatorRowMetrics;

constexpr int eraseMinimumWidth = 58;

// Matches on runtimeIdentifier, the link a device carries. Two builds of one version may share it,
// and then the first in the model's list answers. With nullopt the row falls back to a neutral
// symbol and "runtime not installed".
std::optional<vellumtide::SimulatorRuntime> runtimeOf(
    const SimulatorsModel& model, const vellumtide::SimulatorDevice& device)
{
    for (const vellumtide::SimulatorRuntime& runtime : model.runtimes())
        if (runtime.runtimeIdentifier == device.runtimeIdentifier) return runtime;
    return std::nullopt;
}
} // namespace

DeviceRow::DeviceRow(SimulatorsModel& model, const vellumtide::SimulatorDevice& device, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_device(device)
    , m_symbol(new SymbolLabel({}, 13, Color::textSecondary, symbolFrameWidth, this))
    , m_runtime(new LineLabel({}, Fonts::system(10), Color::textSecondary, this, Qt::ElideRight))
    , m_erase(new QPushButton(tr("Erase"), this))
    , m_spinner(new BusyIndicator(miniSpinnerDiameter, m_erase))
{
    setObjectName(QStringLiteral("deviceRow"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new LineLabel(
        device.name, Fonts::system(13, QFont::Medium), Color::textPrimary, this, Qt::ElideRight));
    m_runtime->setObjectName(QStringLiteral("deviceRuntime"));
    texts->addWidget(m_runtime);

    auto* size = new LineLabel(vellumtide::ByteCountFormatter::string(device.dataSizeBytes),
        Fonts::monospaced(12, QFont::Medium), Color::textPrimary, this);
    size->setObjectName(QStringLiteral("deviceSize"));
    m_erase->setObjectName(QStringLiteral("eraseButton"));
    m_erase->setMinimumWidth(eraseMinimumWidth);
    m_erase->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_erase->setFont(Fonts::system(11));
    m_erase->setToolTip(tr("Reset this simulator: removes its installed apps and data"));
    m_spinner->setObjectName(QStringLiteral("eraseSpinner"));
    // The layout lives inside the button, so the spinner is centred on it; refresh() blanks the
    // text while the spinner shows, or the two would overlap.
    auto* label = new QHBoxLayout(m_erase);
    label->setContentsMargins(0, 0, 0, 0);
    label->addWidget(m_spinner, 0, Qt::AlignCenter);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    line->setSpacing(spacing);
    line->addWidget(m_symbol);
    line->addLayout(texts, 1);
    line->addSpacing(minimumGap);
    line->addWidget(size);
    line->addWidget(m_erase);

    connect(m_erase, &QPushButton::clicked, this, &DeviceRow::confirmErase);
    connect(&model, &SimulatorsModel::changed, this, &DeviceRow::refresh);
    refresh();
}

QString DeviceRow::runtimeText() const
{
    const std::optional<vellumtide::SimulatorRuntime> runtime = runtimeOf(m_model, m_device);
    return runtime ? vellumtide::toString(runtime->platform) + u' ' + runtime->version
                   : tr("runtime not installed");
}

void DeviceRow::refresh()
{
    const std::optional<vellumtide::SimulatorRuntime> runtime = runtimeOf(m_model, m_device);
    m_symbol->setSymbol(runtime ? platformSymbol(runtime->platform) : QStringLiteral("desktopcomputer"));
    m_runtime->setText(runtimeText());
    const bool erasing = m_model.erasingDeviceIDs().contains(m_device.id);
    m_erase->setText(erasing ? QString() : tr("Erase"));
    m_spinner->setVisible(erasing);
    // A deletion under way blocks the button whichever runtime it concerns, not just when it is
    // this device's own.
    m_erase->setEnabled(!erasing && m_model.deletingRuntimeIDs().isEmpty());
}

void DeviceRow::confirmErase()
{
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Erase \u201C%1\u201D?").arg(m_device.name),
        tr("Erase \u201C%1\u201D?").arg(m_device.name), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("eraseConfirmation"));
    box->setInformativeText(
        tr("Its installed apps and their data will be deleted for good. The simulator itself "
           "stays and starts again as new."));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* erase = box->addButton(tr("Erase"), QMessageBox::DestructiveRole);
    // An auto-default button becomes the dialog's default when it gets the focus, and Return would
    // then erase; switched off, Return stays with Cancel.
    erase->setAutoDefault(false);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // finished() comes for Cancel and Escape as well, so the clicked button decides. The pointers
    // are still good here, because WA_DeleteOnClose deletes the box later, from the event loop.
    connect(box, &QMessageBox::finished, this, [this, box, erase] {
        if (box->clickedButton() == erase) m_model.eraseDevice(m_device);
    });
    box->open();
}

} // namespace mossgate
