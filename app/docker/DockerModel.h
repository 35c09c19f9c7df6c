#pragma once

#include "widgets/FeatureLoader.h"

#include <QString>

namespace mossgate {

class ToastCenter;

// The Docker page's model: the engine's state and its images, containers, volumes and build cache.
class DockerModel : public FeatureLoader {
    Q_OBJECT
public:
    explicit DockerModel(ToastCenter* toasts, QObject* parent = nullptr);

    // Starts a load, or makes the running one go once more; the future ends when the load has ended.
    QFuture<void> requestLoad() { return load(); }

    // The Docker state in a few words, for the sidebar.
    QString sidebarSubtitle() const;

protected:
    QFuture<void> loadPass() override;

private:
    ToastCenter* m_toasts;
};

} // namespace mossgate
