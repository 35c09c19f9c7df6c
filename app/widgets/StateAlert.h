#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace mossgate {

// An alert bound to a piece of state: it is up while the state holds a message and, when the user
// dismisses it, tells its owner to clear the state. It does not block: the window stays live behind
// it (window-modal), and a new message while it is up replaces the text.
class StateAlert : public QObject {
    Q_OBJECT
public:
    // `title` is the alert's bold line; `dismissed` runs when the user closes it.
    StateAlert(QWidget* window, QString objectName, QString title, std::function<void()> dismissed);

    // Shows `message` (verbatim), or takes the alert down when it is absent.
    void present(const std::optional<QString>& message);

private:
    QWidget* m_window;
    QString m_objectName;
    QString m_title;
    std::function<void()> m_dismissed;
    QPointer<QMessageBox> m_box;
};

} // namespace mossgate
