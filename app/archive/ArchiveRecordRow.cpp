/*
 * Shows one archived project as a row and starts its restore, its removal from the list or the
 * display of its copy. The constructor builds the widgets once, without content; showRecord()
 * fills them from a record and from what the model last found out about its folders. Revealing,
 * restoring elsewhere and removing work on the record kept there, and do nothing before the first
 * one is shown. The plain restore goes to the callback given at construction, while a restore to a
 * chosen folder goes straight to the model.
 */
#include "archive/ArchiveRecordRow.h"

#include "archive/ArchivePlatform.h"
#include "platform/WorkspaceOpener.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include "base/PlatformWords.h"
#include "base/Plural.h"
#include "base/RelativeTime.h"
#include "platform/ExternalVolumes.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using vellumtide::ArchiveRecord;
namespace ArchiveLocations = vellumtide::ArchiveLocations;

namespace {
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 9;
constexpr int rowSpacing = 11;
constexpr int titleSpacing = 6;
constexpr int lineSpacing = 3;

// Only a count of 1 takes the singular: 1 gives "1 agent session", 2 gives "2 agent sessions". A
// count of 0 would read "0 agent sessions", but showRecord() hides the label then.
QString sessionsText(qint64 count)
{
    return QString::number(count) + QStringLiteral(" agent ")
        + (count == 1 ? QStringLiteral("session") : QStringLiteral("sessions"));
}

// The time is turned into local time before its date is taken: 23:30 UTC on May 3 reads as May 4
// in a zone two hours ahead.
QString originText(const ArchiveRecord& record)
{
    return QStringLiteral("from ") + abbreviatedPath(record.originalPath) + QStringLiteral(" · ")
        + QLocale().toString(record.archivedAt.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

// What the drive did not keep, as the row says it; nothing when it kept everything or nobody knows.
QString keptBesideText(const ArchiveRecord& record)
{
    if (!record.keptBeside || !record.keptBeside->any()) return {};
    const qint64 links = record.keptBeside->symbolicLinks;
    const QString linksText = vellumtide::Plural::counted(links, "symbolic link", "symbolic links");
    // Links stand alone when the permissions were kept, follow "permissions and" when both were
    // lost, and go unmentioned when their count is 0 beside lost permissions.
    const QString what = !record.keptBeside->permissions ? linksText
        : links > 0                                      ? QStringLiteral("permissions and ") + linksText
                                                         : QStringLiteral("permissions");
    return QStringLiteral("A list beside the copy keeps what the drive could not: %1").arg(what);
}

// The line is made without a parent and gets the row as its owner through the layout it is added
// to. Cutting in the middle keeps both the start and the end of a path readable.
LineLabel* detailLine(const QString& name)
{
    auto* line = new LineLabel({}, Fonts::monospaced(10), Color::textSecondary, nullptr, Qt::ElideMiddle);
    line->setObjectName(name);
    return line;
}
} // namespace

ArchiveRecordRow::ArchiveRecordRow(
    ArchivesModel& model, const ArchivePlatform& platform, std::function<void()> onRestore, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_platform(platform)
    , m_symbol(new SymbolLabel(QStringLiteral("folder"), 14, Color::accent, 20))
    , m_name(new LineLabel({}, Fonts::system(13, QFont::Medium), Color::textPrimary))
    , m_sessions(new LineLabel({}, Fonts::system(10), Color::textSecondary))
    , m_badge(new TagCapsule({}, Color::success))
    , m_origin(detailLine(QStringLiteral("originLine")))
    , m_location(detailLine(QStringLiteral("locationLine")))
    , m_keptBeside(detailLine(QStringLiteral("keptBesideLine")))
    , m_reveal(new QToolButton)
    , m_restore(new QToolButton)
    , m_restoreTo(new QPushButton(tr("Restore To…")))
{
    setObjectName(QStringLiteral("ArchiveRecordRow"));
    m_symbol->setObjectName(QStringLiteral("locationSymbol"));
    m_name->setObjectName(QStringLiteral("recordName"));
    m_sessions->setObjectName(QStringLiteral("sessionsLabel"));
    m_badge->setObjectName(QStringLiteral("statusBadge"));
    m_reveal->setObjectName(QStringLiteral("revealButton"));
    m_reveal->setIcon(Icons::icon(QStringLiteral("folder")));
    m_reveal->setAutoRaise(true);
    m_reveal->setToolTip(tr("Show the archived copy in %1").arg(vellumtide::PlatformWords::fileManager()));
    connect(m_reveal, &QToolButton::clicked, this, [this] {
        // Only a location of the folder kind has a path to reveal; with another kind, or no record
        // yet, the pointer is null and the click does nothing.
        const auto* folder = m_record ? std::get_if<ArchiveLocations::Folder>(&m_record->location) : nullptr;
        if (folder && m_platform.opener) m_platform.opener->reveal(folder->path);
    });

    auto* title = new QHBoxLayout;
    title->setSpacing(titleSpacing);
    title->addWidget(m_name);
    title->addWidget(m_sessions);
    title->addWidget(m_badge);
    title->addStretch(1);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(lineSpacing);
    lines->addLayout(title);
    lines->addWidget(m_origin);
    lines->addWidget(m_location);
    lines->addWidget(m_keptBeside);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(rowSpacing);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addLayout(lines, 1);
    row->addSpacing(8);
    row->addWidget(m_reveal, 0, Qt::AlignVCenter);
    row->addWidget(restoreControl(), 0, Qt::AlignVCenter);
    connect(m_restore, &QToolButton::clicked, this, [onRestore = std::move(onRestore)] {
        if (onRestore) onRestore();
    });

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // A new menu is made for each request and deletes itself on closing; otherwise they would
        // gather under the row until it goes.
        QMenu* menu = makeContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(position));
    });
}

