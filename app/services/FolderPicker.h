#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace mossgate {

// Asks the user for the projects folder; none when the user cancels. Callers hold it as a
// FolderChooser so that another chooser can stand in for the modal dialog.
using FolderChooser = std::function<std::optional<QString>(QWidget* parent)>;

std::optional<QString> chooseProjectsFolder(QWidget* parent);

// Asks the user for a folder to put something into, with a message that says what and a confirm
// button named `prompt` (FolderChooserDialog: a drive that does not answer never holds the window, and a
// new folder can be made there). It opens at the home folder. None when the user cancels.
using PromptedFolderChooser
    = std::function<std::optional<QString>(QWidget* parent, const QString& message, const QString& prompt)>;

std::optional<QString> chooseFolder(QWidget* parent, const QString& message, const QString& prompt);
// The same, opening at `startIn` (the home folder when empty).
std::optional<QString> chooseFolderIn(
    QWidget* parent, const QString& message, const QString& prompt, const QString& startIn);

// The sentence that explains why `path` is too broad to scan (the whole disk, or the Library,
// Desktop or Documents folder of the account's real home, whatever --home says), or none when it
// may be scanned. Both sides are compared standardised, and also canonical, so that a symbolic
// link to a refused folder is refused too. A relative path is taken against the current folder.
std::optional<QString> scanRootRefusal(const QString& path);

} // namespace mossgate
