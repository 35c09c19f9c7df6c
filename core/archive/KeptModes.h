#pragma once

#include "archive/DestinationDrive.h"
#include "archive/KeptBeside.h"
#include "scan/DirectoryReader.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>
#include <stop_token>

namespace vellumtide {

class CopyDigest;

// The permission bits of every item of a folder and the text of every symbolic link in it: the list an
// archive keeps beside its copy on a drive that cannot keep them itself (FAT, exFAT, many shares), so
// that a restore gives back the original exactly. Its stored form is this program's own; any name
// bytes (newlines, quotes, names that are not text) go through it unchanged, and a restore never lets
// an entry of it reach outside the folder it restores.
class KeptModes {
public:
    struct Entry {
        char kind = 0; // 'd' folder, 'f' regular file, 'l' symbolic link, 'p' FIFO
        int mode = 0; // permission bits; none for a link
        QByteArray linkText; // a link's text; empty for every other kind

        bool operator==(const Entry&) const = default;
    };

    static constexpr char suffix[] = ".kept-modes";

    KeptModes() = default;
    // The list of the items `entries`, by their paths below the folder (the folder itself under "").
    explicit KeptModes(QMap<QByteArray, Entry> entries)
        : m_entries(std::move(entries))
    {
    }

    // The kind of an item of `mode`, as an entry names it; 0 for a kind no copy holds (sockets, devices).
    static char kindOf(mode_t mode);

    // Where the list of the copy folder `copy` lives: beside it, named after it ("<copy>.kept-modes").
    static QString pathFor(const QString& copy);

    // Every item below `folder` and the folder itself (under the empty path), sockets aside, as they
    // are now. Throws CancellationError when stopped, Error when an item cannot be read.
    static KeptModes ofTree(
        const QString& folder, std::stop_token stop = {}, const DirectoryOpener& opener = {});

    // The items `listed` lists (a digest that lists its items), as ofTree() takes them.
    static KeptModes of(const CopyDigest& listed);

    // The list of `folder` for its copy, which `copied` (a digest of the folder taken for a copy on
    // `drive`) proved: taken as ofTree does, once the copy is proved, and then held against `copied`, so
    // that a list of a folder that changed since it was copied never stands beside that copy. Throws
    // Error in words when it names other items or permissions than `copied`, and as ofTree does.
    static KeptModes ofCopy(const QString& folder, const CopyDigest& copied, const DestinationDrive& drive,
        std::stop_token stop = {}, const DirectoryOpener& opener = {});

    // The stored form: the line "mossgate-dadov kept-modes 1", then for every item, in the order of their
    // paths, "<kind> <octal mode>", its path and its link text, each ended by a NUL (which neither a name
    // nor a link's text can hold), and last "end <items> <SHA-256 of all before, in hex>" and a newline.
    QByteArray encode() const;
    // Reads the stored form. Throws Error in words when it is not one: another header, a count or digest
    // that does not match, an unknown kind, or a path that could reach outside the folder (absolute, with
    // an empty, "." or ".." part, or below an item the list does not name as a folder). Where `bound` is
    // given, the bytes must be the list it identifies, or they are refused before anything is decoded.
    static KeptModes decode(const QByteArray& bytes, const std::optional<KeptBeside::List>& bound = {});
    // The most bytes the list `bound` identifies can hold: its size where the record keeps it, else as
    // many as its items could take (a fixed bound where there is no record of it). Larger bytes are
    // refused as decode() and read() take them, before a file is read.
    static qint64 mostBytes(const std::optional<KeptBeside::List>& bound);

    // Writes the list to the new file `path` (never over anything there), writes it to disk and reads
    // it back. Throws Error in words when a step fails or what was read differs; what was written then
    // stays for the caller to remove.
    void write(const QString& path) const;
    // Reads and decodes the list at `path`, which must be a regular file: a link, a FIFO or a device
    // put there is refused without being followed or waited on, and one larger than mostBytes() without
    // being read; `bound` as decode() takes it. Throws Error in words.
    static KeptModes read(const QString& path, const std::optional<KeptBeside::List>& bound = {});

    // What identifies this list as stored (encode()), for the archive's record to keep.
    KeptBeside::List identity() const;

    // Puts the list back onto `folder`, a copy that holds its items without their links: makes every
    // link where `drive` keeps links and sets every item's permission bits where it keeps them, never
    // following a link on the way, then reads the folder back and compares it with the list. Throws
    // Error in words naming the first item that could not be put back or differs.
    void putBack(const QString& folder, const DestinationDrive& drive, std::stop_token stop = {}) const;

    // The first way in which `folder` as it is now differs from the list, as much of it as `drive`
    // keeps; nothing when it holds the same.
    std::optional<QString> differenceFrom(const KeptModes& folder, const DestinationDrive& drive = {}) const;

    qint64 links() const;
    qsizetype size() const { return m_entries.size(); }
    const QMap<QByteArray, Entry>& entries() const { return m_entries; }

    bool operator==(const KeptModes&) const = default;

private:
    QMap<QByteArray, Entry> m_entries; // by path below the folder; the folder itself under ""
};

} // namespace vellumtide
