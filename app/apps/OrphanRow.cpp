/*
 * Draws one identifier's left-behind data as a clickable header above a list of its items that
 * starts hidden. Neither the tick nor the expanded state is decided here: clicks run the two
 * callbacks given to the constructor, and the owner answers through setState(). What isExpanded()
 * and isSelected() return is read back from the widgets, so there is no second copy of the state
 * to keep in step.
 */
#include "apps/OrphanRow.h"

#include "apps/DataItemRow.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include "base/ByteCountFormatter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace mossgate {

OrphanRow::OrphanRow(const vellumtide::OrphanedAppData& orphan, WorkspaceOpener& opener,
    std::function<void()> toggleSelection, std::function<void()> toggle, QWidget* parent)
    : QWidget(parent)
    , m_orphan(orphan)
    , m_toggle(std::move(toggle))
    , m_header(new QWidget(this))
    , m_check(new QCheckBox(m_header))
    , m_chevron(new SymbolLabel(QStringLiteral("chevron.right"), 9, Color::textSecondary, 12, m_header))
    , m_items(DataItemRow::list(orphan.items, opener, this))
{
    setObjectName(QStringLiteral("orphanRow"));
    m_check->setObjectName(QStringLiteral("orphanCheckBox"));
    m_check->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The page decides the tick: a click only asks it to flip, and the page's answer is shown.
    connect(m_check, &QCheckBox::clicked, this, [this, toggleSelection = std::move(toggleSelection)] {
        // Qt has flipped the box before clicked arrives, so an unticked box is ticked by now and
        // goes back to unticked here. The undo must come before the callback, which may call
        // setState() at once; afterwards it would overwrite the answer. setChecked() emits no
        // clicked, so nothing loops.
        m_check->setChecked(!m_check->isChecked());
        toggleSelection();
    });
    auto* identifier = new LineLabel(orphan.bundleIdentifier, Fonts::monospaced(12, QFont::Medium),
        Color::textPrimary, m_header, Qt::ElideMiddle);
    identifier->setObjectName(QStringLiteral("orphanIdentifier"));
    auto* count = new LineLabel(
        countLine(orphan.items.size()), Fonts::system(10), Color::textSecondary, m_header, Qt::ElideRight);
    count->setObjectName(QStringLiteral("orphanCount"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(identifier);
    texts->addWidget(count);
    auto* size = new LineLabel(vellumtide::ByteCountFormatter::string(orphan.totalBytes()),
        Fonts::monospaced(12, QFont::Medium), Color::textPrimary, m_header);
    size->setObjectName(QStringLiteral("orphanSize"));

    auto* line = new QHBoxLayout(m_header);
    line->setContentsMargins(14, 7, 14, 7);
    line->setSpacing(10);
    line->addWidget(m_check);
    line->addWidget(m_chevron);
    line->addWidget(new SymbolLabel(QStringLiteral("shippingbox"), 13, Color::textSecondary, 22, m_header));
    line->addLayout(texts, 1);
    line->addWidget(size);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_items);
    m_items->hide();
}

void OrphanRow::setState(bool isExpanded, bool isSelected)
{
    m_items->setVisible(isExpanded);
    m_chevron->setSymbol(isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_check->setChecked(isSelected);
}

bool OrphanRow::isExpanded() const
{
    // isHidden() tells whether the list itself was hidden. isVisible() would also be false for an
    // expanded row whose page is not on screen.
    return !m_items->isHidden();
}

bool OrphanRow::isSelected() const
{
    return m_check->isChecked();
}

QString OrphanRow::countLine(qsizetype items, vellumtide::PlatformWords::Platform platform)
{
    return QString::number(items) + QLatin1String(items == 1 ? " location" : " locations")
        + QLatin1String(platform == vellumtide::PlatformWords::Platform::macOS ? " in your Library"
                                                                               : " in your home folder");
}

void OrphanRow::mousePressEvent(QMouseEvent* event)
{
    // The header's geometry is in the row's coordinates, as the event's position is. Accepting the
    // press makes the release come here as well; a press on the listed items is passed on to the
    // parent.
    event->setAccepted(m_header->geometry().contains(event->position().toPoint()));
}

void OrphanRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Checked again, so a press that is dragged off the header before the release toggles nothing.
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->position().toPoint()))
        m_toggle();
}

} // namespace mossgate
