/*
 * Builds one line of a list and the setters that fill it. The constructor creates empty labels and
 * fixes the order of the columns; derived classes then put in texts, size and tags, and hand the
 * selection state to the checkbox. A click leaves through the toggle function given at
 * construction, so the line itself decides nothing about the selection.
 */
#include "docker/DockerRow.h"

#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/TagCapsule.h"

#include "base/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int rowSpacing = 11;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 7;
constexpr int textSpacing = 2;
constexpr int sizeColumnWidth = 74;
} // namespace

// Adding the mark to m_line, which is already installed on this widget, makes the row its parent
// and owner.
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
    // A minimum, not a fixed width: short sizes line up at the right edge, and a longer one may
    // widen the column.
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
    // The stretch of 1 gives the texts the spare width, which keeps tags and size at the right.
    m_line->addLayout(texts, 1);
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
    // The cast gives null for an item that holds no TagCapsule, and such items are skipped.
    for (int i = 0; i < m_tags->count(); ++i)
        if (auto* tag = qobject_cast<TagCapsule*>(m_tags->itemAt(i)->widget())) texts << tag->text();
    return texts;
}

void DockerRow::setTexts(const QString& title, const QString& detail, const QFont& titleFont)
{
    m_title->setText(title);
    m_title->setFont(titleFont);
    m_detail->setText(detail);
}

// Appends, and nothing here takes a tag away, so a call from refresh() would add the same tag
// again each time.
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

// Lands to the right of the size, which the constructor has already placed.
void DockerRow::addTrailing(QWidget* widget)
{
    m_line->addWidget(widget, 0, Qt::AlignVCenter);
}

void DockerRow::showSelection(bool selected, bool selectable, const QString& help)
{
    // setChecked() doesn't emit clicked, so showing the model's state can't set off another
    // toggle.
    m_check->setChecked(selected);
    m_check->setEnabled(selectable);
    m_check->setToolTip(help);
}

QString DockerRow::usedBy(qint64 count)
{
    if (count == 0) return tr("no containers");
    return tr("used by %1 %2").arg(count).arg(count == 1 ? tr("container") : tr("containers"));
}

} // namespace mossgate
