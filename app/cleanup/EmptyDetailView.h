#pragma once

#include <QWidget>

namespace mossgate {

class LineLabel;
class ScanSession;

// The detail column when there is no page to show: "Select a project", or "No projects found in this folder"
// after a scan that found none.
class EmptyDetailView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyDetailView(ScanSession& session, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ScanSession& m_session;
    LineLabel* m_text;
};

} // namespace mossgate
