#pragma once

#include <QWidget>

#include <functional>

namespace mossgate {

// The screen shown while no projects folder is chosen: the application introduced in two lines and
// one button that runs the folder pick it is given.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(std::function<void()> onPick, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace mossgate
