/*
 * Shows one runtime with a tick that edits the model's selection. The constructor lays out what
 * stays fixed (name, build, size, the tag for a runtime that cannot be deleted), and refresh()
 * fills in the rest from the model, first at the end of construction and then on its changed()
 * signal. A click goes to the model's toggle() and comes back as model state, so the selection
 * lives in the model and the check box merely mirrors it.
 */
#include "simulators/RuntimeRow.h"

#include "simulators/PlatformSymbol.h"
#include "simulators/SimulatorRowMetrics.h"
#include "simulators/SimulatorsModel.h"
#include "widgets/BusyIndicator.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "base/RelativeTime.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mossgate {

namespace {

using namespace SimulatorRowMetrics;

constexpr int controlFrameWidth = 16;
constexpr int sizeColumnWidth = 74;
constexpr qreal deletingOpacity = 0.55;
} // namespace

RuntimeRow::RuntimeRow(SimulatorsModel& model, const vellumtide::SimulatorRuntime& runtime, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_runtime(runtime)
    , m_check(new QCheckBox(this))
    , m_spinner(new BusyIndicator(miniSpinnerDiameter, this))
    , m_detail(new LineLabel({}, Fonts::system(10), Color::textSecondary, this, Qt::ElideRight))
    , m_sdkTag(new TagCapsule({}, Color::success, this))
    , m_dimming(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("runtimeRow"));
    m_check->setObjectName(QStringLiteral("runtimeCheckBox"));
    m_spinner->setObjectName(QStringLiteral("runtimeSpinner"));
    m_detail->setObjectName(QStringLiteral("runtimeDetail"));
    m_sdkTag->setObjectName(QStringLiteral("sdkTag"));
    // The effect sits on the row itself, so a single opacity value in refresh() dims the text, the
    // tags and the spinner together. The row takes ownership of it.
    setGraphicsEffect(m_dimming);

    auto* control = new QWidget(this);
    // Tick and spinner share this slot. A hidden widget gets no room in a layout, so without the
    // fixed width the columns to the right could shift when one replaces the other.
    control->setFixedWidth(controlFrameWidth);
    auto* controlLayout = new QHBoxLayout(control);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    controlLayout->addWidget(m_check, 0, Qt::AlignCenter);
    controlLayout->addWidget(m_spinner, 0, Qt::AlignCenter);

    const QString name = vellumtide::toString(runtime.platform) + u' ' + runtime.version;
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(new LineLabel(name, Fonts::system(13, QFont::Medium), Color::textPrimary, this));
    title->addWidget(new LineLabel(runtime.build, Fonts::monospaced(10), Color::textSecondary, this));
    title->addStretch(1);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addLayout(title);
    texts->addWidget(m_detail);

    auto* size = new LineLabel(vellumtide::ByteCountFormatter::string(runtime.sizeBytes),
        Fonts::monospaced(12, QFont::Medium), Color::textPrimary, this);
    size->setObjectName(QStringLiteral("runtimeSize"));
    size->setMinimumWidth(sizeColumnWidth);
    size->setAlignment(Qt::AlignRight);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    line->setSpacing(spacing);
    line->addWidget(control);
    line->addWidget(
        new SymbolLabel(platformSymbol(runtime.platform), 13, Color::textSecondary, symbolFrameWidth, this));
    line->addLayout(texts, 1);
    line->addSpacing(minimumGap);
    line->addWidget(m_sdkTag);
    if (!runtime.isDeletable) {
        auto* managed = new TagCapsule(tr("managed by Xcode"), Color::textSecondary, this);
        managed->setObjectName(QStringLiteral("managedTag"));
        line->addWidget(managed);
    }
    line->addWidget(size);

    // The model refuses what is not allowed; the tick then shows the model's state again.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        m_model.toggle(m_runtime);
        // A refused toggle emits no changed(), so without this call the box would keep the tick
        // that the click itself had set.
        refresh();
    });
    connect(&model, &SimulatorsModel::changed, this, &RuntimeRow::refresh);
    refresh();
}

QString RuntimeRow::detailText() const
{
    // The removal notice takes precedence over usage and device count for as long as the id is in
    // the model's deleting set.
    if (m_model.deletingRuntimeIDs().contains(m_runtime.id))
        return QStringLiteral("Removing\u2026 %1 unmounts and deletes it in the background")
            .arg(vellumtide::PlatformWords::operatingSystem());
    const QString usage = m_runtime.lastUsedAt
        ? QStringLiteral("used ") + vellumtide::relativeTimeText(*m_runtime.lastUsedAt)
        : QStringLiteral("never used");
    // Counted afresh on each call, so the text follows a reload. One device takes the singular; 0
    // and 2 take the plural.
    const qsizetype count = m_model.devices(m_runtime).size();
    return usage + QStringLiteral(" \u00B7 ") + QString::number(count)
        + (count == 1 ? QStringLiteral(" device") : QStringLiteral(" devices"));
}

void RuntimeRow::refresh()
{
    const bool deleting = m_model.deletingRuntimeIDs().contains(m_runtime.id);
    m_check->setVisible(!deleting);
    m_spinner->setVisible(deleting);
    // setChecked() does not emit clicked(), so following the model here does not call toggle()
    // again.
    m_check->setChecked(m_model.selectedRuntimeIDs().contains(m_runtime.id));
    // One deletion under way locks the ticks of the other rows too, matching the test in the
    // model's toggle().
    m_check->setEnabled(m_runtime.isDeletable && m_model.deletingRuntimeIDs().isEmpty());
    m_dimming->setOpacity(deleting ? deletingOpacity : 1);
    m_detail->setText(detailText());
    showSDKTag();
}

void RuntimeRow::showSDKTag()
{
    // This test has to come first, because the platform of an outdated runtime has an SDK entry as
    // well. With SDK 17.5, a 17.2 runtime reads "older than SDK 17.5", while 17.5 or a later one
    // reads "current SDK"; a platform without an SDK entry hides the tag.
    if (const std::optional<QString> newer = m_model.newerSDKVersion(m_runtime)) {
        m_sdkTag->setText(QStringLiteral("older than SDK ") + *newer);
        m_sdkTag->setTint(Color::warning);
        m_sdkTag->show();
    } else if (m_model.sdkVersions().contains(m_runtime.platform)) {
        m_sdkTag->setText(QStringLiteral("current SDK"));
        m_sdkTag->setTint(Color::success);
        m_sdkTag->show();
    } else {
        m_sdkTag->hide();
    }
}

} // namespace mossgate
