#pragma once

#include "widgets/ConfirmSheetFrame.h"

namespace mossgate {

class AndroidModel;
class LineLabel;
class RowStack;

// The sheet that confirms moving the Android selection to the Trash: how many items go, what the user
// loses, each emulator then each SDK package with its group and size, and what emptying the Trash
// gives back. It follows the selection while it is up. Confirming closes it and starts the removal;
// Escape cancels.
class ConfirmAndroidRemoveSheet : public ConfirmSheetFrame {
    Q_OBJECT
public:
    ConfirmAndroidRemoveSheet(AndroidModel& model, QWidget* parent);

    // Each line's "group | name | size", in list order.
    QStringList lines() const;
    QString title() const;

private:
    void render();

    AndroidModel& m_model;
    RowStack* m_list;
    LineLabel* m_total;
};

} // namespace mossgate
