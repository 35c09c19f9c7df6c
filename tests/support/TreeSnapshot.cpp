#include "support/TreeSnapshot.h"

#include <QCryptographicHash>
#include <QFile>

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

void visit(const QByteArray& root, const QByteArray& relative, QMap<QByteArray, QString>& into)
{
    const QByteArray path = relative == "." ? root : root + '/' + relative;
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0) throw std::runtime_error("cannot stat " + path.toStdString());
    if (S_ISSOCK(info.st_mode)) return;
    into.insert(relative, describe(path, info));
    if (!S_ISDIR(info.st_mode)) return;
    DIR* dir = ::opendir(path.constData());
    if (!dir) throw std::runtime_error("cannot list " + path.toStdString());
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        visit(root, relative == "." ? name : relative + '/' + name, into);
    }
    ::closedir(dir);
}

} // namespace

QMap<QByteArray, QString> snapshotTree(const QString& root)
{
    QMap<QByteArray, QString> snapshot;
    visit(QFile::encodeName(root), ".", snapshot);
    return snapshot;
}

} // namespace vellumtide::test
