#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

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

private:
    void lookSoon();
    void look();
    void present(const Look& found);
    void enter(const QString& folder);

    QLineEdit* m_path;
    QListWidget* m_subfolders;
    QLabel* m_state;
    QPushButton* m_choose;
    QTimer* m_typing;
    int m_looks = 0; // the latest look: an older one's answer is dropped
};

} // namespace mossgate
