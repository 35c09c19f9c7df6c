#pragma once

#include <QFrame>

class QLabel;

namespace mossgate {

class SupportFolderNotices;

// The first pending notice of a finished support-folder carry-over, across the top of the window's
// content, whole (wrapped, never cut) and with a button that dismisses it; hidden while none is pending.
class SupportFolderNoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit SupportFolderNoticeBar(SupportFolderNotices& notices, QWidget* parent = nullptr);

    QString text() const;

private:
    void sync();

    SupportFolderNotices& m_notices;
    QLabel* m_text;
};

} // namespace mossgate