// Puts both forms of the restore control into one holder, so the row lays out a single item.
// showRestoreControl() shows one of the two at a time.
QWidget* ArchiveRecordRow::restoreControl()
{
    auto* holder = new QWidget;
    m_restore->setObjectName(QStringLiteral("restoreButton"));
    m_restore->setText(tr("Restore"));
    // Splits the button: its face emits clicked and runs the callback, its arrow opens the menu
    // with the other folder.
    m_restore->setPopupMode(QToolButton::MenuButtonPopup);
    m_restore->setFont(Fonts::system(11));
    auto* elsewhere = new QMenu(m_restore);
    elsewhere->setObjectName(QStringLiteral("restoreMenu"));
    elsewhere->addAction(tr("Restore to Another Folder…"), this, &ArchiveRecordRow::chooseFolderAndRestore)
        ->setObjectName(QStringLiteral("restoreElsewhere"));
    m_restore->setMenu(elsewhere);
    m_restoreTo->setObjectName(QStringLiteral("restoreToButton"));
    m_restoreTo->setFont(Fonts::system(11));
    // Inside a dialog a push button is otherwise a candidate for the Return key, which could then
    // open the folder chooser unasked.
    m_restoreTo->setAutoDefault(false);
    connect(m_restoreTo, &QPushButton::clicked, this, &ArchiveRecordRow::chooseFolderAndRestore);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_restore);
    line->addWidget(m_restoreTo);
    return holder;
}

// A location that is not a folder gets the server symbol; a folder's symbol depends on whether its
// path lies on an external volume.
QString ArchiveRecordRow::symbolOf(const ArchiveRecord& record)
{
    const auto* folder = std::get_if<ArchiveLocations::Folder>(&record.location);
    if (!folder) return QStringLiteral("server.rack");
    return vellumtide::ExternalVolumes::isOnExternalVolume(folder->path) ? QStringLiteral("externaldrive")
                                                                         : QStringLiteral("folder");
}

