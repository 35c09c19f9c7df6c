#include "widgets/PageLayout.h"

#include "widgets/CardBackground.h"
#include "widgets/ColorBinding.h"
#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"
#include "widgets/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace mossgate::PageLayout {

namespace {
constexpr int pagePadding = 16;
constexpr int blockSpacing = 12;
constexpr int emptyHorizontalPadding = 14;
constexpr int emptyVerticalPadding = 12;
constexpr int emptySpacing = 9;
} // namespace

QVBoxLayout* scrollingColumn(QWidget* page)
{
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("pageScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    content->setAutoFillBackground(true);
    ColorBinding::bind(content, QPalette::Window, Color::appBackground);
    scroll->setWidget(content);

    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // A column aligned to the top would get no more than its size hint's height, which counts every block
    // at its widest: a block that wraps onto more lines at the page's width (the overview's legend, a
    // wrapped explanation) would be squeezed, and the tallest block first. A stretch below the column keeps
    // the blocks at the top and lets each take the height its width needs.
    auto* holder = new QVBoxLayout(content);
    holder->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    holder->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(blockSpacing);
    holder->addLayout(column);
    holder->addStretch(1);
    return column;
}

QWidget* emptyCard(const QString& text, QWidget* parent)
{
    auto* card = new CardBackground(Color::surface, parent);
    card->setObjectName(QStringLiteral("emptyCard"));
    auto* label = new LineLabel(text, Fonts::system(12), Color::textSecondary, card, Qt::ElideRight);
    label->setObjectName(QStringLiteral("emptyCardLabel"));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(
        emptyHorizontalPadding, emptyVerticalPadding, emptyHorizontalPadding, emptyVerticalPadding);
    line->setSpacing(emptySpacing);
    line->addWidget(new SymbolLabel(QStringLiteral("checkmark.circle"), 13, Color::success, 16, card));
    line->addWidget(label, 1);
    return card;
}

QLabel* note(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setFont(Fonts::system(12));
    ColorBinding::bind(label, QPalette::WindowText, Color::textSecondary);
    label->setVisible(false);
    return label;
}

} // namespace mossgate::PageLayout
