#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace vellumtide {

// What a record keeps of how its tool wrote a file, field by field, and what each proves of the file's
// bytes now: only a proof of the bytes lets a file the record names go unasked what it is; a name alone
// makes it the tool's by place, and it is still asked every kind of the owner's. Times are nanoseconds since
// the epoch, as `st_mtim` gives them.
struct WrittenAs {
    // The exact modification time the tool noted for that very output (Ninja's log): proves the bytes only
    // where it equals the file's time now, never where the file is merely older.
    std::optional<qint64> modified = std::nullopt;
    // A time the tool wrote the file no later than: its record's own time, written after the files it names.
    // It proves nothing of a build's list (tools rewrite outputs without rewriting their lists, and a copy
    // that keeps times keeps old ones); only of a package install's record over the files it installed
    // (`byInstall`), where a file newer than the record is the owner's.
    std::optional<qint64> notAfter = std::nullopt;
    // A different size disproves; an equal one proves nothing by itself.
    std::optional<qint64> size = std::nullopt;
    // The file's SHA-256, raw; empty for none. Where it is kept it decides: a file touched but not changed is
    // as written, and one changed with its time put back is not.
    QByteArray sha256 = {};
    // Whether the record is a package install's (ToolRecords::addInstall), the only one whose `notAfter`
    // proves anything.
    bool byInstall = false;

    // Whether the record keeps nothing of how it wrote the file: a name alone (Make's rules).
    bool isEmpty() const { return !modified && !notAfter && !size && sha256.isEmpty(); }

    bool operator==(const WrittenAs&) const = default;
};

// What a tool's own records say it wrote in an item folder (the build rules it generated, its build log, an
// installer's file list, a lockfile, its list of module checkouts): files named one by one, with what the
// record keeps of how each was written; folders named whole (an installed package, a checkout whose git
// state shows it is the tool's); and the places a record is the whole account of, where a file it does not
// name is not the tool's by its kind. Every path is below the item folder, with '/' separators.
class ToolRecords final {
public:
    // Named again, the file keeps what the later record says of it where that says anything.
    void addFile(const QString& below, const WrittenAs& written = {})
    {
        auto it = m_files.find(below);
        if (it == m_files.end())
            m_files.insert(below, written);
        else if (!written.isEmpty())
            *it = written;
    }
    void addFolder(const QString& below) { m_folders.insert(below); }
    // The folder at `below` named whole, with what an install's record keeps of how it wrote every file in
    // it: written no later than the record (a gem's installed gemspec, Composer's installed.json, npm's
    // hidden lockfile), or at the tool's own fixed time. Named again, it keeps what the later record says of
    // it.
    void addFolder(const QString& below, const WrittenAs& written)
    {
        m_folders.insert(below);
        if (!written.isEmpty()) m_foldersWritten.insert(below, written);
    }
    // The folder at `below` and everything in it are accounted for file by file by the records.
    void addPlace(const QString& below) { m_places.insert(below); }
    // A file a log names that no current rule makes: left by an earlier build, it is not given back.
    void addLeftOver(const QString& below) { m_leftOver.insert(below); }
    // The tool that wrote the files these records name, for a sentence ("pip"), where it is not the one
    // that makes the folder.
    void setWriter(const QString& tool) { m_writer = tool; }
    void add(const ToolRecords& other)
    {
        for (auto it = other.m_files.cbegin(); it != other.m_files.cend(); ++it)
            addFile(it.key(), it.value());
        m_folders.unite(other.m_folders);
        m_places.unite(other.m_places);
        m_foldersWritten.insert(other.m_foldersWritten);
        m_leftOver.unite(other.m_leftOver);
        if (m_writer.isEmpty()) m_writer = other.m_writer;
    }
    // A package install's records: the times they keep prove what the install left.
    void addInstall(ToolRecords install)
    {
        for (WrittenAs& written : install.m_files)
            written.byInstall = true;
        for (WrittenAs& written : install.m_foldersWritten)
            written.byInstall = true;
        add(install);
    }

    bool isEmpty() const
    {
        return m_files.isEmpty() && m_folders.isEmpty() && m_places.isEmpty() && m_leftOver.isEmpty();
    }

    const QString& writer() const { return m_writer; }
    // Whether a log names the file at `below` as an output no current rule makes.
    bool isLeftOver(const QString& below) const { return m_leftOver.contains(below); }

    // Whether a record names the file at `below`, one by one or in a folder it names whole.
    bool names(const QString& below) const { return m_files.contains(below) || liesInNamedFolder(below); }
    // What the record keeps of how it wrote the file it names one by one at `below`; nothing for a file it
    // does not name one by one.
    const WrittenAs* writtenAs(const QString& below) const
    {
        const auto it = m_files.constFind(below);
        return it == m_files.cend() ? nullptr : &it.value();
    }
    // Whether a record names the folder at `below` whole, or a folder above it.
    bool namesFolder(const QString& below) const
    {
        return m_folders.contains(below) || liesInNamedFolder(below);
    }
    // What the record keeps of how the files of the folder at `below` were written: of the deepest folder
    // named whole at or above it; nothing where that one was named without saying how.
    const WrittenAs* folderWrittenAs(const QString& below) const
    {
        if (m_foldersWritten.isEmpty()) return nullptr;
        for (qsizetype end = below.size(); end > 0; end = below.lastIndexOf(u'/', end - 1)) {
            const QString folder = below.left(end);
            if (!m_folders.contains(folder)) continue;
            const auto it = m_foldersWritten.constFind(folder);
            return it == m_foldersWritten.cend() ? nullptr : &it.value();
        }
        return nullptr;
    }
    // Whether the file or folder at `below` lies in a place the records account for file by file.
    bool accountsFor(const QString& below) const
    {
        if (m_places.isEmpty()) return false;
        if (m_places.contains(below)) return true;
        for (qsizetype slash = below.lastIndexOf(u'/'); slash > 0; slash = below.lastIndexOf(u'/', slash - 1))
            if (m_places.contains(below.left(slash))) return true;
        return m_places.contains(QString());
    }

private:
    bool liesInNamedFolder(const QString& below) const
    {
        if (m_folders.isEmpty()) return false;
        for (qsizetype slash = below.lastIndexOf(u'/'); slash > 0; slash = below.lastIndexOf(u'/', slash - 1))
            if (m_folders.contains(below.left(slash))) return true;
        return false;
    }

    QHash<QString, WrittenAs> m_files;
    QSet<QString> m_folders;
    QSet<QString> m_places;
    QSet<QString> m_leftOver;
    QString m_writer;
    // Of the folders named whole, how an install's record says it wrote their files, where it says.
    QHash<QString, WrittenAs> m_foldersWritten;
};

} // namespace vellumtide
