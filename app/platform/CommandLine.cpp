#include "platform/CommandLine.h"

namespace mossgate::CommandLine {

std::optional<QString> argumentValue(const QString& option, const QStringList& arguments)
{
    const qsizetype index = arguments.indexOf(option);
    if (index < 0 || index + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(index + 1);
}

} // namespace mossgate::CommandLine
