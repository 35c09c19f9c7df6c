#include "services/ToastCenter.h"

namespace mossgate {

ToastCenter::ToastCenter(QObject* parent)
    : QObject(parent)
{
}

void ToastCenter::setCurrent(const std::optional<Toast>& toast)
{
    const bool changed = toast != shown;
    shown = toast;
    if (changed) Q_EMIT currentChanged();
}

void ToastCenter::post(const QString& message, Toast::Style style)
{
    setCurrent(Toast::make(message, style));
}

void ToastCenter::dismiss(const QUuid& id)
{
    if (shown && shown->id == id) setCurrent(std::nullopt);
}

} // namespace mossgate
