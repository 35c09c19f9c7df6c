#pragma once

#include "widgets/FeatureLoader.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace mossgate {

class ToastCenter;

// The Android page's model: the emulator images and SDK components.
class AndroidModel : public FeatureLoader {
    Q_OBJECT
public:
    explicit AndroidModel(ToastCenter* toasts, QObject* parent = nullptr);

    // Awaited after a removal has changed the disk.
    std::function<QFuture<void>()> onRemoved;

    const QStringList& emulators() const { return m_emulators; }
    const QStringList& sdkComponents() const { return m_sdkComponents; }
    QString subtitle() const;

protected:
    QFuture<void> loadPass() override;

private:
    ToastCenter* m_toasts;
    QStringList m_emulators;
    QStringList m_sdkComponents;
};

} // namespace mossgate
