#pragma once

#include "scan/FixedTexts.h"
#include "scan/look/CMakeBuild.h"
#include "scan/look/ToolRecords.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumtide {

// What the tools that make a folder write there, known by their layout: the paths of their files, the
// places where they unpack packages, the tool's own checkouts and its release outputs. Every path is below
// the folder, with '/' separators, matched whole.
class ToolLayout final {
public:
    // The tools of the project in `parentFolder` (whose entries are `siblings`) that make the folder called
    // `name` there: Cargo's or Maven's target, CMake's, Gradle's, setuptools' or a bundler's build, and so
    // on, each only where the project configures it (a package.json with a build script or a bundler among
    // its dependencies, a pyproject.toml with a build backend…). Nothing when no tool of the project makes a
    // folder of that name.
    static std::optional<ToolLayout> of(
        const QString& name, const QString& parentFolder, const QSet<QString>& siblings);

    // Whether the folder at `folder`, in a project that configures CMake (`siblings` are the project's
    // entries), is a build of that project by its own cache, or holds builds of it (one per configuration,
    // board or preset: `out/build/x64-debug`): each cache records its folder as its build and the project as
    // its source, under whatever name the owner or an IDE gave it (`cmake-build-debug`, `build-release`). A
    // build copied from elsewhere, or left from a project since moved, records other places and is not.
    static bool isCMakeBuildOfProject(const QString& folder, const QSet<QString>& siblings);

    // Whether the folder at `folder`, in a Cargo project (`siblings` are the project's entries), is the one
    // the project's Cargo settings name as its target folder (`target-dir` in `.cargo/config.toml`).
    static bool isCargoTargetOfProject(const QString& folder, const QSet<QString>& siblings);

    // The tools' names for a sentence: "CMake", "CMake, Gradle".
    const QString& tools() const { return m_tools; }

    // What the tools' own records in the folder at `folder` (the one they make, as `of` was asked about)
    // say they wrote there; empty for a tool that keeps none.
    ToolRecords records(const QString& folder) const;

    // Whether the file at `below` is one the tools write there by its path.
    bool writes(const QString& below) const;
    // Whether a file at `below` of a kind that is the user's elsewhere (an image, an archive) is one the
    // tools write there: a bundler's assets, a cache's archives. Only the place says so, never the kind.
    bool writesUsersKind(const QString& below) const;
    // Whether the file `name`, among `siblings`, is the map a linker the tools run writes beside the program
    // it maps (`fw.map` beside `fw` or `fw.elf`).
    bool writesLinkerMap(const QString& name, const QSet<QString>& siblings) const;
    // The folder beside the one the tools make whose files they copy to its top as they are (a bundler's
    // `public`); empty for tools that copy none.
    const QString& copiesFrom() const { return m_copiesFrom; }
    // Whether the build file at `below` (a package.json, a Makefile…) is one the tools write there. Only the
    // layout's own list says so: a tool writing files of a kind anywhere doesn't make every project file of
    // that kind its own.
    bool writesBuildFile(const QString& below) const;
    // Whether the tools leave an executable of any name at `below` (CMake's programs, Cargo's binaries), in a
    // folder holding `siblings`: where the folder's name may be any the project chose (a Cargo profile's),
    // only one bearing the tools' mark, and there only beside the file the tools write with each program.
    bool writesExecutable(const QString& below, const QSet<QString>& siblings) const;
    // Whether `below` is a release output: a signed bundle, its mapping, an installer.
    bool isRelease(const QString& below) const;
    // Whether the file at `below` lies where the tools keep only their own bookkeeping (Cargo's fingerprints,
    // a build script's captured output), so that its place tells its kind whatever its name.
    bool keepsOwnBooks(const QString& below) const;
    // Whether the folder at `below` is where the tools unpack a package: everything there is the package's,
    // a marker too.
    bool isPackagePlace(const QString& below) const;
    // Whether the folder at `below` is one of the tool's own clones, which its git state judges.
    bool isCheckout(const QString& below) const;
    // Whether the build file `name` (a Makefile, a build.ninja, a solution) in a folder holding `names` is
    // one the tools generate there beside their own marks (CMake's Makefile beside its CMakeFiles/): theirs,
    // not a project's.
    bool generatesBuildFile(const QString& name, const QSet<QString>& names) const;
    // Whether the file at `below`, the file at `path`, which the tools write there as a stub of their own,
    // holds what the owner made instead: a Terraform state that keeps resources rather than only its
    // backend.
    bool holdsOwnersState(const QString& below, const QString& path) const;
    // What the owner set in the file at `below` that the tools write there, as the file `name` in the folder
    // at `folder` holds it (the path is built only for a file that may hold one):
    // Terraform's choice of a workspace other than its default, credentials in its backend's settings. The
    // words follow the file's path ("which selects the workspace staging"); `secret` where they name a
    // password or secret. Nothing where the file holds only what the tool writes by itself.
    struct OwnersSetting {
        QString words;
        bool secret = false;
    };
    std::optional<OwnersSetting> ownersSetting(
        const QString& below, const QString& folder, const QString& name) const;

    // Why the folder is not given back by its tool although it is laid out as the tool lays it out (an
    // environment whose packages nothing in the project lists), in words that follow its name; empty
    // where the project configures the tool.
    const QString& whyNotGivenBack() const { return m_notGivenBack; }

    // Several tools making one folder write what any of them writes.
    void add(const ToolLayout& other);

private:
    ToolLayout() = default;

    QString m_tools;
    QStringList m_files;
    QStringList m_buildFiles;
    QStringList m_executables;
    // Places of executables that are the tools' only in a folder holding `m_executablesMark`.
    QStringList m_markedExecutables;
    QString m_executablesMark;
    // The ending of the file the tools write beside each program there, named after it (Cargo's `<name>.d`);
    // empty where none is needed.
    QString m_executablesCompanion;
    QStringList m_packages;
    QStringList m_checkouts;
    QStringList m_release;
    QStringList m_usersKinds;
    QStringList m_books;
    QSet<QString> m_generatorMarks;
    QList<ToolRecords (*)(const QString& folder)> m_recordReaders;
    // CMake's: the builds inside the folder, by their caches, each read by its own records.
    bool m_cmake = false;
    QList<CMakeBuild::Inside> m_cmakeBuilds;
    QString m_copiesFrom;
    bool m_linkerMaps = false;
    bool m_terraform = false;
    QString m_notGivenBack;
    // A list's patterns as one expression, and what a path must hold to match it.
    struct Expression {
        QRegularExpression whole;
        FixedTexts texts;
    };
    // Built from the lists above by `compile`; nothing for an empty list.
    std::optional<Expression> m_filesExpression;
    std::optional<Expression> m_buildFilesExpression;
    std::optional<Expression> m_executablesExpression;
    std::optional<Expression> m_markedExecutablesExpression;
    std::optional<Expression> m_packagesExpression;
    std::optional<Expression> m_checkoutsExpression;
    std::optional<Expression> m_releaseExpression;
    std::optional<Expression> m_usersKindsExpression;
    std::optional<Expression> m_booksExpression;

    void compile();
    // Whether `builds`, inside the folder at `folder`, are builds of the project at `project`: at least one,
    // and every one but those a framework keeps inside them.
    static bool buildsOfProject(
        const QList<CMakeBuild::Inside>& builds, const QString& folder, const QString& project);
    static std::optional<Expression> anyOf(const QStringList& patterns);
    static bool matchesWhole(const std::optional<Expression>& expression, const QString& below);
    friend struct ToolLayoutTable;
};

} // namespace vellumtide
