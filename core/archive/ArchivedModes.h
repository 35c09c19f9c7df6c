#pragma once

#include "archive/ArchiveEvent.h"
#include "archive/ArchiveProof.h"
#include "archive/DestinationDrive.h"
#include "archive/KeptBeside.h"
#include "archive/KeptModes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

namespace vellumtide {

// Where a restore takes the permissions and links of an archived copy from, and how far it may trust
// them. Only the archive's record vouches: with what the archive proved of every item, which the copy
// read back must hold exactly and whose permissions and links the restore gives; in a record made
// before proofs were kept, for the list beside the copy, bound to it by its digest. Nothing else on the
// drive (a list the record does not name, the permissions a copy shows where nothing proved them)
// gives an item more than its owner's permissions. No restore gives back a setuid or setgid bit; a
// folder's sticky bit comes back wherever the permissions are given as archived, as without it others
// who may write to the folder could remove what is not theirs.
struct ArchivedModes {
    // What lies beside the copy under the name of its list (KeptModes::pathFor).
    enum class Beside { nothing, folder, file, other };
    // Reads the list beside the copy, bound to the identity given where the record keeps one. Throws
    // Error in words.
    using ReadList = std::function<KeptModes(const std::optional<KeptBeside::List>& bound)>;

    std::optional<KeptModes> list; // the list beside the copy, where the record says one was kept
    bool vouched = true; // whether the record binds the list by its digest
    qint64 linksCounted = 0; // the links the record says the list holds for a copy that lacks them
    std::optional<ArchiveProof> proof {}; // what the archive proved, where the record keeps it

    // What a restore may take, from what the archive's record says (`recorded`) and what lies at the
    // list's place `where` (`found`), read by `read` only where the record says a list was kept; nothing
    // but the owner's part of what the copy shows where the record says nothing of the archive's drive
    // (it was written before lists were kept). Throws Error in
    // words when a list the record says was kept is gone or refused by `read`, and when something other
    // than a folder (another project's archive) bears the name of a list the record says was never made.
    static ArchivedModes fromRecord(
        const std::optional<KeptBeside>& recorded, const QString& where, Beside found, const ReadList& read);

    // The first way in which the archive as a restore read it, `read` (a digest that lists its items,
    // with the permissions they show; or only a listing of them, with the files' sizes and no content,
    // read before anything is copied), differs from what the archive proved, as far as `compared` says,
    // in words that name the item. Nothing when they hold the same, or when the record holds no proof.
    std::optional<QString> differenceFrom(
        const CopyDigest& read, const ArchiveProof::Compared& compared) const;

    // Where the record holds no proof, which would vouch for every file, the first setting of a
    // repository's configuration in the restored copy `copy` (whose items `items` lists) that makes git
    // run a program, in words for the user; nothing where there is none, or a proof. Throws
    // CancellationError when stopped.
    std::optional<QString> unvouchedCommand(
        const QString& copy, const KeptModes& items, std::stop_token stop = {}) const;

    // Why a restore refuses the archive at `where`: a link (to `target`) stands in its place, and what
    // it leads to was never archived.
    static QString linkInPlace(const QString& where, const QByteArray& target);

    struct Given {
        KeptModes modes; // every item of the restored copy, with the permissions and links it gets
        ArchiveEvents::OwnerOnly ownerOnly = ArchiveEvents::OwnerOnly::no;
        QStringList specialModesLeftOut; // as specialBitsIn names them
        QStringList stickyBitsKept; // the folders' sticky bits given back, named so too
        bool contentProved = false; // whether the record held a proof the archive was held against
        // The names that shared one file when the archive was made, as its record proved them.
        QList<QList<QByteArray>> sharedFiles {};

        // The restore's Finished for the copy at `where` on `drive`, naming the groups of sharedFiles
        // whose names no longer share one file there.
        ArchiveEvents::Finished finished(const QString& where, const DestinationDrive& drive) const;
    };
    // Each setuid and setgid bit of the items of `modes`, and the sticky bit of each that is not a
    // folder, which no restore gives back, with its item and its mode ("the setgid bit of shared
    // (2775)"), in the list's order.
    static QStringList specialBitsIn(const KeptModes& modes);

    // What the restored copy gets, the archive showing `shown` (its items as they are there, with the
    // permissions they show). Throws Error in words when a list the record does not bind would make
    // links that the record does not count.
    Given given(const KeptModes& shown) const;
};

} // namespace vellumtide
