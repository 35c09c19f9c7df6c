#pragma once

#include "widgets/ConfirmSheetFrame.h"

class QLabel;

namespace mossgate {

class DockerModel;
class LineLabel;
class RowStack;

// The sheet that confirms removing the Docker selection: permanent, nothing goes to the Trash, and a red
// warning when volumes (and their data) are among it. It lists what goes, containers then images then
// volumes, with what each frees. Confirming closes it and starts the removal; Return confirms
// nothing, Escape cancels.
class ConfirmDockerRemoveSheet : public ConfirmSheetFrame {
    Q_OBJECT
public:
    ConfirmDockerRemoveSheet(DockerModel& model, QWidget* parent);

    // The entries' names, in list order.
    QStringList entryNames() const;

private:
    void render();

    DockerModel& m_model;
    QWidget* m_warning;
    QLabel* m_warningText;
    RowStack* m_list;
    LineLabel* m_total;
};

} // namespace mossgate
