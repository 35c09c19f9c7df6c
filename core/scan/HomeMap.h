#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

class LinkFollower;

// The one answer to "whose is this folder?" for any path of the home: the home itself and the folders above
// it, the user's own folders (Desktop, Documents, … where user-dirs.dirs puts them and at their usual
// names), the projects folder of the settings and every folder scanned for projects, a project, a Python
// installation or environment, an archive copy the catalog records, a tool's store (a cache, a module cache,
// a registry's sources, a models folder, an SDK) and an installed app. The scan, Organize, every remover and
// the Trash's door ask it. Each folder is known by its path as named and as resolved, so that a link to one
// of them in its place counts as it. Reads the disk (markers up the tree, links): build and ask it off the
// window's thread.
class HomeMap {
public:
    // The settings key of the projects folder, which Organize gathers projects into.
    static constexpr char projectsFolderKey[] = "organizeDestination";

    enum class Kind {
        nobody, // in the home, but no rule places it: the user's, never ticked by default
        outsideHome,
        aboveHome, // the home lies in it
        home,
        userFolder,
        projectsFolder, // the projects folder of the settings or a folder scanned for projects
        project,
        environment, // a Python installation or virtual environment (pyvenv.cfg, conda-meta)
        archiveCopy,
        toolStore,
        app,
    };

    // Whose a path is: the innermost folder that claims it, and that folder's words.
    struct Whose {
        Kind kind = Kind::nobody;
        QString root; // the claiming folder, cleaned; empty for `nobody` and `outsideHome`
        QString words; // "your Documents folder", "the project ~/app", "npm's cache ~/.npm/_cacache"

        bool operator==(const Whose&) const = default;
    };

    // A folder a feature found and answers for: an archive copy, a tool's store, an installed app.
    struct Place {
        Kind kind = Kind::toolStore;
        QString path; // absolute
        QString words; // "npm's cache", "the archive copy of p1"

        bool operator==(const Place&) const = default;
    };

    // `scannedFolders` are guarded as projects folders too, except that one which is itself a project may
    // go as the project it is; what lies in them is the scan's, not the user's by hand. `places` are the
    // folders features answer for, beside the tool stores the environment names (`toolStores`).
    static HomeMap of(const QString& home, const QProcessEnvironment& environment,
        const QStringList& projectsFolders, const QStringList& scannedFolders = {},
        const QList<Place>& places = {});
    // Those of `home` (this process's home folder unless given) with this process's environment, the
    // projects folder of the settings (<home>/Code unless one was chosen), the folders this process scanned
    // (`ScannedFolders`) and the places its features registered (`HomePlaces`).
    static HomeMap current(const QString& home = {});
    // The same with `environment` for this process's: the variables a caller read on its own thread.
    static HomeMap current(const QString& home, const QProcessEnvironment& environment);
    // The projects folder of the settings: <home>/Code unless one was chosen.
    static QString projectsFolder(const QString& home);

    // The stores of developer tools that hold folders looking like projects but are the tool's: Go's module
    // cache, Cargo's registry and git checkouts, Maven's repository, Gradle's caches and wrappers, npm's,
    // pnpm's, Yarn's and pip's caches, version managers' installations. Where the tools' variables put them
    // (GOPATH, GOMODCACHE, CARGO_HOME, …) is read from `environment` and from the shell's start-up files in
    // the home (`ShellProfile::variables`), since a window started from the desktop never saw the latter;
    // each names its stores. Absolute, cleaned; they need not exist.
    static QList<Place> toolStores(const QString& home, const QProcessEnvironment& environment);

    // Whether the folder's entry names show a Python installation or environment.
    static bool isEnvironment(const QStringList& names);
    // The entries an environment or installation puts in its own folder ("bin", "lib", "include",
    // "pyvenv.cfg", …). In a folder of the user's or a folder scanned (`python -m venv .` run in it), only
    // these are the environment's; the rest stays the folder's.
    static const QSet<QString>& environmentEntries();

    // Whose the path is.
    Whose whose(const QString& path) const;

    // Why the environment `path` is or lies in is no project's item: no project holds the folder it was made
    // in
    // ("it is the environment ~/scratch/.venv"). Nothing when `path` is no environment's, or a project's.
    std::optional<QString> environmentOutsideProjects(const QString& path) const;

