#include "overview/OverviewModel.h"

#include "widgets/AsyncSteps.h"

#include <algorithm>

namespace mossgate {

OverviewModel::OverviewModel(QString home, QObject* parent)
    : QObject(parent)
    , m_home(std::move(home))
{
}

QFuture<void> OverviewModel::refresh()
{
    m_hasLoaded = true;
    Q_EMIT changed();
    return AsyncSteps::done();
}

std::optional<DevToolUsage> OverviewModel::usage(DevToolArea area) const
{
    const auto found = std::find_if(
        m_tools.cbegin(), m_tools.cend(), [area](const DevToolUsage& usage) { return usage.area == area; });
    return found == m_tools.cend() ? std::nullopt : std::optional(*found);
}

} // namespace mossgate
