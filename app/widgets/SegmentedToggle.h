#pragma once

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace mossgate {

// A choice of one among a few options, drawn as one control: the options sit side by side on a
// recessed track and the chosen one on a filled thumb whose colour stands out from the track by at
// least 3:1 in either appearance, so the choice shows without reading the labels. Each option is a
// checkable tool button that the keyboard reaches. Colours are read when painting.
class SegmentedToggle : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedToggle(QWidget* parent = nullptr);

    // Adds an option at the end; `name` is its object name.
    QToolButton* addOption(int id, const QString& text, const QString& name);
    // Shows `id` as the chosen option without announcing it.
    void setChosen(int id);
    int chosen() const;

Q_SIGNALS:
    // The user picked an option, also the one already chosen.
    void picked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* m_options;
    QHBoxLayout* m_row;
};

} // namespace mossgate
