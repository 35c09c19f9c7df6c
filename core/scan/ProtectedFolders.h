#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// The folders that no removal ever takes, whoever asks: the home folder and every folder it lies in, the
// user's own folders (Desktop, Documents, … where user-dirs.dirs puts them and at their usual names), the
// projects folder of the settings and every folder scanned for projects. Each is known by its path as named
// and as resolved, so that a link to one of them in its place counts as it.
class ProtectedFolders {
public:
    // The settings key of the projects folder, which Organize gathers projects into.
    static constexpr char projectsFolderKey[] = "organizeDestination";

    // `scannedFolders` are guarded as projects folders too, except that one which is itself a project may
    // go as the project it is; what lies in them is the scan's, not the user's by hand.
    static ProtectedFolders of(const QString& home, const QProcessEnvironment& environment,
        const QStringList& projectsFolders, const QStringList& scannedFolders = {});
    // Those of `home` (this process's home folder unless given) with this process's environment, the
    // projects folder of the settings (<home>/Code unless one was chosen) and the folders this process
    // scanned (`ScannedFolders`).
    static ProtectedFolders current(const QString& home = {});

    // Why taking the item at `path` (absolute) would take one of them: "it is your Documents folder", "it
    // holds your home folder"; nothing when it takes none of them, or when it is a scanned folder that is a
    // project itself.
    std::optional<QString> takenBy(const QString& path) const;
    // Why a tool's store at `path` can't be trusted to hold only the tool's files: it is or holds one of
    // them, or lies in a user folder or the projects folder ("it lies in your Documents folder"), or is, lies
    // in or holds a project ("it lies in the project ~/tool").
    std::optional<QString> storeRefusal(const QString& path) const;
    // The same as a sentence that names the store: `what` "LM Studio's models folder" gives "LM Studio's
    // models folder ~/Documents is left alone: it is your Documents folder."
    std::optional<QString> storeRefusal(const QString& what, const QString& path) const;
    // A folder (not a link) right in the home folder whose name does not start with '.': one the user
    // made, unless a caller can prove otherwise.
    bool isTopLevelOfHome(const QString& path) const;

private:
    struct Guarded {
        QStringList paths; // as named, then resolved where that differs
        QString words; // "your Documents folder"
        bool scanned = false; // a scanned folder: it may go itself when it is a project
    };

    QStringList m_home;
    QList<Guarded> m_folders; // the user folders, the projects folder, then the scanned folders
};

} // namespace vellumtide
