#pragma once

#include "widgets/FeatureLoader.h"

#include <QString>
#include <QStringList>

namespace mossgate {

class ToastCenter;

// The Apps page's model: the installed applications, their data and Homebrew.
class AppsModel : public FeatureLoader {
    Q_OBJECT
public:
    explicit AppsModel(ToastCenter* toasts, QObject* parent = nullptr);

    const QStringList& apps() const { return m_apps; }
    qint64 totalAppBytes() const { return 0; }
    qint64 totalAppDataBytes() const { return 0; }
    QString sidebarSubtitle() const;

protected:
    QFuture<void> loadPass() override;

private:
    ToastCenter* m_toasts;
    QStringList m_apps;
};

} // namespace mossgate
