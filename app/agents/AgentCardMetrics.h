#pragma once

#include <QLayout>

namespace mossgate::AgentCardMetrics {

// The inset every line of the agents' cards keeps from the card's sides, so that their texts align.
inline constexpr int horizontalPadding = 14;

// Gives a line of a card the side inset and its own height inset.
inline void setPadding(QLayout* layout, int vertical)
{
    layout->setContentsMargins(horizontalPadding, vertical, horizontalPadding, vertical);
}

} // namespace mossgate::AgentCardMetrics
