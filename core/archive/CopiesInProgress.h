#pragma once

#include "archive/ArchiveCatalog.h"
#include "base/FileLock.h"
#include "base/RecordMerge.h"
#include "base/StoredFile.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace vellumtide {

// The hidden copies that archives and restores are making at this moment, kept in a stored file from
// before the first byte is copied until the copy is placed or removed, so that what a run cut short
// (a crash, a kill, a power cut) left behind is found and removed at the next start.
//
// Every process of one home shares the file, so each entry names its owner (the process that makes the
// copy) and the owner holds a lock of the entry's own for the whole run. A clean-up touches a copy only
// once it holds that lock itself, that is once the owner is gone; a copy whose owner still runs, in
// this process or another, is left alone. Changes to the file are made under a lock of the file's own.
class CopiesInProgress {
public:
    // One hidden copy: a local folder, or a folder on a server when `host` is set.
    struct Copy {
        QString path;
        QString user;
        QString host;

        bool operator==(const Copy&) const = default;
        friend size_t qHash(const Copy& copy, size_t seed = 0)
        {
            return qHashMulti(seed, copy.path, copy.user, copy.host);
        }
    };

    // A copy about to take its final name, with the list of permissions and links that goes with it,
    // written down before the rename so that a run cut short at any later step is finished or taken
    // back whole by the next start. A local copy is the hidden folder itself; a server's lies inside
    // the hidden folder under its final name's last part, and so does its list.
    struct Placement {
        QString finalPath;
        QString list; // the hidden list, when the copy has one
        QString listFinal; // the name the list takes beside the copy
        QString original; // an archive's original folder (on this computer); none for a restore
        qint64 device = 0; // the hidden copy's, to know it under its final name (none on a server)
        qint64 inode = 0;
        // A restore's: the id of the archive record it gives back, marked restored once the copy bears
        // its name (by the run, or by the next start when the run was cut short before it could).
        QString record;

        bool operator==(const Placement&) const = default;
    };

    // Whose copy it is: an archive's (on a drive or a server) or a restore's (on this computer).
    enum class Run { archive, restore };

    // What a clean-up did, each copy named with where it is and its size.
    struct Cleanup {
        QStringList removed; // "/path/.demo.partial-1a2b3c (94 MB)"
        QStringList left; // the same, then ": " and why it could not be removed
        // Copies recorded by an earlier version, which named no owner: that version may still be
        // copying into them, so they are named once and left for the user.
        QStringList unowned;
        // Whole copies that had taken their final names but were not yet in the archive list while
        // their originals were still in place: taken back with their lists ("/path/demo (94 MB)").
        QStringList takenBack;
        // Whole copies under their final names with their lists, that the archive list does not hold
        // or may not (it cannot be read), whose originals are gone or that cannot be told for the
        // archive's copy: kept for the user, with which of these holds ("/path/demo (94 MB): its
        // original is no longer at /home/me/demo").
        QStringList unrecorded;
        // Restores cut short once their copies had taken the projects' places: kept, as the projects
        // are whole there ("/path/demo (94 MB)").
        QStringList restored;
        // Copies that were taking their final names on a server or a drive, where that could be neither
        // finished nor taken back (the server could not be reached or refused, the drive is not
        // connected): kept and tried again at every start until it can be ("user@host:/path/demo: why",
        // "/media/usb/demo: its drive is not connected; its original is still at /home/me/demo").
        QStringList unfinished;
        // What restores cut short left, named as `removed`, `left` and `unfinished` name what archives
        // left: their partial copies removed, those that could not be, and copies taking the projects'
        // places on drives that are not connected.
        QStringList removedRestores = {};
        QStringList leftRestores = {};
        QStringList unfinishedRestores = {};

        // The lines of each of those kinds for what `run` left.
        QStringList& removedBy(Run run) { return run == Run::restore ? removedRestores : removed; }
        QStringList& leftBy(Run run) { return run == Run::restore ? leftRestores : left; }
        QStringList& unfinishedBy(Run run) { return run == Run::restore ? unfinishedRestores : unfinished; }
    };

    // The owner's hold on the entry of the copy it makes: while the object lives, no clean-up touches
    // the copy. It goes (and the lock's file with it) when the run that made the copy has ended, after
    // the copy was placed under its final name or removed and the entry forgotten.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept = default;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { m_lock.removeAndRelease(); }

