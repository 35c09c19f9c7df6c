#pragma once

#include "archive/CopiesInProgress.h"
#include "archive/DestinationDrive.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <set>
#include <sys/types.h>
#include <utility>

namespace vellumtide {

struct WalkItem;

// What a tree asks of the drive a copy of it goes to, beyond room, modes and links: that every name in
// it can be made there as it stands (each of its characters, and apart from a name beside it that
// differs only in case or form, which FAT, exFAT and many shares take for the same name), and, where a
// file has more than one name, hard links. Which names a drive refuses is found out on the drive itself
// by trials drawn from the tree's own names, never from a list of what drives usually refuse, so that
// the copy is refused in words before its first byte rather than failing half-way.
//
//     DriveDemands demands;            // fed by the walk that measures the source
//     …
//     if (auto refused = demands.refusalOn(hiddenCopy, drive)) fail(*refused);
class DriveDemands {
public:
    // Notes `item`, met by a walk of the tree (a folder before its content); the walked folder's own
    // name is the copy's to bear, and is left to the step that makes it.
    void enter(const WalkItem& item);
    // Forgets the names inside `folder` once the walk has left it, so that what is kept stays small.
    void leave(const WalkItem& folder);

    // Whether a regular file has more than one name in the tree.
    bool hasHardLinks() const { return m_hardLinks; }

    // One question to the drive, put in an empty scratch folder there: is an item named `sought` there
    // once one named `made` was made? For a character, both are one plain name that holds it; for two
    // names that may be the same, each is one of them.
    struct Trial {
        QByteArray made;
        QByteArray sought;
        bool operator==(const Trial&) const = default;
    };
    // The trials that tell whether a drive holds the tree's names; none for a tree of plain names
    // (ASCII letters, digits, '.', '-' and '_', no two of them alike but for case).
    QList<Trial> trials() const;

    // Why a copy on `drive` cannot hold the tree's names, from whether each of trials() found its
    // `sought`: the first few names in words, for the user. Nothing when the drive holds them all.
    std::optional<QString> refusal(const DestinationDrive& drive, const QList<bool>& found) const;

    // Puts trials() to the drive of the local folder `folder` (an empty folder of the copy's own), in a
    // scratch folder there that is removed after, and gives refusal(). Throws Error when the scratch
    // folder or a trial's item cannot be made or removed for a reason that is not the name's.
    std::optional<QString> refusalOn(const QString& folder, const DestinationDrive& drive) const;

    // Creates the hidden folder `staged` of a copy named `name` (StagedFolder::create). Where the drive
    // refuses it and yet takes a folder of a plain name beside it (made and removed at once, recorded in
    // `copies` while it is there), the name is the cause, whatever errno the drive gave (exFAT through
    // FUSE says ENOENT, some drivers EPERM), and the Error says so. Throws Error.
    static void createStaged(const QString& staged, const QString& name, const CopiesInProgress& copies);
    // Why a copy named `name` cannot be made where its drive refuses that name, for the user.
    static QString nameRefusal(const QString& name);

    // The remote command that puts the trials it reads on its standard input (trialsInput()) to the
    // server in a scratch folder inside `quotedFolder` (a folder of the copy's own, quoted for the
    // remote shell), removes it, and prints "NAMES " and one 1 (found) or 0 per trial, then a newline;
    // it exits when the scratch folder or a plain item cannot be made or removed. The trials travel on
    // standard input, as a command line holds only so much, and as octal escapes, so that any byte
    // reaches the server.
    static QString trialsCommand(const QString& quotedFolder);
    // trials(), two lines each (the name made, the name sought), for trialsCommand() to read.
    QByteArray trialsInput() const;
    // What each of `count` trials found, read from an answer of trialsCommand(); nothing when the
    // answer holds no such line.
    static std::optional<QList<bool>> parseTrials(const QString& answer, qsizetype count);

private:
    // An item named in a refusal: its path below the walked folder, and whether it is a symbolic link,
    // which a drive without links never receives.
    struct Named {
        QByteArray path;
        bool isLink = false;
    };
    struct Twins {
        Named first;
        Named second;
    };
    // The first item that holds a character, of each kind.
    struct Holders {
        std::optional<Named> item;
        std::optional<Named> link;
    };

    static QString holderOf(const Holders& holders, const DestinationDrive& drive);
    QStringList twinsOf(const Trial& trial, const DestinationDrive& drive) const;

    QMap<QByteArray, Holders> m_characters; // each character not plain, as the name's bytes
    QList<Twins> m_twins;
    // The names met so far in each folder the walk is in, by the form a drive that ignores case and
    // composition would compare them by.
    QHash<QByteArray, QHash<QString, Named>> m_folders;
    std::set<std::pair<dev_t, ino_t>> m_linkedFiles; // files with more names than one, as met
    bool m_hardLinks = false;
};

} // namespace vellumtide
