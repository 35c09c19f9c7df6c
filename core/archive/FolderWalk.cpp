#include "archive/FolderWalk.h"

#include "base/CancellationError.h"
#include "base/Error.h"

#include <QFile>

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace vellumtide {

QString WalkItem::displayPath() const
{
    return relativePath.isEmpty() ? QFile::decodeName(path) : QFile::decodeName(relativePath);
}

namespace FolderWalk {

namespace {

struct Walk {
    const DirectoryOpener& opener;
    std::stop_token stop;
    const Visit& enter;
    const Visit& leave;

    [[noreturn]] static void cannotRead(const WalkItem& item, int code)
    {
        throw Error(QStringLiteral("Cannot read %1: %2").arg(item.displayPath(), describeError(code)));
    }

    void folder(DirectoryReader& reader, const WalkItem& parent)
    {
        for (const DirectoryEntry& entry : reader.entries()) {
            if (stop.stop_requested()) throw CancellationError();
            WalkItem item;
            item.relativePath
                = parent.relativePath.isEmpty() ? entry.rawName : parent.relativePath + '/' + entry.rawName;
            item.path = parent.path + '/' + entry.rawName;
            if (::lstat(item.path.constData(), &item.info) != 0) cannotRead(item, errno);
            enter(item);
            if (!item.isFolder()) continue;
            DirectoryReader child = reader.openChild(entry.rawName, opener);
            if (!child.isOpen()) cannotRead(item, errno);
            folder(child, item);
        }
        if (leave) leave(parent);
    }
};

} // namespace

void walk(const QString& root, const DirectoryOpener& opener, std::stop_token stop, const Visit& enter,
    const Visit& leave)
{
    WalkItem top;
    top.path = QFile::encodeName(root);
    while (top.path.size() > 1 && top.path.endsWith('/'))
        top.path.chop(1);
    if (::lstat(top.path.constData(), &top.info) != 0) Walk::cannotRead(top, errno);
    DirectoryReader reader = DirectoryReader::open(root, opener);
    if (!reader.isOpen()) Walk::cannotRead(top, errno);
    Walk { opener, stop, enter, leave }.folder(reader, top);
}

QByteArray linkText(const WalkItem& item)
{
    QByteArray text(qsizetype(item.info.st_size > 0 ? item.info.st_size : 256), Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink(item.path.constData(), text.data(), size_t(text.size()));
        if (length < 0) Walk::cannotRead(item, errno);
        if (length < text.size()) return text.left(length);
        text.resize(text.size() * 2);
    }
}

QString describeError(int code)
{
    return QString::fromStdString(std::generic_category().message(code));
}

} // namespace FolderWalk

} // namespace vellumtide