    private:
        friend class CopiesInProgress;
        FileLock m_lock;
    };

    static constexpr const char* fileName = "archives-in-progress.json";

    // The record kept in the application-support folder of the user's home folder.
    CopiesInProgress();
    // The record in `file`, written through `calls` (tests make one of its steps fail).
    explicit CopiesInProgress(
        QString file, StoredFile::SystemCalls calls = StoredFile::SystemCalls::system());

    // Records `copy`, made by `run`, as this process's, held by the returned hold. Throws
    // StoredFile::WriteError: nothing may be copied when it is not recorded, nor when the record is not
    // confirmed on the disk (its entry is then taken out again, so that none outlives the run that
    // could not start).
    [[nodiscard]] Hold add(const Copy& copy, Run run = Run::archive) const;
    // Writes down that the copy `copy`, recorded by add(), now takes its final name as `placement`
    // says, and that the hidden list recorded on its own goes with it; with no placement, that the
    // copy is only a hidden copy again, whose placement the run has told the user of. Throws
    // StoredFile::WriteError: the copy must not take its name when this is not on the disk.
    void placing(const Copy& copy, const std::optional<Placement>& placement) const;
    // Forgets `copy`. A failed save is let go: the next start then finds nothing at its path.
    void remove(const Copy& copy) const;
    // Marks the archive record that the restore of `copy` gives back (its placement's `record`) as
    // restored at the copy's final path, in the archive list beside this record, then forgets `copy`.
    // Throws Error in words when the list cannot be saved: the copy then stays recorded, and the next
    // start marks the record.
    void restored(const Copy& copy) const;
    QList<Copy> copies() const;
    // The entries of the record in `otherFile` (another support folder's) against this record's, by
    // the copy each names: those this one lacks are added, none here is changed.
    RecordMerge::Outcome merge(const QString& otherFile, RecordMerge::Mode mode) const;

    // Removes every recorded copy whose owner is gone and that is still there (a server's with `rm -rf`
    // through ssh), giving its owner write permission on its folders first, and forgets it; one that
    // cannot be removed stays recorded, to be tried at the next start. Names only what it removed
    // itself. A copy that had begun to take its final name, here or on a server, is finished: its list
    // takes its name beside it; then, unless the archive list beside this record holds it, it is taken
    // back with its list while its original is still in place, else kept and named. A local copy that
    // its drive shows under another identity than it had (a drive mounted again) is known by holding
    // what its original holds.
    Cleanup cleanUp(std::stop_token stop = {}) const;
    // Does for the placements to `finalPath` (on the server `user`@`host` when given) what cleanUp does,
    // for an archive about to copy there: one whose run has ended without recording its copy is finished
    // or taken back, so that the retry finds the name free.
    Cleanup settle(
        const QString& finalPath, const QString& user, const QString& host, std::stop_token stop = {}) const;

    // Whether `path` ends in a name that only a hidden copy bears (".<name>.partial-<suffix>"): nothing
    // else is ever removed on the word of the record.
    static bool isHiddenCopy(const QString& path);

    // Removes the local hidden copy at `path` with all it holds, never following a link, its folders
    // first given their owner's full permission (the copy of a read-only folder is read-only too); the
    // system's reason when that failed.
    static std::optional<QString> removeLocal(const QString& path);

    // The bytes of the regular files below the local folder `path`, as far as they can be read.
    static qint64 sizeOf(const QString& path);

private:
    struct Owner {
        QString lock; // names the file whose lock the owner holds
        qint64 process = 0;
        QString computer;

        bool operator==(const Owner&) const = default;
    };
    struct Entry {
        Copy copy;
        std::optional<Owner> owner; // none in what an earlier version wrote
        std::optional<Placement> placement;
        Run run = Run::archive;

        bool operator==(const Entry&) const = default;
    };

    QList<Entry> entries() const;
    // The entries `bytes` holds; nothing when they do not decode.
    static std::optional<QList<Entry>> decoded(const QByteArray& bytes);
    void save(const QList<Entry>& entries) const;
    FileLock lockRecord() const;
    QString ownerLockPath(const QString& lock) const;
    void cleanOne(const Entry& entry, std::stop_token stop, Cleanup& cleanup) const;
    // The end of a placement cut short; whether the entry may be forgotten.
    bool finishPlacement(const Entry& entry, std::stop_token stop, Cleanup& cleanup) const;
    bool finishRemotePlacement(const Entry& entry, std::stop_token stop, Cleanup& cleanup) const;
    // Whether the archive list beside this record holds the copy at `path`, on this computer or on
    // the server `copy` names; nothing when it cannot be read.
    std::optional<bool> isRecorded(const Copy& copy, const QString& path) const;
    // The archive list beside this record.
    ArchiveCatalog catalog() const;

    QString m_file;
    StoredFile::SystemCalls m_calls;
};

} // namespace vellumtide
