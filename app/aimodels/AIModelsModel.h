#pragma once

#include "widgets/FeatureLoader.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace mossgate {

class ToastCenter;

// The AI Models page's model: the local models of LM Studio, Ollama and Hugging Face.
class AIModelsModel : public FeatureLoader {
    Q_OBJECT
public:
    explicit AIModelsModel(ToastCenter* toasts, QObject* parent = nullptr);

    // Awaited after a removal has changed the disk.
    std::function<QFuture<void>()> onRemoved;

    const QStringList& models() const { return m_models; }
    QString subtitle() const;

protected:
    QFuture<void> loadPass() override;

private:
    ToastCenter* m_toasts;
    QStringList m_models;
};

} // namespace mossgate
