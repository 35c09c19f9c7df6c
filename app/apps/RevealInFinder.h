#pragma once

#include <QToolButton>

namespace mossgate {

class WorkspaceOpener;

// A borderless folder button that shows one file or folder in the file manager, whether or not it
// still exists.
class RevealInFinder : public QToolButton {
    Q_OBJECT
public:
    RevealInFinder(WorkspaceOpener& opener, const QString& path, QWidget* parent = nullptr);
};

} // namespace mossgate
