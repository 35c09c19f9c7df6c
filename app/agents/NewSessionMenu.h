#pragma once

#include "agents/AgentLauncher.h"

#include <QWidget>

#include <optional>

class QToolButton;

namespace mossgate {

// The pull-down menu that starts a new Claude Code or Codex session in a folder.
class NewSessionMenu : public QWidget {
    Q_OBJECT
public:
    NewSessionMenu(const QString& folder, const QString& title, const std::optional<QString>& prompt,
        const AgentLauncher& launcher, QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }

private:
    QToolButton* m_button;
};

} // namespace mossgate
