#include "widgets/SectionCard.h"

#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace mossgate {

namespace {
constexpr int cardHorizontalPadding = 14;
constexpr int cardVerticalPadding = 10;
constexpr int textSpacing = 3;
constexpr int headerSpacing = 10;
} // namespace

SectionCard::SectionCard(const QString& title, const QString& note, QWidget* parent)
    : RowStack(Color::surface, parent)
    , m_header(new QWidget(this))
    , m_note(new LineLabel(note, Fonts::system(11), Color::textSecondary, m_header, Qt::ElideRight))
    , m_line(new QHBoxLayout(m_header))
{
    m_header->setObjectName(QStringLiteral("sectionHeader"));
    m_note->setObjectName(QStringLiteral("sectionFooter"));
    // A section without a note keeps its title's line only, with no blank line under it.
    m_note->setHidden(note.isEmpty());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(textSpacing);
    // Aligned, the title's cell takes the header's width even when no note is shown to fill it.
    texts->addWidget(new LineLabel(title, Fonts::system(13, QFont::DemiBold), Color::textPrimary, m_header),
        0, Qt::AlignLeft);
    texts->addWidget(m_note);
    m_line->setContentsMargins(
        cardHorizontalPadding, cardVerticalPadding, cardHorizontalPadding, cardVerticalPadding);
    m_line->setSpacing(headerSpacing);
    m_line->addLayout(texts, 1);
    arrange({ m_header });
}

void SectionCard::addToHeader(QWidget* widget)
{
    m_line->addWidget(widget);
}

void SectionCard::showRows(const QList<QWidget*>& rows)
{
    arrange(QList<QWidget*> { m_header } + rows);
}

} // namespace mossgate
