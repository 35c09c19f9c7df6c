/*
 * Builds the shared column of a confirming dialog: title and explanation first, then the bodies a
 * sheet adds, then the footer. The constructor fills the footer's layout, but it joins the column
 * only in addFooter(), which also settles the focus order. addBody() looks the footer up to find
 * its place, so it works before and after that call. fitListHeight() needs the list and scroll
 * area that addScrollingList() stores, so it must come after it.
 */
#include "widgets/ConfirmSheetFrame.h"

#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/RowStack.h"
#include "widgets/TintedButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int padding = 20;
constexpr int sheetSpacing = 14;
constexpr int totalSpacing = 5;
constexpr int rowHorizontalPadding = 12;
constexpr int rowVerticalPadding = 7;
constexpr int rowSpacing = 9;
} // namespace

ConfirmSheetFrame::ConfirmSheetFrame(
    const QString& confirmText, TextSizes sizes, QWidget* parent, Color confirmTint)
    : QDialog(parent)
    , m_title(new LineLabel({}, Fonts::system(sizes.title, QFont::Bold), Color::textPrimary, this))
    , m_explanation(new QLabel(this))
    , m_confirm(new TintedButton(confirmText, confirmTint, Fonts::system(sizes.text, QFont::DemiBold)))
    , m_cancel(new QPushButton(tr("Cancel")))
    , m_column(new QVBoxLayout(this))
    , m_footer(new QHBoxLayout)
    , m_totals(new QHBoxLayout)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    ColorBinding::bind(this, QPalette::Window, Color::surface);
    setAutoFillBackground(true);

    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_explanation->setObjectName(QStringLiteral("sheetExplanation"));
    m_explanation->setWordWrap(true);
    m_explanation->setFont(Fonts::system(sizes.text));
    ColorBinding::bind(m_explanation, QPalette::WindowText, Color::textSecondary);

    m_cancel->setObjectName(QStringLiteral("sheetCancelButton"));
    m_confirm->setObjectName(QStringLiteral("sheetConfirmButton"));
    // Return must never confirm what moves or removes: it presses Cancel, wherever the focus is.
    for (QPushButton* button : { m_cancel, static_cast<QPushButton*>(m_confirm) })
        button->setAutoDefault(false);
    m_cancel->setDefault(true);

    m_totals->setSpacing(totalSpacing);
    m_footer->setSpacing(totalSpacing);
    m_footer->addLayout(m_totals);
    m_footer->addStretch(1);
    m_footer->addWidget(m_cancel);
    // The layout adds its own spacing of 5 once between the two buttons, as a spacer doesn't count
    // as an item there; 9 more make 14.
    m_footer->addSpacing(sheetSpacing - totalSpacing);
    m_footer->addWidget(m_confirm);

    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(sheetSpacing);
    m_column->addWidget(m_title);
    m_column->addWidget(m_explanation);

    // Escape rejects the dialog as Cancel does.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QHBoxLayout* ConfirmSheetFrame::listRowLine(QWidget* row)
{
    // This installs the layout on `row`, which must not have one yet.
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(
        rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding, rowVerticalPadding);
    line->setSpacing(rowSpacing);
    return line;
}

void ConfirmSheetFrame::addFooter()
{
    // The confirm button comes before Cancel in the focus chain, though it stands after it.
    m_confirm->setParent(this);
    m_cancel->setParent(this);
    m_column->addLayout(m_footer);
    // The sheet opens on Cancel: the first in the chain would take the focus, and Space would confirm.
    m_cancel->setFocus();
}

void ConfirmSheetFrame::addBody(QWidget* body)
{
    const int footer = m_column->indexOf(m_footer);
    // The index is -1 while the footer is not in the column, and the body then goes to the end.
    // Later it takes the footer's index and moves the footer down.
    m_column->insertWidget(footer < 0 ? m_column->count() : footer, body);
}

RowStack* ConfirmSheetFrame::addScrollingList(const QString& listName, const QString& scrollAreaName)
{
    m_list = new RowStack(Color::surfaceSecondary);
    m_list->setObjectName(listName);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(scrollAreaName);
    // The scroll area takes ownership of the list here, which is why the list was made without a
    // parent.
    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An unfilled viewport lets the sheet's background show wherever the list does not cover it.
    m_scroll->viewport()->setAutoFillBackground(false);
    addBody(m_scroll);
    return m_list;
}

void ConfirmSheetFrame::fitListHeight()
{
    // The height is fixed from the size hint of this moment, so call this after the rows are in,
    // and again when they change. A hint of 200 is used as it is; one of 320 is held at 260 and
    // the list scrolls.
    m_scroll->setFixedHeight(std::min(maximumListHeight, m_list->sizeHint().height()));
}

void ConfirmSheetFrame::setButtonGap(int gap)
{
    // The spacer is found as the item just before the confirm button, so nothing may be inserted
    // between them.
    const int spacer = m_footer->indexOf(m_confirm) - 1;
    // A gap of 20 sets the spacer to 15, and the layout's own 5 make up the rest.
    m_footer->itemAt(spacer)->spacerItem()->changeSize(gap - totalSpacing, 0);
    // changeSize() does not tell the layout, which would go on using its cached sizes.
    m_footer->invalidate();
}

} // namespace mossgate
