/*
 * Reads a Trash folder's info files into entries and can move the items back to where they came
 * from. readTrash lists the info files, parses each one and pairs it with its item under files;
 * putBackEverything works through that list. An entry that breaks a rule is still returned, not
 * marked valid, so it shows up as a failure instead of vanishing.
 */
#include "support/TrashInfoReader.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace vellumtide::test {

namespace {
const QByteArray suffix = ".trashinfo";

// Names come in the order readdir gives them, unsorted; a folder that can't be opened gives none.
std::vector<QByteArray> infoNames(const QByteArray& infoFolder)
{
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(infoFolder.constData());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        // The size check leaves out a bare ".trashinfo", which names no item.
        const QByteArray name(entry->d_name);
        if (name.endsWith(suffix) && name.size() > suffix.size()) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

QByteArray decoded(const QByteArray& value)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size(); ++i) {
        bool ok = false;
        // Both digits must be there: "a%20b" becomes "a b", while "50%" and "%zz" stay as they
        // are.
        if (value[i] == '%' && i + 2 < value.size()) {
            const int byte = value.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(static_cast<char>(byte));
                i += 2;
                continue;
            }
        }
        bytes.append(value[i]);
    }
    return bytes;
}

bool exists(const QByteArray& path)
{
    // lstat doesn't follow links, so a trashed symbolic link counts even when its target is gone.
    struct stat info { };
    return ::lstat(path.constData(), &info) == 0;
}

TrashEntry parse(const QByteArray& text, const QByteArray& topFolder)
{
    TrashEntry entry;
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines[0] != "[Trash Info]") return entry;
    int paths = 0;
    int dates = 0;
    QByteArray path;
    for (const QByteArray& line : lines.mid(1)) {
        if (line.startsWith("Path=")) {
            ++paths;
            path = decoded(line.mid(5));
        } else if (line.startsWith("DeletionDate=")) {
            ++dates;
            entry.deletionDate = line.mid(13);
        }
    }
    // Checks the shape only, not whether the month or hour exists.
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
    if (paths != 1 || dates != 1 || !date.match(QString::fromLatin1(entry.deletionDate)).hasMatch())
        return entry;
    // The path is decoded by now, so "%2E%2E" is caught too; whole parts are compared, so "a..b"
    // passes.
    if (path.isEmpty() || path.split('/').contains("..")) return entry;
    if (!path.startsWith('/')) {
        if (topFolder.isEmpty()) return entry;
        // With "/mnt/stick" as top folder, "docs/a" becomes "/mnt/stick/docs/a".
        path = (topFolder.endsWith('/') ? topFolder : topFolder + '/') + path;
    }
    entry.originalPath = path;
    entry.valid = true;
    return entry;
}
} // namespace

std::vector<TrashEntry> readTrash(const QString& trashFolder, const QByteArray& topFolder)
{
    const QByteArray folder = QFile::encodeName(trashFolder);
    std::vector<TrashEntry> entries;
    for (const QByteArray& infoName : infoNames(folder + "/info")) {
        QFile file(QFile::decodeName(folder + "/info/" + infoName));
        if (!file.open(QIODevice::ReadOnly)) continue;
        TrashEntry entry = parse(file.readAll(), topFolder);
        entry.name = infoName.chopped(suffix.size());
        entry.valid = entry.valid && exists(folder + "/files/" + entry.name);
        entries.push_back(entry);
    }
    return entries;
}

QStringList putBackEverything(const QString& trashFolder, const QByteArray& topFolder, bool reversed)
{
    const QByteArray folder = QFile::encodeName(trashFolder);
    QStringList failures;
    std::vector<TrashEntry> entries = readTrash(trashFolder, topFolder);
    if (reversed) std::reverse(entries.begin(), entries.end());
    for (const TrashEntry& entry : entries) {
        const QString name = QFile::decodeName(entry.name);
        if (!entry.valid) {
            failures << name + QStringLiteral(": its info file breaks a rule");
            continue;
        }
        // rename replaces a file already at the original path, and fails across file systems or
        // where the parent folder is gone.
        if (std::rename((folder + "/files/" + entry.name).constData(), entry.originalPath.constData()) != 0) {
            failures << name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        // Removed only once the item has moved, so a failed move keeps its info file.
        if (!QFile::remove(trashFolder + "/info/" + name + ".trashinfo"))
            failures << name + QStringLiteral(": its info file stays");
    }
    return failures;
}

} // namespace vellumtide::test
