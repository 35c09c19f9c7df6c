#include "organize/OrganizeFolderChooser.h"

#include <QDir>
#include <QFileDialog>

namespace mossgate {

std::optional<QString> chooseOrganizeFolder(QWidget* parent, const OrganizeFolderRequest& request)
{
    QFileDialog dialog(
        parent, request.message, request.startIn.isEmpty() ? QDir::homePath() : request.startIn);
    dialog.setObjectName(QStringLiteral("organizeFolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QDir::cleanPath(dialog.selectedFiles().constFirst());
}

} // namespace mossgate
