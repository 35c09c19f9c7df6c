#pragma once

#include <QWidget>

class QPushButton;

namespace mossgate {

class LineLabel;
class ScanSession;

// The thin bar over the detail area while a scan runs: a spinner, how many projects were found so far,
// the folder the walk is in (cut in the middle when long) and a Cancel button that stops the scan.
// The main window shows it while the session's isScanning is true.
class ScanProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ScanProgressView(ScanSession& session, QWidget* parent = nullptr);

    // "0 projects found", "1 project found", "12 projects found".
    static QString countText(qsizetype projectCount);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCount();
    void showPath();

    ScanSession& m_session;
    LineLabel* m_count;
    LineLabel* m_path;
    QPushButton* m_cancel;
};

} // namespace mossgate
