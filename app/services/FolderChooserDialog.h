#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace mossgate {

// A dialog that asks for a folder and never asks a file system on the window's thread: the folder typed
// or opened is looked at on a worker, within a bound, so that a drive that does not answer (a stopped FUSE
// daemon, a dead network share) is named in words while the window stays usable. The folder typed is
// chosen only once the look has found it to be one.
class FolderChooserDialog : public QDialog {
    Q_OBJECT
public:
    // What a look found at a path.
    struct Look {
        bool isFolder = false;
        QStringList subfolders; // by name, sorted
        QString silentDrive; // the drive that did not answer in time; empty when it did
    };

    // Seconds a look may take before the drive is said not to answer.
    static constexpr double answerSeconds = 2;

    FolderChooserDialog(
        QWidget* parent, const QString& message, const QString& prompt, const QString& startIn);

    // The folder chosen: the path in the field, cleaned.
    QString folder() const;

    // What is at `path`, looked at within the bound; safe on any thread.
    static Look lookAt(const QString& path);

    // Makes the folder `name` in the folder `in`, within the bound; safe on any thread. The sentence that
    // says why it was not made, or nothing once it was.
    static std::optional<QString> makeFolder(const QString& in, const QString& name);

    // "The drive at /media/stick did not answer within 2 seconds. Choose another folder, or wait until the
    // drive is back."
    static QString silentDriveText(const QString& drive);

private:
    void lookSoon();
    // Looks at the folder in the field; `note` is said once it is found to be a folder.
    void look(const QString& note = {});
    void present(const Look& found, const QString& note);
    void enter(const QString& folder);
    // Asks the new folder's name, then makes it in the folder shown, off the window's thread.
    void askNewFolder();
    void makeNewFolder(const QString& name);

    QLineEdit* m_path;
    QListWidget* m_subfolders;
    QLabel* m_state;
    QPushButton* m_choose;
    QPushButton* m_newFolder;
    QTimer* m_typing;
    int m_looks = 0; // the latest look: an older one's answer is dropped
};

} // namespace mossgate
