/*
 * Draws images, containers and volumes as list rows that share one layout. Each concrete row keeps
 * its own copy of the item, writes the fixed parts (texts, tags, size) once in its constructor and
 * ends with refresh(), which sets what depends on the model: tick, enabled state and help. Clicks
 * go to the model and change nothing in the row's item, so their effect shows when refresh() runs
 * again. A change in the item itself, such as a container that has stopped, needs a new row.
 */
#include "docker/DockerRows.h"

#include "docker/DockerModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include "base/ByteCountFormatter.h"
#include "base/RelativeTime.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::DockerContainer;
using vellumtide::DockerImage;
using vellumtide::DockerVolume;

namespace {
constexpr int rowSpacing = 11;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 7;
constexpr int textSpacing = 2;
constexpr int markFrame = 18;
constexpr int sizeColumnWidth = 74;
constexpr int dotDiameter = 7;
constexpr qreal stoppedDotOpacity = 0.5;
constexpr int buttonMinimumWidth = 56;
constexpr int miniSpinner = 12;

// A free function has no translation context, so it borrows DockerRow's. The zero case comes first
// because its wording has no number in it.
QString usedBy(qint64 count)
{
    if (count == 0) return DockerRow::tr("no containers");
    return DockerRow::tr("used by %1 %2")
        .arg(count)
        .arg(count == 1 ? DockerRow::tr("container") : DockerRow::tr("containers"));
}

// The status dot of a container: green while it runs, a faded grey otherwise.
class StatusDot final : public QWidget {
public:
    // The state is fixed for the life of the dot. The widget takes the whole mark frame, as the
    // symbol marks do, so that titles start at the same place in each kind of row.
    explicit StatusDot(bool running)
        : m_running(running)
    {
        setFixedSize(markFrame, markFrame);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::color(m_running ? Color::success : Color::textSecondary);
        if (!m_running) fill.setAlphaF(stoppedDotOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Dividing by 2.0 keeps the half pixel: in the 18 pixel frame the 7 pixel dot starts at
        // 5.5 and is truly centred, where whole-number division would give 5.
        painter.drawEllipse(
            QRectF((width() - dotDiameter) / 2.0, (height() - dotDiameter) / 2.0, dotDiameter, dotDiameter));
    }

private:
    bool m_running;
};

} // namespace

DockerCheckbox::DockerCheckbox(std::function<void()> toggle, QWidget* parent)
    : QCheckBox(parent)
{
    setObjectName(QStringLiteral("dockerCheckbox"));
    // Listens to clicked, not toggled: setChecked() emits toggled too, so a refresh from the model
    // would otherwise toggle the selection back. Qt has already flipped the tick when this runs;
    // showSelection() later sets it to what the model holds. The function must not be empty, since
    // calling an empty std::function throws.
    connect(this, &QCheckBox::clicked, this, [toggle = std::move(toggle)] { toggle(); });
}

// The labels start empty and are filled by the derived constructors. refresh() is pure virtual and
// can't be called from here; each derived constructor calls it once its own members exist.
DockerRow::DockerRow(DockerModel& model, std::function<void()> toggle, QWidget* mark,
    Qt::TextElideMode titleElide, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_check(new DockerCheckbox(std::move(toggle), this))
    , m_title(new LineLabel({}, Fonts::system(12, QFont::Medium), Color::textPrimary, this, titleElide))
    , m_detail(new LineLabel({}, Fonts::system(10), Color::textSecondary, this, Qt::ElideMiddle))
    , m_size(new LineLabel({}, Fonts::monospaced(12, QFont::Medium), Color::textPrimary, this))
    , m_line(new QHBoxLayout(this))
    , m_tags(new QHBoxLayout)
{
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_detail->setObjectName(QStringLiteral("rowDetail"));
    m_size->setObjectName(QStringLiteral("rowSize"));
    m_size->setAlignment(Qt::AlignRight);
    m_size->setMinimumWidth(sizeColumnWidth);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    m_tags->setSpacing(4);
    m_line->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    m_line->setSpacing(rowSpacing);
    m_line->addWidget(m_check, 0, Qt::AlignVCenter);
    m_line->addWidget(mark, 0, Qt::AlignVCenter);
    m_line->addLayout(texts, 1);
    // The tag layout takes its place while still empty, so tags added later appear between the
    // texts and the size.
    m_line->addLayout(m_tags);
    m_line->addWidget(m_size, 0, Qt::AlignVCenter);
}

QString DockerRow::title() const
{
    return m_title->text();
}

QString DockerRow::detail() const
{
    return m_detail->text();
}

QString DockerRow::sizeText() const
{
    return m_size->text();
}

QStringList DockerRow::tags() const
{
    QStringList texts;
    for (int i = 0; i < m_tags->count(); ++i)
        if (auto* tag = qobject_cast<TagCapsule*>(m_tags->itemAt(i)->widget())) texts << tag->text();
    return texts;
}

void DockerRow::setTexts(const QString& title, const QString& detail, const QFont& titleFont)
{
    m_title->setText(title);
    // The font comes with each call because some titles are monospaced; it replaces the one the
    // label was created with.
    m_title->setFont(titleFont);
    m_detail->setText(detail);
}

void DockerRow::addTag(const QString& text, Color tint, const QString& help)
{
    auto* tag = new TagCapsule(text, tint, this);
    tag->setObjectName(QStringLiteral("dockerTag"));
    tag->setToolTip(help);
    m_tags->addWidget(tag, 0, Qt::AlignVCenter);
}

void DockerRow::setSize(qint64 bytes, const QString& help)
{
    m_size->setText(vellumtide::ByteCountFormatter::string(bytes));
    m_size->setToolTip(help);
}

void DockerRow::addTrailing(QWidget* widget)
{
    m_line->addWidget(widget, 0, Qt::AlignVCenter);
}

void DockerRow::showSelection(bool selected, bool selectable, const QString& help)
{
    m_check->setChecked(selected);
    m_check->setEnabled(selectable);
    m_check->setToolTip(help);
}

// The toggle function reads m_image, which isn't constructed yet when the base class receives it.
// That works because it runs on a click, not during construction.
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
    // The extra references are named because removing the image takes them along. With 3
    // containers and 2 extra references the detail ends in "used by 3 containers · 2 more tags,
    // removed together"; with none the last part is left out.
    if (const qsizetype extra = m_image.extraReferenceCount(); extra > 0)
        detail += QStringLiteral(" · ")
            + tr("%1 more %2, removed together").arg(extra).arg(extra == 1 ? tr("tag") : tr("tags"));
    setTexts(m_image.displayName(), detail, Fonts::system(12, QFont::Medium));
    // Untagged is tested first, so an image that is both untagged and unused carries just the one
    // warning tag.
    if (m_image.isDangling())
        addTag(tr("untagged"), Color::warning);
    else if (m_image.isUnused())
        addTag(tr("unused"), Color::neutral);
    // The column shows the unique bytes, the same figure the model adds up for a selection; the
    // total with shared layers goes into the help.
    setSize(m_image.uniqueBytes,
        tr("%1 in total, including layers shared with other images")
            .arg(vellumtide::ByteCountFormatter::string(m_image.sizeBytes)));
    refresh();
}

// The help depends on use alone: during a removal the box of an unused image is disabled without
// an explanation.
void ImageRow::refresh()
{
    showSelection(m_model.selectedImageIDs().contains(m_image.id),
        m_image.isUnused() && !m_model.isRemoving(),
        m_image.isUnused() ? QString() : tr("A container uses this image. Remove the container first."));
}

// The dot reads the parameter before it is moved from, since the base class is constructed before
// m_container. The button must likewise be created before the spinner, which takes it as parent;
// the order of the fields in the class decides this.
ContainerRow::ContainerRow(DockerModel& model, DockerContainer container, QWidget* parent)
    : DockerRow(
        model, [this] { m_model.toggleContainer(m_container); }, new StatusDot(container.isRunning()),
        Qt::ElideRight, parent)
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
    // The spinner gets a layout inside the button, so it stays centred where the text would be.
    auto* spinnerLine = new QHBoxLayout(m_button);
    spinnerLine->setContentsMargins(0, 0, 0, 0);
    spinnerLine->addWidget(m_spinner, 0, Qt::AlignCenter);
    addTrailing(m_button);
    // Chooses by the state in the row's copy, not by the button's text. The returned future is
    // dropped; progress reaches the row through the model's busy set.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_container.isRunning())
            m_model.stopContainer(m_container);
        else
            m_model.startContainer(m_container);
    });
    refresh();
}

