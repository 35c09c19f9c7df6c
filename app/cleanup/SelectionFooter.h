#pragma once

#include <QWidget>

class QPushButton;

namespace mossgate {

class LineLabel;
class ScanSession;

// The foot of the sidebar while anything is selected for the Trash: the size and count of the whole
// selection, and "Review All…", which opens the review of everything selected.
class SelectionFooter : public QWidget {
    Q_OBJECT
public:
    explicit SelectionFooter(ScanSession& session, QWidget* parent = nullptr);

    // Reads the selection again; the footer hides itself while nothing is selected. Its owner calls it when
    // the selection, the sizes or the trash state may have changed, at most once per short interval.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScanSession& m_session;
    LineLabel* m_bytes;
    LineLabel* m_count;
    QPushButton* m_review;
};

} // namespace mossgate
