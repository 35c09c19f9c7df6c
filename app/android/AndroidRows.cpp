/*
 * Builds the rows of the Android page, one kind for emulators and one for SDK packages, on a
 * shared base that owns the layout, the checkbox and the reveal button. A derived constructor
 * passes the item's selection id and path to the base, then sets the texts, an optional tag, the
 * size and whether the item can be selected. Texts, tag and size are fixed from then on, so
 * changed data needs a new row; only the checkbox follows the model, through refresh. The label
 * helpers work on path strings and don't look at the disk.
 */
#include "android/AndroidRows.h"

#include "android/AndroidModel.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include "base/ByteCountFormatter.h"
#include "base/PlatformWords.h"
#include "base/RelativeTime.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::AndroidAVD;
using vellumtide::AndroidComponent;

namespace {
constexpr int rowSpacing = 11;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 7;
constexpr int textSpacing = 2;
constexpr int symbolFrame = 18;
constexpr int sizeColumnWidth = 74;

const QString separator = QStringLiteral(" · ");

QString spaced(QString text)
{
    return text.replace(u'_', u' ');
}

// The tag part of a system image's tag folder; none for the default images.
std::optional<QString> tagPart(const QString& folder)
{
    // Matched against the whole folder name, so "google_apis_playstore" is never taken for
    // "google_apis". A folder not listed shows its own name with spaces: "my_tag" becomes "my
    // tag".
    static const QHash<QString, QString> labels {
        { QStringLiteral("google_apis_playstore"), QStringLiteral("Google Play") },
        { QStringLiteral("google_apis"), QStringLiteral("Google APIs") },
        { QStringLiteral("android-tv"), QStringLiteral("Android TV") },
        { QStringLiteral("google-tv"), QStringLiteral("Google TV") },
        { QStringLiteral("android-wear"), QStringLiteral("Wear OS") },
        { QStringLiteral("wear"), QStringLiteral("Wear OS") },
        { QStringLiteral("android-automotive"), QStringLiteral("Automotive") },
        { QStringLiteral("android-automotive-playstore"), QStringLiteral("Automotive") },
    };
    if (folder == QLatin1String("default")) return std::nullopt;
    return labels.value(folder, spaced(folder));
}

} // namespace

std::optional<QString> systemImageLabel(const QString& path)
{
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    // The last match counts, so a parent folder that is also called "system-images" doesn't shift
    // the parts that are read.
    const qsizetype match = components.lastIndexOf(QStringLiteral("system-images"));
    // The difference includes "system-images" itself: 4 means exactly three folders follow, 3
    // means one is lacking and there is no label.
    if (match < 0 || components.size() - match <= 3) return std::nullopt;
    // Works on a copy, because replace changes the string in place and the list is const.
    // "android-34" becomes "Android 34"; a name without "android-" stays as it is.
    QString label
        = QString(components[match + 1]).replace(QStringLiteral("android-"), QStringLiteral("Android "));
    if (const std::optional<QString> tag = tagPart(components[match + 2])) label += separator + *tag;
    return label + QStringLiteral(" (") + components[match + 3] + u')';
}

RevealButton::RevealButton(const AndroidModel& model, const QString& path, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("revealButton"));
    setIcon(Icons::icon(QStringLiteral("folder")));
    setAutoRaise(true);
    const QString text = tr("Show in %1").arg(vellumtide::PlatformWords::fileManager());
    setToolTip(text);
    setAccessibleName(text);
    // The path is captured by value, so the button doesn't depend on the caller's string. The
    // model is captured by reference and has to outlive the button.
    connect(this, &QToolButton::clicked, this, [&model, path] { model.reveal(path); });
}

AndroidRow::AndroidRow(AndroidModel& model, QString id, const QString& symbol, const QString& path,
    Qt::TextElideMode titleElide, Qt::TextElideMode detailElide, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_id(std::move(id))
    , m_check(new QCheckBox(this))
    , m_title(new LineLabel({}, Fonts::system(12, QFont::Medium), Color::textPrimary, this, titleElide))
    , m_detail(new LineLabel({}, Fonts::system(10), Color::textSecondary, this, detailElide))
    , m_size(new LineLabel({}, Fonts::monospaced(12, QFont::Medium), Color::textPrimary, this))
    , m_line(new QHBoxLayout(this))
{
    m_check->setObjectName(QStringLiteral("androidCheckbox"));
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_detail->setObjectName(QStringLiteral("rowDetail"));
    m_size->setObjectName(QStringLiteral("rowSize"));
    m_size->setAlignment(Qt::AlignRight);
    m_size->setMinimumWidth(sizeColumnWidth);
    // Reacts to clicked and not to a state change: setChecked in refresh doesn't emit clicked, so
    // reading the model back can't toggle it a second time.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        m_model.toggle(m_id);
        refresh();
    });
    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    m_line->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    m_line->setSpacing(rowSpacing);
    m_line->addWidget(m_check, 0, Qt::AlignVCenter);
    m_line->addWidget(
        new SymbolLabel(symbol, 12, Color::textSecondary, symbolFrame, this), 0, Qt::AlignVCenter);
    // The texts take all the spare width, which keeps the size and the reveal button at the right
    // edge.
    m_line->addLayout(texts, 1);
    m_line->addWidget(m_size, 0, Qt::AlignVCenter);
    m_line->addWidget(new RevealButton(model, path, this), 0, Qt::AlignVCenter);
}

