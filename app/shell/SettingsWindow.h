#pragma once

#include <QWidget>

class QTabWidget;

namespace mossgate {

// The Settings window, opened from the application menu: one tab per group of settings.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
};

} // namespace mossgate
