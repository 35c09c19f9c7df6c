#pragma once

#include "widgets/Palette.h"

#include "git/GitChange.h"

#include <QWidget>

namespace mossgate {

// A change kind's letter on a faint rounded square of its colour: "M" modified, "A" added, "D" deleted,
// "R" renamed, "?" untracked, "!" conflicted.
class ChangeMark : public QWidget {
public:
    ChangeMark(vellumtide::GitChange::Kind kind, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letter;
    Color m_color;
};

} // namespace mossgate