void AndroidRow::refresh()
{
    // The box shows the model's selection whatever the click asked for.
    m_check->setChecked(m_model.selectedIDs().contains(m_id));
    // A removal in progress locks the box even for a removable item, so the selection can't be
    // changed from the row meanwhile.
    m_check->setEnabled(m_selectable && !m_model.isRemoving());
}

QString AndroidRow::title() const
{
    return m_title->text();
}

QString AndroidRow::detail() const
{
    return m_detail->text();
}

QString AndroidRow::sizeText() const
{
    return m_size->text();
}

QString AndroidRow::tag() const
{
    // The capsule exists only after setTag, so a row without one has a null pointer here.
    return m_tag ? m_tag->text() : QString();
}

void AndroidRow::setTexts(const QString& title, const QString& detail)
{
    m_title->setText(title);
    m_detail->setText(detail);
}

void AndroidRow::setTag(const QString& text, Color tint)
{
    m_tag = new TagCapsule(text, tint, this);
    m_tag->setObjectName(QStringLiteral("androidTag"));
    // The tag takes the size's place in the line and moves the size one to the right, so it ends
    // up between the texts and the figure.
    m_line->insertWidget(m_line->indexOf(m_size), m_tag, 0, Qt::AlignVCenter);
}

void AndroidRow::setSize(qint64 bytes)
{
    m_size->setText(vellumtide::ByteCountFormatter::string(bytes));
}

void AndroidRow::setSelectable(bool selectable, const QString& help)
{
    m_selectable = selectable;
    m_check->setToolTip(help);
    // Applies the new flag at once; otherwise the box would keep its former enabled state until
    // the next refresh.
    refresh();
}

// The id comes from the model's own selectionID, so the row asks about the same string that the
// model keeps in its selection.
AVDRow::AVDRow(AndroidModel& model, const AndroidAVD& avd, QWidget* parent)
    : AndroidRow(model, AndroidModel::selectionID(avd), QStringLiteral("smartphone"), avd.url, Qt::ElideRight,
        Qt::ElideRight, parent)
{
    setObjectName(QStringLiteral("avdRow"));
    setTexts(spaced(avd.name), subtitle(avd));
    if (avd.isRunning) setTag(tr("running"), Color::success);
    setSize(avd.sizeBytes);
    // Only a running emulator gets an explanation as its tooltip; one that can't be removed for
    // another reason has a disabled box and no help.
    setSelectable(avd.isRemovable, avd.isRunning ? tr("Running. Close the emulator first.") : QString());
}

QString AVDRow::subtitle(const AndroidAVD& avd)
{
    QStringList parts;
    if (avd.deviceName) parts << spaced(*avd.deviceName);
    // When the path gives no label, its last folder name stands in. Empty parts are skipped, so
    // "/images/custom/" gives "custom" and not an empty text.
    if (avd.systemImageURL)
        parts << systemImageLabel(*avd.systemImageURL)
                     .value_or(avd.systemImageURL->section(u'/', -1, -1, QString::SectionSkipEmpty));
    // This part is added in either case, so the subtitle is never empty, even for an emulator with
    // no known device or image.
    parts << (avd.lastUsedAt ? tr("used %1").arg(vellumtide::relativeTimeText(*avd.lastUsedAt))
                             : tr("never started"));
    return parts.join(separator);
}

// The title is elided in the middle, so a long package name keeps its end, where
// ComponentRow::title puts an NDK's version.
ComponentRow::ComponentRow(AndroidModel& model, const AndroidComponent& component, QWidget* parent)
    : AndroidRow(model, AndroidModel::selectionID(component), QStringLiteral("shippingbox"), component.url,
        Qt::ElideMiddle, Qt::ElideRight, parent)
{
    setObjectName(QStringLiteral("componentRow"));
    setTexts(title(component),
        component.modifiedAt ? tr("installed %1").arg(vellumtide::relativeTimeText(*component.modifiedAt))
                             : tr("date unknown"));
    // A row has room for one tag, and "required" wins: a package that is both required and used by
    // emulators doesn't list their names.
    if (component.isRequired()) {
        setTag(tr("required"), Color::neutral);
    } else if (component.isInUse()) {
        QStringList names;
        for (const QString& name : component.avdNames)
            names << spaced(name);
        setTag(tr("used by %1").arg(names.join(QStringLiteral(", "))), Color::accent);
    }
    setSize(component.sizeBytes);
    setSelectable(component.isRemovable());
}

QString ComponentRow::title(const AndroidComponent& component)
{
    // Every NDK describes itself the same way; side by side, only the version tells them apart.
    if (component.kind == vellumtide::AndroidComponentKind::ndk && component.version
        && !component.displayName.contains(*component.version))
        return component.displayName + u' ' + *component.version;
    if (component.kind != vellumtide::AndroidComponentKind::systemImage) return component.displayName;
    // An image whose path has too few folders after "system-images" falls back to its display
    // name.
    return systemImageLabel(component.url).value_or(component.displayName);
}

} // namespace mossgate
