/*
 * Presents one container and passes its clicks to the model. The row keeps its own copy of the
 * container, while selection, busy state and a removal in progress are read from the model in
 * refresh(). A container whose name or status has changed therefore needs a new row; refresh()
 * alone would go on showing the old one.
 */
#include "docker/ContainerRow.h"

#include "docker/ContainerStatusDot.h"
#include "docker/DockerModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace mossgate {

using vellumtide::DockerContainer;

namespace {
constexpr int buttonMinimumWidth = 56;
constexpr int miniSpinner = 12;
} // namespace

// The base is built before m_container, so the dot asks the parameter, which is moved from only
// afterwards. The toggle captures the row and reads m_container when it is called.
ContainerRow::ContainerRow(DockerModel& model, DockerContainer container, QWidget* parent)
    : DockerRow(
        model, [this] { m_model.toggleContainer(m_container); },
        new ContainerStatusDot(container.isRunning(), markFrame), Qt::ElideRight, parent)
    , m_container(std::move(container))
    , m_button(new QPushButton(this))
    , m_spinner(new BusyIndicator(miniSpinner, m_button))
{
    setObjectName(QStringLiteral("containerRow"));
    setTexts(m_container.name, m_container.status + QStringLiteral(" · ") + m_container.image,
        Fonts::system(12, QFont::Medium));
    if (m_container.composeProject)
        addTag(*m_container.composeProject, Color::accent,
            tr("Started by Docker Compose project %1").arg(*m_container.composeProject));
    setSize(m_container.sizeBytes);
    m_button->setObjectName(QStringLiteral("startStopButton"));
    m_button->setMinimumWidth(buttonMinimumWidth);
    m_button->setFont(Fonts::system(11));
    auto* spinnerLine = new QHBoxLayout(m_button);
    spinnerLine->setContentsMargins(0, 0, 0, 0);
    spinnerLine->addWidget(m_spinner, 0, Qt::AlignCenter);
    addTrailing(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_container.isRunning())
            m_model.stopContainer(m_container);
        else
            m_model.startContainer(m_container);
    });
    refresh();
}

void ContainerRow::refresh()
{
    const bool busy = m_model.busyContainerIDs().contains(m_container.id);
    const bool running = m_container.isRunning();
    showSelection(m_model.selectedContainerIDs().contains(m_container.id),
        !running && !busy && !m_model.isRemoving(),
        running ? tr("Stop this container before removing it.") : QString());
    // Busy wins over running: the spinner sits inside the button, so the text makes way for it,
    // and the minimum width keeps the empty button from collapsing.
    m_button->setText(busy ? QString() : running ? tr("Stop") : tr("Start"));
    m_spinner->setVisible(busy);
    m_button->setEnabled(!busy && !m_model.isRemoving());
}

} // namespace mossgate
