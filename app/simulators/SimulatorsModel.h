#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>

namespace mossgate {

class ToastCenter;

// The Simulators page's model: the installed simulator runtimes and devices.
class SimulatorsModel : public QObject {
    Q_OBJECT
public:
    explicit SimulatorsModel(ToastCenter* toasts, QObject* parent = nullptr);

    // Returns at once while a load runs; the future ends when the started load has stored its result.
    QFuture<void> load();

    // True once the first load has finished, with or without an error.
    bool hasLoaded() const { return m_hasLoaded; }
    const QStringList& runtimes() const { return m_runtimes; }
    qint64 totalRuntimeBytes() const { return 0; }
    qint64 totalDeviceBytes() const { return 0; }

Q_SIGNALS:
    void changed();

private:
    ToastCenter* m_toasts;
    bool m_hasLoaded = false;
    QStringList m_runtimes;
};

} // namespace mossgate
