#pragma once

#include <QFrame>

#include <functional>

class QLabel;

namespace mossgate {

// The first of a queue of notices across the top of the window's content, whole (wrapped, never cut) and
// with a button that dismisses it; hidden while none is pending. What a notice says changes what the user
// should do, so it stays until read, where a toast is cut short and goes in seconds.
class NoticeBar : public QFrame {
    Q_OBJECT
public:
    struct Queue {
        std::function<QString()> first; // empty while none is pending
        std::function<void()> dismissFirst;
    };

    // `name` names the bar; its text is `name` + "Text", its button "dismiss" + `Name`.
    NoticeBar(const QString& name, Queue queue, QWidget* parent = nullptr);

    QString text() const;
    // Shows the queue's first notice again; called whenever the queue changes.
    void sync();

private:
    Queue m_queue;
    QLabel* m_text;
};

} // namespace mossgate
