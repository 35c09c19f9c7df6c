/*
 * Walks a tree depth first through POSIX calls and records one text per item, with paths held as
 * bytes. During the walk, the names of files with several links are gathered by device and inode;
 * these groups are complete only when it ends, so the notes on sharing are appended afterwards. An
 * item that can't be examined, a file that can't be read or a folder that can't be opened ends the
 * snapshot with an exception instead of a partial result.
 */
#include "support/TreeSnapshot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumtide::test {

namespace {

QString describe(const QByteArray& path, const struct stat& info)
{
    const QString mode = QString::number(info.st_mode & 07777, 8);
    switch (info.st_mode & S_IFMT) {
    case S_IFDIR:
        return QStringLiteral("folder %1").arg(mode);
    case S_IFLNK: {
        char target[4096];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        // readlink() writes no terminating zero, so the length bounds the text; a failure, -1,
        // gives an empty target.
        return QStringLiteral("link -> ") + QString::fromUtf8(target, length < 0 ? 0 : length);
    }
    case S_IFIFO:
        return QStringLiteral("fifo %1").arg(mode);
    case S_IFREG: {
        // Read by its bytes: a name that is not valid text does not survive a trip through QString.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot read " + path.toStdString());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        char chunk[65536];
        ssize_t count = 0;
        while ((count = ::read(fd, chunk, sizeof chunk)) > 0)
            hash.addData(QByteArrayView(chunk, count));
        ::close(fd);
        // A loop ended by -1 met a read error, not the end of the file, and the hash would cover
        // only part of the content.
        if (count < 0) throw std::runtime_error("cannot read " + path.toStdString());
        return QStringLiteral("file %1 %2 %3")
            .arg(mode)
            .arg(qint64(info.st_mtim.tv_sec))
            .arg(QString::fromLatin1(hash.result().toHex()));
    }
    default:
        return QStringLiteral("other %1").arg(mode);
    }
}

// The names of each file that has more than one, by the file's device and inode.
using SharedNames = QMap<std::pair<dev_t, ino_t>, QList<QByteArray>>;

void visit(
    const QByteArray& root, const QByteArray& relative, QMap<QByteArray, QString>& into, SharedNames& shared)
{
    const QByteArray path = relative == "." ? root : root + '/' + relative;
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0) throw std::runtime_error("cannot stat " + path.toStdString());
    if (S_ISSOCK(info.st_mode)) return;
    into.insert(relative, describe(path, info));
    if (S_ISREG(info.st_mode) && info.st_nlink > 1) shared[{ info.st_dev, info.st_ino }].append(relative);
    // lstat() described the link itself, so a link to a folder stops here and can't lead the walk
    // out of the tree or round in a loop.
    if (!S_ISDIR(info.st_mode)) return;
    DIR* dir = ::opendir(path.constData());
    if (!dir) throw std::runtime_error("cannot list " + path.toStdString());
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        visit(root, relative == "." ? name : relative + '/' + name, into, shared);
    }
    ::closedir(dir);
}

} // namespace

QMap<QByteArray, QString> snapshotTree(const QString& root)
{
    QMap<QByteArray, QString> snapshot;
    SharedNames shared;
    visit(QFile::encodeName(root), ".", snapshot, shared);
    // Only names inside the tree count: a name elsewhere that shares a file is no part of it.
    for (QList<QByteArray> names : std::as_const(shared)) {
        if (names.size() < 2) continue;
        // Sorting makes the text independent of the listing order: with a, b and c on one inode,
        // a's entry names "b, c" and b's names "a, c".
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names) {
            QList<QByteArray> others = names;
            others.removeOne(name);
            snapshot[name]
                += QStringLiteral(" one file with ") + QString::fromUtf8(others.join(QByteArray(", ")));
        }
    }
    return snapshot;
}

} // namespace vellumtide::test
