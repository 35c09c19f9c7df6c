#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace mossgate {

// What the finished carry-over of a support folder from its earlier place has to say (which folder the
// data is in now, and whether the old one may go): each notice stays until the user dismisses it, and only
// then is it marked read, so that a start that never showed it gives it again. Main thread only.
class SupportFolderNotices : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString home; // whose support folder was carried over
        QString text;
        bool operator==(const Notice&) const = default;
    };

    explicit SupportFolderNotices(QObject* parent = nullptr);

    // Oldest first; the first is the one on screen.
    const QList<Notice>& pending() const { return m_pending; }
    void post(const Notice& notice);
    // The user has read the first notice: it goes, and later starts don't give it again (when the note
    // that says so can't be written, the next start gives it once more).
    void dismissFirst();

Q_SIGNALS:
    void pendingChanged();

private:
    QList<Notice> m_pending;
};

} // namespace mossgate