// The row does not listen to the model itself, so this has to be called again whenever the record,
// its state or the restore progress changes.
void ArchiveRecordRow::showRecord(const ArchiveRecord& record)
{
    m_record = record;
    // Neither reachable nor unreachable until the first look at the folders.
    const auto state = m_model.recordStates().constFind(record.id);
    // Three cases come out of this: no state, or one without an answer, leaves both flags below
    // false, so the row claims neither. The end check has to come first, as the iterator must not
    // be read there.
    const bool looked = state != m_model.recordStates().cend() && state->isAvailable.has_value();
    const bool reachable = looked && *state->isAvailable;
    const bool unreachable = looked && !*state->isAvailable;
    m_symbol->setSymbol(symbolOf(record));
    m_name->setText(record.name);
    m_sessions->setVisible(record.agentSessionCount > 0);
    m_sessions->setText(sessionsText(record.agentSessionCount));
    // A past restore outranks a missing drive: a record with both shows only when it was restored.
    // With neither, the badge keeps its earlier text and tint but is hidden below.
    if (record.restoredAt) {
        m_badge->setText(QStringLiteral("restored ") + vellumtide::relativeTimeText(*record.restoredAt));
        m_badge->setTint(Color::success);
    } else if (unreachable) {
        m_badge->setText(QStringLiteral("drive not connected"));
        m_badge->setTint(Color::warning);
    }
    m_badge->setVisible(record.restoredAt || unreachable);
    m_origin->setText(originText(record));
    m_location->setText(record.locationDescription());
    m_keptBeside->setText(keptBesideText(record));
    // A hidden line gives up its height and spacing, which an empty one would still take.
    m_keptBeside->setVisible(!m_keptBeside->text().isEmpty());
    m_reveal->setVisible(reachable);
    showRestoreControl(record);
}

// Decided by the last look at the folders: until the first one, the control waits disabled.
void ArchiveRecordRow::showRestoreControl(const ArchiveRecord& record)
{
    const std::optional<ArchivesModel::RecordState> state = m_model.recordStates().contains(record.id)
        ? std::optional(m_model.recordStates().value(record.id))
        : std::nullopt;
    // An optional without a value is not equal to false, so only a definite "not available" counts
    // as unreachable.
    const bool unreachable = state && state->isAvailable == false;
    const bool taken = state && state->originalExists;
    // The model has one restore progress for all records, so a restore of another record disables
    // this control too.
    const bool enabled = state && !unreachable && !m_model.restoreProgress();
    const QString original = abbreviatedPath(record.originalPath);
    // When something already stands at the original path, the button that asks for a folder
    // replaces the one that copies back.
    m_restoreTo->setVisible(taken);
    m_restoreTo->setEnabled(enabled);
    m_restoreTo->setToolTip(original + tr(" is taken; choose another folder"));
    m_restore->setVisible(!taken);
    m_restore->setEnabled(enabled);
    m_restore->setToolTip(unreachable ? tr("Connect the drive or share that holds this archive")
                                      : tr("Copy it back to ") + original);
}

void ArchiveRecordRow::chooseFolderAndRestore()
{
    if (!m_record || !m_platform.chooseFolder) return;
    // Copied before asking, since showRecord() could replace the member if events are handled
    // while the folder is being chosen.
    const ArchiveRecord record = *m_record;
    const std::optional<QString> folder = m_platform.chooseFolder(
        window(), tr("Choose the folder to restore %1 into").arg(record.name), tr("Restore Here"));
    // No folder means the choice was called off, and nothing is restored.
    if (folder) m_model.restore(record, *folder);
}

QMenu* ArchiveRecordRow::makeContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recordMenu"));
    // Removing the record takes this row away, so it happens once the menu's signal has returned.
    menu->addAction(tr("Remove from List"), this,
            [this] {
                if (!m_record) return;
                // The call is bound to the model and carries its own copy of the record, so it
                // still runs if the row is gone by then.
                QMetaObject::invokeMethod(
                    &m_model, [model = &m_model, record = *m_record] { model->removeFromList(record); },
                    Qt::QueuedConnection);
            })
        ->setObjectName(QStringLiteral("removeFromList"));
    return menu;
}

} // namespace mossgate
