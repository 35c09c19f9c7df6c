/*
 * Stacks two LineLabels, the value over its caption, in a column without margins; the cell is
 * their parent and deletes them with itself.
 */
#include "widgets/FigureCell.h"

#include "widgets/Fonts.h"
#include "widgets/LineLabel.h"

#include <QVBoxLayout>

namespace mossgate {

FigureCell::FigureCell(
    const QString& value, const QString& caption, const QString& partsName, QWidget* parent)
    : QWidget(parent)
    , m_value(new LineLabel(value, Fonts::monospaced(13, QFont::DemiBold), Color::textPrimary, this))
    , m_caption(new LineLabel(caption, Fonts::system(10), Color::textSecondary, this))
{
    // Without a name both labels stay unnamed; "disk" would give "diskValue" and "diskLabel".
    if (!partsName.isEmpty()) {
        m_value->setObjectName(partsName + QStringLiteral("Value"));
        m_caption->setObjectName(partsName + QStringLiteral("Label"));
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(m_value);
    column->addWidget(m_caption);
}

} // namespace mossgate
