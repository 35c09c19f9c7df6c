/*
 * Builds and updates the row of one planned project. The constructor lays out everything that
 * depends on the entry, which stays fixed: the name with its tags, the two paths, the status tag
 * and the group menu. refresh then sets what depends on the model, namely the tick, the enabled
 * states and whether the group button shows, and runs again on every change the model signals.
 * User input goes straight to the model, and the row reads the outcome back from there.
 */
#include "organize/OrganizeRow.h"

#include "organize/OrganizeModel.h"
#include "widgets/Fonts.h"
#include "widgets/Icons.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace mossgate {

using namespace vellumtide;

namespace {
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 8;
constexpr int spacing = 11;
constexpr int nameSpacing = 6;
constexpr int pathSpacing = 5;
constexpr int lineSpacing = 3;
// A fixed gap that stays even when long paths fill the line, so the text never touches the
// controls after it.
constexpr int minimumGap = 8;
} // namespace

OrganizeRow::OrganizeRow(OrganizeModel& model, const OrganizeEntry& entry, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_entry(entry)
    , m_tick(new QCheckBox(this))
    , m_group(new QToolButton(this))
{
    setObjectName(QStringLiteral("organizeRow"));
    m_tick->setObjectName(QStringLiteral("organizeTick"));
    // clicked fires only for the user's own clicks, not for setChecked, so refresh can set the box
    // without toggling the model again. The refresh afterwards brings the box back in line with
    // the model's selection, whatever the toggle did.
    connect(m_tick, &QCheckBox::clicked, this, [this] {
        m_model.toggle(m_entry.candidate.path);
        refresh();
    });

    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(nameSpacing);
    auto* name = new LineLabel(
        entry.candidate.name(), Fonts::system(13, QFont::Medium), Color::textPrimary, this, Qt::ElideMiddle);
    name->setObjectName(QStringLiteral("organizeName"));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameLine->addWidget(name);
    if (entry.candidate.isWorkspace) {
        auto* workspace = new TagCapsule(QStringLiteral("workspace"), Color::neutral, this);
        workspace->setObjectName(QStringLiteral("workspaceTag"));
        nameLine->addWidget(workspace);
    }
    if (entry.candidate.leadingAgent) {
        auto* agent
            = new SymbolLabel(Icons::agentSymbol(*entry.candidate.leadingAgent), 10, Color::accent, 14, this);
        agent->setObjectName(QStringLiteral("agentSymbol"));
        agent->setToolTip(
            QStringLiteral("Last worked on with ") + displayName(*entry.candidate.leadingAgent));
        nameLine->addWidget(agent);
    }
    // The model returns no text when there is nothing to say, and then the tag is left out;
    // otherwise the text becomes the tooltip.
    if (const std::optional<QString> links = model.brokenLinksText(entry.candidate)) {
        auto* linked = new TagCapsule(QStringLiteral("linked"), Color::warning, this);
        linked->setObjectName(QStringLiteral("linkedTag"));
        linked->setToolTip(*links);
        nameLine->addWidget(linked);
    }
    if (entry.candidate.projectsFolder) {
        auto* kept = new TagCapsule(QStringLiteral("in your projects folder"), Color::neutral, this);
        kept->setObjectName(QStringLiteral("projectsFolderTag"));
        kept->setToolTip(QStringLiteral("Already in ") + model.displayPath(*entry.candidate.projectsFolder)
            + QStringLiteral(", a folder where you keep projects, so it starts unticked."));
        nameLine->addWidget(kept);
    }
    // A missing note becomes an empty string, so the joined text is empty exactly when there is
    // nothing to warn of, and one tag stands for all four notes.
    const QStringList notes { model.workspaceText(entry.candidate).value_or(QString()),
        model.worktreeText(entry.candidate).value_or(QString()),
        model.outsideRecordsText(entry.candidate).value_or(QString()),
        model.environmentsText(entry.candidate).value_or(QString()) };
    if (!notes.join(QString()).isEmpty()) {
        auto* mends = new TagCapsule(QStringLiteral("see before moving"), Color::warning, this);
        mends->setObjectName(QStringLiteral("moveNotesTag"));
        // Trimming removes the line breaks that missing notes leave at either end: with only the
        // worktree note W, the joined text is a break, W and two more breaks, and the tooltip
        // shows just W.
        mends->setToolTip(notes.join(u'\n').trimmed());
        nameLine->addWidget(mends);
    }
    nameLine->addStretch(1);

    auto* pathLine = new QHBoxLayout;
    pathLine->setSpacing(pathSpacing);
    auto* source = new LineLabel(model.displayPath(entry.candidate.path), Fonts::monospaced(10),
        Color::textSecondary, this, Qt::ElideMiddle);
    source->setObjectName(QStringLiteral("organizeSource"));
    // The destination stands out only when the project can really go there; a blocked entry shows
    // both paths in the same muted colour.
    auto* destination = new LineLabel(model.displayPath(entry.destination()), Fonts::monospaced(10),
        entry.status.isReady() ? Color::textPrimary : Color::textSecondary, this, Qt::ElideMiddle);
    destination->setObjectName(QStringLiteral("organizeDestination"));
    // Each path takes its full width while the row has room, and gives up its middle when it has not.
    source->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    destination->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pathLine->addWidget(source);
    pathLine->addWidget(new SymbolLabel(QStringLiteral("arrow.right"), 8, Color::textSecondary, 10, this));
    pathLine->addWidget(destination);
    pathLine->addStretch(1);

    QHBoxLayout* row = rowLine(this, m_tick, nameLine, pathLine);
    // A ready entry has no short text and so gets no tag. The tag carries the short form, its
    // tooltip the full reason.
    if (const auto tagText = shortStatus(entry.status)) {
        auto* tag = new TagCapsule(*tagText, Color::warning, this);
        tag->setObjectName(QStringLiteral("statusTag"));
        tag->setToolTip(QStringLiteral("Cannot move: ") + OrganizeModel::reason(entry.status) + u'.');
        row->addWidget(tag);
    }
    m_group->setObjectName(QStringLiteral("groupMenu"));
    m_group->setFont(Fonts::system(11));
    // The button has no action of its own, so a click opens the menu directly.
    m_group->setPopupMode(QToolButton::InstantPopup);
    m_group->setText(entry.group.value_or(QString()));
    m_group->setToolTip(QStringLiteral("The folder inside ") + model.displayPath(model.destinationRoot())
        + QStringLiteral(" this project goes to"));
    auto* menu = new QMenu(m_group);
    menu->setObjectName(QStringLiteral("groupMenuItems"));
    // The groups are listed afresh each time the menu opens: folders come and go in the destination.
    connect(menu, &QMenu::aboutToShow, this, &OrganizeRow::fillGroupMenu);
    m_group->setMenu(menu);
    row->addWidget(m_group);

    // The row is the connection's context, so Qt drops the connection when the row is destroyed.
    connect(&model, &OrganizeModel::changed, this, &OrganizeRow::refresh);
    refresh();
}

// Installs the returned layout on `row`, which must not have a layout yet. The text column takes
// all the spare width, which pushes whatever the caller adds afterwards to the right edge.
QHBoxLayout* OrganizeRow::rowLine(QWidget* row, QWidget* lead, QLayout* top, QLayout* bottom)
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(lineSpacing);
    texts->addLayout(top);
    texts->addLayout(bottom);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    line->setSpacing(spacing);
    line->addWidget(lead);
    line->addLayout(texts, 1);
    line->addSpacing(minimumGap);
    return line;
}

