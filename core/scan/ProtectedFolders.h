#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// The folders that no removal ever takes, whoever asks: the home folder and every folder it lies in, the
// user's own folders (Desktop, Documents, … where user-dirs.dirs puts them and at their usual names) and
// the projects folder. Each is known by its path as named and as resolved, so that a link to one of them
// in its place counts as it.
class ProtectedFolders {
public:
    // The settings key of the projects folder, which Organize gathers projects into.
    static constexpr char projectsFolderKey[] = "organizeDestination";

    static ProtectedFolders of(
        const QString& home, const QProcessEnvironment& environment, const QStringList& projectsFolders);
    // Those of `home` (this process's home folder unless given) with this process's environment and the
    // projects folder of the settings (<home>/Code unless one was chosen).
    static ProtectedFolders current(const QString& home = {});

    // Why taking the item at `path` (absolute) would take one of them: "it is your Documents folder", "it
    // holds your home folder"; nothing when it takes none of them.
    std::optional<QString> takenBy(const QString& path) const;
    // Why a tool's store at `path` can't be trusted to hold only the tool's files: it is or holds one of
    // them, or lies in a user folder or the projects folder ("it lies in your Documents folder").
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
    };

    QStringList m_home;
    QList<Guarded> m_folders; // the user folders and the projects folders
};

} // namespace vellumtide
