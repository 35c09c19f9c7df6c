/*
 * Builds the line that Android rows share and keeps its checkbox in step with the model. The
 * constructor makes the labels blank; a derived row then fills them through the protected setters,
 * with setSelectable deciding whether the box can be used. A click goes to the model first and the
 * row then reads the selection back, so no copy of it is kept here.
 */
#include "android/AndroidRow.h"

#include "android/AndroidModel.h"
#include "android/RevealButton.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"
#include "widgets/TagCapsule.h"
#include "widgets/WrappingText.h"

#include "base/ByteCountFormatter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int rowSpacing = 11;
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 7;
constexpr int textSpacing = 2;
constexpr int symbolFrame = 18;
constexpr int sizeColumnWidth = 74;
} // namespace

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
    , m_texts(new QVBoxLayout)
{
    m_check->setObjectName(QStringLiteral("androidCheckbox"));
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_detail->setObjectName(QStringLiteral("rowDetail"));
    m_size->setObjectName(QStringLiteral("rowSize"));
    m_size->setAlignment(Qt::AlignRight);
    // A minimum, not a fixed width: short figures line up between rows, and a figure with a note
    // can still grow.
    m_size->setMinimumWidth(sizeColumnWidth);
    // Listens to clicked, which setChecked doesn't emit, so refresh can set the box without
    // toggling the model again.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        m_model.toggle(m_id);
        refresh();
    });
    m_texts->setSpacing(textSpacing);
    m_texts->addWidget(m_title);
    m_texts->addWidget(m_detail);
    m_line->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    m_line->setSpacing(rowSpacing);
    m_line->addWidget(m_check, 0, Qt::AlignVCenter);
    m_line->addWidget(
        new SymbolLabel(symbol, 12, Color::textSecondary, symbolFrame, this), 0, Qt::AlignVCenter);
    m_line->addLayout(m_texts, 1);
    m_line->addWidget(m_size, 0, Qt::AlignVCenter);
    m_line->addWidget(new RevealButton(model, path, this), 0, Qt::AlignVCenter);
}

void AndroidRow::refresh()
{
    // The box shows the model's selection whatever the click asked for.
    m_check->setChecked(m_model.selectedIDs().contains(m_id));
    // Both conditions are needed: an item that may be removed is still locked while a removal
    // runs.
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
    return m_tag ? m_tag->text() : QString();
}

QString AndroidRow::note() const
{
    // The note's label has no member; it is found by the object name setNote gives it.
    const auto* label = findChild<QLabel*>(QStringLiteral("rowNote"));
    return label ? label->text() : QString();
}

void AndroidRow::setNote(const QString& text, QWidget* action)
{
    QLabel* label = wrappingText(text, Fonts::system(10), Color::textSecondary, this);
    label->setObjectName(QStringLiteral("rowNote"));
    if (!action) {
        m_texts->addWidget(label);
        return;
    }
    // The label and the action share a nested line. Adding that line to the row's layout also
    // makes the row the action's parent, so the action is deleted with the row.
    auto* line = new QHBoxLayout;
    line->setSpacing(rowSpacing);
    line->addWidget(label, 1);
    line->addWidget(action, 0, Qt::AlignTop);
    m_texts->addLayout(line);
}

void AndroidRow::setTexts(const QString& title, const QString& detail)
{
    m_title->setText(title);
    m_detail->setText(detail);
}

void AndroidRow::setTag(const QString& text, Color tint)
{
    // Each call makes another capsule, so a row calls this once at most.
    m_tag = new TagCapsule(text, tint, this);
    m_tag->setObjectName(QStringLiteral("androidTag"));
    // Inserting at the size's index pushes the size right: checkbox, symbol and texts hold 0 to 2,
    // so the tag takes 3 and the size moves to 4.
    m_line->insertWidget(m_line->indexOf(m_size), m_tag, 0, Qt::AlignVCenter);
}

void AndroidRow::setSize(qint64 bytes, const QString& note)
{
    const QString figure = vellumtide::ByteCountFormatter::string(bytes);
    m_size->setText(note.isEmpty() ? figure : figure + u' ' + note);
}

void AndroidRow::setSelectable(bool selectable, const QString& help)
{
    m_selectable = selectable;
    m_check->setToolTip(help);
    // The box's enabled state depends on m_selectable, so it is worked out again at once.
    refresh();
}

} // namespace mossgate
