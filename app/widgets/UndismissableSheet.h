#pragma once

#include <QDialog>

namespace mossgate {

// A window-modal sheet that only its owner closes: Escape, the window's close button and every other
// reject do nothing, so a run's progress stays up until the run has ended.
class UndismissableSheet : public QDialog {
public:
    explicit UndismissableSheet(QWidget* parent)
        : QDialog(parent)
    {
        setWindowModality(Qt::WindowModal);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    void reject() override { }
};

} // namespace mossgate
