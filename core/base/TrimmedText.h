#pragma once

#include <QString>

namespace vellumtide {

// `text` without spaces and tabs at either end; line breaks stay.
QString trimmedOfSpacesAndTabs(const QString& text);

} // namespace vellumtide
