/*
 * Composes the card from two nested layouts, a title row above the figures. The texts take the
 * spare width, while the selection keeps its own at the right. Both widgets passed in become
 * children of the card, which then deletes them.
 */
#include "widgets/PageHeaderCard.h"

#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int pageHeaderPadding = 16;
constexpr int pageHeaderSpacing = 12;
constexpr int titleSpacing = 5;
constexpr int titleRowSpacing = 16;

QLabel* descriptionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Fonts::system(12));
    ColorBinding::bind(label, QPalette::WindowText, Color::textSecondary);
    return label;
}
} // namespace

PageHeaderCard::PageHeaderCard(const QString& title, const QString& description, QWidget* selection,
    QWidget* figures, int selectionGap, QWidget* parent)
    : CardBackground(Color::surface, parent)
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(titleSpacing);
    texts->addWidget(new LineLabel(title, Fonts::system(18, QFont::Bold), Color::textPrimary, this));
    texts->addWidget(descriptionLabel(description, this));

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(titleRowSpacing);
    titleRow->addLayout(texts, 1);
    // The row's spacing already gives 16 points and a spacer item adds no second spacing, so the
    // default gap of 28 needs 12 more here.
    titleRow->addSpacing(selectionGap - titleRowSpacing);
    titleRow->addWidget(selection, 0, Qt::AlignTop);
    // Keeps the texts at the top beside a taller selection; the row must already hold the layout
    // for this to find it.
    titleRow->setAlignment(texts, Qt::AlignTop);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pageHeaderPadding, pageHeaderPadding, pageHeaderPadding, pageHeaderPadding);
    column->setSpacing(pageHeaderSpacing);
    column->addLayout(titleRow);
    column->addWidget(figures);
}

} // namespace mossgate
