#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mossgate {

namespace CommandLine {

// The element that follows the first element equal to `option` (whole text, case-sensitive),
// whatever it is, even another option. None when the option is absent or is the last element.
std::optional<QString> argumentValue(const QString& option, const QStringList& arguments);

} // namespace CommandLine

} // namespace mossgate