std::optional<QString> OrganizeRow::shortStatus(const OrganizeStatus& status)
{
    // The branch is chosen at compile time from the type the status holds. For example, Busy with
    // who set to Codex gives "Codex is running inside". A status type added later falls into the
    // last branch and shows no tag until it gets a branch of its own.
    return std::visit(
        [](const auto& value) -> std::optional<QString> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, OrganizeStatus::Busy>)
                return value.who + QStringLiteral(" is running inside");
            else if constexpr (std::is_same_v<T, OrganizeStatus::UsedByShell>)
                return QStringLiteral("~/") + value.profile + QStringLiteral(" points into it");
            else if constexpr (std::is_same_v<T, OrganizeStatus::DestinationTaken>)
                return QStringLiteral("destination exists");
            else if constexpr (std::is_same_v<T, OrganizeStatus::DuplicateDestination>)
                return QStringLiteral("same destination twice");
            else if constexpr (std::is_same_v<T, OrganizeStatus::OtherDisk>)
                return QStringLiteral("other disk, use Archive");
            else if constexpr (std::is_same_v<T, OrganizeStatus::Missing>)
                return QStringLiteral("folder is gone");
            else
                return std::nullopt;
        },
        status.value);
}

void OrganizeRow::refresh()
{
    m_tick->setChecked(m_model.selectedSources().contains(m_entry.candidate.path));
    // An entry that can't move can't be ticked, and nothing can be ticked during a run, which
    // already works from its own copy of the entries.
    m_tick->setEnabled(m_entry.status.isReady() && !m_model.isRunning());
    // The flat layout puts projects straight into the destination, so there is no group to choose.
    m_group->setVisible(m_model.layout() != OrganizeLayout::flat);
    m_group->setEnabled(!m_model.isRunning());
}

void OrganizeRow::fillGroupMenu()
{
    QMenu* menu = m_group->menu();
    // Without this, each opening would add the same groups once more below the old ones.
    menu->clear();
    // The action keeps its own copy of the group name, since the loop variable is gone by the time
    // the user picks one.
    for (const QString& group : m_model.existingGroups())
        menu->addAction(group, this, [this, group] { m_model.setGroup(group, m_entry.candidate.path); });
}

} // namespace mossgate