    // Whether the folder (not a link) is a project: it holds a marker, and it is neither the home nor a
    // folder above it, a user folder nor the projects folder, nor an environment, nor in a tool's store, an
    // archive copy or an environment.
    bool isProject(const QString& folder) const;
    // The project `path` is or lies in (the nearest, below the home); none when it is no project's.
    std::optional<QString> enclosingProject(const QString& path) const;

    // Folders a walk for projects never records or enters: every tool store, archive copy and app, as
    // named and as resolved.
    QStringList neverProjects() const;
    // The folders the map gives to the user whatever lies in them or names them, in every form known: those
    // of `kind`, the user folders (`userFolder`) or the projects folder of the settings (`projectsFolder`;
    // not the folders scanned, each of which may be a project itself). A walk records none of them as a
    // project nor takes one for an environment.
    QStringList keptFolders(Kind kind) const;

    // Why taking the item at `path` (absolute) would take one of the folders a user keeps by hand: "it is
    // your Documents folder", "it holds your home folder"; nothing when it takes none of them, or when it
    // is a scanned folder that is a project itself.
    std::optional<QString> takenBy(const QString& path) const;
    // Why a tool's store at `path` can't be trusted to hold only the tool's files: it is or holds one of
    // them, or lies in a user folder or the projects folder ("it lies in your Documents folder"), is or lies
    // in an installed app, an archive copy or an environment, or is, lies in or holds a project ("it lies in
    // the project ~/tool").
    std::optional<QString> storeRefusal(const QString& path) const;
    // The same, except that a project among the store's entries does not count against the whole store: for
    // a store whose caller sorts its entries one by one and leaves each project there alone.
    std::optional<QString> placeRefusal(const QString& path) const;
    // The same as a sentence that names the store: `what` "LM Studio's models folder" gives "LM Studio's
    // models folder ~/Documents is left alone: it is your Documents folder."
    std::optional<QString> storeRefusal(const QString& what, const QString& path) const;
    // A folder (not a link) right in the home folder whose name does not start with '.': one the user
    // made, unless a caller can prove otherwise.
    bool isTopLevelOfHome(const QString& path) const;

    // The home as given, cleaned.
    const QString& home() const { return m_home.first(); }

    // `path` as the user reads it: "~/" and its path under the home (as named or resolved), the full path
    // elsewhere.
    QString shown(const QString& path) const;
    // `path` as the user reads it against `home`.
    static QString shown(const QString& path, const QString& home);

private:
    struct Guarded {
        QStringList paths; // as named (as the disk spells it), then resolved where that differs, then mounts
        QString words; // "your Documents folder"
        bool scanned = false; // a scanned folder: it may go itself when it is a project
        Kind kind = Kind::userFolder;
    };

    // Adds to the home and the user's folders every mount point in the home or a store that shows them.
    void addMountedForms(LinkFollower& links);
    // Guards `path` itself where it names the home or a folder above it through a link.
    void keepLinkToHome(const QString& path, const QString& words);
    // The innermost place `forms` are or lie in; none when no place claims them.
    const Guarded* placeOf(const QStringList& forms) const;
    // The innermost user folder or projects folder of the settings `forms` are or lie in.
    const Guarded* keeperOf(const QStringList& forms) const;
    // Whether `folder` is, in one of its forms, a user folder or a projects folder, scanned or not.
    bool isUsersFolder(const QString& folder) const;
    // The environment a path is or lies in, strictly below one of `floor`; `forms` are the path's (guardedForms).
    std::optional<QString> environmentOf(const QStringList& forms, const QStringList& floor) const;
    // The nearest folder holding a marker that a path is or lies in, strictly below one of `floor`, whatever
    // claims it; `forms` are the path's.
    std::optional<QString> markedProject(const QStringList& forms, const QStringList& floor) const;

    QStringList m_home;
    QList<Guarded> m_folders; // the user folders, the projects folder, then the scanned folders
    QList<Guarded> m_places; // archive copies, tool stores, apps
    // A user folder or projects folder that is a link to the home or above it guards nothing below it, but
    // the link itself is still that folder: it never goes.
    QList<Guarded> m_linksToHome;
};

} // namespace vellumtide