// A running container shows "Stop" and a disabled box with help. While a start or stop is under
// way the text gives way to the spinner, and box and button are both disabled; the button's
// minimum width keeps it from collapsing. A removal disables both as well, but leaves the text.
void ContainerRow::refresh()
{
    const bool busy = m_model.busyContainerIDs().contains(m_container.id);
    const bool running = m_container.isRunning();
    showSelection(m_model.selectedContainerIDs().contains(m_container.id),
        !running && !busy && !m_model.isRemoving(),
        running ? tr("Stop this container before removing it.") : QString());
    m_button->setText(busy ? QString() : running ? tr("Stop") : tr("Start"));
    m_spinner->setVisible(busy);
    m_button->setEnabled(!busy && !m_model.isRemoving());
}

VolumeRow::VolumeRow(DockerModel& model, DockerVolume volume, QWidget* parent)
    : DockerRow(
        model, [this] { m_model.toggleVolume(m_volume); },
        new SymbolLabel(QStringLiteral("cylinder"), 12, Color::textSecondary, markFrame), Qt::ElideMiddle,
        parent)
    , m_volume(std::move(volume))
{
    setObjectName(QStringLiteral("volumeRow"));
    const QString detail
        = m_volume.containerCount == 0 ? tr("no containers") : usedBy(m_volume.containerCount);
    // An anonymous volume shows the first 12 characters of its name, or all of a shorter one. This
    // shortens the title alone: m_volume keeps the full name, which the selection needs as its
    // key.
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

// Volumes are looked up by name, where images and containers go by id. One that a container uses
// can't be ticked, and its help says what to remove first.
void VolumeRow::refresh()
{
    showSelection(m_model.selectedVolumeNames().contains(m_volume.name),
        m_volume.isUnused() && !m_model.isRemoving(),
        m_volume.isUnused() ? QString() : tr("A container uses this volume. Remove the container first."));
}

} // namespace mossgate
