#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <stop_token>

namespace vellumtide {

// The hidden copies that archives and restores are making at this moment, kept in a stored file from
// before the first byte is copied until the copy is placed or removed, so that what a run cut short
// (a crash, a kill, a power cut) left behind is found and removed at the next start.
class CopiesInProgress {
public:
    // One hidden copy: a local folder, or a folder on a server when `host` is set.
    struct Copy {
        QString path;
        QString user;
        QString host;

        bool operator==(const Copy&) const = default;
    };

    // What a clean-up did, each copy named with where it is and its size.
    struct Cleanup {
        QStringList removed; // "/path/.demo.partial-1a2b3c (94 MB)"
        QStringList left; // the same, then ": " and why it could not be removed
    };

    static constexpr const char* fileName = "archives-in-progress.json";

    // The record kept in the application-support folder of the user's home folder.
    CopiesInProgress();
    explicit CopiesInProgress(QString file);

    // Records `copy`. Throws StoredFile::WriteError: nothing may be copied when it is not recorded.
    void add(const Copy& copy) const;
    // Forgets `copy`. A failed save is let go: the next start then finds nothing at its path.
    void remove(const Copy& copy) const;
    QList<Copy> copies() const;

    // Removes every recorded copy that is still there (a server's with `rm -rf` through ssh) and forgets
    // it; one that cannot be removed stays recorded, to be tried at the next start.
    Cleanup cleanUp(std::stop_token stop = {}) const;

    // Whether `path` ends in a name that only a hidden copy bears (".<name>.partial-<suffix>"): nothing
    // else is ever removed on the word of the record.
    static bool isHiddenCopy(const QString& path);

    // Removes the local hidden copy at `path` with all it holds, never following a link; the system's
    // reason when that failed.
    static std::optional<QString> removeLocal(const QString& path);

    // The bytes of the regular files below the local folder `path`, as far as they can be read.
    static qint64 sizeOf(const QString& path);

private:
    void save(const QList<Copy>& copies) const;

    QString m_file;
};

} // namespace vellumtide
