#pragma once

#include <QSet>
#include <QString>

namespace vellumtide {

// What a tool's own records say it wrote in an item folder (the build rules it generated, its build log, an
// installer's file list, a lockfile, its list of module checkouts): files named one by one, and folders
// named whole (an installed package, a checkout whose git state shows it is the tool's). Every path is below
// the item folder, with '/' separators.
class ToolRecords final {
public:
    void addFile(const QString& below) { m_files.insert(below); }
    void addFolder(const QString& below) { m_folders.insert(below); }
    void add(const ToolRecords& other)
    {
        m_files.unite(other.m_files);
        m_folders.unite(other.m_folders);
    }

    bool isEmpty() const { return m_files.isEmpty() && m_folders.isEmpty(); }

    // Whether a record names the file at `below`, one by one or in a folder it names whole.
    bool names(const QString& below) const { return m_files.contains(below) || liesInNamedFolder(below); }
    // Whether a record names the folder at `below` whole, or a folder above it.
    bool namesFolder(const QString& below) const
    {
        return m_folders.contains(below) || liesInNamedFolder(below);
    }

private:
    bool liesInNamedFolder(const QString& below) const
    {
        for (qsizetype slash = below.lastIndexOf(u'/'); slash > 0; slash = below.lastIndexOf(u'/', slash - 1))
            if (m_folders.contains(below.left(slash))) return true;
        return false;
    }

    QSet<QString> m_files;
    QSet<QString> m_folders;
};

} // namespace vellumtide
