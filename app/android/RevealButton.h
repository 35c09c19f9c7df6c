#pragma once

#include <QToolButton>

namespace mossgate {

class AndroidModel;

// The folder button that shows an item in the file manager; never disabled.
class RevealButton : public QToolButton {
    Q_OBJECT
public:
    RevealButton(const AndroidModel& model, const QString& path, QWidget* parent = nullptr);
};

} // namespace mossgate
